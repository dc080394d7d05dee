/*
 * Plans and writes a new start order for run 1 or run 2. PlanAssignment reads each shown row's
 * racer from the file and builds the order through the list (draws, class sort, second-run order).
 * It then adds new bibs, snow seeds and qualification marks, without writing anything.
 * WriteAssignment saves the plan and the run settings in one transaction and rolls back on any
 * failure. AssignStartOrder wraps both steps: it switches the list's race points column off while
 * bibs change, and only shows the new order after the write succeeds.
 */
#include "scoring/startorder/AssignStartOrder.h"

#include <QHash>

#include <algorithm>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "common/RowSort.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/BracketOrder.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/RandomOrder.h"
#include "scoring/startorder/SecondRunOrder.h"

namespace {

TRaceState LoadState(int run) {
  return run == 1 ? rsLoadRun1 : rsLoadRun2;
}

// DNS and DNQ are the only states not counted as started for the race state.
bool Started(TRacerState s) {
  return s != TRacerState::DNS && s != TRacerState::DNQ;
}

// The order of run 1 from the rows as shown. False when the operator kept a tied top seed.
bool Run1Order(IAssignList& list, const TAssignChoices& c, bool scored, std::vector<int>& order,
               TForerunnersRecord& settings) {
  const IRacerRows& rows = list.Rows();
  const int n = rows.RowCount();
  // For an unscored race, class sorting is stable, so a prior draw survives within each class.
  // Rows whose class cannot be read get priority -1 and go first.
  if (!scored) {
    if (c.randomize) order = list.RandomizeRows(order);
    if (c.sortByClass) StableOrderBy(order, [&](int r) { return RowClassPriority(rows, r); });
    return true;
  }
  std::vector<double> points(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) points[static_cast<size_t>(r)] = RowSeedPoints(rows, r);
  // Captures order by reference, so it reads the order as it stands after any redraw.
  const auto pointsAt = [&](int place) { return points[static_cast<size_t>(order[static_cast<size_t>(place)])]; };
  if (c.randomize) {
    order = list.RandomizeRows(order);
    // Sorting after the draw leaves racers with equal points in random order among themselves.
    StableOrderBy(order, [&](int r) { return points[static_cast<size_t>(r)]; });
  }
  if (!c.sortByClass) return true;

  // The top seed takes in everybody tied with its last racer (a racer with points).
  int top = c.topSeed;
  // Only runs when there are more racers than the top seed. Example: with a top seed of 15 and
  // rows 15 to 17 all on 42.5 points, last ends at 17 and the operator is asked whether to widen
  // the seed to 17.
  if (n > top) {
    const double p = pointsAt(top - 1);
    // A zero score, or the kNoPoints value given to unreadable cells, never widens the seed.
    if (p > 0 && p < kNoPoints) {
      int last = top;
      while (last < n && pointsAt(last) == p) ++last;
      if (last > top) {
        if (Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::AssignTopSeedTie, {top, last, last}),
                         TButtons::YesNo) != TAnswer::Yes) {
          Prompt().Show(TMsgType::Information, FormatMsg(TMsg::AssignTopSeedKept, {top}));
          // Returning false makes the plan carry only the run settings. The extended top seed has
          // not been stored in settings at this point.
          return false;
        }
        top = last;
        settings.frTopSeed = static_cast<TopSeedRange>(top);
      }
    }
  }
  // When the seed is at least as large as the field, the whole order is drawn.
  const auto end = order.begin() + std::min(top, n);
  const std::vector<int> drawn = list.RandomizeRows(std::vector<int>(order.begin(), end));
  std::copy(drawn.begin(), drawn.end(), order.begin());
  return true;
}

}  // namespace

