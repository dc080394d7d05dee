/*
 * Imports racers and their times from timing files, for run 1 or run 2. PlanTimingImport checks
 * that the race is waiting for its run and asks the needed question. ImportTimingFiles, called
 * only with a plan that proceeds, reads the women's file and then the men's through TImportLoop in
 * one transaction, numbering racers in the order read, and commits or rolls back. The result
 * counts added racers and replaced times, plus the first number given to racers the run-2 files
 * left out.
 */
#include "app/logic/TimingImport.h"

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"

namespace {

// Counts entries that are not deleted; record numbers run from 1.
int LiveRacerCount(TSkiRacerStream& stream) {
  int live = 0;
  const int count = stream.NumberOfRacers();
  for (int i = 1; i <= count; ++i) {
    if (!stream.GetRaceEntry(i).srIsDeleted) ++live;
  }
  return live;
}

class TImportLoop {
 public:
  TImportLoop(TSkiRacerStream& stream, const TImportPlan& plan, const TImportFiles& files)
      : fStream(stream), fRun(plan.run), fTimesOnly(plan.racersExisted && files.importTimes) {}

  void ReadFile(IRacerRecordSource& source, TGender gender) {
    const int count = source.RecordCount();
    for (int i = 0; i < count; ++i) {
      TSkiRacerRecord racer = source.NextRecord();
      // The gender comes from the file being read, not from the record.
      racer.srGender = gender;
      // A double space in a name becomes ", ".
      racer.SetName(racer.GetName().replace(QStringLiteral("  "), QStringLiteral(", ")));
      fStream.InitPoints(racer);
      // fNext runs on from the women's file into the men's, so after 12 women the first man gets
      // 13.
      racer.srStartNumber = static_cast<SkierRange>(fNext);
      Import(racer);
    }
  }

  // Before run 2, the racers the files left without a number get the next ones.
  void NumberUnlisted() {
    const int count = fStream.NumberOfRacers();
    QStringList unlisted;
    for (int i = 1; i <= count; ++i) {
      const TSkiRacerRecord racer = fStream.GetRaceEntry(i);
      // A run-2 number still 0 after the files have been read marks a racer they did not place.
      if (!racer.srIsDeleted && racer.srStartNums[1] == 0) unlisted << racer.GetBib();
    }
    // All bibs are gathered before any number is written, and they are numbered in list order.
    for (const QString& bib : unlisted) {
      TStartNumbers numbers = fStream.GetSkiRacer(bib).srStartNums;
      // For example, after 40 records have been read, the first unlisted racer gets 41, and that
      // number is recorded.
      if (fResult.firstUnlisted == 0) fResult.firstUnlisted = fNext;
      numbers[1] = static_cast<SkierRange>(fNext++);
      fStream.SetStartNums(bib, numbers);
    }
  }

  const TImportResult& Result() const { return fResult; }

 private:
  void Import(TSkiRacerRecord& racer) {
    const QString bib = racer.GetBib();
    if (fStream.SkiRacerExists(bib)) {
      // In run 1 an existing bib is a duplicate unless the import is times-only. In run 2, run-2
      // numbers were cleared beforehand, so a bib is a duplicate only if it already received one
      // during this import.
      const bool duplicate =
          fRun == 1 ? !fTimesOnly : fStream.GetSkiRacer(bib).srStartNums[1] != 0;
      // The throw aborts the whole import, and ImportTimingFiles rolls back.
      if (duplicate) throw EImportStreamFailed(TMsg::ImportDuplicateBib, {bib});
    }
    ++fNext;
    if (fTimesOnly) {
      // Every times-only record is counted, whether or not it carries run times.
      if (racer.srRunTime) fStream.SetRunTime(bib, *racer.srRunTime);
      ++fResult.timesReplaced;
    } else {
      fStream.AddSkiRacer(racer, true);
      ++fResult.added;
    }
  }

  TSkiRacerStream& fStream;
  int fRun;
  bool fTimesOnly;
  int fNext = 1;
  TImportResult fResult;
};

}  // namespace

TImportPlan PlanTimingImport(TSkiRacerStream& stream) {
  TImportPlan plan;
  const TRaceState state = stream.RaceState();
  plan.run = RaceStateRun(state);
  // While a run is being timed the import is refused, and proceed stays false.
  if (!IsLoadState(state)) {
    Prompt().Show(TMsgType::Error, FormatMsg(TMsg::ImportRunInProgress, {plan.run}));
    return plan;
  }
  if (plan.run == 1) {
    // Run 1 asks only when racers who are not deleted exist; run 2 always asks.
    plan.racersExisted = LiveRacerCount(stream) > 0;
    if (plan.racersExisted &&
        Prompt().Ask(TMsgType::Confirmation, MsgText(TMsg::ImportDeleteQuestion), TButtons::YesNo) != TAnswer::Yes)
      return plan;
  } else if (Prompt().Ask(TMsgType::Confirmation, MsgText(TMsg::ImportRun2Question), TButtons::YesNo) !=
             TAnswer::Yes) {
    return plan;
  }
  plan.proceed = true;
  return plan;
}

TImportResult ImportTimingFiles(TSkiRacerStream& stream, const TImportPlan& plan, const TImportFiles& files) {
  GL_ASSERT(plan.proceed && (plan.run == 1 || plan.run == 2));
  GL_ASSERT(!stream.InTransaction());
  TImportLoop loop(stream, plan, files);
  try {
    stream.StartTransaction();
    // Existing racers are deleted first unless only times are imported.
    if (plan.run == 1 && plan.racersExisted && !files.importTimes) stream.DeleteRacers();
    // Run-2 numbers are cleared before reading, which is what the duplicate test and
    // NumberUnlisted rely on.
    if (plan.run == 2) stream.ClearStartNumbers(2);
    if (files.women) loop.ReadFile(*files.women, Women);
    if (files.men) loop.ReadFile(*files.men, Men);
    if (plan.run == 2) loop.NumberUnlisted();
    stream.CommitRacerLoad();
  } catch (...) {
    // Undoes the whole import, then passes the error on.
    stream.RollbackRaceInfo();
    throw;
  }
  const TImportResult& result = loop.Result();
  // The warning is shown only after a successful commit.
  if (result.firstUnlisted > 0)
    Prompt().Show(TMsgType::Warning, FormatMsg(TMsg::ImportUnlistedRacers, {result.firstUnlisted}));
  return result;
}
