#pragma once
// The windows of the report output: the host the program installs so that reports show the
// options dialog, the preview and the print dialog.
//
//   TQtPrinterList printers;
//   Printer().SetPrinterList(&printers);
//   TReportWindows windows(mainWindow);
//   TScopedReportHost host(windows);

#include <QPointer>
#include <QWidget>

#include <functional>

#include "scoring/reports/ReportJob.h"

class TReportWindows : public IReportHost {
 public:
  explicit TReportWindows(QWidget* parent = nullptr) : fParent(parent) {}
  // Help by topic number for the dialogs' Help buttons.
  void SetHelp(std::function<void(QWidget*, int)> showHelp) { fShowHelp = std::move(showHelp); }

  bool ExecuteOptions(TReportOptions& options, const TReportJob& job) override;
  void ShowPreview(TPrinterSingleton& output, const TReportJob& job, TReportOptions& options) override;
  void PrintDirect(TPrinterSingleton& output, const TReportJob& job, const TReportOptions& options) override;

 private:
  QPointer<QWidget> fParent;
  std::function<void(QWidget*, int)> fShowHelp;
};
