// The racer commands of the main window on real event files: deleting racers, marking the
// losers of a dual round and the timing import loop.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "RaceFiles.h"
#include "SkiRacerDBTestUtil.h"
#include "app/logic/MarkLosers.h"
#include "app/logic/RacerDeletion.h"
#include "app/logic/TimingImport.h"
#include "eventdata/SkiRacerStream.h"

using namespace race_files;

namespace {

// File writes each racer list to a new event file and calls ReleaseAllDBs before a test opens its
// own stream on that file.
class RacerCommandsTest : public TDbFixtureBase, public ::testing::Test {
 protected:
  QString File(TRaceType type, TRaceState state, const std::vector<TRacerSpec>& racers) {
    // The counter gives race1.db3, race2.db3 and so on, so tests that call File in a loop, or
    // twice, each get their own file.
    const QString path = PathOf(QStringLiteral("race%1.db3").arg(++fFiles));
    WriteRaceFile(path, type, state, racers);
    TSkiRacerDB::ReleaseAllDBs();
    return path;
  }
  QStringList Told(TMsgType type) const { return fPrompt.Told(type); }
  int fFiles = 0;
};

// Five racers numbered 1..5 in both runs.
std::vector<TRacerSpec> Five() {
  // Each spec gives the bib and the start numbers of run 1 and run 2; with no results given, every
  // run is DNS.
  return {{"11", 1, 1}, {"12", 2, 2}, {"13", 3, 3}, {"14", 4, 4}, {"15", 5, 5}};
}

}  // namespace

// --- Deleting racers ---

TEST_F(RacerCommandsTest, DeletingRenumbersBothRunsInTheirOrder) {
  // Run 2 shown: both runs are renumbered. The racers of run 2 start in another order.
  std::vector<TRacerSpec> racers = Five();
  // Run 2 is reversed: bib 11 starts fifth and bib 15 starts first.
  for (int i = 0; i < 5; ++i) racers[i].run2Start = 5 - i;
  const QString path = File(TwoRunGS, rsLoadRun2, racers);
  TSkiRacerStream stream(path, fmOpenReadWrite);
  // The recorder only sees the announcements made while it exists, so it is built before the
  // deletion.
  TEventRecorder seen;
  // Deleting 13 closes the gap in each run, keeping that run's order. Run 1 becomes 11:1 12:2 14:3
  // 15:4. Run 2 goes from 15:1 14:2 12:4 11:5 to 15:1 14:2 12:3 11:4.
  const TRacerDeletion d = DeleteRacers(stream, {"13"});
  EXPECT_EQ(d.deleted, 1);
  EXPECT_EQ(StartNumbers(path), "11:1/4 12:2/3 14:3/2 15:4/1");
  EXPECT_EQ(d.startNumbers.value("14"), (TStartNumbers{3, 2}));
  EXPECT_FALSE(d.startNumbers.contains("13"));
  EXPECT_FALSE(stream.InTransaction());
  ASSERT_EQ(seen.fSeen.size(), 1u);  // one announcement for the whole deletion
  EXPECT_EQ(seen.fSeen[0].event.Change, rcDeleteCommit);
  EXPECT_TRUE(stream.GetSkiRacer("13").srIsDeleted);
}

// Trace: after deleting 21 and 26, run 1 holds 22:0, 23:5, 24:5 and 25:9. Bib 22 keeps 0, the tied
// 23 and 24 take 1 and 2 in list order, and 25 takes 3; the run-2 numbers 7, 0 and 3 stay as they
// were.
TEST_F(RacerCommandsTest, DeletingCopesWithGapsZerosAndDuplicateNumbers) {
  // Run 1 shown: run 1 is renumbered in the order of its numbers (equal ones in list order),
  // a racer without a number keeps none, and run 2 is left as it is.
  const QString path = File(TwoRunGS, rsLoadRun1,
                            {{"21", 2, 9}, {"22", 0, 0}, {"23", 5, 7}, {"24", 5, 0}, {"25", 9, 3}, {"26", 7, 2}});
  TSkiRacerStream stream(path, fmOpenReadWrite);
  DeleteRacers(stream, {"26", "21"});
  EXPECT_EQ(StartNumbers(path), "22:0/0 23:1/7 24:2/0 25:3/3");
}

