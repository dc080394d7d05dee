// The report output against bare Qt in the same loop: a document the size of a 1 000-racer
// result list (20 pages of 60 lines) collected and saved as PDF, against the same lines drawn
// with QPdfWriter and QPainter alone; and written as a text file, against writing the same
// bytes with QFile alone.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "BenchUtil.h"
#include "common/Format.h"
#include "scoring/reports/LayoutFormat.h"
#include "scoring/reports/SaveToText.h"
#include "scoring/reports/render/ReportRenderer.h"

namespace {

// Page count shared by both outputs of both benchmarks, so ours and bare always handle the same
// document.
constexpr int kPages = 20;

// Result rows as the results report lays them out, 60 lines a page.
QList<QStringList> Document(const TPageGeometry& g) {
  // Each page is a title, a rule, racer rows up to g.Lines() - 3 lines, then a footer, so it ends
  // with g.Lines() - 2 lines. The racer counter runs on across pages, so numbers never repeat.
  QList<QStringList> pages;
  int racer = 0;
  for (int p = 0; p < kPages; ++p) {
    QStringList lines;
    // Pads by half the spare columns to centre the 16-character title; with 96 columns that is 40
    // spaces.
    lines.append(QString((g.Columns() - 16) / 2, QLatin1Char(' ')) + QStringLiteral("OFFICIAL RESULTS"));
    lines.append(QString(g.Columns(), QLatin1Char('-')));
    while (lines.size() < g.Lines() - 3) {
      ++racer;
      lines.append(FormatLayout(
          "%03s %03s %-08s %-023.23s%08s %7s %7s %7s  %6s",
          {QString::number(racer), QString::number(racer % 150 + 1), QString::number(6500000 + racer),
           QStringLiteral("Racer-Name Number %1").arg(racer),
           QStringLiteral("NOR/%1").arg(racer % 100, 2, 10, QLatin1Char('0')),
           QStringLiteral("52.%1").arg(racer % 100, 2, 10, QLatin1Char('0')), QStringLiteral("53.02"),
           QStringLiteral("1:45.13"), FormatLayout("%06.2f", {Currency::FromRaw(racer * 1234)})}));
    }
    lines.append(FormatLayout(
        "%-08s / %-029.29s %-015s %12s     %-06s",
        {"12-01-24", "Mount Snow", "LIST: FIS 331", "USA1234.5678", QStringLiteral("Page %1").arg(p + 1)}));
    pages.append(lines);
  }
  return pages;
}

// Both TPrinterSingleton and TSaveToText are driven through this same call order: BeginDoc,
// NewPage only between pages so no empty page follows the last, each line at column 0 on row i,
// then EndDoc.
void Collect(TPrinterSingleton& out, const QList<QStringList>& doc) {
  out.BeginDoc();
  for (int p = 0; p < doc.size(); ++p) {
    if (p > 0) out.NewPage();
    for (int i = 0; i < doc[p].size(); ++i) out.FixedTextOut(0, i, doc[p][i]);
  }
  out.EndDoc();
}

// Times ours and then bare in each iteration, so that both see the machine at the same moment;
// the iteration time is ours.
template <class TOurs, class TBare>
void Paired(benchmark::State& state, TOurs ours, TBare bare) {
  // The iteration time given to the library is ours only, so with UseManualTime the reported time
  // excludes the bare run. The counters carry both means and their ratio; for example, 30 ms ours
  // against 20 ms bare gives a ratio of 1.5.
  TClock::duration oursTime{}, bareTime{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    ours();
    const TClock::time_point t1 = TClock::now();
    bare();
    const TClock::time_point t2 = TClock::now();
    oursTime += t1 - t0;
    bareTime += t2 - t1;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms"] = Seconds(oursTime) / n * 1e3;
  state.counters["bare_ms"] = Seconds(bareTime) / n * 1e3;
  state.counters["ratio"] = Seconds(oursTime) / Seconds(bareTime);
}

void EnsureGui() {
  // QPdfWriter, QPainter and fonts need a QGuiApplication. argc and argv are static because the
  // application keeps references to them. It is created once with new and never deleted, so it
  // lasts for every later benchmark.
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "bench_reports";
  static char* argv[] = {name, nullptr};
  // Called before the application is constructed, so the platform is chosen before it exists.
  UseOffscreenPlatformWithoutDisplay();
  new QGuiApplication(argc, argv);
}

void BM_PdfOutput(benchmark::State& state) {
  EnsureGui();
  QTemporaryDir dir;
  const TPageGeometry g = PageGeometry(psLetter);
  const auto doc = Document(g);
  const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
  const QString bare = dir.filePath(QStringLiteral("bare.pdf"));
  Paired(
      state,
      [&] {
        // A new collector each iteration, so no pages carry over from the previous one.
        TPrinterSingleton collector;
        Collect(collector, doc);
        SaveReportPdf(ours, collector.Pages(), collector.Geometry(), QStringLiteral("Bench"));
      },
      [&] {
        QPdfWriter writer(bare);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Courier New"));
        font.setPointSize(10);
        painter.setFont(font);
        // Six lines to the inch: at a logical 1200 dpi a line is 200 units.
        const qreal line = writer.logicalDpiY() / 6.0;
        for (int p = 0; p < doc.size(); ++p) {
          if (p > 0) writer.newPage();
          // The first baseline sits one line below the top, so the first row is not drawn above
          // the page.
          for (int i = 0; i < doc[p].size(); ++i) painter.drawText(QPointF(0, (i + 1) * line), doc[p][i]);
        }
      });
}
// The reported time is ours only; 3 s keeps the number of paired runs up despite each run being
// long.
BENCHMARK(BM_PdfOutput)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TextOutput(benchmark::State& state) {
  QTemporaryDir dir;
  const TPageGeometry g = PageGeometry(psLetter);
  const auto doc = Document(g);
  const QString ours = dir.filePath(QStringLiteral("ours.txt"));
  const QString bare = dir.filePath(QStringLiteral("bare.txt"));
  // Wraps the message in two CRLFs on each side, as the bare writer places it between pages.
  const QByteArray pageBreak = "\r\n\r\n" + MsgText(TMsg::SaveTextPageBreak).toUtf8() + "\r\n\r\n";
  Paired(
      state,
      [&] {
        TSaveToText text(ours);
        Collect(text, doc);
      },
      [&] {
        QFile file(bare);
        // Lines within a page are joined by CRLF, pages by pageBreak, and one CRLF ends the file.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int p = 0; p < doc.size(); ++p) {
          if (p > 0) file.write(pageBreak);
          for (int i = 0; i < doc[p].size(); ++i) {
            if (i > 0) file.write("\r\n", 2);
            file.write(doc[p][i].toUtf8());
          }
        }
        file.write("\r\n", 2);
      });
}
BENCHMARK(BM_TextOutput)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
