#pragma once
// The page every report output shares: 10-point fixed-pitch text, 12 characters and 6 lines
// to the inch, half-inch margins. The line width W and page length L follow from the paper
// alone (Letter 90 x 60, A4 87 x 64), so the preview, the printer, the PDF, the RTF and the
// text file all break the same lines onto the same pages. Lengths are in points (1/72 inch).

#include <QString>

enum TPaperSize { psA4 = 0, psLetter = 1 };

struct TPageGeometry {
  TPaperSize paper = psLetter;
  int pageWidth = 612;  // the sheet
  int pageHeight = 792;
  int margin = 36;      // on every side
  int charWidth = 6;    // 12 characters per inch
  int lineHeight = 12;  // 6 lines per inch
  int fontSize = 10;

  int PrintableWidth() const { return pageWidth - 2 * margin; }
  int PrintableHeight() const { return pageHeight - 2 * margin; }
  // W: characters on a line.
  int Columns() const { return PrintableWidth() / charWidth; }
  // L: lines on a page.
  int Lines() const { return PrintableHeight() / lineHeight; }
};

TPageGeometry PageGeometry(TPaperSize paper);
// "A4" or "Letter", as the preview lists them.
QString PaperSizeName(TPaperSize paper);