// Bib 31 has a time, 32 has none and 33 is DNQ. The race stays in run 1 while 31 remains; once 31
// is deleted, 33's DNQ alone does not keep it in run 1. The second stream shows that the new state
// was written to the file.
TEST_F(RacerCommandsTest, DeletingTheLastStarterSendsTheRaceBackToWaiting) {
  const QString path = File(TwoRunGS, rsRun1, {{"31", 1, 0, "30.00"}, {"32", 2, 0}, {"33", 3, 0, "DNQ"}});
  TSkiRacerStream stream(path, fmOpenReadWrite);
  EXPECT_EQ(DeleteRacers(stream, {"32"}).raceState, rsRun1);  // 31 has started
  EXPECT_EQ(DeleteRacers(stream, {"31"}).raceState, rsLoadRun1);
  EXPECT_EQ(stream.RaceState(), rsLoadRun1);
  TSkiRacerStream again(path, fmOpenReadWrite);
  EXPECT_EQ(again.RaceState(), rsLoadRun1);
}

// Deleting 41 renumbers 42, 43 and 44 down to 1, 2 and 3; the trigger aborts the write that turns
// 4 into 3. The unchanged dump shows that the other renumbers and the deletion mark were undone
// too.
TEST_F(RacerCommandsTest, ADeletionThatFailsHalfwayChangesNothing) {
  const QString path = File(TwoRunGS, rsRun1, {{"41", 1, 0, "30.00"}, {"42", 2, 0}, {"43", 3, 0}, {"44", 4, 0}});
  const QStringList before = RaceDump(path);
  InjectFailure(path, "BEFORE UPDATE OF StartNum ON RunData WHEN NEW.StartNum = 3 AND OLD.StartNum = 4");
  TSkiRacerStream stream(path, fmOpenReadWrite);
  EXPECT_EQ(FailureOf([&] { DeleteRacers(stream, {"41"}); }), "injected failure");
  EXPECT_FALSE(stream.InTransaction());
  EXPECT_EQ(RaceDump(path), before);
  EXPECT_FALSE(stream.GetSkiRacer("41").srIsDeleted);
}

// A single bib is named in the question; several get a general one. The answer is the return
// value.
TEST_F(RacerCommandsTest, TheDeletionQuestionNamesOneBibOrAsksForSeveral) {
  fPrompt.QueueAnswer(TAnswer::Yes);
  EXPECT_TRUE(ConfirmRacerDeletion({"17"}));
  fPrompt.QueueAnswer(TAnswer::No);
  EXPECT_FALSE(ConfirmRacerDeletion({"17", "18"}));
  EXPECT_EQ(Told(TMsgType::Confirmation),
            (QStringList{"Do you want to delete racer with bib 17?", "Do you want to delete the selected racers?"}));
}

// --- Mark Losers ---