QString FirstBibError(const QString& text) {
  const QString t = text.trimmed();
  // Text that does not start with a digit (a sign, for example) is rejected before parsing.
  const std::optional<int64_t> bib = t.isEmpty() || !t.front().isDigit() ? std::nullopt : ParseInt(t);
  if (!bib || *bib <= 0 || *bib > INT32_MAX) return MsgText(TMsg::AssignFirstBibNotInteger);
  try {
    // The bib is allowed only if stepping from the number before it lands on it. If 5 is excluded,
    // NextBib of 4 does not give 5. Running past the last bib also ends up at the excluded
    // message.
    if (NextBib(QString::number(*bib - 1)) == QString::number(*bib)) return {};
  } catch (const ENextBib&) {
    // Past the last bib: no bib to start from.
  }
  return MsgText(TMsg::AssignFirstBibExcluded);
}

bool MarksNonQualifiers(const TForerunnersRecord& stored, const TAssignChoices& choices) {
  return choices.run == 2 && stored.frIsFIS && choices.run2Count != 0;
}

QString AssignConfirmText(const TForerunnersRecord& stored, const TAssignChoices& c) {
  QString text = MsgText(TMsg::AssignConfirmHead);
  const auto add = [&](TMsg line) { text += MsgText(line); };
  const int eventRun = RaceStateRun(stored.frRaceState);
  // The snow-seed lines follow the same rule as PlanAssignment. A positive count sets seeds. A
  // count of 0, or a draw, clears them. A count of -1 without a draw adds no line.
  if (c.run == 1) {
    if (eventRun == 2) add(TMsg::AssignConfirmRollback);
    if (stored.frScored) {
      if (c.randomize) add(TMsg::AssignConfirmRandomizeScored);
      if (c.sortByClass) add(TMsg::AssignConfirmTopSeed);
    } else {
      if (c.randomize) add(TMsg::AssignConfirmRandomize);
      if (c.sortByClass) add(TMsg::AssignConfirmByClass);
    }
    add(TMsg::AssignConfirmStartOrder);
    if (c.assignBibs) add(TMsg::AssignConfirmBibs);
    if (c.snowSeed > 0)
      add(TMsg::AssignConfirmSnowSeeds);
    else if (c.randomize || c.snowSeed == 0)
      add(TMsg::AssignConfirmClearSnowSeeds);
  } else {
    if (eventRun == 1) add(TMsg::AssignConfirmAdvance);
    add(TMsg::AssignConfirmStartOrder);
    add(TMsg::AssignConfirmSecondRun);
    if (MarksNonQualifiers(stored, c)) add(TMsg::AssignConfirmNonQualifiers);
  }
  add(TMsg::AssignConfirmTail);
  return text;
}

// Only the chosen run's fields are overwritten. A run-1 assignment keeps the stored run-2 order,
// and the reverse also holds.
TForerunnersRecord AssignedRunSettings(const TForerunnersRecord& stored, const TAssignChoices& c) {
  TForerunnersRecord s = stored;
  s.frRaceState = LoadState(c.run);
  if (c.run == 1) {
    if (stored.frScored) s.frTopSeed = static_cast<TopSeedRange>(c.topSeed);
  } else {
    s.frRunOrder = c.runOrder;
    if (stored.frScored) s.frBibboSeed = static_cast<TopSeedRange>(c.bibboSeed);
    if (stored.frIsFIS) s.frRun2Count = static_cast<SkierRange>(c.run2Count);
  }
  return s;
}

std::vector<int> SnowSeedPool(int racers) {
  // Integer form of ceil(0.8 n). With n = 10, m = 8 and the pool is {8, 9}. With n = 7, m = 6 and
  // the pool is {6}. With n = 0 or 1 the pool is empty.
  const int m = (4 * racers + 4) / 5;  // ceil(0.8 n)
  std::vector<int> pool;
  for (int p = m; p < racers; ++p) pool.push_back(p);
  return pool;
}

double RowSeedPoints(const IRacerRows& rows, int row) {
  // A cell that is not a number reads as kNoPoints, which keeps the racer out of top-seed ties.
  return ParseDouble(rows.Cell(RacerCol::SeedPts, row)).value_or(kNoPoints);
}

