// The sample racers, their times and the rest of the sheet taken from event files that the
// tests make (EETFixture.h).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "EETFixture.h"
#include "common/Prompt.h"
#include "scoring/eet/EETFillIn.h"

using namespace eet_test;

namespace {

// Turns bib numbers into the strings FillInEETBibs returns, so expected sample lists can be
// written as plain integers.
QStringList Bibs(std::initializer_list<int> bibs) {
  QStringList out;
  for (int b : bibs) out << QString::number(b);
  return out;
}

// Each test writes its event files into fDir, which QTemporaryDir removes with the fixture. fScope
// installs fPrompt for the fixture's lifetime and, being declared after it, is torn down first.
class EETFillInTest : public ::testing::Test {
 protected:
  QString Path() const { return fDir.filePath(QStringLiteral("eet.db3")); }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

}  // namespace

// The cases show the walk's rule: up to ten samples, taken from the nearest earlier racers
// downward, then, when those run out, from the nearest later racers upward. Missed bib 2 of 30
// gives 1, then 3 to 11; with only six racers, missed bib 4 gets just five samples.
TEST_F(EETFillInTest, TheWalkTakesEarlierRacersFirstThenLaterOnes) {
  struct TCase {
    const char* what;
    // The standard run is given as racer count, missed bib and the bibs that get no timer-B
    // impulse, as the case with {13, 14} and the sheet test with {16} show.
    TStandardRun run;
    // Changes to the standard run: e.Log(...) of further impulses.
    std::function<void(TEETEvent& e, const std::vector<int>& ids)> change;
    const char* missingToD;  // nullptr: the missed racer's own timer-B finish
    QStringList bibs;
  };
  const auto none = [](TEETEvent&, const std::vector<int>&) {};
  const TCase cases[] = {
      {"the missed racer in the middle",
       {30, 15, {}},
       none,
       nullptr,
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
      {"the missed racer second: one before, then the later ones",
       {30, 2, {}},
       none,
       nullptr,
       Bibs({1, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
      {"the missed racer first", {30, 1, {}}, none, nullptr, Bibs({2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
      {"the missed racer last", {30, 30, {}}, none, nullptr, Bibs({29, 28, 27, 26, 25, 24, 23, 22, 21, 20})},
      {"fewer than ten racers", {6, 4, {}}, none, nullptr, Bibs({3, 2, 1, 5, 6})},
      {"racers without timer B are not samples",
       {30, 15, {13, 14}},
       none,
       nullptr,
       Bibs({12, 11, 10, 9, 8, 7, 6, 5, 4, 3})},
      {"a racer whose timer-A impulse is 0.2 s off is skipped",
       {30, 15, {}},
       [](TEETEvent& e, const std::vector<int>& ids) {
         // Racer 13's timer-A finish is replaced by one 200,000 µs after its timer-B finish. At
         // 0.2 s apart, 13 is dropped and the walk reaches bib 4 to keep ten samples.
         e.Db().Exec(u"DELETE FROM TimingData WHERE Timer = 'A' AND TimerEvent = 1 AND RacerID = ?", ids[13]);
         e.Log("A", tdeFinish, FinishBOf(13) + 200'000, ids[13]);
       },
       nullptr,
       Bibs({14, 12, 11, 10, 9, 8, 7, 6, 5, 4})},
      {"a racer whose timer-A impulse is just inside 0.2 s is taken",
       {30, 15, {}},
       [](TEETEvent& e, const std::vector<int>& ids) {
         // The same replacement placed 199,999 µs before the timer-B finish keeps 13 as a sample.
         e.Db().Exec(u"DELETE FROM TimingData WHERE Timer = 'A' AND TimerEvent = 1 AND RacerID = ?", ids[13]);
         e.Log("A", tdeFinish, FinishBOf(13) - 199'999, ids[13]);
       },
       nullptr,
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
      {"another racer's timer-A impulse near by does not hide a sample",
       {30, 15, {}},
       [](TEETEvent& e, const std::vector<int>& ids) {
         // The extra impulse belongs to racer 20 and lands 50 ms after racer 13's own. The sample
         // list is unchanged, so pairing follows the racer id rather than the nearest time.
         e.Log("A", tdeFinish, FinishAOf(13) + 50'000, ids[20]);
       },
       nullptr,
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
      {"an unassigned timer-B impulse is skipped",
       {30, 15, {}},
       [](TEETEvent& e, const std::vector<int>&) {
         // Racer id -1 makes impulses that belong to nobody; placed 30 s after bib 12's finish,
         // they are still not counted as a sample.
         e.Log("B", tdeFinish, FinishBOf(12) + 30 * kSecond, -1);
         e.Log("A", tdeFinish, FinishBOf(12) + 30 * kSecond, -1);
       },
       nullptr,
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
      {"the missed racer's own timer-A impulse does not make it a sample",
       {30, 15, {}},
       [](TEETEvent& e, const std::vector<int>& ids) { e.Log("A", tdeFinish, FinishAOf(15), ids[15]); },
       nullptr,
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
      {"nor when the walk turns round at it",
       {30, 2, {}},
       [](TEETEvent& e, const std::vector<int>& ids) { e.Log("A", tdeFinish, FinishAOf(2), ids[2]); },
       nullptr,
       Bibs({1, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
      {"a racer with two timer-B impulses is one sample",
       {30, 15, {}},
       [](TEETEvent& e, const std::vector<int>& ids) {
         // A second timer-B impulse 50 ms after bib 14's own still gives 14 one place in the list.
         e.Log("B", tdeFinish, FinishBOf(14) + 50'000, ids[14]);
       },
       nullptr,
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
      {"a missing time within 1 ms of timer B's",
       {30, 15, {}},
       none,
       "10:15:30.1009",
       Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5})},
  };
  // Each case writes its own numbered file, walk1.db3 and up, so no case sees another's impulses.
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = fDir.filePath(QStringLiteral("walk%1.db3").arg(++n));
    {
      // The inner block ends the TEETEvent before TSkiRacerDB opens the same file as a reader.
      TEETEvent e(path);
      const std::vector<int> ids = MakeStandardRun(e, c.run);
      c.change(e, ids);
    }
    TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
    const TEETRunLog log = ReadEETRunLog(db, 1, TEETMissing::Finish);
    // Unless a case types its own time, the missing time is the missed racer's timer-A finish less
    // 12,300 µs, written at precision 1.
    const QString missing = c.missingToD ? QString::fromLatin1(c.missingToD)
                                         : EETTimeText(MicrosToTime(FinishAOf(c.run.missed) - 12'300), 1);
    // In the last case, 10:15:30.1009 is 0.9 ms from bib 15's timer-B finish of 10:15:30.1000 and
    // is matched. In the next test, 10:15:30.1010, 1.0 ms off, is not.
    EXPECT_EQ(FillInEETBibs(log, missing, QString::number(c.run.missed)), c.bibs);
  }
}

// Any missing time not found in timer B's list raises EEET with the same message, whether it is 1
// ms off, a whole second off, empty, not a time or a state word.
TEST_F(EETFillInTest, AMissingTimeNotInTimerBsListStopsTheFillIn) {
  {
    TEETEvent e(Path());
    MakeStandardRun(e);
  }
  TSkiRacerDB db(Path(), dmOpenReadWrite, TConnectionScope::Reader);
  const TEETRunLog log = ReadEETRunLog(db, 1, TEETMissing::Finish);
  const QString message = QStringLiteral(
      "Cannot find the Missing ToD in the list of times from\nTimer B.  The fill-in of Bibs for the EET "
      "cannot be\n"
      "completed automatically.");
  for (const char* missing : {"10:15:30.1010", "10:15:31", "", "abc", "DNF"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(
        FailureOf<EEET>([&] { FillInEETBibs(log, QString::fromLatin1(missing), QStringLiteral("15")); }),
        message);
  }
  // The start impulses are another list: the finish time is not among them.
  const TEETRunLog starts = ReadEETRunLog(db, 1, TEETMissing::Start);
  EXPECT_EQ(
      FailureOf<EEET>([&] { FillInEETBibs(starts, QStringLiteral("10:15:30.1000"), QStringLiteral("15")); }),
      message);
  // With the start list, a time derived from bib 15's start impulse is found, and the walk yields
  // the same ten bibs as for the finish.
  EXPECT_EQ(FillInEETBibs(starts, EETTimeText(MicrosToTime(StartOf(15) - 12'300), 1), QStringLiteral("15")),
            Bibs({14, 13, 12, 11, 10, 9, 8, 7, 6, 5}));
}

// A sample row holds bib, timer-A and timer-B times. The third argument is the precision: 1 gives
// four decimals and 2 gives five.
TEST_F(EETFillInTest, SampleRowsTimerBListExistingTimeAndHeader) {
  {
    TEETEvent e(Path());
    const std::vector<int> ids = MakeStandardRun(e);
    // Racer 14's second timer-B impulse, 20 s after its own: the row keeps the one that goes
    // with its timer-A impulse. One impulse belongs to nobody.
    e.Log("B", tdeFinish, FinishBOf(14) + 20 * kSecond, ids[14]);
    e.Log("B", tdeFinish, Tod("9:59:59.5"), -1);
  }
  TSkiRacerDB db(Path(), dmOpenReadWrite, TConnectionScope::Reader);
  const TEETRunLog log = ReadEETRunLog(db, 1, TEETMissing::Finish);

  // Of bib 14's two timer-B impulses, the row keeps .0998, the one beside its timer-A impulse, not
  // the one 20 s later.
  EXPECT_EQ(EETSampleRow(log, QStringLiteral("14"), 1), (TEETRow{"14", "10:14:30.1123", "10:14:30.0998"}));
  // The bib is trimmed, and " 014 " still finds racer 14 while the row echoes "014".
  EXPECT_EQ(EETSampleRow(log, QStringLiteral(" 014 "), 1),
            (TEETRow{"014", "10:14:30.1123", "10:14:30.0998"}));
  EXPECT_EQ(EETSampleRow(log, QStringLiteral("10"), 2), (TEETRow{"10", "10:10:30.11230", "10:10:30.10020"}));
  // Passing false leaves the timer-B column empty.
  EXPECT_EQ(EETSampleRow(log, QStringLiteral("10"), 1, false), (TEETRow{"10", "10:10:30.1123", ""}));
  // The missed racer 15 has a timer-B time but no timer-A one; an unknown bib gives a row with
  // both times empty.
  EXPECT_EQ(EETSampleRow(log, QStringLiteral("15"), 1), (TEETRow{"15", "", "10:15:30.1000"}));
  EXPECT_EQ(EETSampleRow(log, QStringLiteral("99"), 1), (TEETRow{"99", "", ""}));

  // Timer B's list in order of time with whose each impulse is.
  const std::vector<TEETListEntry> list = EETMissingList(log, QStringLiteral("15"), 1);
  ASSERT_EQ(list.size(), 32u);
  EXPECT_EQ(list[0].time, "9:59:59.5000");
  EXPECT_EQ(list[0].owner, TEETOwner::Nobody);
  EXPECT_EQ(list[1].time, "10:01:30.1001");
  EXPECT_EQ(list[1].owner, TEETOwner::Other);
  EXPECT_EQ(list[1].bib, "1");
  EXPECT_EQ(list[15].time, "10:14:50.0998");
  EXPECT_EQ(list[15].bib, "14");
  EXPECT_EQ(list[16].time, "10:15:30.1000");
  EXPECT_EQ(list[16].owner, TEETOwner::Missed);
  EXPECT_EQ(list[16].bib, "");

  // The other time of day of the missed racer.
  EXPECT_EQ(EETExistingToD(db, QStringLiteral("15"), 1, TEETMissing::Finish),
            std::optional<TDateTime>(StrToRunTime(QStringLiteral("10:14:24.68"))));
  EXPECT_EQ(EETExistingToD(db, QStringLiteral("15"), 1, TEETMissing::Start),
            std::optional<TDateTime>(NoTime));
  EXPECT_EQ(EETExistingToD(db, QStringLiteral("15"), 2, TEETMissing::Finish),
            std::optional<TDateTime>(NoTime));
  EXPECT_EQ(EETExistingToD(db, QStringLiteral("99"), 1, TEETMissing::Finish), std::nullopt);
  EXPECT_EQ(EETExistingToD(db, QString(), 1, TEETMissing::Finish), std::nullopt);

  // The gender, run and missing side come back as passed; date, event and chief of timing come
  // from the race info.
  const TEETHeader h = EETHeaderOfRace(db.FISRaceInfo(), db.RaceCode(), 2, TEETMissing::Start, Men);
  EXPECT_EQ(DateTimeToDate(h.date), QDate(2027, 1, 9));
  EXPECT_EQ(h.event, "GS U1234");
  EXPECT_EQ(h.chiefTC, "Anna SMITH");
  EXPECT_EQ(h.gender, Men);
  EXPECT_EQ(h.run, 2);
  EXPECT_EQ(h.missing, TEETMissing::Start);
}

// MakeEETSheet chains the pieces above for one request: bib 15 gets its timer-B finish, its start,
// ten samples and the race's own gender.
TEST_F(EETFillInTest, TheSheetAsTheCommandLineMakesIt) {
  {
    TEETEvent e(Path());
    MakeStandardRun(e, {30, 15, {16}});
  }
  TSkiRacerDB db(Path(), dmOpenReadWrite, TConnectionScope::Reader);
  TEETRequest r;
  r.bib = QStringLiteral("15");
  r.precision = 1;
  const TEETMade made = MakeEETSheet(db, r);
  EXPECT_TRUE(made.bibInRace);
  const TEETSheet& s = made.sheet;
  EXPECT_EQ(s.header.gender, Women);
  EXPECT_EQ(s.header.event, "GS U1234");
  EXPECT_EQ(s.missedBib, "15");
  EXPECT_EQ(s.missedSystemB, "10:15:30.1000");
  EXPECT_EQ(RunTimeToStr(s.existing), "10:14:24.680");
  EXPECT_EQ(s.samples[0], (TEETRow{"14", "10:14:30.1123", "10:14:30.0998"}));
  EXPECT_EQ(s.samples[9], (TEETRow{"5", "10:05:30.1123", "10:05:30.1002"}));
  // The figures tie together. Ten A-minus-B differences total 0.1230, and 10:15:30.1000 plus
  // 0.1230 / 10 gives the replacement 10:15:30.1123. That replacement less the start 10:14:24.680
  // is 65.4323 s, shown as 1:05.43.
  const TEETFigures f = ComputeEETFigures(s);
  EXPECT_EQ(f.total, "0.1230");
  EXPECT_EQ(f.replacement, "10:15:30.1123");
  EXPECT_EQ(f.netTime, "1:05.43");

  // A typed missing time is taken as given (and written in the sheet's precision).
  r.missingToD = QStringLiteral(" 10:14:30.0998 ");
  // The typed time is trimmed, and precision 2 prints it with five decimals.
  r.precision = 2;
  EXPECT_EQ(MakeEETSheet(db, r).sheet.missedSystemB, "10:14:30.09980");

  // Without a typed time a racer needs a timer-B impulse of its own.
  r.missingToD.reset();
  // Bib 16 was built without a timer-B impulse, so without --tod there is no missed time to use.
  r.bib = QStringLiteral("16");
  EXPECT_EQ(
      FailureOf<EEET>([&] { MakeEETSheet(db, r); }),
      "Bib 16 has no timer B finish impulse in run 1: give the System B time of the missed impulse with "
      "--tod TIME.");
  // A bib not in the race, given a typed time, still gets a sheet, marked bibInRace false, with
  // gender Both and net time N/A since no existing time is found.
  r.bib = QStringLiteral("99");
  r.missingToD = QStringLiteral("10:15:30.1");
  const TEETMade unknown = MakeEETSheet(db, r);
  EXPECT_FALSE(unknown.bibInRace);
  EXPECT_EQ(unknown.sheet.header.gender, Both);
  EXPECT_EQ(ComputeEETFigures(unknown.sheet).netTime, "N/A");
}