TEST_F(RacerCommandsTest, LosersOfEachPairDoNotQualify) {
  // Racers are paired in start order, and a racer with no run 2 result is skipped, which moves the
  // pairing on: 1-2, 4-5, 6-7 and 8-9. Lower total wins (60.00 against 60.50, 60.90 against
  // 61.00). Equal totals and runs tie, with no total run 2 decides (DNF beats DSQ), and the last
  // odd racer is unpaired.
  const QString path = File(TwoRunGS, rsRun2,
                            {
                                {"1", 1, 1, "30.00", "30.00"},  // 1:00.00 beats
                                {"2", 2, 2, "30.00", "30.50"},  // 1:00.50
                                {"3", 3, 3, "29.00", "DNS"},    // skipped alone
                                {"4", 4, 4, "30.00", "31.00"},  // 1:01.00 loses to
                                {"5", 5, 5, "30.40", "30.50"},  // 1:00.90
                                {"6", 6, 6, "29.50", "29.50"},  // equal totals and runs: tied
                                {"7", 7, 7, "29.50", "29.50"},
                                {"8", 8, 8, "30.00", "DNF"},    // no total: by run 2, DNF beats
                                {"9", 9, 9, "29.00", "DSQ"},    // DSQ, though faster in run 1
                                {"10", 10, 10, "35.00", "35.00"},  // last of an odd number
                            });
  TSkiRacerStream stream(path, fmOpenReadWrite);
  ASSERT_TRUE(MarkLosersAllowed(stream));
  const std::vector<TLoserLine> plan = PlanLosers(stream);
  QStringList marks;
  for (const TLoserLine& l : plan) marks << QStringLiteral("%1 %2 %3").arg(l.startNumber).arg(l.bib, LoserMarkText(l.mark));
  EXPECT_EQ(marks, (QStringList{"1 1 advances", "2 2 DNQ", "3 3 skipped", "4 4 DNQ", "5 5 advances", "6 6 tied",
                                "7 7 tied", "8 8 advances", "9 9 DNQ", "10 10 unpaired"}));
  // One message for the tied pair; the other outcomes are not reported through the prompt.
  EXPECT_EQ(Told(TMsgType::Information),
            QStringList{"Racers \"6\" and \"7\" are tied.  Manually\nselect the better bracket ranked racer\nfor "
                        "advancement to the next round."});

  // The expectations below show that paired racers get DNS in run 1, winners DNS in run 2 and
  // losers DNQ. The skipped, tied and unpaired racers keep their runs (a timed run reads as ""),
  // and the race goes back to run 1.
  MarkLosers(stream, plan);
  EXPECT_FALSE(stream.InTransaction());
  TSkiRacerStream reread(path, fmOpenReadWrite);
  const auto states = [&](const char* bib) {
    const TRunTime& t = *reread.GetSkiRacer(bib).srRunTime;
    return QStringLiteral("%1/%2")
        .arg(RacerStateText(t.GetRacerState(1)), RacerStateText(t.GetRacerState(2)));
  };
  EXPECT_EQ(states("1"), "DNS/DNS");
  EXPECT_EQ(states("2"), "DNS/DNQ");
  EXPECT_EQ(states("3"), "/DNS");  // as it was: run 1 timed
  EXPECT_EQ(states("6"), "/");
  EXPECT_EQ(states("8"), "DNS/DNS");
  EXPECT_EQ(states("9"), "DNS/DNQ");
  EXPECT_EQ(states("10"), "/");
  EXPECT_EQ(reread.RaceState(), rsRun1);
}

// A race still loading run 1 is refused with an error. In the second file the losers are 2 and 4,
// and the trigger aborts only a state write for bib 4; the unchanged dump shows that no other mark
// survives and the race stays in run 2.
TEST_F(RacerCommandsTest, MarkLosersRefusesAFirstRunAndFailsWhole) {
  const QString first = File(TwoRunGS, rsLoadRun1, Five());
  {
    TSkiRacerStream stream(first, fmOpenReadWrite);
    EXPECT_FALSE(MarkLosersAllowed(stream));
    EXPECT_EQ(Told(TMsgType::Error), QStringList{"The race does not appear to be from a\nprevious round since the "
                                                 "race is set\nto the first run."});
  }
  const QString path = File(TwoRunGS, rsRun2,
                            {{"1", 1, 1, "30.00", "30.00"}, {"2", 2, 2, "30.00", "31.00"},
                             {"3", 3, 3, "30.00", "30.00"}, {"4", 4, 4, "30.00", "31.00"}});
  const QStringList before = RaceDump(path);
  InjectFailure(path, "BEFORE UPDATE OF RacerState ON RunData WHEN NEW.RacerState = 6 AND "
                      "NEW.RacerID = (SELECT RacerID FROM RaceData WHERE Bib = 4)");
  TSkiRacerStream stream(path, fmOpenReadWrite);
  EXPECT_EQ(FailureOf([&] { MarkLosers(stream, PlanLosers(stream)); }), "injected failure");
  EXPECT_EQ(RaceDump(path), before);
  EXPECT_EQ(stream.RaceState(), rsRun2);
}

// --- The timing import loop ---

