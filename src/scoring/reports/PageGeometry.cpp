/*
 * Only A4 changes the sheet size; every other paper keeps the struct's Letter defaults.
 */
#include "scoring/reports/PageGeometry.h"

TPageGeometry PageGeometry(TPaperSize paper) {
  TPageGeometry g;
  g.paper = paper;
  if (paper == psA4) {
    g.pageWidth = 595;
    g.pageHeight = 842;
  }
  return g;
}

QString PaperSizeName(TPaperSize paper) {
  return paper == psA4 ? QStringLiteral("A4") : QStringLiteral("Letter");
}
