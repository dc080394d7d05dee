// The event database: the race list and the race information.
#include <sqlite3.h>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDBInternal.h"

namespace {

// The file keeps both applied penalties; memory holds the race federation's one in
// friApplied and both as texts with two decimals.
bool NationalLevel(const TSkiRaceInfoRecord& info) {
  // A race level whose text starts with 'U' counts as national, so the USSA penalty is the one
  // mirrored in friApplied; any other level, the empty one included, uses the FIS penalty.
  return info.GetRaceLevel().startsWith(QLatin1Char('U'));
}

// A value below a default-constructed Currency becomes an empty text. Any other value becomes text
// with two decimals, so both stored penalties keep a fixed precision.
QString AppliedText(Currency applied) {
  return applied < Currency() ? QString() : applied.ToText(2);
}

// Text that does not parse, the empty text written by AppliedText included, comes back as
// kNoApplied.
Currency AppliedFromText(const QString& text) {
  return Currency::FromText(text).value_or(kNoApplied);
}

// Runs after a row is read from the file. PrepareAppliedPenalties does the reverse before a write,
// so the two must choose the penalty by the same level rule.
void SetAppliedPenalties(TRaceInfoRow& row) {
  TFISRaceInfoRecord& info = row.info;
  info.friApplied = NationalLevel(info.friRaceInfo) ? row.ussaApplied : row.fisApplied;
  info.friRaceInfo.SetUSSAOverride(AppliedText(row.ussaApplied));
  info.friRaceInfo.SetFISOverride(AppliedText(row.fisApplied));
}

// Both penalties are first parsed back from their texts. friApplied then overwrites the one the
// level selects, so an edit to friApplied wins over the text of that same penalty. For example, at
// a 'U' level the USSA text "12.50" with friApplied 14 gives ussaApplied 14, and fisApplied still
// comes from its own text.
void PrepareAppliedPenalties(TRaceInfoRow& row) {
  const TFISRaceInfoRecord& info = row.info;
  row.ussaApplied = AppliedFromText(info.friRaceInfo.GetUSSAOverride());
  row.fisApplied = AppliedFromText(info.friRaceInfo.GetFISOverride());
  (NationalLevel(info.friRaceInfo) ? row.ussaApplied : row.fisApplied) = info.friApplied;
}

// A gender or event code outside its enum range gives an empty part instead of a cast of a bad
// value; the text then begins with blanks.
QString RaceDescription(const TRaceListEntry& e) {
  const QString gender =
      e.gender >= Women && e.gender <= Both ? GenderLetter(static_cast<TGender>(e.gender)) : QString();
  const QString type =
      e.event >= 0 && e.event < kRaceTypeCount ? RaceTypeCode(static_cast<TRaceType>(e.event)) : QString();
  return FormatText(QStringLiteral("%s %s %s"), {gender, type, e.description});
}

// Blank fields copied into a new race are stored as SQL NULL rather than as empty strings.
TDbValue TextOrNull(const QString& text) {
  if (text.isEmpty()) return std::monostate();
  return text;
}

}  // namespace

// The two vectors are rebuilt in parallel, in the order the query returns. Index i of fRaceIDs and
// of fRaceList describe the same race. These indexes are the race numbers taken by GetRaceID and
// GetRaceDescription; they are not race IDs.
void TSkiRacerDB::ReadRaceList() {
  fRaceIDs.clear();
  fRaceList.clear();
  for (const TRaceListEntry& e : ::ReadRaceList(Db())) {
    fRaceIDs.push_back(e.raceID);
    fRaceList.push_back(RaceDescription(e));
  }
}

QString TSkiRacerDB::GetRaceDescription(int raceNo) const {
  GL_ASSERT(raceNo >= 0 && raceNo < RaceCount());
  return fRaceList[raceNo];
}

int TSkiRacerDB::GetRaceID(int raceNo) const {
  GL_ASSERT(raceNo >= 0 && raceNo < RaceCount());
  return fRaceIDs[static_cast<size_t>(raceNo)];
}