namespace {

// One line of a timing file.
struct TLine {
  QString bib;
  QString name;
  // One line of a timing file; run1 is only read when the source was built with times.
  QString run1;  // with times: "" stays DNS, else a hand-entered time
};

// A timing file in memory; throws at line failAt (1-based) as a reader does at a bad line.
class TLines : public IRacerRecordSource {
 public:
  // failAt 0 never matches, because fRead is at least 1 when it is compared.
  TLines(std::vector<TLine> lines, bool times = false, int failAt = 0)
      : fLines(std::move(lines)), fTimes(times), fFailAt(failAt) {}
  int RecordCount() override { return static_cast<int>(fLines.size()); }
  // fRead is raised before the check, so failAt counts lines from 1, and the throw happens before
  // that line is read.
  TSkiRacerRecord NextRecord() override {
    ++fRead;
    if (fRead == fFailAt) throw EImportStreamFailed(QStringLiteral("Line %1 is invalid.").arg(fRead));
    const TLine& l = fLines.at(fRead - 1);
    TSkiRacerRecord r;
    r.SetBib(l.bib);
    r.SetName(l.name);
    r.SetAgeClass(QStringLiteral("U14"));
    r.SetTeam(QStringLiteral("SKI"));
    if (fTimes) {
      // A single run-time object is reused and each record points at it, so a record's run times
      // are only valid until the next NextRecord call.
      fRunTime = TRunTime();  // every line starts again, as the reader's own run times do
      if (!l.run1.isEmpty()) {
        fRunTime.SetRacerState(1, TRacerState::HandEntry);
        fRunTime.SetRunTime(1, l.run1);
      }
      r.srRunTime = &fRunTime;
    }
    return r;
  }

 private:
  std::vector<TLine> fLines;
  bool fTimes;
  int fFailAt;
  int fRead = 0;
  TRunTime fRunTime;
};

// For example Lines(101, 10, "WOMAN") gives bibs 101 to 110 named "WOMAN  101" and so on; the
// expectations show the import storing these names as "WOMAN, 101".
std::vector<TLine> Lines(int first, int count, const QString& prefix) {
  std::vector<TLine> lines;
  for (int i = first; i < first + count; ++i) lines.push_back({QString::number(i), prefix + QStringLiteral("  %1").arg(i), ""});
  return lines;
}

// "bib start gender name" of every live racer in start order of the race's run.
QStringList Entries(TSkiRacerStream& s) {
  // Walks the race entries from 1 to NumberOfRacers and skips the deleted ones, so only live
  // racers appear.
  QStringList out;
  for (int i = 1; i <= s.NumberOfRacers(); ++i) {
    const TSkiRacerRecord r = s.GetRaceEntry(i);
    if (!r.srIsDeleted)
      out << QStringLiteral("%1 %2 %3 %4").arg(r.GetBib()).arg(r.srStartNumber).arg(GenderLetter(r.srGender), r.GetName());
  }
  return out;
}

}  // namespace

// An empty race proceeds without a question. The ten women take numbers 1 to 10, and the men
// continue from 11 to 22 rather than starting again at 1. Imported racers have no seed points.
TEST_F(RacerCommandsTest, WomenThenMenAreNumberedOnAcrossBothFiles) {
  const QString path = File(TwoRunGS, rsLoadRun1, {});
  TSkiRacerStream stream(path, fmOpenReadWrite);
  const TImportPlan plan = PlanTimingImport(stream);
  ASSERT_TRUE(plan.proceed);
  EXPECT_FALSE(plan.racersExisted);
  EXPECT_TRUE(fPrompt.Log().empty());  // an empty race asks nothing
  TLines women(Lines(101, 10, "WOMAN")), men(Lines(201, 12, "MAN"));
  const TImportResult result = ImportTimingFiles(stream, plan, {&women, &men, false});
  EXPECT_EQ(result.added, 22);
  const QStringList entries = Entries(stream);
  ASSERT_EQ(entries.size(), 22);
  EXPECT_EQ(entries.first(), "101 1 F WOMAN, 101");
  EXPECT_EQ(entries[9], "110 10 F WOMAN, 110");
  EXPECT_EQ(entries[10], "201 11 M MAN, 201");
  EXPECT_EQ(entries.last(), "212 22 M MAN, 212");
  EXPECT_EQ(RacerSeedPoints(stream.GetSkiRacer("205"), false, TwoRunGS), kNoPoints);
}

