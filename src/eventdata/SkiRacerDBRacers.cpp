// The event database: the racer list of the current race and every racer write.
#include <sqlite3.h>

#include <algorithm>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDBInternal.h"

namespace {

// Ceiling on the entries of one race. AddSkiRacer compares it with NumberOfRacers(), which counts
// deleted entries as well, so a race at 9999 entries refuses new ones even when some of them are
// deleted.
constexpr int kMaxRacers = 9999;

// The record's run times as the RunData rows hold them. The DSQ gate and rule belong to the
// run that is DSQ (run 1 first).
void SplitRunTimes(const TSkiRacerRecord& racer, const TRunTime& runTime, TRacerRow& row) {
  // 0 means no run has been found DSQ yet. Only the first DSQ run gets the record's gate and rule.
  // Example: run 1 finished and run 2 DSQ gives dsqRun = 2, so run 2's row carries
  // srDSQGate/srDSQRule and run 1's row carries blank ones.
  int dsqRun = 0;
  for (int run = 1; run <= kRunCount; ++run) {
    TRunRow& r = row.runs[run - 1];
    r.raceID = row.raceID;
    r.racerID = row.racerID;
    r.runNumber = run;
    r.startNum = racer.srStartNums[run - 1];
    // TRunTime hands out splits indexed from 1, while the row keeps them from 0; the loop below
    // shifts them down by one.
    TSplitTimeArray splits;
    runTime.Read(run, r.state, r.startTime, r.finishTime, r.runTime, r.isNetSplit, splits);
    for (int n = 1; n <= kSplitCount; ++n) r.splits[n - 1] = splits[n];
    // Blanked for every run, so a run that is not the DSQ run never keeps a gate or rule from
    // before.
    r.dsqGate = TSkiStrArray3();
    r.dsqRule = TSkiStrArray14();
    if (dsqRun == 0 && r.state == TRacerState::DSQ) dsqRun = run;
  }
  if (dsqRun > 0) {
    row.runs[dsqRun - 1].dsqGate = racer.srDSQGate;
    row.runs[dsqRun - 1].dsqRule = racer.srDSQRule;
  }
}

// The racer of a RacerView row (or of the four table rows).
void JoinRunTimes(const TRacerRow& row, TSkiRacerRecord& racer, TRunTime& runTime) {
  // Cleared first, so a racer with no DSQ run comes back with blank gate and rule rather than
  // whatever row.racer held.
  racer.srDSQGate = TSkiStrArray3();
  racer.srDSQRule = TSkiStrArray14();
  bool dsqTaken = false;
  for (int run = 1; run <= kRunCount; ++run) {
    const TRunRow& r = row.runs[run - 1];
    racer.srStartNums[run - 1] = r.startNum;
    TSplitTimeArray splits;
    for (int n = 1; n <= kSplitCount; ++n) splits[n] = r.splits[n - 1];
    runTime.Init(run, r.state, r.startTime, r.finishTime, r.runTime, r.isNetSplit, splits);
    // Mirrors SplitRunTimes: only the first DSQ run's gate and rule reach the record.
    if (!dsqTaken && r.state == TRacerState::DSQ) {
      racer.srDSQGate = r.dsqGate;
      racer.srDSQRule = r.dsqRule;
      dsqTaken = true;
    }
  }
  // The record does not point at run times here: they live in the separate runTime. ReturnEntry
  // points the record at this object's fRunTime when it hands the record out.
  racer.srIsHidden = racer.srIsDeleted;
  racer.srRunTime = nullptr;
}

// The maps of a RacerView row bound to a statement.
struct TRacerViewReader {
  // The three maps are bound against st. LoadRacerList builds one reader on its first row and
  // reuses it for every later row of the same statement.
  explicit TRacerViewReader(const TSqliteStatement& st)
      : racers(RacersMap(), st), raceData(RaceDataMap(), st), view(RacerViewMap(), st) {}
  void Read(const TSqliteStatement& st, TRacerRow& row) const {
    racers.Read(st, &row);
    raceData.Read(st, &row);
    view.Read(st, &row);
  }
  TBoundMap racers, raceData, view;
};

// Reads every row of st through the map; returns the number of rows (the first is in row,
// its first column is the row's key).
int ReadRows(TSqliteStatement& st, const TFieldMap& map, void* row, int64_t& key) {
  // Every row is stepped through so the caller gets the true count: update paths throw on 0 or
  // more than 1. Only the first row is read into row and key. The map is bound only once a row
  // exists.
  int count = 0;
  std::optional<TBoundMap> bound;
  while (st.Step()) {
    if (++count > 1) continue;
    bound.emplace(map, st);
    bound->Read(st, row);
    key = st.ColumnInt64(0);
  }
  return count;
}

// "SELECT <key>, <the map's columns> FROM <table> WHERE <where>".
QString SelectRows(const char* key, const char* table, const TFieldMap& map, const char* where) {
  // Example: SelectRows("RacerID", "Racers", RacersMap(), "RacerID = ?") gives "SELECT RacerID,
  // <RacersMap columns> FROM Racers WHERE RacerID = ?". The key comes first because ReadRows takes
  // column 0 as the key.
  return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
      .arg(QLatin1String(key), ColumnList(map), QLatin1String(table), QLatin1String(where));
}

// Accepts any field whose Get() yields a QString. Trimming here matches the SQL trim() in
// DuplicateOf, so " Smith" and "Smith" count as equal on both sides.
QString Trimmed(const auto& text) {
  return text.Get().trimmed();
}

// Whether the record names the person differently from the stored one, in what the
// duplicate check compares.
bool IdentityChanged(const TSkiRacerRecord& stored, const TSkiRacerRecord& record) {
  // The same fields DuplicateOf compares. A write that changes only other fields (nation, note,
  // times, start numbers) skips the duplicate check.
  return Trimmed(stored.srName) != Trimmed(record.srName) ||
         Trimmed(stored.srTeam) != Trimmed(record.srTeam) ||
         Trimmed(stored.srAgeClass) != Trimmed(record.srAgeClass) || stored.srGender != record.srGender ||
         Trimmed(stored.srFISNum) != Trimmed(record.srFISNum) ||
         Trimmed(stored.srUSSANum) != Trimmed(record.srUSSANum) ||
         stored.srYearOfBirth != record.srYearOfBirth;
}

}  // namespace

