#pragma once
// The printers the program can print on. The program lists the system's printers (in the
// window library); the command line has none; tests put a fixed list of their own.

#include <QString>
#include <QStringList>

class IPrinterList {
 public:
  virtual ~IPrinterList() = default;
  virtual QStringList Names() const = 0;
  // The system's default printer; empty when there is none.
  virtual QString DefaultName() const = 0;
};

class TFixedPrinterList : public IPrinterList {
 public:
  TFixedPrinterList() = default;
  TFixedPrinterList(QStringList names, QString defaultName)
      : fNames(std::move(names)), fDefault(std::move(defaultName)) {}
  QStringList Names() const override { return fNames; }
  QString DefaultName() const override { return fDefault; }

 private:
  QStringList fNames;
  QString fDefault;
};