// When the operator answers Yes and no times are imported, the old racers go: bib 3 returns as a
// new racer numbered 1. When times are imported, the racers keep their names and numbers, only the
// bibs in the file get hand-entered times, and bib 3 stays DNS.
TEST_F(RacerCommandsTest, ImportBeforeRunOneReplacesTheRacersOrOnlyTheirTimes) {
  const std::vector<TRacerSpec> old = {{"1", 1, 0}, {"2", 2, 0}, {"3", 3, 0}};
  // A new racer list: the racers there go.
  const QString replaced = File(TwoRunGS, rsLoadRun1, old);
  {
    TSkiRacerStream stream(replaced, fmOpenReadWrite);
    fPrompt.QueueAnswer(TAnswer::Yes);
    const TImportPlan plan = PlanTimingImport(stream);
    ASSERT_TRUE(plan.proceed && plan.racersExisted);
    EXPECT_EQ(Told(TMsgType::Confirmation),
              QStringList{"Continuing will delete existing racers if not importing times.\nDo you want to proceed?"});
    TLines women({{"3", "NEW  Three", ""}, {"9", "NEW  Nine", ""}});
    ImportTimingFiles(stream, plan, {&women, nullptr, false});
    EXPECT_EQ(Entries(stream), (QStringList{"3 1 F NEW, Three", "9 2 F NEW, Nine"}));
  }
  // Times only: the racers stay with their numbers, their run times come from the file.
  const QString times = File(TwoRunGS, rsLoadRun1, old);
  TSkiRacerStream stream(times, fmOpenReadWrite);
  fPrompt.QueueAnswer(TAnswer::Yes);
  const TImportPlan plan = PlanTimingImport(stream);
  TLines women({{"2", "X", "45.67"}, {"1", "Y", "44.00"}}, true);
  const TImportResult result = ImportTimingFiles(stream, plan, {&women, nullptr, true});
  EXPECT_EQ(result.timesReplaced, 2);
  EXPECT_EQ(result.added, 0);
  EXPECT_EQ(Entries(stream), (QStringList{"1 1 F RACER, Bib 1", "2 2 F RACER, Bib 2", "3 3 F RACER, Bib 3"}));
  EXPECT_EQ(stream.GetSkiRacer("2").srRunTime->GetRunTime(1), "45.67");
  EXPECT_EQ(stream.GetSkiRacer("1").srRunTime->GetRacerState(1), TRacerState::HandEntry);
  EXPECT_EQ(stream.GetSkiRacer("3").srRunTime->GetRacerState(1), TRacerState::DNS);
}

// Run 2 before: 15:1 14:2 13:3 12:4 11:5. The files give 13:1, 11:2 and the new 19:3, and the
// racers missing from the files (12, 14 and 15) follow from 4 on, which the warning reports. Run-1
// numbers of existing racers do not change.
TEST_F(RacerCommandsTest, ImportBeforeRunTwoNumbersTheMissingRacersAfterTheFiles) {
  // Run-2 numbers from an earlier order; the files list 13, 11 and a new racer 19.
  const QString path = File(TwoRunGS, rsLoadRun2,
                            {{"11", 1, 5, "30.00"}, {"12", 2, 4, "31.00"}, {"13", 3, 3, "32.00"},
                             {"14", 4, 2, "DNF"}, {"15", 5, 1, "33.00"}});
  TSkiRacerStream stream(path, fmOpenReadWrite);
  fPrompt.QueueAnswer(TAnswer::Yes);
  const TImportPlan plan = PlanTimingImport(stream);
  ASSERT_TRUE(plan.proceed);
  EXPECT_EQ(plan.run, 2);
  TLines women({{"13", "A", ""}, {"11", "B", ""}}), men({{"19", "NEW  Racer", ""}});
  const TImportResult result = ImportTimingFiles(stream, plan, {&women, &men, false});
  EXPECT_EQ(result.firstUnlisted, 4);
  EXPECT_EQ(StartNumbers(path), "11:1/2 12:2/4 13:3/1 14:4/5 15:5/6 19:3/3");
  EXPECT_EQ(stream.GetSkiRacer("13").GetName(), "RACER, Bib 13");  // a listed racer stays who he is
  EXPECT_EQ(Told(TMsgType::Warning),
            QStringList{"Some existing racers were not present in\nthe timing files.  These racers were\nassigned "
                        "start numbers from 4 onwards."});
}

