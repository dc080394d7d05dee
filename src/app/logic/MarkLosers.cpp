/*
 * Plans, and then writes, the outcome of a dual round. PlanLosers reads every non-deleted racer's
 * start number, bib, run 2 state, total and run 2 time, and orders the racers by start number. It
 * then pairs neighbours and gives one line per racer, writing nothing. MarkLosers writes run
 * states only for the Advances and DNQ lines and sets the race to run 1. All of this happens in
 * one transaction, rolled back on any exception.
 */
#include "app/logic/MarkLosers.h"

#include <algorithm>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerStream.h"
#include "eventdata/TimeClass.h"

namespace {

// A snapshot of what the pairing needs, so each racer is read from the stream once.
struct TRacerResult {
  int startNumber = 0;
  QString bib;
  bool run2DNS = false;
  QString total;
  QString run2;
};

}  // namespace

QString LoserMarkText(TLoserMark mark) {
  switch (mark) {
    case TLoserMark::Advances: return QStringLiteral("advances");
    case TLoserMark::DNQ: return QStringLiteral("DNQ");
    case TLoserMark::Tied: return QStringLiteral("tied");
    case TLoserMark::Skipped: return QStringLiteral("skipped");
    case TLoserMark::Unpaired: return QStringLiteral("unpaired");
  }
  return QString();
}

bool MarkLosersAllowed(TSkiRacerStream& stream) {
  if (stream.RunNumber() != 1) return true;
  Prompt().Show(TMsgType::Error, MsgText(TMsg::MwMarkLosersFirstRun));
  return false;
}

std::vector<TLoserLine> PlanLosers(TSkiRacerStream& stream) {
  std::vector<TRacerResult> racers;
  const int count = stream.NumberOfRacers();
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord r = stream.GetRaceEntry(i);
    if (r.srIsDeleted) continue;
    // Reads through the record's run time object; the values the pairing needs are copied into the
    // result.
    TRunTime& times = *r.srRunTime;
    racers.push_back({r.srStartNumber, r.GetBib(), times.GetRacerState(2) == TRacerState::DNS, times.Total(),
                      times.GetRunTime(2)});
  }
  // Stable, so racers with equal start numbers keep their entry order.
  std::stable_sort(racers.begin(), racers.end(),
                   [](const TRacerResult& a, const TRacerResult& b) { return a.startNumber < b.startNumber; });

  std::vector<TLoserLine> plan;
  plan.reserve(racers.size());
  const auto mark = [&](const TRacerResult& r, TLoserMark m) { plan.push_back({r.startNumber, r.bib, m}); };
  size_t i = 0;
  while (i < racers.size()) {
    const TRacerResult& a = racers[i];
    // The DNS check covers only the first racer of a would-be pair. Example: start numbers 1 to 5
    // with 1 DNS in run 2 give 1 skipped, then the pairs (2,3) and (4,5).
    if (a.run2DNS) {
      mark(a, TLoserMark::Skipped);
      ++i;
      continue;
    }
    if (i + 1 == racers.size()) {
      mark(a, TLoserMark::Unpaired);
      ++i;
      continue;
    }
    const TRacerResult& b = racers[i + 1];
    // A positive result marks a as DNQ and b as advancing; run 2 times decide only when the totals
    // compare equal.
    int r = CompareRunTimeStr(a.total, b.total);
    if (r == 0) r = CompareRunTimeStr(a.run2, b.run2);
    if (r == 0) {
      Prompt().Show(TMsgType::Information, FormatMsg(TMsg::MwMarkLosersTied, {a.bib, b.bib}));
      mark(a, TLoserMark::Tied);
      mark(b, TLoserMark::Tied);
    } else {
      mark(a, r > 0 ? TLoserMark::DNQ : TLoserMark::Advances);
      mark(b, r > 0 ? TLoserMark::Advances : TLoserMark::DNQ);
    }
    // Moves past both racers, whether they tied or not.
    i += 2;
  }
  return plan;
}

void MarkLosers(TSkiRacerStream& stream, const std::vector<TLoserLine>& plan) {
  // The call opens its own transaction, so one already open breaks its precondition.
  GL_ASSERT(!stream.InTransaction());
  try {
    stream.StartTransaction();
    for (const TLoserLine& line : plan) {
      // Tied, Skipped and Unpaired lines leave the racer untouched.
      if (line.mark != TLoserMark::Advances && line.mark != TLoserMark::DNQ) continue;
      TRunTime times;
      // Starts from the racer's stored run time, so only the two states change and the times are
      // kept.
      times.Copy(*stream.GetSkiRacer(line.bib).srRunTime);
      times.SetRacerState(1, TRacerState::DNS);
      // Run 1 is DNS for both racers of a pair; run 2 tells them apart, with DNQ for the loser and
      // DNS for the racer who advances.
      times.SetRacerState(2, line.mark == TLoserMark::DNQ ? TRacerState::DNQ : TRacerState::DNS);
      stream.SetRunTime(line.bib, times);
    }
    // The race state is committed together with the racers' states, so either all of them land or
    // none do.
    stream.SetRaceState(rsRun1);
    stream.CommitRaceInfo();
  } catch (...) {
    // Rolls back, then rethrows, so the caller still sees the failure.
    stream.RollbackRaceInfo();
    throw;
  }
}