TAssignPlan PlanAssignment(TSkiRacerDB& db, IAssignList& list, const TAssignChoices& c) {
  GL_ASSERT(c.run == 1 || (c.run == 2 && db.RaceRuns() == 2));
  const TForerunnersRecord stored = db.RunSettings();
  TAssignPlan plan;
  plan.run = c.run;
  plan.settings = AssignedRunSettings(stored, c);

  const IRacerRows& rows = list.Rows();
  const int n = rows.RowCount();
  // What the file holds of each racer shown.
  std::vector<TAssignedRacer> racer(static_cast<size_t>(n));
  int started = 0;
  for (int r = 0; r < n; ++r) {
    TAssignedRacer& a = racer[static_cast<size_t>(r)];
    a.row = r;
    a.bib = rows.Cell(RacerCol::Bib, r);
    a.newBib = a.bib;
    const TSkiRacerRecord stored = db.GetSkiRacer(a.bib);
    a.snowSeed = stored.srSnowSeed;
    a.run2State = stored.srRunTime->GetRacerState(2);
    started += Started(stored.srRunTime->GetRacerState(c.run));
  }
  // The race state depends on how many racers started in the chosen run.
  plan.raceState = RunRaceState(LoadState(c.run), started);

  std::vector<int> order = AllRows(n);
  if (c.run == 1) {
    // A refused tie returns a plan without racers; its settings and race state are still written
    // later.
    if (!Run1Order(list, c, stored.frScored, order, plan.settings)) {
      plan.proceed = false;
      return plan;
    }
  } else {
    order = list.ApplySecondRunOrder(db, c.runOrder, c.bibboSeed);
    // The second-run order must name every shown row, since it is used to index the racers.
    GL_ASSERT(static_cast<int>(order.size()) == n);
  }
  plan.racers.reserve(static_cast<size_t>(n));
  for (int r : order) plan.racers.push_back(racer[static_cast<size_t>(r)]);

  if (c.run == 1 && c.assignBibs) {
    // The exclude list is parsed again right before NextBib numbers the bibs. A list that cannot
    // be read stops the plan.
    const TExcludedBibsResult parsed = ParseExcludedBibs(c.excludeBibs);
    if (!parsed.Ok) throw EStartOrder(parsed.Message);
    QString bib = QString::number(c.firstBib);
    for (int i = 0; i < n; ++i) {
      // Bibs follow the start order from the first bib. With first bib 1 and bib 3 excluded, the
      // first four racers get 1, 2, 4 and 5.
      if (i > 0) bib = NextBib(bib);
      plan.racers[static_cast<size_t>(i)].newBib = bib;
    }
    plan.newBibs = true;
  }
  // Either a draw or any count of 0 or more rewrites every snow seed. A draw with a count of -1
  // therefore clears them all.
  if (c.run == 1 && (c.randomize || c.snowSeed >= 0)) {
    plan.snowSeedsSet = true;
    for (TAssignedRacer& a : plan.racers) a.snowSeed = false;
    if (c.snowSeed > 0) {
      // Pool entries are start positions, so the marks land on racers near the end of the new
      // order. Example: with n = 10 and a count of 1, the racer starting 9th or 10th is marked.
      const std::vector<int> drawn = list.RandomizeRows(SnowSeedPool(n));
      const size_t k = std::min(drawn.size(), static_cast<size_t>(c.snowSeed));
      for (size_t i = 0; i < k; ++i) plan.racers[static_cast<size_t>(drawn[i])].snowSeed = true;
    }
  }
  if (MarksNonQualifiers(stored, c)) {
    QHash<QString, TRacerState> marks;
    // Bibs are matched in normalized form, so formatting differences between the file and the list
    // still match. Racers without a mark keep their run-2 state untouched.
    for (const TQualifierMark& m : MarkNonQualifiers(db, c.run2Count)) marks.insert(NormalizedBib(m.bib), m.run2State);
    for (TAssignedRacer& a : plan.racers) {
      const auto it = marks.constFind(NormalizedBib(a.bib));
      if (it == marks.constEnd()) continue;
      a.run2State = *it;
      a.run2Changed = true;
    }
  }
  return plan;
}

