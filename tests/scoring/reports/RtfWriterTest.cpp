#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "ReportSample.h"
#include "ToolRun.h"
#include "scoring/reports/RtfWriter.h"

using namespace report_test;

TEST(RtfWriter, EscapesAndEncodesCharacters) {
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // U+1D11E, a surrogate pair
  const TReportPages pages = {{QStringLiteral("a\\b{c}"), QStringLiteral("Ø ž ") + clef},
                              {QStringLiteral(" x")}};
  const QByteArray rtf = RtfDocument(pages, PageGeometry(psA4));
  for (char c : rtf) ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "not plain ASCII";
  EXPECT_TRUE(rtf.contains("a\\\\b\\{c\\}\\par")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("\\u216? \\u382? \\u-10188?\\u-8930?\\par")) << rtf.toStdString();
  // One paragraph a line, the page break before the next page's first line.
  EXPECT_TRUE(rtf.contains("\\par\r\n\\page  x\\par")) << rtf.toStdString();
  EXPECT_EQ(rtf.count("\\page"), 1);
  EXPECT_TRUE(rtf.contains("{\\f0\\fmodern\\fcharset0 Courier New;}"));
  EXPECT_TRUE(rtf.contains("\\fs20"));
  EXPECT_TRUE(rtf.contains("\\paperw11900\\paperh16840"));
  EXPECT_TRUE(RtfDocument(pages, PageGeometry(psLetter)).contains("\\paperw12240\\paperh15840"));
}

// What a reader of RTF makes of the file: the collected lines, page after page. unrtf keeps
// neither runs of blanks nor characters outside its code page, so those are compared as it
// writes them.
TEST(RtfWriter, ReadsBackAsTheCollectedLines) {
  if (!HaveTool(QStringLiteral("unrtf"))) GTEST_SKIP() << "unrtf is not installed";
  TPrinterSingleton collector;
  RunSampleJob(collector);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("report.rtf"));
  SaveReportRtf(file, collector.Pages(), collector.Geometry());
  const auto out = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
  ASSERT_TRUE(out.has_value());

  const auto normal = [](QString line) {
    for (QChar& c : line)
      if (c.unicode() > 0x7f) c = QLatin1Char('?');
    return line.simplified();
  };
  QStringList got = QString::fromLatin1(*out).split(QLatin1Char('\n'));
  // The text follows unrtf's heading, which ends with a line of dashes.
  const qsizetype start = got.indexOf(QRegularExpression(QStringLiteral("^-+$")));
  ASSERT_GE(start, 0);
  got = got.mid(start + 1);
  while (!got.isEmpty() && got.last().trimmed().isEmpty()) got.removeLast();
  for (QString& line : got) line = normal(line);

  QStringList expected;
  const TReportPages pages = collector.Pages();
  for (qsizetype p = 0; p < pages.size(); ++p) {
    if (p > 0) expected.append(QString());  // unrtf's page break
    for (const QString& line : pages[p]) expected.append(normal(line));
  }
  EXPECT_EQ(got, expected);
}
