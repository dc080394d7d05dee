#pragma once
// Printing report pages on a printer. The print dialog's page range selects sheets of the
// whole job as the preview numbers them, whatever page numbers chained reports print in their
// footers. The print set-up (the print dialog) can be replaced, as the tests do.

#include <QPrinter>

#include <functional>

#include "scoring/reports/ReportJob.h"

class QWidget;

// Sets up the printer for a job of sheetCount sheets; false: the user cancelled.
using TPrintSetup = std::function<bool(QPrinter& printer, int sheetCount)>;

// The standard print dialog, with a page range of 1..sheetCount.
TPrintSetup PrintDialogSetup(QWidget* parent);

// Prints the sheets the printer's page range selects (all when none).
void PrintReportPages(QPrinter& printer, const TReportPages& pages, const TPageGeometry& geometry);

// Prints a job without a preview on the output's current printer: a counting pass learns the
// sheets, the set-up chooses the range, the job runs again collecting only those sheets. With
// no printer the operator is told so and nothing is printed. True when it printed.
bool PrintReportDirect(TPrinterSingleton& output, const TReportJob& job, const TReportOptions& options,
                       const TPrintSetup& setup);