// ---- the racer list

void TSkiRacerDB::DropRacerList() {
  // fRacerCnt = -1 marks the count as unknown. NumberOfRacers then stops using it and loads the
  // list.
  fRacerViewLoaded = false;
  fRacerView.clear();
  fBibIndex.clear();
  fRacerIDIndex.clear();
  fIndexed = false;
  fCache.reset();
  fRacerCnt = -1;
}

// The stamp lives on the connection and is shared by every object using it. A change made through
// any of them makes this list stale.
bool TSkiRacerDB::ListIsCurrent() const {
  return fRacerViewLoaded && fRacerViewStamp == fConn->changeStamp;
}

// current is read before the stamp moves. keepList can only keep a list that was already current;
// callers pass true after RefreshEntry has already brought the changed entry in line. The bump
// itself makes every other object's list on the connection stale.
void TSkiRacerDB::NoteChange(bool keepList) {
  const bool current = ListIsCurrent();
  ++fConn->changeStamp;
  if (current && keepList) {
    fRacerViewStamp = fConn->changeStamp;
  } else {
    fRacerViewLoaded = false;
  }
}

// Stales only this object's list: the connection's stamp is not bumped, so other objects keep
// theirs.
void TSkiRacerDB::ForceViewRefresh() {
  fRacerViewLoaded = false;
  fRacerCnt = -1;
}

void TSkiRacerDB::EnsureRacerList() {
  if (!ListIsCurrent()) LoadRacerList();
}

void TSkiRacerDB::LoadRacerList() {
  // Reserves the previous size plus 16, and never less than 64, so a reload of a similar list
  // rarely reallocates.
  const size_t before = fRacerView.size();
  fRacerView.clear();
  fRacerView.reserve(std::max<size_t>(before + 16, 64));
  // Stays false until the loop ends, so a throw partway through leaves the list marked as not
  // loaded instead of half-filled.
  fRacerViewLoaded = false;
  TCachedStatement st(*fConn, QStringLiteral("SELECT * FROM RacerView WHERE RaceID = ?"));
  st->BindAll(fRaceID);
  std::optional<TRacerViewReader> reader;
  while (st->Step()) {
    if (!reader) reader.emplace(*st);
    TRacerRow row;
    reader->Read(*st, row);
    // A row of another race or with a RacerID below 1 aborts the load. The list stays unloaded and
    // the error goes to the caller.
    if (row.raceID != fRaceID) throw ESkiRaceDB(TMsg::DbBadRaceIDLoad);
    if (row.racerID < 1) throw ESkiRaceDB(TMsg::DbBadRacerIDLoad);
    TRacerEntry& e = fRacerView.emplace_back();
    e.racerID = row.racerID;
    e.racer = row.racer;
    JoinRunTimes(row, e.racer, e.runTime);
  }
  fIndexed = false;  // built on the first lookup: a listing never needs it
  fRacerViewLoaded = true;
  // The stamp taken at load is what ListIsCurrent compares with the connection's.
  fRacerViewStamp = fConn->changeStamp;
}

// The RacerID index covers every entry, deleted ones included. The bib index holds only live
// entries with a non-empty normalized bib, and the first entry in list order keeps a bib that
// occurs twice.
void TSkiRacerDB::IndexRacerList() {
  fBibIndex.clear();
  fRacerIDIndex.clear();
  fBibIndex.reserve(static_cast<qsizetype>(fRacerView.size()));
  fRacerIDIndex.reserve(static_cast<qsizetype>(fRacerView.size()));
  for (size_t i = 0; i < fRacerView.size(); ++i) {
    const TRacerEntry& e = fRacerView[i];
    fRacerIDIndex.insert(e.racerID, static_cast<int>(i));
    if (!e.racer.srIsDeleted) {
      const QString bib = NormalizedBib(e.racer.GetBib());
      if (!bib.isEmpty() && !fBibIndex.contains(bib)) fBibIndex.insert(bib, static_cast<int>(i));
    }
  }
  fIndexed = true;
}

void TSkiRacerDB::EnsureIndexed() {
  if (!fIndexed) IndexRacerList();
}

// Builds a fresh reader for one row. It is used for single-row queries, where no reader carries
// over from a previous row.
TSkiRacerDB::TRacerEntry TSkiRacerDB::ViewRowEntry(TSqliteStatement& st) {
  TRacerRow row;
  TRacerViewReader(st).Read(st, row);
  TRacerEntry e;
  e.racerID = row.racerID;
  e.racer = row.racer;
  JoinRunTimes(row, e.racer, e.runTime);
  return e;
}

