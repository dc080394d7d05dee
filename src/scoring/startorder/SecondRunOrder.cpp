/*
 * Computes the run-2 order of a list's rows from the event file's run-1 data, commits it as the
 * run-2 start order, and finds which racers' run-2 state must switch between DNS and DNQ.
 * SecondRunOrder reads each row's bib, rebuilds the run-1 texts through Run1Table, and returns row
 * positions for the chosen order. ApplySecondRunOrder passes those positions as bibs to
 * CommitGridOrder. MarkNonQualifiers ranks all undeleted racers by run-1 result and compares each
 * place with the qualifier count.
 */
#include "scoring/startorder/SecondRunOrder.h"

#include "common/Assert.h"
#include "common/RowSort.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/RacerRows.h"
#include "scoring/ResultRanking.h"
#include "scoring/startorder/BibboOrder.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/GridOrder.h"

namespace {

// The racers as the file holds them, with their run-1 start numbers and results.
TRacerRowTable Run1Table(TSkiRacerDB& db, const std::vector<QString>& bibs) {
  const TRaceType type = db.RaceType();
  // Racer texts are built in FIS form unless the race is a USSA race, always with run 1's values.
  const bool fis = !db.IsUSSARace();
  TRacerRowTable table(type);
  for (const QString& bib : bibs) table.AddRow(RacerRowTexts(db.GetSkiRacer(bib), type, fis, 1));
  return table;
}

}  // namespace

std::vector<int> SecondRunOrder(TSkiRacerDB& db, const IRacerRows& rows, TRunOrder order, int bibboSeed) {
  const int n = rows.RowCount();
  // The as-displayed order returns before any racer is read from the file.
  if (order == roAsDisplayed) return AllRows(n);
  std::vector<QString> bibs(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) bibs[static_cast<size_t>(r)] = rows.Cell(RacerCol::Bib, r);
  const TRacerRowTable run1 = Run1Table(db, bibs);
  if (order == roBibbo) return BibboOrder(run1, bibboSeed).order;

  // Reverse: the highest run-1 number first, racers without one (0) last.
  std::vector<int64_t> number(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    const int64_t k = IntegerSortKey(run1.Cell(RacerCol::StartNum, r));
    // Numbers 7, 3 and none give keys 7, 3, -1, so the descending sort below puts them in that
    // order, racers without a number last.
    number[static_cast<size_t>(r)] = k > 0 ? k : -1;
  }
  std::vector<int> result = AllRows(n);
  SortRowPositions(result, [&](int a, int b) {
    const int64_t ka = number[static_cast<size_t>(a)], kb = number[static_cast<size_t>(b)];
    return ka > kb ? -1 : ka < kb ? 1 : 0;
  });
  // Applied after the reverse sort so that each class keeps its reversed order.
  if (order == roReverseByClass) StableOrderBy(result, [&](int r) { return RowClassPriority(run1, r); });
  return result;
}

std::vector<int> ApplySecondRunOrder(TSkiRacerStream& stream, const IRacerRows& rows) {
  const TSkiRaceInfoRecord& info = stream.RaceInfo();
  std::vector<int> order = SecondRunOrder(stream.SkiRacerDB(), rows, info.riRunOrder, info.riBibboSeed);
  QStringList bibs;
  bibs.reserve(static_cast<qsizetype>(order.size()));
  for (int r : order) bibs << rows.Cell(RacerCol::Bib, r);
  // The order is computed before this check, so a stream not on run 2 asserts before anything is
  // written.
  GL_ASSERT(stream.RunNumber() == 2);
  CommitGridOrder(stream, bibs);
  return order;
}

std::vector<TQualifierMark> MarkNonQualifiers(TSkiRacerDB& db, int run2Count) {
  GL_ASSERT(run2Count > 0);
  // Every racer of the race with his run-1 place as the results number it.
  std::vector<QString> bibs;
  std::vector<TRacerState> state1, state2;
  const int count = db.NumberOfRacers();
  // Race entries are numbered from 1 up to NumberOfRacers.
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord r = db.GetRaceEntry(i);
    if (r.srIsDeleted) continue;
    bibs.push_back(r.GetBib());
    state1.push_back(r.srRunTime->GetRacerState(1));
    state2.push_back(r.srRunTime->GetRacerState(2));
  }
  const TRacerRowTable run1 = Run1Table(db, bibs);
  const std::vector<int> order = ResultOrder(run1, AllRows(run1.RowCount()), rtRun1);
  const std::vector<TPlace> places = NumberPlaces(run1, order, rtRun1, false);
  std::vector<int> place(bibs.size());
  // places follows the results order; this maps each place back to the racer's index in bibs.
  for (size_t i = 0; i < order.size(); ++i) place[static_cast<size_t>(order[i])] = places[i].Place;

  std::vector<TQualifierMark> marks;
  for (size_t r = 0; r < bibs.size(); ++r) {
    // A run-1 state of Timed or HandEntry is not enough: the racer also needs a positive place.
    const bool timed = (state1[r] == TRacerState::Timed || state1[r] == TRacerState::HandEntry) && place[r] > 0;
    const bool qualifies = timed && place[r] <= run2Count;
    // With run2Count 30, a timed racer in 31st place with run-2 DNS becomes DNQ, and a DNQ racer
    // in 12th place goes back to DNS.
    if (state2[r] == TRacerState::DNS && timed && !qualifies)
      marks.push_back({bibs[r], TRacerState::DNQ});
    else if (state2[r] == TRacerState::DNQ && (!timed || qualifies))
      marks.push_back({bibs[r], TRacerState::DNS});
  }
  return marks;
}
