#pragma once
// The system's printers, as Qt's print support lists them.

#include "scoring/reports/PrinterList.h"

class TQtPrinterList : public IPrinterList {
 public:
  QStringList Names() const override;
  QString DefaultName() const override;
};
