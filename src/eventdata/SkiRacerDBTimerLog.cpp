// The event database: the log of timer impulses (TimingData).
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

#include "common/Format.h"
#include "eventdata/SkiRacerDBInternal.h"

namespace {

// The Timer column values of the two timers.
const QString kTimerA = QStringLiteral("A");
const QString kTimerB = QStringLiteral("B");

// The impulses of the race, run, timer and event strictly within the margin. The range twice
// the margin wide lets the index on the time of day find them; the difference decides.
#define GL_IMPULSES_WITHIN                                                                             \
  "FROM TimingData WHERE RaceID = ?1 AND RunNumber = ?2 AND Timer = ?3 AND TimerEvent = ?4 "           \
  "AND TimeOfDay >= ?5 - 2 * ?6 AND TimeOfDay <= ?5 + 2 * ?6 AND ABS(TimeOfDay - ?5) < ?6"
// The closest one.
const QString kClosestImpulse =
    QStringLiteral("SELECT TimingID " GL_IMPULSES_WITHIN " ORDER BY ABS(TimeOfDay - ?5) LIMIT 1");
// Up to two: enough to tell one from several.
const QString kImpulsesWithin = QStringLiteral("SELECT RacerID " GL_IMPULSES_WITHIN " LIMIT 2");
#undef GL_IMPULSES_WITHIN
const QString kSetImpulseRacer = QStringLiteral("UPDATE TimingData SET RacerID = ? WHERE TimingID = ?");

// A racer value as the log stores it: below 1 is no racer.
std::optional<int> RacerValue(int racerID) {
  return racerID > 0 ? std::optional<int>(racerID) : std::nullopt;
}

// Returns the TimingID of the impulse nearest to tod among the rows of that race, run, timer and
// event that lie strictly within margin. It returns empty when there is none.
std::optional<int64_t> ClosestImpulse(TEventConnection& conn, int raceID, int run, const QString& timer,
                                      int event, TDateTime tod, double margin) {
  return QueryIntCached(conn, kClosestImpulse, raceID, run, timer, event, tod, margin);
}

// The time the run times give an event of a run; NoTime when they give none.
TDateTime EventTime(const TRunTime& t, int run, int event) {
  const TRacerState s = t.GetRacerState(run);
  const bool ended = s == TRacerState::DSQ || s == TRacerState::Timed;
  TDateTime v = NoTime;
  if (event == tdeFinish) {
    if (ended) v = t.FinishTOD()[run];
  } else if (ended || s == TRacerState::DNF) {
    v = event == tdeStart ? t.StartTOD()[run] : t.GetSplitTimes(run)[event - tdeSplit1 + 1];
  }
  return v < 0 ? NoTime : v;
}

}  // namespace

void TSkiRacerDB::LogTimerData(const TTimerDataRecord& data) {
  // Files older than sfv2s80 keep no impulse log, so nothing is done for them.
  if (fSkiFileVersion < sfv2s80) return;
  // tdeAll reconciles every impulse of one racer with its run times. That needs a racer ID above 0
  // and run times, and the call is silently ignored without them.
  if (data.tdrTimerEvent == tdeAll) {
    if (data.tdrRacerID <= 0 || data.tdrRunTime == nullptr) return;
    SyncRacerImpulses(data);
  } else {
    LogOneImpulse(data);
  }
}