// A linear search. It returns -1 for an unlisted ID, and GetRaceInfo then falls back to the first
// race.
int TSkiRacerDB::RaceIndexOf(int raceID) const {
  for (size_t i = 0; i < fRaceIDs.size(); ++i) {
    if (fRaceIDs[i] == raceID) return static_cast<int>(i);
  }
  return -1;
}

int TSkiRacerDB::RunNumber() const {
  return RaceStateRun(RaceState());
}

// count receives the number of rows that match. The method succeeds only for exactly one row, so a
// missing race and a duplicated one both fail.
bool TSkiRacerDB::ReadRaceInfoRow(int raceID, TRaceInfoRow& row, int& count) {
  TCachedStatement st(*fConn, QStringLiteral("SELECT * FROM RaceInfo WHERE RaceID = ?"));
  st->BindAll(raceID);
  count = 0;
  std::optional<TBoundMap> map;
  while (st->Step()) {
    // Rows after the first are stepped over only to be counted, so the map is built and read from
    // the first row alone.
    if (++count > 1) continue;
    map.emplace(RaceInfoMap(), *st);
    map->Read(*st, &row);
  }
  return count == 1;
}

// A raceID below 1 means the current race, or the first listed race when the current one is no
// longer in the list. The call throws on an empty list, on a row count other than one, or on a row
// whose ID differs.
TFISRaceInfoRecord TSkiRacerDB::GetRaceInfo(int raceID) {
  if (fRaceIDs.empty()) throw ESkiRaceDB(TMsg::DbBlankRaceFile);
  int id = raceID;
  if (raceID < 1) {
    id = fRaceID;
    if (RaceIndexOf(id) < 0) id = fRaceIDs.front();
  }
  TRaceInfoRow row;
  int count = 0;
  if (!ReadRaceInfoRow(id, row, count)) throw ESkiRaceDB(TMsg::DbRaceInfoCount, {id});
  if (row.raceID != id) throw ESkiRaceDB(TMsg::DbBadRaceIDGetRaceInfo);
  SetAppliedPenalties(row);
  // Switching to another race drops the racer list of the previous race before fInfo is replaced.
  if (id != fRaceID) {
    fRaceID = id;
    DropRacerList();
  }
  fInfo = row.info;
  return fInfo;
}

void TSkiRacerDB::SetRaceID(int raceID) {
  GL_ASSERT(raceID > 0);
  GetRaceInfo(raceID);
}

void TSkiRacerDB::SetRaceInfo(int raceID, const TFISRaceInfoRecord& info) {
  // A raceID of 0 or below writes to the current race. Only the columns that differ from the old
  // row, read inside the same transaction, are updated.
  const int id = raceID <= 0 ? fRaceID : raceID;
  TRaceInfoRow newRow;
  newRow.raceID = id;
  newRow.info = info;
  PrepareAppliedPenalties(newRow);
  {
    TWriteScope scope(*this);
    TRaceInfoRow oldRow;
    int count = 0;
    if (!ReadRaceInfoRow(id, oldRow, count)) throw ESkiRaceDB(TMsg::DbRaceInfoCount, {id});
    CheckRow(RaceInfoMap(), &newRow);
    try {
      UpdateChangedColumns(*fConn, "RaceInfo", "RaceID", id, RaceInfoMap(), &oldRow, &newRow);
    } catch (const ESqliteError& e) {
      // A constraint failure goes to the caller only. Any other SQLite error is also passed to
      // fEditError first, when one is set.
      if (e.Code() != SQLITE_CONSTRAINT && fEditError) fEditError(e);
      throw;
    }
    scope.Commit();
  }
  // Memory changes only once the file has.
  if (id == fRaceID) fInfo = info;
  NoteChange(true);
  // The description may have changed, so the race list is rebuilt.
  ReadRaceList();
  TFileEventRecord event;
  event.Kind = fekRaceInfo;
  event.RaceInfo = info.friRaceInfo;
  event.FValue = info.friFValue;
  PostFileEvent(event);
}