// Brings one racer's entry in line with the file after a write through this object.
void TSkiRacerDB::RefreshEntry(int racerID) {
  // Expects a current list: SetSkiRacerEvent calls this only when the list was current before the
  // write. Both indexes are kept in step without a full reload unless an entry is removed.
  TCachedStatement st(*fConn, QStringLiteral("SELECT * FROM RacerView WHERE RaceID = ? AND RacerID = ?"));
  st->BindAll(fRaceID, racerID);
  EnsureIndexed();
  // -1 when the racer was not in the list, for example a newly added entry.
  const int at = fRacerIDIndex.value(racerID, -1);
  if (!st->Step()) {
    if (at >= 0) {
      fRacerView.erase(fRacerView.begin() + at);
      IndexRacerList();  // the entries after it moved
    }
    return;
  }
  const TRacerEntry e = ViewRowEntry(*st);
  const auto liveBib = [](const TRacerEntry& entry) {
    return entry.racer.srIsDeleted ? QString() : NormalizedBib(entry.racer.GetBib());
  };
  int index = at;
  if (at >= 0) {
    TRacerEntry& old = fRacerView[static_cast<size_t>(at)];
    const QString oldBib = liveBib(old);
    // The bib is removed only if it points at this entry. Another entry that held it first keeps
    // its slot.
    if (!oldBib.isEmpty() && fBibIndex.value(oldBib, -1) == at) fBibIndex.remove(oldBib);
    old = e;
  } else {
    // A new entry comes last in the list order.
    index = static_cast<int>(fRacerView.size());
    fRacerView.push_back(e);
    fRacerIDIndex.insert(e.racerID, index);
  }
  const QString bib = liveBib(e);
  // The new bib goes in only when no other entry holds it, which keeps the first-holder rule of
  // IndexRacerList.
  if (!bib.isEmpty() && !fBibIndex.contains(bib)) fBibIndex.insert(bib, index);
}

int TSkiRacerDB::NumberOfRacers() {
  // During a bulk load every add calls NoteChange(false), so the list is never current. The
  // running count answers without reloading: 100 adds into an empty race take fRacerCnt from 0 to
  // 100 with no reload in between.
  if (!ListIsCurrent() && fCache && fRacerCnt >= 0) return fRacerCnt;
  EnsureRacerList();
  return static_cast<int>(fRacerView.size());
}

int TSkiRacerDB::GetNonDNSRacerCnt() {
  EnsureRacerList();
  const int run = RunNumber();
  // Counts live entries whose state in the current run is neither DNS nor DNQ.
  return static_cast<int>(std::count_if(fRacerView.begin(), fRacerView.end(), [run](const TRacerEntry& e) {
    const TRacerState s = e.runTime.GetRacerState(run);
    return !e.racer.srIsDeleted && s != TRacerState::DNS && s != TRacerState::DNQ;
  }));
}

TSkiRacerRecord TSkiRacerDB::ReturnEntry(const TRacerEntry& entry) {
  // The returned record points at fRunTime, which the next ReturnEntry on this object overwrites.
  // Callers that keep the times copy them first, as the write methods below do.
  fRunTime.Copy(entry.runTime);
  TSkiRacerRecord r = entry.racer;
  // srStartNumber is the start number of the current run, taken from srStartNums.
  r.srStartNumber = r.srStartNums[RunNumber() - 1];
  r.srRunTime = &fRunTime;
  return r;
}

TSkiRacerRecord TSkiRacerDB::GetRaceEntry(int index) {
  EnsureRacerList();
  // The index is 1-based; 0 or anything past the list size throws.
  if (index < 1 || index > static_cast<int>(fRacerView.size())) throw ESkiRaceDB(TMsg::DbRaceEntryIndex);
  return ReturnEntry(fRacerView[static_cast<size_t>(index - 1)]);
}

int TSkiRacerDB::RacerIDAt(int index) {
  EnsureRacerList();
  if (index < 1 || index > static_cast<int>(fRacerView.size())) throw ESkiRaceDB(TMsg::DbRaceEntryIndex);
  return fRacerView[static_cast<size_t>(index - 1)].racerID;
}

// Returns a 0-based list index. Live bibs are found through the index. With liveOnly false a miss
// falls back to a scan that also sees deleted entries and returns the first match in list order.
int TSkiRacerDB::EntryIndexOfBib(const QString& bib, bool liveOnly) {
  EnsureRacerList();
  EnsureIndexed();
  const QString key = NormalizedBib(bib);
  // A bib that normalizes to empty never matches.
  if (key.isEmpty()) return -1;
  const auto it = fBibIndex.constFind(key);
  if (it != fBibIndex.constEnd()) return *it;
  if (liveOnly) return -1;
  for (size_t i = 0; i < fRacerView.size(); ++i) {
    if (NormalizedBib(fRacerView[i].racer.GetBib()) == key) return static_cast<int>(i);
  }
  return -1;
}

int TSkiRacerDB::EntryIndexOfRacerID(int racerID) {
  EnsureRacerList();
  EnsureIndexed();
  // -1 when the RacerID has no entry in this race.
  return fRacerIDIndex.value(racerID, -1);
}

TSkiRacerRecord TSkiRacerDB::GetSkiRacer(const QString& bib) {
  // With liveOnly false this can return a deleted entry when no live one has the bib.
  const int i = EntryIndexOfBib(bib, false);
  if (i < 0) throw ESkiRaceDB(TMsg::DbBibNotFound, {bib, fFileName});
  return ReturnEntry(fRacerView[static_cast<size_t>(i)]);
}

TSkiRacerRecord TSkiRacerDB::GetRacerID(int racerID) {
  const int i = EntryIndexOfRacerID(racerID);
  if (i < 0) throw ESkiRaceDB(TMsg::DbRacerIDNotFound, {racerID, fFileName});
  return ReturnEntry(fRacerView[static_cast<size_t>(i)]);
}

TRunTime* TSkiRacerDB::GetRunTime(const QString& bib) {
  // Points into fRunTime, so it is valid only until the next lookup on this object.
  return GetSkiRacer(bib).srRunTime;
}

int TSkiRacerDB::GetStartNumber(const QString& bib) {
  return GetSkiRacer(bib).srStartNumber;
}

// Returns the RacerID for the bib. During a bulk load it answers from fCache, which holds only the
// bibs added since the cache was made; otherwise it answers from live entries only.
int TSkiRacerDB::SkiRacerIndex(const QString& bib) {
  const QString key = NormalizedBib(bib);
  if (fCache && !ListIsCurrent()) {
    const auto it = fCache->constFind(key);
    if (it == fCache->constEnd()) throw ESkiRaceDB(TMsg::DbBibNotFound, {bib, fFileName});
    return *it;
  }
  const int i = EntryIndexOfBib(key, true);
  if (i < 0) throw ESkiRaceDB(TMsg::DbBibNotFound, {bib, fFileName});
  return fRacerView[static_cast<size_t>(i)].racerID;
}

