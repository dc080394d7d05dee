/*
 * Connects the report host calls to this program's modal windows. Each call opens a window
 * parented to the stored widget and hands it the help callback. Direct printing shows the standard
 * print dialog through PrintReportDirect.
 */
#include "scoring/reports/widgets/ReportWindows.h"

#include "scoring/reports/widgets/PrintOptionsForm.h"
#include "scoring/reports/widgets/PrintPreviewDialog.h"
#include "scoring/reports/widgets/ReportPrinting.h"

bool TReportWindows::ExecuteOptions(TReportOptions& options, const TReportJob&) {
  TPrintOptionsForm form(options, fParent);
  form.SetHelp(fShowHelp);
  return form.Execute();
}

void TReportWindows::ShowPreview(TPrinterSingleton& output, const TReportJob& job, TReportOptions& options) {
  TPrintPreviewDialog preview(output, job, options, fParent);
  preview.SetHelp(fShowHelp);
  // The pages are built before the modal loop starts.
  preview.Rebuild();
  preview.exec();
}

void TReportWindows::PrintDirect(TPrinterSingleton& output, const TReportJob& job,
                                 const TReportOptions& options) {
  // Whether anything was printed is not passed back to the caller.
  PrintReportDirect(output, job, options, PrintDialogSetup(fParent));
}
