// The printed worksheet as the report output collects it, and its report job.
#include <gtest/gtest.h>

#include "RecordingReportHost.h"
#include "eventdata/TimeClass.h"
#include "scoring/eet/EETReport.h"

namespace {

// The sheet of the standard run's racer 15 (see EETFixture.h), worked out by hand.
TEETSheet Racer15() {
  TEETSheet s;
  s.header.date = DateToDateTime(QDate(2027, 1, 9));
  s.header.event = QStringLiteral("GS U1234");
  s.header.gender = Women;
  s.header.run = 1;
  s.header.chiefTC = QStringLiteral("Anna SMITH");
  s.header.missing = TEETMissing::Finish;
  // Precision index 1 means four decimals: times show as 10:15:30.1000, and differences, with p +
  // 3 decimals, show as 0.0123.
  s.precision = 1;
  // Timer-B fractions by remainder, read as b[4 - bib % 5]. The fixture's timer B is .1123 - .0123
  // - (bib % 5 - 2) x .0001, so bib 14 (remainder 4) gives .0998 and bib 10 (remainder 0) gives
  // .1002.
  const char* b[] = {"0998", "0999", "1000", "1001", "1002"};
  for (int i = 0; i < kEETSamples; ++i) {
    // The ten samples are the racers just before the missed one, nearest first: bibs 14 down to 5.
    // Racer n finishes at 10:n:30.1123 on timer A, so the bib is also the minute.
    const int bib = 14 - i;
    const QString minute = QString::number(bib).rightJustified(2, u'0');
    s.samples[i] = {QString::number(bib), QStringLiteral("10:%1:30.1123").arg(minute),
                    QStringLiteral("10:%1:30.%2").arg(minute, QString::fromLatin1(b[4 - bib % 5]))};
  }
  // Racer 15 has no timer-A finish. Its timer-B finish, .1123 - .0123 = .1000, is the time to
  // correct, and its start, 10:00:24.68 + 14 min, is the existing impulse.
  s.missedBib = QStringLiteral("15");
  s.missedSystemB = QStringLiteral("10:15:30.1000");
  s.existing = StrToRunTime(QStringLiteral("10:14:24.68"));
  return s;
}

// Prints the sheet on the given paper through the report output and returns the lines of its only
// page. QList::value gives an empty list when no page came out, so the caller's checks fail rather
// than crash.
QStringList Page(TPaperSize paper, const TEETSheet& sheet) {
  TPrinterSingleton out;
  out.SetPaperSize(paper);
  PrintEETWorksheet(out, sheet);
  const TReportPages pages = out.Pages();
  EXPECT_EQ(pages.size(), 1);
  return pages.value(0);
}

// Drops only trailing spaces, so a line's indentation still counts against the page width.
QString Trimmed(QString s) {
  while (s.endsWith(u' ')) s.chop(1);
  return s;
}

}  // namespace

TEST(EETReport, TheSampleTableTotalsAndReplacement) {
  const TEETSheet s = Racer15();
  const TEETFigures f = ComputeEETFigures(s);
  const QStringList table = EETSampleTableLines(s, f);
  // Four heading lines and one row for each sample make 14.
  ASSERT_EQ(table.size(), 14);
  EXPECT_EQ(table[0], "       |  Start / Finish    |                  |  Difference");
  EXPECT_EQ(table[1], "Racer  |  System B ToD*     |  Start / Finish  |  SysB/Manual");
  EXPECT_EQ(table[2], "Bib #  |  (or Manual ToD)*  |  System A ToD*   |  Shorter (+) / Longer(-)");
  EXPECT_EQ(table[3], "-------+--------------------+------------------+-------------------------");
  // Bib 14's row: .1123 - .0998 = 0.0125. Bibs 10 and 5 both have remainder 0 and give .1123 -
  // .1002 = 0.0121.
  EXPECT_EQ(table[4], "14     |  10:14:30.0998     |  10:14:30.1123   |      0.0125");
  EXPECT_EQ(table[8], "10     |  10:10:30.1002     |  10:10:30.1123   |      0.0121");
  EXPECT_EQ(table[13], "5      |  10:05:30.1002     |  10:05:30.1123   |      0.0121");
  // Over bibs 5..14 the jitter (bib % 5 - 2) sums to zero, so the differences total 10 x 0.0123 =
  // 0.1230 and the correction is 0.0123.
  EXPECT_EQ(EETTotalLines(f), QStringList({"Total Difference:                                     0.1230",
                                           "Total Difference Divided by 10 = Correction:          0.0123"}));
  // The replacement is racer 15's timer-B time plus the correction: 10:15:30.1000 + 0.0123.
  EXPECT_EQ(EETReplacementLines(s, f),
            QStringList({"Bib #  |    Time of Day     |    Correction    |  Replacement Time of Day",
                         "-------+--------------------+------------------+-------------------------",
                         "15     |  10:15:30.1000     |      0.0123      |  10:15:30.1123"}));
  // 10:15:30.1123 less the start 10:14:24.68 is 65.4323 s, shown as 1:05.43.
  EXPECT_EQ(EETNetTimeLine(f), "Calculated Net Time: 1:05.43");

  // Empty rows stay in the table; a missing difference leaves its column blank.
  TEETSheet partial = s;
  // Row 13 (samples[9], bib 5) is emptied. Row 12 (bib 6) keeps only timer B, .1000 + .0001 =
  // .1001.
  partial.samples[9] = {};
  partial.samples[8].systemA.clear();
  const QStringList lines = EETSampleTableLines(partial, ComputeEETFigures(partial));
  EXPECT_EQ(lines[12], "6      |  10:06:30.1001     |                  |");
  EXPECT_EQ(lines[13], "       |                    |                  |");
}

