/*
 * Lists the system's printers and names the default one, both read straight from Qt's
 * QPrinterInfo.
 */
#include "scoring/reports/widgets/QtPrinterList.h"

#include <QPrinterInfo>

QStringList TQtPrinterList::Names() const {
  return QPrinterInfo::availablePrinterNames();
}

QString TQtPrinterList::DefaultName() const {
  return QPrinterInfo::defaultPrinterName();
}
