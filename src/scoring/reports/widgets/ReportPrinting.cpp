/*
 * Prints report pages on a QPrinter, with the print dialog's page range choosing which sheets are
 * printed. PrintReportDirect runs a job twice on the shared printer output. The first pass only
 * counts the sheets. The set-up callback then picks the printer and a range. The second pass
 * collects just those sheets, which are then rendered. TRangeScope makes sure the output's page
 * range is cleared after the second pass, even if the job throws.
 */
#include "scoring/reports/widgets/ReportPrinting.h"

#include <QPrintDialog>

#include <algorithm>

#include "common/Format.h"
#include "common/Prompt.h"
#include "scoring/reports/render/ReportRenderer.h"

TPrintSetup PrintDialogSetup(QWidget* parent) {
  return [parent](QPrinter& printer, int sheetCount) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Using std::max keeps the dialog's limits valid when nothing was counted: a job of 0 sheets
    // still gets the range 1..1.
    dialog.setMinMax(1, std::max(1, sheetCount));
    return dialog.exec() == QDialog::Accepted;
  };
}

namespace {

std::optional<TPageRange> RangeOf(const QPrinter& printer) {
  // Only an explicit page range with a positive first page counts as a selection; any other print
  // range means every sheet.
  if (printer.printRange() != QPrinter::PageRange || printer.fromPage() <= 0) return std::nullopt;
  // A "to" page below the "from" page collapses to that single page, so from 3 to 0 becomes 3..3.
  return TPageRange{printer.fromPage(), std::max(printer.fromPage(), printer.toPage())};
}

// Puts the page range back however the job ends.
class TRangeScope {
 public:
  TRangeScope(TPrinterSingleton& output, std::optional<TPageRange> range) : fOutput(output) {
    fOutput.SetPageRange(range);
  }
  ~TRangeScope() { fOutput.SetPageRange(std::nullopt); }

 private:
  TPrinterSingleton& fOutput;
};

}  // namespace

void PrintReportPages(QPrinter& printer, const TReportPages& pages, const TPageGeometry& geometry) {
  const auto range = RangeOf(printer);
  const int first = range ? range->from : 1;
  // The end of the range is cut to the pages that exist: a range of 4..9 over 6 pages prints 4..6,
  // and 8..9 over 6 pages prints nothing.
  const int last = range ? std::min<int>(range->to, pages.size()) : pages.size();
  if (first > last) return;
  RenderReportPages(printer, pages, geometry, first, last);
}

bool PrintReportDirect(TPrinterSingleton& output, const TReportJob& job, const TReportOptions& options,
                       const TPrintSetup& setup) {
  if (!output.HavePrinter()) {
    Prompt().Show(TMsgType::Error, MsgText(TMsg::ReportNoPrinters));
    return false;
  }
  // The counting pass only learns the number of sheets. Counting is switched off again on both the
  // normal and the exception path, so a failed job does not leave the output counting.
  output.SetPageCounting(true);
  try {
    job.print(output, options);
  } catch (...) {
    output.SetPageCounting(false);
    throw;
  }
  output.SetPageCounting(false);
  const int sheets = output.SheetNumber();

  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(output.CurrentPrinter());
  printer.setDocName(job.title);
  printer.setFromTo(1, sheets);
  printer.setPrintRange(QPrinter::AllPages);
  // The output's own set-up runs before the dialog; if either one is refused, nothing is printed
  // and false is returned.
  if (!output.ExecuteSetup() || !setup(printer, sheets)) return false;
  const auto range = RangeOf(printer);
  // A range past the end of the job leaves nothing to print.
  if (range && range->from > sheets) return false;
  {
    // The scope clears the range before the collected pages are rendered, so later jobs on the
    // shared output are not restricted.
    TRangeScope scope(output, range);
    job.print(output, options);
  }
  RenderReportPages(printer, output.Pages(), output.Geometry());
  return true;
}