bool TSkiRacerDB::SkiRacerExists(const QString& bib) {
  const QString key = NormalizedBib(bib);
  // The same bulk-load rule as SkiRacerIndex: the cache answers while the list is stale.
  if (fCache && !ListIsCurrent()) return fCache->contains(key);
  return EntryIndexOfBib(key, true) >= 0;
}

std::optional<TSkiRacerRecord> TSkiRacerDB::FindLiveRacer(const QString& bib) {
  const QString key = NormalizedBib(bib);
  if (key.isEmpty()) return std::nullopt;
  // With a current list the index answers. Otherwise one live row is queried directly, so no full
  // reload is needed.
  if (ListIsCurrent()) {
    const int i = EntryIndexOfBib(key, true);
    if (i < 0) return std::nullopt;
    return ReturnEntry(fRacerView[static_cast<size_t>(i)]);
  }
  TCachedStatement st(*fConn, QStringLiteral("SELECT * FROM RacerView WHERE RaceID = ? AND Bib = ? AND "
                                             "Deleted = 0 LIMIT 1"));
  st->Bind(1, fRaceID);
  // BibValue picks the integer or text form, so the comparison matches how the bib is stored.
  BindValue(*st, 2, BibValue(key));
  if (!st->Step()) return std::nullopt;
  return ReturnEntry(ViewRowEntry(*st));
}

bool TSkiRacerDB::RacerInRace(int racerID) {
  // Loads the list if it is stale; deleted entries count as in the race.
  return EntryIndexOfRacerID(racerID) >= 0;
}

// ---- duplicates

// Full match: the same FIS number, or the same national number, or a person without either
// number with the same name, team (or none), gender and year of birth (or none known and
// the same age class or none).
//
// Name match: the same name, team (or none), gender and age class (or none), and nothing
// that tells two people apart: a stored FIS or national number that differs from the
// record's, or a known year of birth that differs from the record's known one.
int TSkiRacerDB::DuplicateOf(const TSkiRacerRecord& record, bool simpleMatch, int excludeRacerID) {
  // The record's values are trimmed here and compared with trim() in SQL. Empty strings become
  // NULL through text() below, so ":Team IS NULL" and coalesce(:Team, '') treat them as none. The
  // name is always bound as text.
  const QString name = Trimmed(record.srName);
  const QString team = Trimmed(record.srTeam);
  const QString ageClass = Trimmed(record.srAgeClass);
  const QString fis = Trimmed(record.srFISNum);
  const QString national = Trimmed(record.srUSSANum);
  const int gender = record.srGender;
  // A year of birth at or below kUnknownBirthYear is bound as NULL (0 here).
  const int yob = record.srYearOfBirth > kUnknownBirthYear ? record.srYearOfBirth : 0;  // 0: unknown
  const auto text = [](const QString& s) -> TDbValue {
    if (s.isEmpty()) return std::monostate();
    return s;
  };
  // Static, so the text is the same each call and the connection's cache keeps one prepared
  // statement for it. A stored number that is NULL or blank, or a stored year that is NULL or
  // below 1900, never rules a row out.
  static const QString simpleSql = QStringLiteral(
      "SELECT RacerID FROM Racers WHERE RacerID <> :Exclude AND trim(Name) = :Name "
      "AND (Team IS NULL OR trim(Team) = coalesce(:Team, '')) AND Gender = :Gender "
      "AND (AgeClass IS NULL OR trim(AgeClass) = coalesce(:AgeClass, '')) "
      "AND (FISNum IS NULL OR trim(FISNum) = '' OR :FIS IS NULL OR trim(FISNum) = :FIS) "
      "AND (USSANum IS NULL OR trim(USSANum) = '' OR :Nat IS NULL OR trim(USSANum) = :Nat) "
      "AND (YOB IS NULL OR YOB < 1900 OR :YOB IS NULL OR YOB = :YOB) "
      "ORDER BY RacerID LIMIT 1");
  // Example with no FIS or national number, team empty and year unknown: YOB = NULL is never true
  // in SQL, so the stored racer must have YOB NULL, blank numbers, the same trimmed name and
  // gender, a team that is NULL or blank, and an age class that is NULL or the same.
  static const QString fullSql = QStringLiteral(
      "SELECT RacerID FROM Racers WHERE RacerID <> :Exclude AND ("
      "(:FIS IS NOT NULL AND trim(FISNum) = :FIS) OR (:Nat IS NOT NULL AND trim(USSANum) = :Nat) OR "
      "(coalesce(trim(FISNum), '') = '' AND coalesce(trim(USSANum), '') = '' AND trim(Name) = :Name "
      "AND (Team IS NULL OR trim(Team) = coalesce(:Team, '')) AND Gender = :Gender "
      "AND (YOB = :YOB OR (YOB IS NULL AND (AgeClass IS NULL OR trim(AgeClass) = coalesce(:AgeClass, "
      "'')))))) "
      "ORDER BY RacerID LIMIT 1");
  TCachedStatement st(*fConn, simpleMatch ? simpleSql : fullSql);
  // Callers pass 0 when no racer is to be left out; the update path passes the racer being written
  // so it does not match itself.
  st->Bind(st->ParamIndex(":Exclude"), excludeRacerID);
  BindValue(*st, st->ParamIndex(":Name"), TDbValue(name));
  BindValue(*st, st->ParamIndex(":Team"), text(team));
  st->Bind(st->ParamIndex(":Gender"), gender);
  BindValue(*st, st->ParamIndex(":AgeClass"), text(ageClass));
  BindValue(*st, st->ParamIndex(":FIS"), text(fis));
  BindValue(*st, st->ParamIndex(":Nat"), text(national));
  if (yob > 0) {
    st->Bind(st->ParamIndex(":YOB"), yob);
  } else {
    st->Bind(st->ParamIndex(":YOB"), nullptr);
  }
  // ORDER BY RacerID makes the lowest matching id win; -1 when nothing matches.
  return st->Step() ? st->ColumnInt(0) : -1;
}

