#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ReportSample.h"
#include "common/Format.h"
#include "scoring/reports/PrinterList.h"
#include "scoring/reports/SaveToText.h"

using namespace report_test;

namespace {

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

}  // namespace

TEST(PrinterSingleton, CollectsPagesOfChainedReports) {
  TPrinterSingleton out;
  RunSampleJob(out);
  EXPECT_FALSE(out.Printing());
  EXPECT_EQ(out.SheetNumber(), 5);
  EXPECT_EQ(out.Pages(), SampleSheets());
  // Each page after the first starts with the marker, on the page's first line.
  int markers = 0;
  for (const QString& line : out.RptLines())
    if (line.startsWith(TPrinterSingleton::kNewPageMarker)) {
      ++markers;
      EXPECT_EQ(line, TPrinterSingleton::kNewPageMarker + QStringLiteral("  REPORT ") + line.right(1));
    }
  EXPECT_EQ(markers, 4);
}

// Text on the marker line is placed by its column on the page, not after the marker.
TEST(PrinterSingleton, PadsTheFirstLineOfAPageByItsOwnColumns) {
  TPrinterSingleton out;
  out.BeginDoc();
  out.NewPage();
  out.FixedTextOut(4, 0, QStringLiteral("x"));
  out.FixedTextOut(2, 0, QStringLiteral("y"));
  out.EndDoc();
  const QList<QStringList> expected = {{}, {QStringLiteral("    xy")}};
  EXPECT_EQ(out.Pages(), expected);
}

// The page range counts the sheets of the whole job, whatever their printed page numbers: each
// selected sheet whole, none other, no empty sheet in front.
TEST(PrinterSingleton, PageRangeSelectsSheetsOfTheWholeJob) {
  const auto sheets = SampleSheets();
  const struct { int from, to; } ranges[] = {{1, 1}, {2, 3}, {3, 3}, {4, 5}, {1, 5}, {5, 9}};
  for (const auto& r : ranges) {
    TPrinterSingleton out;
    out.SetPageRange(TPageRange{r.from, r.to});
    RunSampleJob(out);
    EXPECT_EQ(out.Pages(), sheets.mid(r.from - 1, std::min(r.to, 5) - r.from + 1)) << r.from << "-" << r.to;
  }
}

TEST(PrinterSingleton, CountingPassOutputsNothingAndCountsSheets) {
  TPrinterSingleton out;
  out.SetPageCounting(true);
  RunSampleJob(out);
  EXPECT_EQ(out.SheetNumber(), 5);
  EXPECT_TRUE(out.RptLines().isEmpty());
  EXPECT_FALSE(out.IsInPageRange());
}

TEST(PrinterSingleton, GeometryFollowsThePaperOnly) {
  TPrinterSingleton out;
  out.SetPaperSize(psLetter);
  EXPECT_EQ(out.Columns(), 90);
  EXPECT_EQ(out.Lines(), 60);
  out.SetPaperSize(psA4);
  EXPECT_EQ(out.Columns(), 87);
  EXPECT_EQ(out.Lines(), 64);
  EXPECT_EQ(out.Geometry().pageWidth, 595);
  EXPECT_EQ(out.Geometry().pageHeight, 842);
}

TEST(PrinterSingleton, CurrentPrinterIsTheDefaultOfTheList) {
  TPrinterSingleton out;
  EXPECT_FALSE(out.HavePrinter());
  const TFixedPrinterList two({QStringLiteral("Office"), QStringLiteral("Finish Hut")},
                              QStringLiteral("Finish Hut"));
  out.SetPrinterList(&two);
  EXPECT_EQ(out.CurrentPrinter(), QStringLiteral("Finish Hut"));
  out.SetPrinterIndex(0);
  EXPECT_EQ(out.CurrentPrinter(), QStringLiteral("Office"));
  const TFixedPrinterList none;
  out.SetPrinterList(&none);
  EXPECT_FALSE(out.HavePrinter());
  EXPECT_EQ(out.PrinterIndex(), -1);
}

class SaveToTextTest : public testing::Test {
 protected:
  QString Path(const char* name) const { return fDir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir fDir;
};

// The file holds the collected pages joined by the page-break block, in UTF-8 with "\r\n".
TEST_F(SaveToTextTest, WritesTheCollectedPages) {
  TPrinterSingleton collector;
  RunSampleJob(collector);
  TSaveToText text(Path("report.txt"));
  RunSampleJob(text);
  EXPECT_FALSE(text.Saving());

  QStringList pages;
  for (const QStringList& page : collector.Pages()) pages.append(page.join(QStringLiteral("\r\n")));
  const QString block = QStringLiteral(
      "\r\n\r\n<<-------------------------------- PAGE BREAK "
      "-------------------------------->>\r\n\r\n");
  EXPECT_EQ(ReadFile(text.FileName()), (pages.join(block) + QStringLiteral("\r\n")).toUtf8());
}

// Writing goes forward only: a line above the current one fails, a text left of the end of
// the current line follows it (as the collector does), and the same report twice into one
// file fails.
TEST_F(SaveToTextTest, MovesOnlyForward) {
  TSaveToText text(Path("forward.txt"));
  text.BeginDoc();
  text.FixedTextOut(5, 1, QStringLiteral("abc"));
  text.FixedTextOut(0, 1, QStringLiteral("def"));
  text.FixedTextOut(9, 1, QStringLiteral("g"));
  text.FixedTextOut(13, 1, QStringLiteral("h"));
  try {
    text.FixedTextOut(0, 0, QStringLiteral("up"));
    FAIL() << "moved up a line";
  } catch (const ESaveToText& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot move to a previous position on the page."));
  }
  text.EndDoc();
  EXPECT_EQ(ReadFile(text.FileName()), QByteArray("\r\n     abcdefg h\r\n"));

  TSaveToText twice(Path("twice.txt"));
  twice.BeginDoc();
  EXPECT_THROW(RunSampleJob(twice), ESaveToText);
}

TEST_F(SaveToTextTest, ReportsEachFailureWithTheFileName) {
  const auto message = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const ESaveToText& e) {
      return e.Message();
    }
    return QStringLiteral("(no failure)");
  };
  const QString missing = Path("no such folder/report.txt");
  EXPECT_EQ(message([&] { TSaveToText(missing).BeginDoc(); }), "Unable to create file: \n" + missing);

  TSaveToText idle(Path("idle.txt"));
  const QString notSaving = QStringLiteral("Not currently saving text file.");
  EXPECT_EQ(message([&] { idle.FixedTextOut(0, 0, QStringLiteral("x")); }), notSaving);
  EXPECT_EQ(message([&] { idle.NewPage(); }), notSaving);
  EXPECT_EQ(message([&] { idle.EndDoc(); }), notSaving);
  idle.BeginDoc();
  EXPECT_EQ(message([&] { idle.BeginDoc(); }), QStringLiteral("Currently saving text file."));
  idle.EndDoc();

  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full to fill";
  // A full disk: a long report fails while writing, a short one when the file is closed.
  const QString full = QStringLiteral("/dev/full");
  EXPECT_EQ(message([&] {
              TSaveToText t(full);
              t.BeginDoc();
              for (int y = 0; y < 5000; ++y) t.FixedTextOut(0, y, QString(80, QLatin1Char('x')));
              t.EndDoc();
            }),
            "Unable to write file: \n" + full);
  EXPECT_EQ(message([&] {
              TSaveToText t(full);
              t.BeginDoc();
              t.FixedTextOut(0, 0, QStringLiteral("x"));
              t.EndDoc();
            }),
            "Unable to close file: \n" + full);
}
