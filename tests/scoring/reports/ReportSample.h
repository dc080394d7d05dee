#pragma once
// A small job for the report output tests: a main report of two pages and two chained reports
// of one and two pages, five sheets in all. Each page has a title on line 0, two texts on line
// 2 of which the second is placed left of the end of the first, a non-ASCII name on line 3 and
// its page number as the footers print it on line 5.

#include <QString>
#include <QStringList>

#include "scoring/reports/LayoutFormat.h"
#include "scoring/reports/PrinterSingleton.h"

namespace report_test {

inline constexpr int kPagesOf[] = {2, 1, 2};

inline void RunSampleJob(TPrinterSingleton& out) {
  out.BeginDoc();
  for (int report = 1; report <= 3; ++report) {
    if (report > 1) out.ContinueDoc();
    for (int page = 1; page <= kPagesOf[report - 1]; ++page) {
      if (page > 1) out.NewPage();
      out.FixedTextOut(2, 0, FormatLayout("REPORT %d", {report}));
      out.FixedTextOut(10, 2, QStringLiteral("Bib 7"));
      out.FixedTextOut(12, 2, QStringLiteral("|1:02.34"));
      out.FixedTextOut(0, 3, QStringLiteral("Ødegaard Åse {\\}"));
      out.FixedTextOut(0, 5, FormatLayout("%-08s Page %d", {"Footer", out.PageNumber()}));
    }
  }
  out.EndDoc();
}

// One page of the job as the collector should hold it.
inline QStringList SamplePage(int report, int pageNumber) {
  return {QStringLiteral("  REPORT %1").arg(report),
          QString(),
          QStringLiteral("          Bib 7|1:02.34"),
          QStringLiteral("Ødegaard Åse {\\}"),
          QString(),
          QStringLiteral("Footer   Page %1").arg(pageNumber)};
}

// The five sheets of the job: report and page number of each.
inline QList<QStringList> SampleSheets() {
  return {SamplePage(1, 1), SamplePage(1, 2), SamplePage(2, 1), SamplePage(3, 1), SamplePage(3, 2)};
}

}  // namespace report_test