void TSkiRacerDB::SetRaceInfo(const TSkiRaceInfoRecord& info) {
  // The race part is laid over the cached full record of the current race and written back to the
  // current race. SetRaceState and SetTimer below change a single field in the same way.
  TFISRaceInfoRecord all = fInfo;
  all.friRaceInfo = info;
  SetRaceInfo(0, all);
}

void TSkiRacerDB::SetRaceState(TRaceState state) {
  TFISRaceInfoRecord info = fInfo;
  info.friRaceInfo.riRaceState = state;
  SetRaceInfo(0, info);
}

void TSkiRacerDB::SetTimer(const QString& timer) {
  TFISRaceInfoRecord info = fInfo;
  info.friRaceInfo.SetTimer(timer);
  SetRaceInfo(0, info);
}

// The new race does not become the current race. The first race ever added gets fixed defaults;
// later races copy the name, level, scored flag, course and elevations of the current race.
int TSkiRacerDB::AddRace() {
  const bool first = fRaceIDs.empty();
  int raceID = 0;
  {
    TWriteScope scope(*this);
    // The new ID is one above the largest RaceID in the table, or 1 when the table is empty.
    raceID = static_cast<int>(Db().QueryInt(u"SELECT max(RaceID) FROM RaceInfo").value_or(0)) + 1;
    const TSkiRaceInfoRecord& cur = fInfo.friRaceInfo;
    const auto elevation = [](int32_t v) -> TDbValue {
      // A negative elevation is stored as NULL.
      if (v < 0) return std::monostate();
      return static_cast<int64_t>(v);
    };
    TSqliteStatement st = Db().Prepare(
        u"INSERT INTO RaceInfo (RaceID, RaceName, RaceLevel, Scored, RaceDate, CourseName, Homologation, "
        u"StartElev, FinishElev) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, raceID);
    st.Bind(5, QDate::currentDate().addDays(1));
    if (first) {
      BindValue(st, 2, std::monostate());
      st.Bind(3, "USSA");
      st.Bind(4, false);
      for (int i : {6, 7, 8, 9}) st.Bind(i, nullptr);
    } else {
      BindValue(st, 2, TextOrNull(cur.GetRaceName()));
      BindValue(st, 3, TextOrNull(cur.GetRaceLevel()));
      st.Bind(4, cur.riScored);
      BindValue(st, 6, TextOrNull(cur.GetCourseName()));
      BindValue(st, 7, TextOrNull(cur.GetCourseHomologation()));
      BindValue(st, 8, elevation(cur.riStartElevation));
      BindValue(st, 9, elevation(cur.riFinishElevation));
    }
    st.Execute();
    scope.Commit();
  }
  NoteChange(true);
  ReadRaceList();
  return raceID;
}

// The race must exist and must not be the only race. Its rows in the dependent tables are deleted
// before its RaceInfo row, all in one transaction. Afterwards the first remaining race is loaded,
// even when a different race was deleted.
void TSkiRacerDB::DeleteRace(int raceID) {
  if (!Db().QueryInt(u"SELECT 1 FROM RaceInfo WHERE RaceID = ?", raceID)) {
    throw ESkiRaceDB(TMsg::DbRaceNotFound, {raceID});
  }
  if (RaceCount() <= 1) throw ESkiRaceDB(TMsg::DbOnlyRace);
  {
    TWriteScope scope(*this);
    for (const char16_t* sql :
         {u"DELETE FROM RunData WHERE RaceID = ?", u"DELETE FROM RaceData WHERE RaceID = ?",
          u"DELETE FROM Forerunners WHERE RaceID = ?", u"DELETE FROM TimingData WHERE RaceID = ?"}) {
      Db().Exec(QStringView(sql), raceID);
    }
    Db().Exec(u"DELETE FROM RaceInfo WHERE RaceID = ?", raceID);
    // Changes() counts the RaceInfo delete only, the last statement run.
    if (Db().Changes() == 0) throw ESkiRaceDB(TMsg::DbRaceNotFound, {raceID});
    scope.Commit();
  }
  NoteChange(false);
  ReadRaceList();
  GetRaceInfo(fRaceIDs.front());
}