void WriteAssignment(TSkiRacerStream& stream, const TAssignPlan& plan) {
  GL_ASSERT(!stream.InTransaction());
  stream.StartTransaction();
  try {
    // The run settings are saved even for a refused plan.
    stream.SaveRunSettings(plan.settings, plan.raceState);
    if (plan.proceed) {
      std::vector<TSkiRacerDB::TStartOrderEntry> entries(plan.racers.size());
      for (size_t i = 0; i < plan.racers.size(); ++i) {
        const TAssignedRacer& a = plan.racers[i];
        TSkiRacerDB::TStartOrderEntry& e = entries[i];
        e.bib = a.bib;
        // Start numbers come from the position in the plan, counting from 1.
        e.startNumber = static_cast<int>(i + 1);
        if (plan.snowSeedsSet) e.snowSeed = a.snowSeed;
        if (a.run2Changed) e.run2State = a.run2State;
      }
      stream.WriteStartOrder(plan.run, entries, plan.snowSeedsSet);
      if (plan.newBibs) {
        // All at once: a new bib may be another racer's old one.
        for (const TAssignedRacer& a : plan.racers) stream.MapToNewBib(a.bib, a.newBib);
        stream.MapBibs();
      }
    }
    stream.CommitRaceInfo();
  } catch (...) {
    try {
      // An error from the rollback is dropped so the original exception is rethrown.
      stream.RollbackRaceInfo();
    } catch (const std::exception&) {
      // The failure that brought us here is the one to report.
    }
    throw;
  }
}

TAssignPlan AssignStartOrder(TSkiRacerStream& stream, IAssignList& list, const TAssignChoices& choices) {
  TAssignPlan plan = PlanAssignment(stream.SkiRacerDB(), list, choices);
  const bool bibsChange = plan.proceed && plan.newBibs;
  // Bibs change only when the plan goes ahead with new bibs. Setting 0 turns the race points
  // column off before the write.
  if (bibsChange) list.SetFValue(0);
  try {
    WriteAssignment(stream, plan);
  } catch (...) {
    // Nothing was written: the list's bibs are the file's again.
    if (bibsChange) {
      try {
        // Restores the F-value from the file, which the rollback left unchanged.
        list.SetFValue(stream.FISRaceInfo().friFValue);
      } catch (const std::exception&) {
        // The failure of the write is the one to report.
      }
    }
    throw;
  }
  // The list is reordered only after the commit, so a failed write leaves the grid as it was.
  if (plan.proceed) list.CommitGridOrder(plan);
  if (bibsChange) list.SetFValue(stream.FISRaceInfo().friFValue);
  return plan;
}

std::vector<TPlanRow> PlanRows(const TAssignPlan& plan) {
  std::vector<TPlanRow> rows;
  rows.reserve(plan.racers.size());
  for (size_t i = 0; i < plan.racers.size(); ++i) {
    const TAssignedRacer& a = plan.racers[i];
    // The snow-seed star is only added in run 1, even if run-2 racers carry snow-seed flags.
    const bool marked = plan.run == 1 && a.snowSeed;
    rows.push_back({a.row, QString::number(i + 1) + (marked ? QStringLiteral(" *") : QString()), a.newBib});
  }
  return rows;
}

std::vector<int> TAssignTable::RandomizeRows(std::vector<int> positions) {
  return RandomOrder(std::move(positions));
}

std::vector<int> TAssignTable::ApplySecondRunOrder(TSkiRacerDB& db, TRunOrder order, int bibboSeed) {
  return SecondRunOrder(db, fTable, order, bibboSeed);
}

void TAssignTable::CommitGridOrder(const TAssignPlan& plan) {
  const std::vector<TPlanRow> shown = PlanRows(plan);
  std::vector<int> order;
  order.reserve(shown.size());
  for (const TPlanRow& r : shown) order.push_back(r.row);
  // The table is reordered first, so row i in the loop below is the racer starting i + 1st.
  fTable.Reorder(order);
  for (size_t i = 0; i < shown.size(); ++i) {
    fTable.SetCell(RacerCol::StartNum, static_cast<int>(i), shown[i].startNumber);
    fTable.SetCell(RacerCol::Bib, static_cast<int>(i), shown[i].bib);
  }
}
