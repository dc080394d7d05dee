#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <clocale>
#include <memory>

#include "QtPrinters.h"
#include "ReportSample.h"
#include "ToolRun.h"
#include "common/Format.h"
#include "scoring/reports/render/ReportRenderer.h"

using namespace report_test;

namespace {

class ReportRendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "test_reports_render";
      static char* argv[] = {name, nullptr};
      UseOffscreenPlatformWithoutDisplay();
      fApp = new QGuiApplication(argc, argv);
    }
  }
  void SetUp() override {
    if (!HaveTool(QStringLiteral("pdfinfo")) || !HaveTool(QStringLiteral("pdftotext")))
      GTEST_SKIP() << "poppler-utils are not installed";
  }

  // The job on the paper, as a PDF file.
  QString SamplePdf(TPaperSize paper, TPrinterSingleton& collector) {
    collector.SetPaperSize(paper);
    RunSampleJob(collector);
    const QString file = fDir.filePath(PaperSizeName(paper) + QStringLiteral(".pdf"));
    SaveReportPdf(file, collector.Pages(), collector.Geometry(), QStringLiteral("1234"));
    return file;
  }

  // pdftotext -layout of one page, trailing blanks and empty lines at the end dropped. Told
  // that the text is on a grid of 6 points, it counts columns from the edge of the paper: the
  // half-inch margin is 6 columns.
  static QStringList PageText(const QString& file, int page,
                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    const auto out =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-fixed"), QStringLiteral("6"),
                 QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")},
                env);
    EXPECT_TRUE(out.has_value());
    if (!out) return {};
    QStringList lines = QString::fromUtf8(*out).remove(QLatin1Char('\f')).split(QLatin1Char('\n'));
    const QString margin(6, QLatin1Char(' '));
    for (QString& line : lines) {
      line = TrimEnd(line);
      if (line.startsWith(margin)) line.remove(0, margin.size());
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  static QStringList Trimmed(QStringList lines) {
    for (QString& line : lines) line = TrimEnd(line);
    return lines;
  }
  static QString Info(const QString& file, const char* field) {
    const auto out = RunTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(out.has_value());
    const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(QString::fromUtf8(field)),
                                      QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(out.value_or(QByteArray())));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
  }

  static inline QGuiApplication* fApp = nullptr;
  QTemporaryDir fDir;
};

}  // namespace

TEST_F(ReportRendererTest, ReportFontIsFixedPitch) {
  const QFont font = ReportFont(PageGeometry(psLetter));
  EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
  EXPECT_EQ(font.pointSizeF(), 10.0);
}

TEST_F(ReportRendererTest, PdfHasTheSheetsOnThePaper) {
  const struct {
    TPaperSize paper;
    const char* size;
  } papers[] = {{psLetter, "612 x 792"}, {psA4, "595 x 842"}};
  for (const auto& p : papers) {
    TPrinterSingleton collector;
    const QString file = SamplePdf(p.paper, collector);
    EXPECT_EQ(Info(file, "Pages"), QStringLiteral("5"));
    // pdfinfo gives the size in points, with decimals for A4.
    const QStringList size = Info(file, "Page size").split(QLatin1Char(' '));
    ASSERT_GE(size.size(), 3);
    EXPECT_EQ(QStringLiteral("%1 x %2").arg(qRound(size[0].toDouble())).arg(qRound(size[2].toDouble())),
              QString::fromUtf8(p.size));
    EXPECT_EQ(Info(file, "Title"), QStringLiteral("1234"));
  }
}

// Each page's text, laid out by its positions, is the page's collected lines: the characters
// sit on the grid of the page whatever the font.
TEST_F(ReportRendererTest, PdfTextIsTheCollectedLines) {
  TPrinterSingleton collector;
  const QString file = SamplePdf(psLetter, collector);
  const TReportPages pages = collector.Pages();
  for (int page = 1; page <= pages.size(); ++page)
    EXPECT_EQ(PageText(file, page), Trimmed(pages[page - 1])) << "page " << page;
}

// A full-width page of digits and blanks: the columns line up to the right margin.
TEST_F(ReportRendererTest, PdfKeepsColumnsAcrossTheWholeLine) {
  for (TPaperSize paper : {psLetter, psA4}) {
    const TPageGeometry g = PageGeometry(paper);
    QStringList lines;
    for (int i = 0; i < g.Lines(); ++i) {
      QString line(g.Columns(), QLatin1Char(' '));
      for (int c = i % 7; c < g.Columns(); c += 7) line[c] = QChar(u'0' + c % 10);
      lines.append(line);
    }
    const QString file = fDir.filePath(QStringLiteral("grid.pdf"));
    SaveReportPdf(file, {lines}, g, QString());
    EXPECT_EQ(PageText(file, 1), Trimmed(lines)) << PaperSizeName(paper).toStdString();
  }
}

// The drawing does not follow the user's language: the same text under German settings.
TEST_F(ReportRendererTest, PdfDoesNotDependOnTheLanguage) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TPrinterSingleton collector;
  const QString file = SamplePdf(psA4, collector);
  QLocale::setDefault(saved);
  QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
  german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
  german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
  const TReportPages pages = collector.Pages();
  for (int page = 1; page <= pages.size(); ++page)
    EXPECT_EQ(PageText(file, page, german), Trimmed(pages[page - 1])) << "page " << page;
}

TEST_F(ReportRendererTest, DrawsOnlyTheSheetsAsked) {
  TPrinterSingleton collector;
  RunSampleJob(collector);
  const QString file = fDir.filePath(QStringLiteral("range.pdf"));
  {
    QPdfWriter writer(file);
    RenderReportPages(writer, collector.Pages(), collector.Geometry(), 2, 3);
  }
  EXPECT_EQ(Info(file, "Pages"), QStringLiteral("2"));
  EXPECT_EQ(PageText(file, 1), Trimmed(collector.Pages()[1]));
  EXPECT_EQ(PageText(file, 2), Trimmed(collector.Pages()[2]));
}

TEST_F(ReportRendererTest, UnwritableFileIsReported) {
  const QString file = fDir.filePath(QStringLiteral("no such folder/report.pdf"));
  try {
    SaveReportPdf(file, {{QStringLiteral("x")}}, PageGeometry(psLetter), QString());
    FAIL() << "wrote into a missing folder";
  } catch (const EReportOutput& e) {
    EXPECT_EQ(e.Message(), "Unable to create file: \n" + file);
  }
}

// Fontconfig keeps its font cache to the end of the process; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