int TSkiRacerDB::CheckForDuplicate(const TSkiRacerRecord& record, bool simpleMatch) {
  // Outside a transaction the look-up waits its turn at the gate like a write would.
  const bool outside = !InTransaction();
  // took is true only when this call acquired the gate. Both paths below release it only then, so
  // an open transaction's hold is never released here.
  const bool took = outside && TransactionGate().Acquire(fConn->GateKey(), WaitHook());
  try {
    const int id = DuplicateOf(record, simpleMatch, 0);
    if (took) TransactionGate().Release(fConn->GateKey());
    return id;
  } catch (...) {
    if (took) TransactionGate().Release(fConn->GateKey());
    throw;
  }
}

int TSkiRacerDB::LiveBibOwner(const QString& bib, int excludeRacerID) {
  // A bib that binds as no value has no owner to find.
  const TDbValue value = BibValue(bib);
  if (std::holds_alternative<std::monostate>(value)) return -1;
  TCachedStatement st(*fConn, QStringLiteral("SELECT RacerID FROM RaceData WHERE RaceID = ? AND Deleted = 0 "
                                             "AND Bib = ? AND RacerID <> ? LIMIT 1"));
  st->Bind(1, fRaceID);
  BindValue(*st, 2, value);
  st->Bind(3, excludeRacerID);
  return st->Step() ? st->ColumnInt(0) : -1;
}

// ---- writing a racer