// Events past tdeSplit5 are ignored. When an impulse lies within kTimerAMargin of the time, it
// gets the racer, or loses its racer when the ID is below 1. Otherwise a new row is inserted, but
// only for a timer name one character long.
void TSkiRacerDB::LogOneImpulse(const TTimerDataRecord& data) {
  if (data.tdrTimerEvent > tdeSplit5) return;
  const QString timer = data.GetTimer();
  TWriteScope scope(*this);
  const auto row = ClosestImpulse(*fConn, data.tdrRaceID, data.tdrRunNumber, timer, data.tdrTimerEvent,
                                  data.tdrTimeOfDay, kTimerAMargin);
  if (row) {
    // Any value below 1 is "no racer", 0 included.
    ExecCached(*fConn, kSetImpulseRacer, RacerValue(data.tdrRacerID), *row);
  } else if (timer.size() == 1) {
    ExecCached(
        *fConn,
        QStringLiteral("INSERT INTO TimingData (RaceID, RunNumber, Timer, TimerEvent, TimeOfDay, RacerID) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        data.tdrRaceID, data.tdrRunNumber, timer, static_cast<int>(data.tdrTimerEvent), data.tdrTimeOfDay,
        RacerValue(data.tdrRacerID));
  }
  // A transaction this scope opened must still be open at this point. If it is not, the call
  // raises an error instead of committing.
  if (scope.OwnsTransaction() && !InTransaction()) throw ESkiRaceDB(TMsg::DbNoTransactionLogTimer);
  scope.Commit();
}

// First, each timer A row already linked to the racer is checked against the run times; a row that
// does not match is unlinked. Then each event not yet confirmed links the racer to the nearest A
// and B impulses around the run-time value.
void TSkiRacerDB::SyncRacerImpulses(const TTimerDataRecord& data) {
  const TRunTime& times = *data.tdrRunTime;
  const int raceID = data.tdrRaceID;
  const int racerID = data.tdrRacerID;
  // pending[run][event]: not yet confirmed by a logged impulse.
  std::array<std::array<bool, tdeSplit5 + 1>, kRunCount + 1> pending{};
  for (auto& run : pending) run.fill(true);

  TWriteScope scope(*this);
  struct TRow {
    int64_t id;
    int run;
    int event;
    TDateTime tod;
  };
  // The rows are collected and the query is closed before any update touches the same table.
  std::vector<TRow> rows;
  {
    TCachedStatement st(*fConn,
                        QStringLiteral("SELECT TimingID, RunNumber, TimerEvent, TimeOfDay FROM TimingData "
                                       "WHERE RaceID = ? AND RacerID = ? AND Timer = ?"));
    st->BindAll(raceID, racerID, kTimerA);
    while (st->Step())
      rows.push_back({st->ColumnInt64(0), st->ColumnInt(1), st->ColumnInt(2), st->ColumnDouble(3)});
  }
  for (const TRow& r : rows) {
    if (r.run < 1 || r.run > kRunCount || r.event < tdeStart || r.event > tdeSplit5) continue;
    const TDateTime t = EventTime(times, r.run, r.event);
    // A row within kTimerAMargin of its event's run time confirms that event. The second loop then
    // leaves the event alone.
    if (t >= 0 && std::fabs(t - r.tod) < kTimerAMargin) {
      pending[r.run][r.event] = false;
      continue;
    }
    // The mismatched A row loses the racer. So does the B impulse nearest to that row's time,
    // within kTimerBMargin.
    ExecCached(*fConn, kSetImpulseRacer, std::optional<int>(), r.id);
    if (const auto b = ClosestImpulse(*fConn, raceID, r.run, kTimerB, r.event, r.tod, kTimerBMargin)) {
      ExecCached(*fConn, kSetImpulseRacer, std::optional<int>(), *b);
    }
  }
  for (int run = 1; run <= kRunCount; ++run) {
    for (int event = tdeStart; event <= tdeSplit5; ++event) {
      if (!pending[run][event]) continue;
      const TDateTime t = EventTime(times, run, event);
      // Events for which the run times hold no time are skipped.
      if (t < 0) continue;
      if (const auto a = ClosestImpulse(*fConn, raceID, run, kTimerA, event, t, kTimerAMargin)) {
        ExecCached(*fConn, kSetImpulseRacer, racerID, *a);
      }
      if (const auto b = ClosestImpulse(*fConn, raceID, run, kTimerB, event, t, kTimerBMargin)) {
        ExecCached(*fConn, kSetImpulseRacer, racerID, *b);
      }
    }
  }
  if (scope.OwnsTransaction() && !InTransaction()) throw ESkiRaceDB(TMsg::DbNoTransactionLogTimer);
  scope.Commit();
}

// Returns the racer ID of the only impulse within marginTime. It returns -1 for files older than
// sfv3s00, for events past tdeSplit5, when no impulse or several are found, and when that single
// impulse has no racer.
int TSkiRacerDB::FindLoggedTime(int raceID, int runNumber, const QString& timer, TTimerDataEvent event,
                                TDateTime tod, double marginTime) {
  if (fSkiFileVersion < sfv3s00 || event > tdeSplit5) return -1;
  TCachedStatement st(*fConn, kImpulsesWithin);
  st->BindAll(raceID, runNumber, timer, static_cast<int>(event), tod, marginTime);
  if (!st->Step()) return -1;
  const std::optional<int64_t> racer = st->ColumnOptInt64(0);
  // Only two rows are ever fetched, which is enough to tell one impulse from several.
  if (st->Step()) return -1;  // several impulses: none of them is the one
  return racer ? static_cast<int>(*racer) : -1;
}

// Run times are rebuilt for the current race from one timer's log. Every run starts as DNS with no
// times, and the rows are applied in time-of-day order. The result is nullptr for old files or for
// a bib without an entry.
std::unique_ptr<TRunTime> TSkiRacerDB::GetTimerData(const QString& bib, bool timerB) {
  if (fSkiFileVersion < sfv3s00) return nullptr;
  const int entry = EntryIndexOfBib(bib, true);
  if (entry < 0) return nullptr;
  const int racerID = fRacerView[static_cast<size_t>(entry)].racerID;
  auto result = std::make_unique<TRunTime>();
  TRunTime& t = *result;
  for (int run = 1; run <= kRunCount; ++run) t.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
  // A time out of order is reported by raising, not by asking the operator.
  t.SetNegativeRunReport(TNegativeRunReport::Raise);
  TCachedStatement st(*fConn,
                      QStringLiteral("SELECT RunNumber, TimerEvent, TimeOfDay FROM TimingData "
                                     "WHERE RaceID = ? AND RacerID = ? AND Timer = ? ORDER BY TimeOfDay"));
  st->BindAll(fRaceID, racerID, timerB ? kTimerB : kTimerA);
  while (st->Step()) {
    const int run = st->ColumnInt(0);
    const int event = st->ColumnInt(1);
    const TDateTime tod = st->ColumnDouble(2);
    if (run < 1 || run > kRunCount || event < tdeStart || event > tdeSplit5) continue;
    try {
      const QString text = RunTimeToStr(tod);
      if (event == tdeStart) {
        t.SetRacerStart(run, text);
      } else if (event == tdeFinish) {
        if (t.GetRacerState(run) != TRacerState::Timed) t.SetRacerState(run, TRacerState::Timed);
        t.SetRacerFinish(run, text);
      } else {
        // A split is taken while the racer is on course (or already timed); it never makes
        // the run timed by itself.
        const TRacerState s = t.GetRacerState(run);
        if (s != TRacerState::OnCourse && s != TRacerState::Timed)
          t.SetRacerState(run, TRacerState::OnCourse);
        // A positive value under 600/86400, which is ten minutes counted in days, marks the run's
        // splits as net.
        if (tod > 0 && tod < 600.0 / 86400.0) t.SetIsNetSplit(run, true);
        t.SetRacerSplit(run, event - tdeSplit1 + 1, text);
      }
    } catch (const EGatelogError&) {
      // A row that does not apply is left out; the others still count.
    }
  }
  for (int run = 1; run <= kRunCount; ++run) {
    // A run that got a start or a split but no finish ends as DNF.
    if (t.GetRacerState(run) == TRacerState::OnCourse) t.SetRacerState(run, TRacerState::DNF);
  }
  // Restored so that later edits of these times show their report again.
  t.SetNegativeRunReport(TNegativeRunReport::Show);
  return result;
}

// Fills out with the times of the current race, sorted by time of day. With unassignedOnly, only
// rows whose RacerID is NULL are kept. The two statement texts stay fixed so that each can be
// cached.
void TSkiRacerDB::ReadTimes(int run, const QString& timer, TTimerDataEvent event, bool unassignedOnly,
                            TTimeDataArray& out) {
  out.clear();
  const QString sql = unassignedOnly
                          ? QStringLiteral(
                                "SELECT TimeOfDay FROM TimingData WHERE RaceID = ? AND RunNumber = ? "
                                "AND Timer = ? AND TimerEvent = ? AND RacerID IS NULL ORDER BY TimeOfDay")
                          : QStringLiteral(
                                "SELECT TimeOfDay FROM TimingData WHERE RaceID = ? AND RunNumber = ? "
                                "AND Timer = ? AND TimerEvent = ? ORDER BY TimeOfDay");
  TCachedStatement st(*fConn, sql);
  st->BindAll(fRaceID, run, timer, static_cast<int>(event));
  while (st->Step()) out.push_back(st->ColumnDouble(0));
}

void TSkiRacerDB::GetLoggedTimes(int run, bool timerB, TTimeDataArray& starts, TTimeDataArray& finishes) {
  const QString& timer = timerB ? kTimerB : kTimerA;
  ReadTimes(run, timer, tdeStart, false, starts);
  ReadTimes(run, timer, tdeFinish, false, finishes);
}

// Both lists come back empty for old files or for events past tdeSplit5. Each impulse gets a racer
// only when the stored ID is above 0, plus that racer's normalized bib. The stable sort keeps the
// query order for equal times.
void TSkiRacerDB::GetLoggedImpulses(int run, TTimerDataEvent event, std::vector<TLoggedImpulse>& timerA,
                                    std::vector<TLoggedImpulse>& timerB) {
  timerA.clear();
  timerB.clear();
  if (fSkiFileVersion < sfv3s00 || event > tdeSplit5) return;
  {
    TCachedStatement st(*fConn, QStringLiteral("SELECT Timer = 'B', TimeOfDay, RacerID FROM TimingData "
                                               "WHERE RaceID = ? AND RunNumber = ? AND Timer IN ('A', 'B') "
                                               "AND TimerEvent = ?"));
    st->BindAll(fRaceID, run, static_cast<int>(event));
    while (st->Step()) {
      // Column 0 is the SQL comparison Timer = 'B', so it is 1 for timer B rows.
      TLoggedImpulse& i = (st->ColumnInt(0) ? timerB : timerA).emplace_back();
      i.tod = st->ColumnDouble(1);
      const std::optional<int64_t> racer = st->ColumnOptInt64(2);
      if (racer && *racer > 0) i.racerID = static_cast<int>(*racer);
    }
  }
  // The bibs of the race's live entries in one pass over the race: cheaper than a look-up per
  // impulse.
  QHash<int, QString> bibs;
  {
    TCachedStatement st(*fConn,
                        QStringLiteral("SELECT RacerID, Bib FROM RaceData WHERE RaceID = ? AND Deleted = 0"));
    st->BindAll(fRaceID);
    while (st->Step())
      if (!st->IsNull(1)) bibs.insert(st->ColumnInt(0), NormalizedBib(st->ColumnText(1)));
  }
  for (std::vector<TLoggedImpulse>* list : {&timerA, &timerB}) {
    for (TLoggedImpulse& i : *list)
      if (i.racerID > 0) i.bib = bibs.value(i.racerID);
    std::stable_sort(list->begin(), list->end(),
                     [](const TLoggedImpulse& a, const TLoggedImpulse& b) { return a.tod < b.tod; });
  }
}

void TSkiRacerDB::GetUnassignedTimes(int run, TTimeDataArray& starts, TTimeDataArray& finishes) {
  // Only timer A impulses with no racer are read.
  ReadTimes(run, kTimerA, tdeStart, true, starts);
  ReadTimes(run, kTimerA, tdeFinish, true, finishes);
}