TEST_F(RacerCommandsTest, ADuplicateBibOrAFailureHalfwayLeavesTheRaceAsItWas) {
  struct TCase {
    const char* name;
    TRaceState state;
    std::vector<TLine> women;
    int failAt;            // the reader fails at this line
    const char* trigger;   // a write fails
    QString message;
  };
  std::vector<TLine> fifty = Lines(1, 50, "W");
  std::vector<TLine> duplicate = fifty;
  duplicate[39].bib = "7";  // line 40
  const QString dupMessage =
      "Duplicate bib \"7\" encountered while\nimporting data.  Please ensure there are no\nduplicate bibs in the "
      "files being imported.";
  // Four ways to fail: a repeated bib before run 1 and before run 2, a line the reader throws on,
  // and a database insert that aborts. In each case the message must come through and the race
  // must be left exactly as it was.
  const std::vector<TCase> cases = {
      {"duplicate before run 1", rsLoadRun1, duplicate, 0, nullptr, dupMessage},
      {"duplicate before run 2", rsLoadRun2, {{"2", "A", ""}, {"3", "B", ""}, {"2", "C", ""}}, 0, nullptr,
       "Duplicate bib \"2\" encountered while\nimporting data.  Please ensure there are no\nduplicate bibs in the "
       "files being imported."},
      {"a line that cannot be read", rsLoadRun1, fifty, 40, nullptr, "Line 40 is invalid."},
      {"a racer that cannot be written", rsLoadRun1, fifty, 0,
       "BEFORE INSERT ON RaceData WHEN NEW.Bib = 40", "injected failure"},
  };
  for (const TCase& c : cases) {
    // Three starting racers for each case; the trigger is created before the dump, and it is not a
    // row of the dumped tables.
    const QString path = File(TwoRunGS, c.state, {{"1", 1, 1}, {"2", 2, 2}, {"3", 3, 3}});
    if (c.trigger) InjectFailure(path, QString::fromLatin1(c.trigger));
    const QStringList before = RaceDump(path);
    TSkiRacerStream stream(path, fmOpenReadWrite);
    fPrompt.QueueAnswer(TAnswer::Yes);
    const TImportPlan plan = PlanTimingImport(stream);
    TLines women(c.women, false, c.failAt);
    // FailureOf yields the message of the failure the import throws, which is compared with the
    // message expected for this case.
    EXPECT_EQ(FailureOf([&] { ImportTimingFiles(stream, plan, {&women, nullptr, false}); }), c.message) << c.name;
    EXPECT_FALSE(stream.InTransaction()) << c.name;
    EXPECT_EQ(RaceDump(path), before) << c.name;
    EXPECT_EQ(Entries(stream).size(), 3) << c.name;
  }
}

// In-progress runs are refused with one message and no question; loading states ask, with
// different text for run 1 and run 2, and only Yes proceeds.
TEST_F(RacerCommandsTest, TheRaceStateDecidesWhetherToImport) {
  struct TCase {
    TRaceState state;
    std::optional<TAnswer> answer;
    bool proceed;
    const char* told;
  };
  const TCase cases[] = {
      {rsRun1, std::nullopt, false, "Run 1 of race is in progress.  Import of timing file aborted."},
      {rsRun2, std::nullopt, false, "Run 2 of race is in progress.  Import of timing file aborted."},
      {rsLoadRun1, TAnswer::No, false,
       "Continuing will delete existing racers if not importing times.\nDo you want to proceed?"},
      {rsLoadRun2, TAnswer::No, false, "Continuing will load the start order for run 2.  Do you want to proceed?"},
      {rsLoadRun2, TAnswer::Yes, true, "Continuing will load the start order for run 2.  Do you want to proceed?"},
  };
  for (const TCase& c : cases) {
    // The fixture's prompt lasts across the loop, so its log is cleared to make the one-message
    // check hold for each case.
    fPrompt.ClearLog();
    const QString path = File(TwoRunGS, c.state, Five());
    TSkiRacerStream stream(path, fmOpenReadWrite);
    if (c.answer) fPrompt.QueueAnswer(*c.answer);
    EXPECT_EQ(PlanTimingImport(stream).proceed, c.proceed) << c.told;
    ASSERT_EQ(fPrompt.Log().size(), 1u) << c.told;
    EXPECT_EQ(fPrompt.Log()[0].text, c.told);
  }
}