int TSkiRacerDB::SetSkiRacerEvent(const QString& key, TSkiRacerRecord& record, TRacerChange mode) {
  // rcQuiet writes like rcUpdated but posts no event. rcStartNumber and rcUpdated differ only in
  // the change posted.
  GL_ASSERT(mode == rcAdded || mode == rcQuiet || mode == rcStartNumber || mode == rcUndeleted ||
            mode == rcUpdated);
  const bool adding = mode == rcAdded;
  // Undeleting is keyed by RacerID, because the bib query below matches only rows with Deleted =
  // 0.
  const bool byRacerID = mode == rcUndeleted;
  const char* keyColumn = byRacerID ? "RacerID" : "Bib";
  int keyRacerID = 0;
  if (byRacerID) {
    const auto n = ParseInt(key);
    // The key must parse to an integer from 1 to INT32_MAX; anything else throws before the
    // database is touched.
    if (!n || *n < 1 || *n > INT32_MAX) throw ESkiRaceDB(TMsg::DbBadRacerIDKey, {key});
    keyRacerID = static_cast<int>(*n);
  }
  // Bulk mode: adds while AddSkiRacer's bib cache exists.
  const bool bulk = adding && fCache.has_value();
  // Taken before the write, because the write's NoteChange depends on whether the list was current
  // before it.
  const bool listWasCurrent = ListIsCurrent();

  TRacerRow oldRow, newRow;
  int64_t raceDataKey = 0, racerKey = 0;
  std::array<int64_t, 2> runKeys{};
  int racerID = 0;
  {
    // A savepoint inside the caller's transaction, otherwise a transaction of its own. Any throw
    // before Commit rolls the writes back.
    TWriteScope scope(*this);
    try {
      TSqliteConnection& db = Db();
      TEventConnection& conn = *fConn;
      bool foundByName = false;
      if (adding) {
        // A full match comes first; the looser name match is tried only if that fails. foundByName
        // marks a person found by name, whose stored fields fill the record's gaps below.
        racerID = DuplicateOf(record, false, 0);
        if (racerID < 0) {
          racerID = DuplicateOf(record, true, 0);
          foundByName = racerID > 0;
        }
        // The bib conflict is checked for every live add, whether or not the person is already
        // known.
        if (!record.srIsDeleted && LiveBibOwner(record.GetBib(), 0) > 0) {
          throw ESkiRaceDB(TMsg::DbDuplicateAdd, {record.GetBib()});
        }
        if (racerID > 0) {
          // The person is known: entered at most once per race.
          if (QueryIntCached(conn, QStringLiteral("SELECT 1 FROM RaceData WHERE RaceID = ? AND RacerID = ?"),
                             fRaceID, racerID) ||
              QueryIntCached(conn, QStringLiteral("SELECT 1 FROM RunData WHERE RaceID = ? AND RacerID = ?"),
                             fRaceID, racerID)) {
            throw ESkiRaceDB(TMsg::DbDuplicateAdd, {record.GetBib()});
          }
          TCachedStatement st(conn, SelectRows("RacerID", "Racers", RacersMap(), "RacerID = ?"));
          st->BindAll(racerID);
          // The stored Racers row becomes oldRow, so the update below writes only the columns the
          // record changes.
          if (ReadRows(*st, RacersMap(), &oldRow, racerKey) != 1) throw ESkiRaceDB(TMsg::DbNewRecordCount);
        }
      } else {
        // The RaceData row is found by RacerID for an undelete, or by live bib otherwise. This
        // read and the three below must each find exactly one row, or checkCount throws.
        TCachedStatement st(conn, SelectRows("RacerPtsID", "RaceData", RaceDataMap(),
                                             byRacerID ? "RaceID = ? AND RacerID = ?"
                                                       : "RaceID = ? AND Deleted = 0 AND Bib = ?"));
        st->Bind(1, fRaceID);
        if (byRacerID) {
          st->Bind(2, keyRacerID);
        } else {
          BindValue(*st, 2, BibValue(key));
        }
        const auto checkCount = [&](int count) {
          if (count == 0) throw ESkiRaceDB(TMsg::DbKeyNotFound, {keyColumn, key});
          if (count > 1) throw ESkiRaceDB(TMsg::DbKeyTooMany, {keyColumn, key});
        };
        checkCount(ReadRows(*st, RaceDataMap(), &oldRow, raceDataKey));
        racerID = oldRow.racerID;
        TCachedStatement rs(conn, SelectRows("RacerID", "Racers", RacersMap(), "RacerID = ?"));
        rs->BindAll(racerID);
        checkCount(ReadRows(*rs, RacersMap(), &oldRow, racerKey));
        for (int run = 1; run <= kRunCount; ++run) {
          TCachedStatement us(conn, SelectRows("RunDataID", "RunData", RunDataMap(run),
                                               "RaceID = ? AND RacerID = ? AND RunNumber = ?"));
          us->BindAll(fRaceID, racerID, run);
          checkCount(ReadRows(*us, RunDataMap(run), &oldRow.runs[run - 1], runKeys[run - 1]));
        }
        // A write that leaves the person as stored (times, start numbers) cannot make him
        // another person's duplicate; one that changes him is checked.
        if (IdentityChanged(oldRow.racer, record) && DuplicateOf(record, false, racerID) > 0) {
          throw ESkiRaceDB(TMsg::DbDuplicateUpdate);
        }
        // Two live racers with one bib would make every look-up by bib ambiguous.
        if (!record.srIsDeleted && LiveBibOwner(record.GetBib(), racerID) > 0) {
          throw ESkiRaceDB(TMsg::DbDuplicateUpdate);
        }
      }

      // The rows as they are to be.
      newRow.raceID = fRaceID;
      // A positive racerID from a match is used as it is; otherwise 1 stands in until the insert
      // below gives the real id.
      newRow.racerID = racerID > 0 ? racerID : 1;  // a new person's id comes with the insert
      newRow.racer = record;
      // Only empty fields are filled from the stored person. An unknown year of birth also takes
      // the stored srDisabled with the stored year.
      if (foundByName) {
        // What the name match joined keeps what the record does not know.
        TSkiRacerRecord& r = newRow.racer;
        const TSkiRacerRecord& stored = oldRow.racer;
        if (Trimmed(r.srFISNum).isEmpty()) r.srFISNum = stored.srFISNum;
        if (Trimmed(r.srUSSANum).isEmpty()) r.srUSSANum = stored.srUSSANum;
        if (Trimmed(r.srNation).isEmpty()) r.srNation = stored.srNation;
        if (Trimmed(r.srNote).isEmpty()) r.srNote = stored.srNote;
        if (r.srYearOfBirth == kUnknownBirthYear) {
          r.srYearOfBirth = stored.srYearOfBirth;
          r.srDisabled = stored.srDisabled;
        }
      }
      // Given run times replace the stored ones. Without them, an update keeps the stored times
      // with their DSQ gate and rule; an add gets an empty TRunTime.
      if (record.srRunTime) {
        SplitRunTimes(newRow.racer, *record.srRunTime, newRow);
      } else {
        // Without run times the stored ones stay, with their DSQ gate and rule (a new entry
        // has none yet).
        TSkiRacerRecord forRuns = newRow.racer;
        TRunTime stored;
        if (!adding) {
          TSkiRacerRecord storedRacer = oldRow.racer;
          JoinRunTimes(oldRow, storedRacer, stored);
          forRuns.srDSQGate = storedRacer.srDSQGate;
          forRuns.srDSQRule = storedRacer.srDSQRule;
        }
        SplitRunTimes(forRuns, stored, newRow);
      }
      // All four rows are checked before anything is written, so a bad value throws with the
      // database untouched.
      CheckRow(RacersMap(), &newRow);
      CheckRow(RaceDataMap(), &newRow);
      CheckRow(RunDataMap(1), &newRow.runs[0]);
      CheckRow(RunDataMap(2), &newRow.runs[1]);

      if (adding) {
        // The blank rows, then the values as for an update.
        if (racerID < 0) {
          ExecCached(conn, QStringLiteral("INSERT INTO Racers (Gender) VALUES (0)"));
          racerID = static_cast<int>(db.LastInsertRowId());
        }
        {
          TCachedStatement ins(
              conn, QStringLiteral("INSERT INTO RaceData (RaceID, RacerID, Bib) VALUES (?, ?, ?)"));
          ins->BindAll(fRaceID, racerID);
          BindValue(*ins, 3, BibValue(record.GetBib()));
          ins->Execute();
          raceDataKey = db.LastInsertRowId();
        }
        for (int run = 1; run <= kRunCount; ++run) {
          ExecCached(conn,
                     QStringLiteral("INSERT INTO RunData (RaceID, RacerID, RunNumber) VALUES (?, ?, ?)"),
                     fRaceID, racerID, run);
          runKeys[run - 1] = db.LastInsertRowId();
        }
        TCachedStatement rs(conn, SelectRows("RacerID", "Racers", RacersMap(), "RacerID = ?"));
        rs->BindAll(racerID);
        TCachedStatement ds(conn, SelectRows("RacerPtsID", "RaceData", RaceDataMap(), "RacerPtsID = ?"));
        ds->BindAll(raceDataKey);
        // The new rows are read back so oldRow holds their stored defaults. UpdateChangedColumns
        // then writes every column that differs, exactly as for an update.
        if (ReadRows(*rs, RacersMap(), &oldRow, racerKey) != 1 ||
            ReadRows(*ds, RaceDataMap(), &oldRow, raceDataKey) != 1) {
          throw ESkiRaceDB(TMsg::DbNewRecordCount);
        }
        for (int run = 1; run <= kRunCount; ++run) {
          TCachedStatement us(conn, SelectRows("RunDataID", "RunData", RunDataMap(run), "RunDataID = ?"));
          us->BindAll(runKeys[run - 1]);
          if (ReadRows(*us, RunDataMap(run), &oldRow.runs[run - 1], runKeys[run - 1]) != 1) {
            throw ESkiRaceDB(TMsg::DbNewRecordCount);
          }
        }
        newRow.racerID = racerID;
        for (TRunRow& r : newRow.runs) r.racerID = racerID;
      }

      // Each call writes only the changed columns of its row; a row with no changes gets no
      // UPDATE.
      UpdateChangedColumns(conn, "Racers", "RacerID", racerKey, RacersMap(), &oldRow, &newRow);
      UpdateChangedColumns(conn, "RaceData", "RacerPtsID", raceDataKey, RaceDataMap(), &oldRow, &newRow);
      for (int run = 1; run <= kRunCount; ++run) {
        UpdateChangedColumns(conn, "RunData", "RunDataID", runKeys[run - 1], RunDataMap(run),
                             &oldRow.runs[run - 1], &newRow.runs[run - 1]);
      }
    } catch (const ESqliteError& e) {
      // Constraint failures go to the caller without reaching fEditError; every other SQLite error
      // is reported first. All of them are rethrown, so the scope rolls back.
      if (e.Code() != SQLITE_CONSTRAINT && fEditError) fEditError(e);
      throw;
    }
    // Reached only when every step above succeeded.
    scope.Commit();
  }

  // Memory follows the file.
  if (bulk) {
    if (!record.srIsDeleted) fCache->insert(NormalizedBib(record.GetBib()), racerID);
    if (fRacerCnt >= 0) ++fRacerCnt;
    NoteChange(false);
  } else if (listWasCurrent) {
    RefreshEntry(racerID);
    NoteChange(true);
  } else {
    NoteChange(false);
  }
  // rcQuiet writes without posting; every other mode posts the record as written, with the
  // RacerID.
  if (mode != rcQuiet) PostRacer(newRow.racer, racerID, mode);
  return racerID;
}