TEST(EETReport, OnePageThatFitsEitherPaper) {
  for (TPaperSize paper : {psLetter, psA4}) {
    SCOPED_TRACE(paper == psA4 ? "A4" : "Letter");
    const QStringList page = Page(paper, Racer15());
    const int width = PageGeometry(paper).Columns();
    ASSERT_LE(page.size(), PageGeometry(paper).Lines());
    for (const QString& line : page) EXPECT_LE(Trimmed(line).size(), width) << line.toStdString();

    const QString title =
        QStringLiteral("Time-of-Day (ToD) / Manual (ToD) Replacement Time (E.E.T.) Worksheet");
    EXPECT_EQ(page[0].trimmed(), title);
    // The title is centred by halving the spare columns with integer division.
    EXPECT_EQ(page[0].indexOf(title), (width - title.size()) / 2);
    EXPECT_TRUE(page[2].startsWith("Date:  2027-01-09")) << page[2].toStdString();
    EXPECT_TRUE(page[2].contains("Event:  GS U1234"));
    EXPECT_TRUE(page[4].startsWith("Run:  1"));
    EXPECT_TRUE(page[4].contains("Chief T&C:  Anna SMITH"));
    // An X under "Women:" and under "Finish".
    EXPECT_EQ(page[3].trimmed(), "X");
    // The X stands two columns into the label it marks; the next test shows the offset for "Men:"
    // is one.
    EXPECT_EQ(page[3].indexOf(u'X'), page[2].indexOf(QLatin1String("Women:")) + 2);
    EXPECT_EQ(page[7].indexOf(u'X'), page[6].indexOf(QLatin1String("Finish")) + 2);
    EXPECT_TRUE(page[6].startsWith("Time-of-Day (ToD) Missing:"));

    // The note whole on Letter, over two lines on the narrower A4.
    const QString note = QStringLiteral(
        "*Precision of time-of-day as used by timing device; minimum of 1/1000 precision required.");
    if (paper == psLetter) {
      EXPECT_EQ(page[9], note);
    } else {
      EXPECT_EQ(page[9] + u' ' + page[10], note);
    }
    EXPECT_EQ(page.mid(12, 14), EETSampleTableLines(Racer15(), ComputeEETFigures(Racer15())));
    EXPECT_TRUE(page[27].startsWith("Total Difference:"));
    EXPECT_TRUE(page[28].startsWith("Total Difference Divided by 10 = Correction:"));
    EXPECT_EQ(page[32], "15     |  10:15:30.1000     |      0.0123      |  10:15:30.1123");

    // The blank box for a missed start and finish is fixed text, the same on both papers.
    EXPECT_EQ(page[35], "Procedure to be followed when both Start & Finish System A times are missed.");
    EXPECT_EQ(page[36], "+------------------------------+");
    EXPECT_EQ(page[37],
              "| Bib #   ______               | ** If both Start and Finish ToD impulses are missed,");
    EXPECT_EQ(page[38], "|                              | replacement ToD's must be calculated for each ToD");
    EXPECT_EQ(page[39], "| Fn. ToD ____:____:____._____ | impulse as outlined in ICR 611.3.2.1.");
    EXPECT_EQ(page[41],
              "| St. ToD ____:____:____._____ | (Use 1 form for Start ToD replacement calculation and");
    EXPECT_EQ(page[43],
              "| Net Time: ______________     | complete net time assignment on Finish ToD calculation");
    EXPECT_EQ(page[44],
              "+------------------------------+ form.)  ALL CALCULATIONS MUST BE SUBMITTED WITH TDTR!");
  }
}

TEST(EETReport, MarksFollowTheGenderAndTheMissingImpulse) {
  TEETSheet s = Racer15();
  s.header.gender = Men;
  s.header.missing = TEETMissing::Start;
  QStringList page = Page(psLetter, s);
  EXPECT_EQ(page[3].indexOf(u'X'), page[2].indexOf(QLatin1String("Men:")) + 1);
  EXPECT_EQ(page[7].indexOf(u'X'), page[6].indexOf(QLatin1String("Start")) + 2);
  s.header.gender = Both;
  page = Page(psLetter, s);
  // Both gives no gender to mark, so the line under the genders has no X.
  EXPECT_FALSE(page[3].contains(u'X'));
}

TEST(EETReport, TheJobAsksNoReportOptions) {
  TRecordingReportHost host;
  TScopedReportHost scope(host);
  const TReportJob job = EETWorksheetJob(Racer15());
  EXPECT_FALSE(job.hasOptions);
  // For this sheet, whose missed bib is 15, the proposed file name is EET_15.pdf.
  EXPECT_EQ(ProposedReportFileName(job.raceCode, job.raceLevel, QStringLiteral("pdf")), "EET_15.pdf");
  // The report goes to the recording host installed by scope; with hasOptions false, no options
  // dialog is counted.
  RunReport(job);
  EXPECT_EQ(host.optionsShown, 0);
  EXPECT_EQ(host.title, "Replacement Time (EET) Worksheet");
  ASSERT_EQ(host.pages.size(), 1);
  // The job's page equals the Letter print made directly.
  EXPECT_EQ(host.pages[0], Page(psLetter, Racer15()));
}
