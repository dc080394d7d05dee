// The event database: the forerunner slots of each run.
#include "common/Format.h"
#include "eventdata/SkiRacerDBInternal.h"

namespace {

// %1 receives the column list of ForerunnerMap; ForerunnerID, the first column, is read apart from
// the mapped row.
const QString kSlotRows = QStringLiteral("SELECT ForerunnerID, %1 FROM Forerunners "
                                         "WHERE RaceID = ? AND RunNumber = ? AND ForerunnerNum = ?");

// The Forerunners row of a slot; nullopt when the slot is empty. ESkiRaceDB when the slot
// has more than one.
std::optional<std::pair<int64_t, TForerunnerRow>> ReadSlot(TEventConnection& conn, int raceID, int run,
                                                            int index) {
  TCachedStatement st(conn, kSlotRows.arg(ColumnList(ForerunnerMap())));
  st->BindAll(raceID, run, index);
  if (!st->Step()) return std::nullopt;
  const TBoundMap map(ForerunnerMap(), *st);
  std::pair<int64_t, TForerunnerRow> result;
  result.first = st->ColumnInt64(0);
  map.Read(*st, &result.second);
  // A second row for the same race, run and slot throws DbForerunnerIndexOutOfRange.
  if (st->Step()) throw ESkiRaceDB(TMsg::DbForerunnerIndexOutOfRange);
  return result;
}

// Bibs match after trimming, ignoring case: " f1" and "F1" name the same forerunner.
bool SameBib(const QString& a, const QString& b) {
  return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Reads one slot of the current run; an index outside fFirstForerunnerIndex..fLastForerunnerIndex
// throws.
TSkiRacerRecord TSkiRacerDB::GetForerunnerEntry(int index) {
  if (index < fFirstForerunnerIndex || index > fLastForerunnerIndex) {
    throw ESkiRaceDB(TMsg::DbForerunnerIndexOutOfRange);
  }
  const int run = RunNumber();
  // The returned srRunTime points at fForerunnerTimes[index], which is reset on every call, so a
  // record read earlier for the same index sees the new times.
  TRunTime& times = fForerunnerTimes[static_cast<size_t>(index)];
  times = TRunTime();
  for (int r = 1; r <= kRunCount; ++r) times.Init(r, TRacerState::DNS, NoTime, NoTime, NoTime);
  TSkiRacerRecord record;
  record.srRunTime = &times;
  const auto slot = ReadSlot(*fConn, fRaceID, run, index);
  // An empty slot gives a blank record with DNS in every run.
  if (!slot) return record;
  const TForerunnerRow& row = slot->second;
  record.SetBib(row.bib.Get());
  record.SetName(row.name.Get());
  record.SetNation(row.nation.Get());
  TSplitTimeArray splits;
  // splits counts from 1 while row.splits counts from 0: split 1 comes from row.splits[0].
  for (int n = 1; n <= kSplitCount; ++n) splits[n] = row.splits[static_cast<size_t>(n - 1)];
  // Only the current run's times are filled; the other runs stay DNS.
  times.Init(run, row.state, row.startTime, row.finishTime, row.runTime, row.isNetSplit, splits);
  return record;
}

TSkiRacerRecord TSkiRacerDB::GetForerunner(const QString& bib) {
  if (!bib.trimmed().isEmpty()) {
    TCachedStatement st(*fConn, QStringLiteral("SELECT ForerunnerNum, ForerunnerBib FROM Forerunners "
                                               "WHERE RaceID = ? AND RunNumber = ? ORDER BY ForerunnerNum"));
    st->BindAll(fRaceID, RunNumber());
    int slot = -1;
    // The scan stops at the first match in ForerunnerNum order; rows outside the index range are
    // skipped.
    while (slot < 0 && st->Step()) {
      const int index = st->ColumnInt(0);
      if (index >= fFirstForerunnerIndex && index <= fLastForerunnerIndex && SameBib(st->ColumnText(1), bib)) {
        slot = index;
      }
    }
    if (slot >= 0) return GetForerunnerEntry(slot);
  }
  TSkiRacerRecord record;
  // A blank bib or no match gives a blank record pointing at the shared fRunTime, which is reset
  // on each such call.
  fRunTime = TRunTime();
  for (int r = 1; r <= kRunCount; ++r) fRunTime.Init(r, TRacerState::DNS, NoTime, NoTime, NoTime);
  record.srRunTime = &fRunTime;
  return record;
}

// Writes one slot of the current run and returns whether the file changed. An empty bib deletes
// the slot's row; otherwise the row is updated or inserted.
bool TSkiRacerDB::WriteForerunnerSlot(int index, const TSkiRacerRecord& record) {
  if (index < fFirstForerunnerIndex || index > fLastForerunnerIndex) {
    throw ESkiRaceDB(TMsg::DbForerunnerIndexOutOfRange);
  }
  const int run = RunNumber();
  const QString bib = record.GetBib().trimmed();
  TRunTime times;
  if (record.srRunTime) {
    times.Copy(*record.srRunTime);
  } else {
    // With no run time in the record, the slot keeps its stored times. They are copied before
    // GetForerunnerEntry's buffer can be reset again.
    times.Copy(*GetForerunnerEntry(index).srRunTime);
  }
  TWriteScope scope(*this);
  const auto slot = ReadSlot(*fConn, fRaceID, run, index);
  bool changed = false;
  if (bib.isEmpty()) {
    if (slot) {
      ExecCached(*fConn, QStringLiteral("DELETE FROM Forerunners WHERE ForerunnerID = ?"), slot->first);
      changed = true;
    }
  } else {
    // Starting from the existing row keeps any columns the record does not set.
    TForerunnerRow row = slot ? slot->second : TForerunnerRow();
    row.raceID = fRaceID;
    row.runNumber = run;
    row.forerunnerNum = index;
    row.bib.Set(bib);
    row.name.Set(record.GetName());
    row.nation.Set(record.GetNation());
    TSplitTimeArray splits;
    // Only the current run's times are stored in the row.
    times.Read(run, row.state, row.startTime, row.finishTime, row.runTime, row.isNetSplit, splits);
    for (int n = 1; n <= kSplitCount; ++n) row.splits[static_cast<size_t>(n - 1)] = splits[n];
    CheckRow(ForerunnerMap(), &row);
    if (slot) {
      // changed is true only when at least one column differs from the stored row.
      changed = !ChangedColumns(ForerunnerMap(), &slot->second, &row).empty();
      UpdateChangedColumns(*fConn, "Forerunners", "ForerunnerID", slot->first, ForerunnerMap(), &slot->second,
                           &row);
    } else {
      const TFieldMap& map = ForerunnerMap();
      QString marks;
      // One placeholder per field: three fields give "?, ?, ?".
      for (size_t i = 0; i < map.size(); ++i) marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
      TCachedStatement st(*fConn,
                          QStringLiteral("INSERT INTO Forerunners (%1) VALUES (%2)").arg(ColumnList(map), marks));
      int n = 0;
      for (const TFieldMapRecord& f : map) BindValue(*st, ++n, FieldValue(f, &row));
      st->Execute();
      changed = true;
    }
  }
  scope.Commit();
  return changed;
}

// Posts only when fFileEvent is set. The slot is read again, so listeners get the stored values,
// hidden and not deleted, with the slot in Index.
void TSkiRacerDB::PostForerunner(int index) {
  if (!fFileEvent) return;
  TSkiRacerRecord entry = GetForerunnerEntry(index);
  entry.srIsDeleted = false;
  entry.srIsHidden = true;
  TFileEventRecord event;
  event.Kind = fekRacer;
  event.Racer = entry;
  event.Index = index;
  event.Change = rcForerunner;
  PostFileEvent(event);
}

void TSkiRacerDB::SetForerunnerEntry(int index, const TSkiRacerRecord& record) {
  const bool changed = WriteForerunnerSlot(index, record);
  // Any open transaction is committed here, a caller's too; an event is posted only when the slot
  // changed.
  if (InTransaction()) CommitRaceInfo();
  if (changed) PostForerunner(index);
}

void TSkiRacerDB::SetForerunnerRunTime(const QString& bib, const TRunTime& runTime) {
  TSkiRacerRecord entry = GetForerunner(bib);
  if (entry.GetBib().trimmed().isEmpty()) return;
  // The slot is found again by the bib: GetForerunner read it last.
  int slot = -1;
  for (int i = fFirstForerunnerIndex; i <= fLastForerunnerIndex && slot < 0; ++i) {
    // GetForerunner points srRunTime at fForerunnerTimes[slot] when it found a slot and at
    // fRunTime otherwise. Matching the pointer recovers the slot, and a miss leaves -1.
    if (entry.srRunTime == &fForerunnerTimes[static_cast<size_t>(i)]) slot = i;
  }
  if (slot < 0) return;
  TRunTime copy;
  copy.Copy(runTime);
  entry.srRunTime = &copy;
  // Part of the caller's transaction when one is open (a timing event writes its impulse
  // and the times it causes together), committed at once otherwise; SetForerunnerEntry would
  // commit the caller's.
  if (WriteForerunnerSlot(slot, entry)) PostForerunner(slot);
}

// Only indexes fFirstForerunnerIndex through fLastForerunnerIndex are written; other elements of
// the array are left as they were.
void TSkiRacerDB::ReadRunForerunners(TForerunnerArray& forerunners) {
  for (int i = fFirstForerunnerIndex; i <= fLastForerunnerIndex; ++i) {
    forerunners[static_cast<size_t>(i)] = GetForerunnerEntry(i);
  }
}

// Writes every slot of the current run in one transaction and posts an event for each slot that
// changed.
void TSkiRacerDB::SaveRunForerunners(const TForerunnerArray& forerunners) {
  std::array<bool, kForerunnerCount> changed{};
  const int run = RunNumber();
  // Inside the caller's transaction the slots are written as part of it.
  const bool own = !InTransaction();
  StartTransaction();
  try {
    for (int i = fFirstForerunnerIndex; i <= fLastForerunnerIndex; ++i) {
      const TSkiRacerRecord& entry = forerunners[static_cast<size_t>(i)];
      const QString bib = entry.GetBib().trimmed();
      if (!bib.isEmpty()) {
        // A forerunner moved to slot i leaves the slot it held; that slot changed as well.
        for (int j = fFirstForerunnerIndex; j <= fLastForerunnerIndex; ++j) {
          if (j == i) continue;
          const auto other = ReadSlot(*fConn, fRaceID, run, j);
          if (other && SameBib(other->second.bib.Get(), bib)) {
            ExecCached(*fConn, QStringLiteral("DELETE FROM Forerunners WHERE ForerunnerID = ?"), other->first);
            changed[static_cast<size_t>(j)] = true;
          }
        }
      }
      if (WriteForerunnerSlot(i, entry)) changed[static_cast<size_t>(i)] = true;
    }
    if (own) CommitRaceInfo();
  } catch (...) {
    // Only a transaction begun here is rolled back; the caller's is left for the caller to end.
    if (own) RollbackRaceInfo();
    throw;
  }
  // Events are posted after the commit, including for slots emptied by a move.
  for (int i = fFirstForerunnerIndex; i <= fLastForerunnerIndex; ++i) {
    if (changed[static_cast<size_t>(i)]) PostForerunner(i);
  }
}

// Combines the first RacePodex row with the race info. Password and EventID come from the row
// only, and EventID is -1 when the column is NULL.
TRacePodexRecord TSkiRacerDB::GetRacePodex(bool onlyRaceInfo) {
  TRacePodexRecord result;
  QString stored[5];
  TCachedStatement st(*fConn, QStringLiteral("SELECT RaceName, State, Country, Division, SkiArea, Password, EventID "
                                             "FROM RacePodex ORDER BY rowid LIMIT 1"));
  if (st->Step()) {
    for (int i = 0; i < 5; ++i) stored[i] = st->ColumnText(i);
    result.SetPassword(st->ColumnText(5));
    result.rpRacePodexID = static_cast<int32_t>(st->ColumnOptInt64(6).value_or(-1));
  }
  const TSkiRaceInfoRecord& info = RaceInfo();
  const QString own[5] = {info.GetRaceName(), info.GetState(), info.GetCountry(), info.GetDivision(),
                          info.GetSkiArea()};
  // A field comes from the race info when onlyRaceInfo is set or the stored text is blank.
  // Example: a stored State of "" with race info State "CO" gives "CO".
  const auto pick = [&](int i) { return onlyRaceInfo || stored[i].trimmed().isEmpty() ? own[i] : stored[i]; };
  result.SetRaceName(pick(0));
  result.SetState(pick(1));
  result.SetCountry(pick(2));
  result.SetDivision(pick(3));
  result.SetSkiArea(pick(4));
  return result;
}