void TSkiRacerDB::PostRacer(const TSkiRacerRecord& record, int racerID, TRacerChange change) {
  if (!fFileEvent) return;
  TFileEventRecord event;
  event.Kind = fekRacer;
  event.Racer = record;
  // Handlers see deleted entries as hidden, and the start number of the current run.
  event.Racer.srIsHidden = record.srIsDeleted;
  event.Racer.srStartNumber = record.srStartNums[RunNumber() - 1];
  // The handlers see a copy of the run times that lives as long as they run.
  TRunTime runTime;
  if (record.srRunTime) runTime.Copy(*record.srRunTime);
  event.Racer.srRunTime = &runTime;
  event.Index = racerID;
  event.Change = change;
  PostFileEvent(event);
}

int TSkiRacerDB::AddSkiRacer(TSkiRacerRecord& record, bool updateStartNumber) {
  bool found = false;
  // A start number of 0 adds the racer as a deleted entry with no bib lookup, so found stays false
  // and an add always follows.
  if (record.srStartNumber == 0) {
    record.srIsDeleted = true;
  } else {
    // A load into an empty race inside the caller's transaction looks bibs up in a cache.
    if (!fCache && InTransaction() && NumberOfRacers() == 0) {
      fCache.emplace();
      fRacerCnt = 0;
    }
    found = SkiRacerExists(record.GetBib());
  }
  if (!found) {
    // Counted before the add, so at 9999 entries the 10000th throws.
    if (NumberOfRacers() >= kMaxRacers) throw ESkiRaceDB(TMsg::DbMaxRacers);
    // Years below kUnknownBirthYear are stored as unknown, and an amount at or below Currency() as
    // kNoAmount.
    if (record.srYearOfBirth < kUnknownBirthYear) record.srYearOfBirth = kUnknownBirthYear;
    if (record.srAmtPaid <= Currency()) record.srAmtPaid = kNoAmount;
    record.srStartNums[0] = record.srStartNumber;
    // Run 1 always gets the start number; run 2 also gets it when the race is in its second run.
    if (RunNumber() == 2) record.srStartNums[1] = record.srStartNumber;
    TRunTime fresh;
    const bool ownTimes = record.srRunTime == nullptr;
    // A new entry without run times is given empty ones. The pointer is cleared on both paths, so
    // the record never keeps the address of the local fresh.
    if (ownTimes) record.srRunTime = &fresh;
    try {
      const int racerID = SetSkiRacerEvent(record.GetBib(), record, rcAdded);
      if (ownTimes) record.srRunTime = nullptr;
      return racerID;
    } catch (...) {
      if (ownTimes) record.srRunTime = nullptr;
      throw;
    }
  }
  // A racer already in the race keeps his stored data. Only his start number for the current run
  // changes, and only if asked; otherwise the record learns the stored start number. Either way 0
  // is returned instead of a RacerID.
  TSkiRacerRecord stored = GetSkiRacer(record.GetBib());
  TRunTime storedTimes;
  storedTimes.Copy(*stored.srRunTime);
  stored.srRunTime = &storedTimes;
  TRacerChange mode = rcUpdated;
  if (updateStartNumber) {
    stored.srStartNums[RunNumber() - 1] = record.srStartNumber;
    stored.srStartNumber = record.srStartNumber;
    mode = rcStartNumber;
  } else {
    record.srStartNumber = stored.srStartNumber;
  }
  SetSkiRacerEvent(record.GetBib(), stored, mode);
  return 0;
}

void TSkiRacerDB::SetSkiRacer(const QString& bib, TSkiRacerRecord& record) {
  SetSkiRacerEvent(bib, record, rcUpdated);
}

void TSkiRacerDB::DeleteSkiRacer(const QString& bib) {
  // The entry keeps its row but loses its start numbers and snow seed. Its bib no longer finds it
  // through the live lookups; it stays reachable by RacerID, as UndeleteRacer uses.
  TSkiRacerRecord racer = GetSkiRacer(bib);
  TRunTime runTime;
  runTime.Copy(*racer.srRunTime);
  racer.srRunTime = &runTime;
  racer.srIsDeleted = true;
  racer.srIsHidden = false;
  racer.srStartNumber = 0;
  racer.srStartNums = {0, 0};
  racer.srSnowSeed = false;
  // Opens the caller's transaction if there is none, so the write becomes a savepoint inside it.
  // rcQuiet posts no event.
  StartTransaction();
  SetSkiRacerEvent(bib, racer, rcQuiet);
}

void TSkiRacerDB::UndeleteRacer(int index, int startNum, const QString& bib) {
  // index is 1-based. The write goes by RacerID because the deleted entry's bib cannot find it.
  const int racerID = RacerIDAt(index);
  TSkiRacerRecord racer = GetRaceEntry(index);
  TRunTime runTime;
  runTime.Copy(*racer.srRunTime);
  racer.srRunTime = &runTime;
  racer.SetBib(bib);
  const auto n = static_cast<SkierRange>(startNum);
  // Run 2 gets the start number too when the race is in run 2 or the entry already had one for it.
  const bool run2 = RunNumber() == 2 || racer.srStartNums[1] != 0;
  racer.srStartNumber = n;
  racer.srStartNums[0] = n;
  if (run2) racer.srStartNums[1] = n;
  racer.srIsDeleted = false;
  racer.srIsHidden = false;
  SetSkiRacerEvent(QString::number(racerID), racer, rcUndeleted);
}

void TSkiRacerDB::DeleteRacers() {
  // A savepoint inside the caller's transaction: a failure here leaves the transaction as it
  // was, and the caller decides whether all of it goes.
  StartTransaction();
  {
    TWriteScope scope(*this);
    // Run and entry rows of this race go first. Then every person left with no RaceData row in any
    // race is removed.
    Db().Exec(u"DELETE FROM RunData WHERE RaceID = ?", fRaceID);
    Db().Exec(u"DELETE FROM RaceData WHERE RaceID = ?", fRaceID);
    Db().Exec(
        u"DELETE FROM Racers WHERE NOT EXISTS (SELECT 1 FROM RaceData D WHERE D.RacerID = Racers.RacerID)");
    scope.Commit();
  }
  NoteChange(false);
  // The bulk cache would name RacerIDs that no longer exist, so it goes as well.
  fCache.reset();
  fRacerCnt = -1;
}

void TSkiRacerDB::PurgeRacers() {
  {
    TWriteScope scope(*this);
    // Works across all races: every deleted entry is removed, then every person with no entries,
    // then run rows without an entry of their own race.
    Db().Exec(u"DELETE FROM RaceData WHERE Deleted = 1");
    Db().Exec(
        u"DELETE FROM Racers WHERE NOT EXISTS (SELECT 1 FROM RaceData D WHERE D.RacerID = Racers.RacerID)");
    // Runs belong to an entry of their own race: another race's entry of the same person
    // does not keep them.
    Db().Exec(
        u"DELETE FROM RunData WHERE NOT EXISTS (SELECT 1 FROM RaceData D WHERE D.RaceID = RunData.RaceID "
        u"AND D.RacerID = RunData.RacerID)");
    scope.Commit();
  }
  NoteChange(false);
  fRacerCnt = -1;
}

void TSkiRacerDB::ClearStartNumbers(int run) {
  GL_ASSERT(run == 1 || run == 2);
  StartTransaction();
  {
    TWriteScope scope(*this);
    // Clears the run's start number of every entry in this race, deleted ones included.
    Db().Exec(u"UPDATE RunData SET StartNum = NULL WHERE RaceID = ? AND RunNumber = ?", fRaceID, run);
    scope.Commit();
  }
  NoteChange(false);
}

void TSkiRacerDB::SetStartNumber(const QString& bib, int startNumber) {
  // The first call outside a transaction opens one, which stays open for the caller, and clears
  // every start number of the current run. Later calls inside it only set their own bib, so
  // numbering a whole list starts from empty. A failed clear rolls the transaction back.
  if (!InTransaction()) {
    StartTransaction();
    try {
      ClearStartNumbers(RunNumber());
    } catch (...) {
      RollbackRaceInfo();
      throw;
    }
  }
  TSkiRacerRecord racer = GetSkiRacer(bib);
  TRunTime runTime;
  runTime.Copy(*racer.srRunTime);
  racer.srRunTime = &runTime;
  // Both the run's slot and the current start number are set, so the event posted by rcStartNumber
  // shows the new number.
  racer.srStartNums[RunNumber() - 1] = static_cast<SkierRange>(startNumber);
  racer.srStartNumber = static_cast<SkierRange>(startNumber);
  SetSkiRacerEvent(bib, racer, rcStartNumber);
}

void TSkiRacerDB::SetStartNums(const QString& bib, const TStartNumbers& startNums) {
  TSkiRacerRecord racer = GetSkiRacer(bib);
  TRunTime runTime;
  runTime.Copy(*racer.srRunTime);
  racer.srRunTime = &runTime;
  // Replaces both runs' start numbers; rcQuiet posts no event.
  racer.srStartNums = startNums;
  racer.srStartNumber = startNums[RunNumber() - 1];
  SetSkiRacerEvent(bib, racer, rcQuiet);
}

void TSkiRacerDB::SetRunTime(const QString& bib, const TRunTime& runTime) {
  TSkiRacerRecord racer = GetSkiRacer(bib);
  // Identical run times write nothing and post nothing.
  if (racer.srRunTime->Match(runTime)) return;
  TRunTime copy;
  copy.Copy(runTime);
  racer.srRunTime = &copy;
  SetSkiRacerEvent(bib, racer, rcUpdated);
}
