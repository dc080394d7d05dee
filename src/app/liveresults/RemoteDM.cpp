// The live-results module's operations on the server: registering, the full update, sending
// one racer, removing the event, and the server rows they compare against.

#include "app/liveresults/RemoteDM.h"

#include <climits>
#include <functional>
#include <cmath>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"

namespace {

// Keeps a remote results database in step with the event file. Each public operation caches the
// local data, reads the server rows it needs into maps, compares them with the local races, racers
// and runs, and writes only what differs. RegisterEvent creates the event with its groups and
// races, UpdateEvent sends the whole event, UpdateRacer sends one racer's runs during timing, and
// DeleteEvent removes the event. A TOperation guard on each operation's stack resets the cached
// server rows, bulk lists and stop flag on every exit, and rolls back unless Done was reached.
// During the full update fLocalUpdate sends racer and run writes into two lists, which
// LoadBulkChanges copies to the server with one COPY each; otherwise each write is its own
// statement.
const QString kEventSeq = QStringLiteral("race_info_event_id_seq");
const QString kGroupSeq = QStringLiteral("race_info_racegroup_id_seq");
const QString kRaceSeq = QStringLiteral("race_info_race_id_seq");
const QString kRacerSeq = QStringLiteral("race_info_racer_id_seq");

constexpr double kUnixEpochDay = 25569.0;  // 1 Jan 1970 as a TDateTime

// A date-time as the server's epoch seconds, to the millisecond.
double EpochSeconds(TDateTime t) {
  // Shifts the day count to the Unix epoch, converts it to seconds and rounds to whole
  // milliseconds: a TDateTime of 25570.5 is 1.5 days past kUnixEpochDay, so 1.5 × kSecondsPerDay
  // seconds. The rounding lets a value computed twice from the same date compare equal with !=, as
  // UpdateRaceGroup does against the cached group times.
  return std::round((t - kUnixEpochDay) * kSecondsPerDay * 1000.0) / 1000.0;
}

// A run time as the server's time of day text; NULL for no time.
std::optional<QString> TimeText(TDateTime t) {
  // A negative time gives no text, which is the NULL of the comment above.
  if (t < 0) return std::nullopt;
  // Works in whole milliseconds, and hours are not taken modulo 24. Example: 3723456 ms gives
  // 01:02:03.456.
  const int64_t ms = std::llround(t * kMsPerDay);
  return QString::asprintf("%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                           static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                           static_cast<long long>(ms % 1000));
}

// The inverse for run times. The server's seconds of a time of day become a fraction of a day with
// no epoch shift, and a NULL column becomes NoTime.
TDateTime DaysOfSeconds(std::optional<double> seconds) {
  return seconds ? *seconds / kSecondsPerDay : NoTime;
}

// Callers pass 50 for names, courses, divisions, ski areas and teams.
QString Cut(const QString& text, int n) {
  return text.left(n);
}

// Quotes a column name for the COPY column list and doubles any double quote inside it: the name
// a"b becomes "a""b".
QString QuotedColumn(const QString& name) {
  return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// The run time sent: the run's time as its text shows it when the state has one, else the
// stored run time.
TDateTime SentRunTime(TRacerState state, TDateTime stored, TRaceType type) {
  // A negative stored time means no time and stays NoTime whatever the state.
  if (stored < 0) return NoTime;
  // For timed and hand-entered runs the time is formatted with the race type's digit count and
  // parsed back, so the value sent has only the precision shown. Other states send the stored
  // value as is.
  if (state == TRacerState::Timed || state == TRacerState::HandEntry)
    return StrToRunTime(RunTimeToStrDigits(stored, RaceTypeTimeDigits(type)));
  return stored;
}

}  // namespace

// Everything an operation leaves behind, whatever way it ends: without its commit both
// sides are rolled back (nothing waits to be written to the event file), the server rows and
// bulk changes are dropped, the stop request is cleared.
class TRemoteDM::TOperation {
 public:
  // fIdleAtEnd chooses whether the destructor reports rusIdle. UpdateEvent and UpdateRacer pass
  // true; RegisterEvent and DeleteEvent pass false.
  TOperation(TRemoteDM& dm, bool idleAtEnd) : fDm(dm), fIdleAtEnd(idleAtEnd) {}
  // Runs on every exit, whether by return or by throw. Errors from the rollback and from the
  // progress report are swallowed, because a destructor that throws while an exception is
  // unwinding ends the program.
  ~TOperation() {
    // Without Done, the remote side is rolled back and both the pending local writes and the
    // cached local data are discarded. Nothing of a failed operation reaches the event file.
    if (!fDone) {
      try {
        fDm.RollbackRemote();
      } catch (...) {
      }
      fDm.fWrites = TLocalWrites();
      fDm.fData = TLocalData();
    }
    // The rest always runs. The racer id block, the server row maps, the bulk lists and their
    // indexes are emptied, and fLocalUpdate is turned off, so the next operation starts from a
    // fresh read.
    fDm.fRacerIDX = -1;
    fDm.fRacerSeqNums.clear();
    fDm.CloseRemoteTables();
    fDm.fUpdateRacerDS.clear();
    fDm.fUpdateRacerIndex.clear();
    fDm.fUpdateRaceInfoDS.clear();
    fDm.fUpdateRunIndex.clear();
    fDm.fLocalUpdate = false;
    if (fIdleAtEnd) {
      try {
        fDm.Progress(rusIdle);
      } catch (...) {
      }
    }
    // Cleared last, so a stop requested during this operation does not carry over into the next
    // one.
    fDm.fTerminate = false;
  }
  // Called after the remote updates are applied and before the local writes, which marks the
  // remote side as kept.
  void Done() { fDone = true; }

 private:
  TRemoteDM& fDm;
  bool fIdleAtEnd;
  bool fDone = false;
};

// ---- server tables

QString TRemoteDM::RaceFilter() const {
  // Under rpv2d00 a race row reaches the event only through its group, so the event id $1 is
  // matched by subquery. Other versions filter on the row's own event_id.
  return fRacePodexVer == rpv2d00
             ? QStringLiteral("race_group_id IN (SELECT id FROM race_info_racegroup WHERE event_id = $1::int)")
             : QStringLiteral("event_id = $1::int");
}

QString TRemoteDM::RunFilter() const {
  // The same choice for run rows: under rpv2d00 they reach the event through their racer.
  return fRacePodexVer == rpv2d00
             ? QStringLiteral("racer_id IN (SELECT id FROM race_info_racer WHERE event_id = $1::int)")
             : QStringLiteral("event_id = $1::int");
}

void TRemoteDM::ReadAgeClasses() {
  // Maps each trimmed class name to its rank. AgeClassRaceIDs reads the ranks, and SendRacerRun
  // falls back to NC for a name not in this map.
  fAgeClasses.clear();
  TPgResult r = Exec(QStringLiteral("SELECT name::text, rank FROM race_info_ageclass"));
  for (int i = 0; i < r.Rows(); ++i) fAgeClasses[r.Text(i, 0).trimmed()] = r.Int(i, 1);
  fAgeClassesOpen = true;
}

void TRemoteDM::ReadGroups(int eventID) {
  fGroups.clear();
  TPgResult r = Exec(QStringLiteral("SELECT id, type_id::text, course::text, number_of_runs, "
                                    "extract(epoch FROM first_run_time)::float8, "
                                    "extract(epoch FROM second_run_time)::float8, current_run "
                                    "FROM race_info_racegroup WHERE event_id = $1::int"),
                     TPgParams(eventID));
  for (int i = 0; i < r.Rows(); ++i) {
    TSrvGroup g;
    g.type = r.Text(i, 1);
    g.course = r.Text(i, 2);
    g.runs = r.Int(i, 3);
    // A NULL first or second run time is cached as 0.
    g.first = r.OptDouble(i, 4).value_or(0);
    g.second = r.OptDouble(i, 5).value_or(0);
    g.currentRun = r.Int(i, 6);
    // Keyed by group id. UpdateRaceGroup compares every field to decide whether an UPDATE is
    // needed.
    fGroups[r.Int(i, 0)] = g;
  }
  fGroupsOpen = true;
}

void TRemoteDM::ReadRaces(int eventID) {
  fRaces.clear();
  TPgResult r = Exec(QStringLiteral("SELECT id, race_group_id, rank FROM race_info_race WHERE ") + RaceFilter(),
                     TPgParams(eventID));
  // Each race row is cached as its group and rank; the rank decides which age classes the race
  // serves.
  for (int i = 0; i < r.Rows(); ++i) fRaces[r.Int(i, 0)] = TSrvRace{r.Int(i, 1), r.Int(i, 2)};
  fRacesOpen = true;
}

void TRemoteDM::ReadRacers(int eventID) {
  fRacers.clear();
  TPgResult r = Exec(QStringLiteral("SELECT id, name::text, age_class_id::text, gender_id::text, team::text "
                                    "FROM race_info_racer WHERE event_id = $1::int"),
                     TPgParams(eventID));
  // Text columns are cached as read, without trimming, and SendRacerRun compares them field by
  // field with the values it builds.
  for (int i = 0; i < r.Rows(); ++i)
    fRacers[r.Int(i, 0)] = TSrvRacer{r.Text(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4)};
  fRacersOpen = true;
}

void TRemoteDM::AddRunRows(TPgResult& r) {
  for (int i = 0; i < r.Rows(); ++i) {
    TSrvRun v;
    v.startOrder = r.Int(i, 3);
    v.bib = r.Int(i, 4);
    // A NULL run time becomes NoTime through DaysOfSeconds.
    v.runTime = DaysOfSeconds(r.OptDouble(i, 5));
    v.status = r.Text(i, 6);
    // The columns are race, racer, run, and so on. The key is reordered to (racer, run, race), so
    // one racer's rows sit together in the map, which SendRacerRun relies on with lower_bound.
    fRuns[TRunKey{r.Int(i, 1), r.Int(i, 2), r.Int(i, 0)}] = v;
  }
}

void TRemoteDM::ReadRuns(int eventID) {
  // AddRunRows only adds, so the map is cleared first. SendRaceRacers and UpdateRacer add a
  // group's or a racer's rows without clearing.
  fRuns.clear();
  TPgResult r = Exec(QStringLiteral("SELECT race_id, racer_id, run_number, start_order, bib, "
                                    "extract(epoch FROM run_time)::float8, run_status_id::text "
                                    "FROM race_info_racerraceinfo WHERE ") +
                         RunFilter(),
                     TPgParams(eventID));
  AddRunRows(r);
  fRunsOpen = true;
}

// Scope 0 also reads the event row and the groups, and scope 2 reads the groups. Races are always
// read, and any scope of 1 or more adds racers and runs. Each table is read once until
// CloseRemoteTables clears the open flags. Age classes stay cached across operations, since
// CloseRemoteTables leaves their flag set.
void TRemoteDM::OpenRemoteTables(int eventID, int scope, bool silent) {
  if (!fAgeClassesOpen) ReadAgeClasses();
  if (scope == 0 && !fEventOpen) {
    TPgResult r = Exec(QStringLiteral("SELECT extract(epoch FROM date_start)::float8, "
                                      "extract(epoch FROM date_end)::float8 FROM race_info_event WHERE id = $1::int"),
                       TPgParams(eventID));
    // fEventRowFound is false when the server has no event with this id, and UpdateEventData then
    // throws for a call outside registration.
    fEventRowFound = r.Rows() == 1;
    fEventDates.reset();
    // A NULL date is cached as NaN, so UpdateEventData always sees it as different and writes the
    // dates.
    if (fEventRowFound) fEventDates.emplace(r.OptDouble(0, 0).value_or(NAN), r.OptDouble(0, 1).value_or(NAN));
    fEventOpen = true;
  }
  if ((scope == 0 || scope == 2) && !fGroupsOpen) ReadGroups(eventID);
  // Reported whether or not the groups were read in this call.
  if (!silent) Progress(rusReadRaceGroups);
  if (!fRacesOpen) {
    ReadRaces(eventID);
    if (!silent) Progress(rusReadRaces);
  }
  if (scope >= 1) {
    if (!fRacersOpen) {
      ReadRacers(eventID);
      if (!silent) Progress(rusReadRacers);
    }
    if (!fRunsOpen) {
      ReadRuns(eventID);
      if (!silent) Progress(rusReadRaceRunData);
    }
  }
}

void TRemoteDM::CloseRemoteTables() {
  // Resets every open flag except fAgeClassesOpen. TOperation's destructor calls this at the end
  // of each operation.
  fEventOpen = fEventRowFound = false;
  fEventDates.reset();
  fGroupsOpen = fRacesOpen = fRacersOpen = fRunsOpen = false;
  fGroups.clear();
  fRaces.clear();
  fRacers.clear();
  fRuns.clear();
}

int TRemoteDM::NextRacerID() {
  // fRacerIDX is -1 when no block was drawn. While it points inside fRacerSeqNums, the next id of
  // the block is handed out. With a block of three and index 0, three calls return its ids in
  // order and the fourth call draws a fresh id.
  if (fRacerIDX >= 0 && fRacerIDX < static_cast<int>(fRacerSeqNums.size())) return fRacerSeqNums[fRacerIDX++];
  // The block is used up (or there was none): a block of one.
  fRacerSeqNums = NextSequenceIDs({kRacerSeq});
  // Index 1 marks the single id as used, so the following call draws a new one too.
  fRacerIDX = 1;
  return fRacerSeqNums[0];
}

bool TRemoteDM::EventExists(int eventID) {
  TPgResult r = Exec(QStringLiteral("SELECT count(*) FROM race_info_event WHERE id = $1::int"), TPgParams(eventID));
  // True only when exactly one event row has the id.
  return r.Rows() == 1 && r.Int(0, 0) == 1;
}

// ---- registering

int TRemoteDM::RegisterEvent() {
  TOperation op(*this, false);
  CacheLocalData();
  const TRacePodexRecord& p = fData.podex;
  const TLocalRace* current = LocalRace(fData.currentRaceID);
  // With no current race in the file, the first race supplies the fallback values. With no races
  // at all, the fields stay as registered.
  if (current == nullptr && !fData.races.empty()) current = &fData.races.front();
  // An empty field of the registration takes the current race's value.
  const auto field = [&](const QString& stored, const QString& own) { return stored.isEmpty() ? own : stored; };
  const QString name = field(p.GetRaceName(), current ? current->name : QString());
  const QString state = field(p.GetState(), current ? current->state2 : QString());
  const QString country = field(p.GetCountry(), current ? current->country : QString());
  const QString division = field(p.GetDivision(), current ? current->division : QString());
  const QString skiArea = field(p.GetSkiArea(), current ? current->skiArea : QString());
  // A race whose level is not a USSA level sends its country code as the state_id; otherwise the
  // state code is sent. With no race the state code is used.
  const bool fis = current != nullptr && !IsUSSALevel(current->level);
  const QString code = (fis ? country : state).trimmed();

  const int previousEvent = fRPEventID;
  StartRemoteTransaction();
  try {
    TPgResult states =
        Exec(QStringLiteral("SELECT name::text FROM race_info_state WHERE abbr = $1::text"), TPgParams(code));
    QString stateID = code;
    // Under rpv1d00 the state's name is stored when the code matches exactly one row. Under
    // rpv2d00 an unknown code becomes NIL. In every other case the code itself is sent.
    if (fRacePodexVer == rpv1d00 && states.Rows() == 1) stateID = states.Text(0, 0);
    if (fRacePodexVer == rpv2d00 && states.Rows() == 0) stateID = QStringLiteral("NIL");
    // Draws the event, race and group ids in one call, in that order. ids[2] and ids[1] are then
    // passed to UpdateEventData as the group and race of the first local race.
    const std::vector<int> ids = NextSequenceIDs({kEventSeq, kRaceSeq, kGroupSeq});
    // Set before the rows are written, because UpdateRaceGroup and InsertRaceRow put fRPEventID
    // into event_id. Every early exit below restores the previous id.
    fRPEventID = ids[0];
    Exec(QStringLiteral("INSERT INTO race_info_event (id, name, division, state_id, ski_area, show_forerunners) "
                        "VALUES ($1::int, $2, $3, $4, $5, false)"),
         TPgParams(ids[0], Cut(name, 50), Cut(division, 50), stateID, Cut(skiArea, 50)));
    // A stop request here returns 0 without calling Done, so the destructor rolls back the new
    // event row.
    if (fTerminate) {
      fRPEventID = previousEvent;
      return 0;
    }
    // A currentRaceID of -1 matches no race, so no group is treated as being timed. The
    // registration flag also silences progress while the server tables are read.
    UpdateEventData(ids[0], -1, true, ids[2], ids[1]);
  } catch (...) {
    fRPEventID = previousEvent;
    throw;
  }
  if (fTerminate) {
    fRPEventID = previousEvent;
    return 0;
  }
  // Reached only after UpdateEventData has applied the registration's remote updates and local
  // writes.
  op.Done();
  return fRPEventID;
}

// ---- the event's races

void TRemoteDM::UpdateEventData(int eventID, int currentRaceID, bool registration, int groupID, int raceID) {
  Progress(rusUpdateEvent);
  // Reads the event row, the groups and the races (scope 0), silently during registration.
  OpenRemoteTables(eventID, 0, registration);
  // Outside registration, a missing event row means the event is no longer on the server.
  // fTerminating is set before the throw.
  if (!registration && !fEventRowFound) {
    fTerminating = true;
    throw ERemoteDM(TMsg::RpEventGone);
  }
  if (!fTerminate) {
    // Groups of races that are no longer in the event file (and those a lost commit left).
    std::set<int> inFile;
    // Collects the group ids the local races point at. A server group outside this set belongs to
    // a race no longer in the file, or to an earlier registration whose local write was lost.
    for (const TLocalRace& r : fData.races)
      if (r.rpid > 0) inFile.insert(r.rpid);
    std::vector<int> gone;
    for (const auto& [id, g] : fGroups)
      if (!inFile.count(id)) gone.push_back(id);
    if (!gone.empty()) {
      Exec(QStringLiteral("DELETE FROM race_info_racegroup WHERE id = ANY($1::int[]) AND event_id = $2::int"),
           TPgParams(gone, eventID));
      for (int id : gone) fGroups.erase(id);
      // The cached races, and the runs when they are loaded, are read again, so the maps match
      // whatever the delete left on the server.
      ReadRaces(eventID);
      if (fRunsOpen) ReadRuns(eventID);
    }
  }
  std::vector<int> block;
  // At registration the first race takes the group and race ids drawn with the event, and each
  // other race takes one group id from this block: three races draw a block of two. Outside
  // registration, and for any race beyond the block, UpdateRaceGroup finds the id.
  if (registration && fData.races.size() > 1)
    block = SequenceBlock(kGroupSeq, static_cast<int>(fData.races.size()) - 1);
  size_t nextBlock = 0;
  std::optional<double> start, end;
  bool first = true;
  for (TLocalRace& race : fData.races) {
    if (fTerminate) return;
    int given = 0, givenRace = 0;
    if (registration) {
      if (first) {
        given = groupID;
        givenRace = raceID;
      } else if (nextBlock < block.size()) {
        given = block[nextBlock++];
      }
    }
    first = false;
    // Only the race matching currentRaceID counts as being timed, which changes the current_run
    // sent for a race that is loading.
    const int gid = UpdateRaceGroup(race, race.raceID == currentRaceID, given, givenRace);
    // The event's date range runs from the earliest to the latest first-run time over the groups,
    // in epoch seconds.
    const double runStart = fGroups[gid].first;
    if (!start || runStart < *start) start = runStart;
    if (!end || runStart > *end) end = runStart;
    // A changed group id is queued for the event file and also set on the cached race, which later
    // steps read.
    if (race.rpid != gid) {
      fWrites.raceRPID[race.raceID] = gid;
      race.rpid = gid;
    }
  }
  if (fTerminate) return;
  // Both bounds are set together, so end is present whenever start is. The dates are written only
  // when the event row was read and a date differs or was NULL.
  if (start && fEventDates) {
    const auto differs = [](double stored, double wanted) { return std::isnan(stored) || stored != wanted; };
    if (differs(fEventDates->first, *start) || differs(fEventDates->second, *end)) {
      Exec(QStringLiteral("UPDATE race_info_event SET date_start = to_timestamp($2::float8) AT TIME ZONE 'UTC', "
                          "date_end = to_timestamp($3::float8) AT TIME ZONE 'UTC' WHERE id = $1::int"),
           TPgParams(eventID, *start, *end));
      fEventDates.emplace(*start, *end);
    }
  }
  if (registration) fWrites.eventID = eventID;
  // A full update goes on in the same transaction and writes the ids when it commits.
  if (!registration) return;
  try {
    // At registration the remote updates are applied here. If that throws, the queued local ids
    // are dropped, so the file never records rows that were not kept.
    ApplyRemoteUpdates();
  } catch (...) {
    fWrites = TLocalWrites();
    throw;
  }
  ApplyLocalWrites();
}

int TRemoteDM::UpdateRaceGroup(TLocalRace& race, bool timedNow, int givenGroupID, int givenRaceID) {
  // Chooses the group id. A given one (at registration) brings its race id too. A race with no
  // server group draws a new group id and race id. Otherwise the race keeps its group and
  // firstRace stays 0, so UpdateAgeClassRaces draws any race id it needs.
  int gid = 0, firstRace = 0;
  if (givenGroupID > 0) {
    gid = givenGroupID;
    firstRace = givenRaceID;
  } else if (race.rpid <= 0) {
    const std::vector<int> ids = NextSequenceIDs({kGroupSeq, kRaceSeq});
    gid = ids[0];
    firstRace = ids[1];
  } else {
    gid = race.rpid;
  }
  TSrvGroup v;
  v.type = RaceGroupTypeName(race.type);
  v.runs = RaceGroupRuns(race.type);
  v.course = Cut(race.course, 50);
  // A negative run start counts as the start of the race date.
  v.first = EpochSeconds(race.raceDate + std::max(0.0, race.run1Start));
  v.second = EpochSeconds(race.raceDate + std::max(0.0, race.run2Start));
  // For any race but the one being timed, a race loading run 1 sends 255 and a race loading run 2
  // sends 1. The timed race, and every other state, sends RaceStateRun of the state.
  if (race.state == rsLoadRun1 && !timedNow)
    v.currentRun = 255;
  else if (race.state == rsLoadRun2 && !timedNow)
    v.currentRun = 1;
  else
    v.currentRun = RaceStateRun(race.state);
  const TPgParams params(gid, v.type, v.course, v.runs, v.first, v.second, v.currentRun, fRPEventID);
  // A group missing from the cache is inserted. A cached group is updated only when a field
  // differs, and the cache follows either write.
  const auto it = fGroups.find(gid);
  if (it == fGroups.end()) {
    Exec(QStringLiteral("INSERT INTO race_info_racegroup (id, type_id, course, number_of_runs, first_run_time, "
                        "second_run_time, current_run, event_id) VALUES ($1::int, $2, $3, $4::int, "
                        "to_timestamp($5::float8) AT TIME ZONE 'UTC', to_timestamp($6::float8) AT TIME ZONE 'UTC', "
                        "$7::int, $8::int)"),
         params);
    fGroups[gid] = v;
  } else {
    const TSrvGroup& g = it->second;
    if (g.type != v.type || g.course != v.course || g.runs != v.runs || g.first != v.first || g.second != v.second ||
        g.currentRun != v.currentRun) {
      Exec(QStringLiteral("UPDATE race_info_racegroup SET type_id = $2, course = $3, number_of_runs = $4::int, "
                          "first_run_time = to_timestamp($5::float8) AT TIME ZONE 'UTC', "
                          "second_run_time = to_timestamp($6::float8) AT TIME ZONE 'UTC', current_run = $7::int "
                          "WHERE id = $1::int AND event_id = $8::int"),
           params);
      it->second = v;
    }
  }
  // The group's race rows are brought in line after the group row is written, since they carry its
  // id.
  UpdateAgeClassRaces(gid, race, firstRace);
  return gid;
}

// Maps each of the race's age classes to a server race of the group by rank. A scored race, or a
// class unknown to the server, gets rank 0. When the group has no race of that rank the id is
// negative: -rank-10 for a ranked class (rank 3 gives -13), -8 for the first unranked class, and
// -2 for later unranked ones, which share the first's race.
std::vector<TRemoteDM::TAgeClassRace> TRemoteDM::AgeClassRaceIDs(const TLocalRace& race, int groupID) const {
  std::vector<TAgeClassRace> result;
  const auto classes = fData.classes.find(race.raceID);
  if (classes == fData.classes.end()) return result;
  const auto raceOf = [&](int rank) {
    for (const auto& [id, r] : fRaces)
      if (r.groupID == groupID && r.rank == rank) return id;
    return 0;
  };
  bool firstUnranked = true;
  for (const QString& ageClass : classes->second) {
    TAgeClassRace c;
    c.ageClass = ageClass;
    const auto listed = fAgeClasses.find(ageClass);
    c.rank = race.scored || listed == fAgeClasses.end() ? 0 : listed->second;
    c.raceID = raceOf(c.rank);
    if (c.raceID <= 0) c.raceID = c.rank > 0 ? -c.rank - 10 : (firstUnranked ? -8 : -2);
    if (c.rank == 0) firstUnranked = false;
    result.push_back(c);
  }
  return result;
}

void TRemoteDM::InsertRaceRow(int id, int groupID, int rank) {
  // fRaceEventColumn chooses whether the race row also carries the event id.
  if (fRaceEventColumn)
    Exec(QStringLiteral("INSERT INTO race_info_race (id, race_group_id, rank, event_id) "
                        "VALUES ($1::int, $2::int, $3::int, $4::int)"),
         TPgParams(id, groupID, rank, fRPEventID));
  else
    Exec(QStringLiteral("INSERT INTO race_info_race (id, race_group_id, rank) VALUES ($1::int, $2::int, $3::int)"),
         TPgParams(id, groupID, rank));
  fRaces[id] = TSrvRace{groupID, rank};
}

void TRemoteDM::DeleteRaceRow(int id) {
  Exec(QStringLiteral("DELETE FROM race_info_race WHERE id = $1::int"), TPgParams(id));
  fRaces.erase(id);
  // Its run rows went with it.
  for (auto it = fRuns.begin(); it != fRuns.end();) it = std::get<2>(it->first) == id ? fRuns.erase(it) : std::next(it);
}

// Makes the group's race rows match the ranks AgeClassRaceIDs asks for, by keeping, re-ranking,
// deleting or inserting rows.
void TRemoteDM::UpdateAgeClassRaces(int groupID, const TLocalRace& race, int firstRaceID) {
  std::vector<TAgeClassRace> classes = AgeClassRaceIDs(race, groupID);
  std::vector<int> groupRaces;
  for (const auto& [id, r] : fRaces)
    if (r.groupID == groupID) groupRaces.push_back(id);
  const auto setRank = [&](int id, int rank) {
    // Writes a rank only when it changes, and keeps the cache in step.
    if (fRaces[id].rank == rank) return;
    Exec(QStringLiteral("UPDATE race_info_race SET rank = $2::int WHERE id = $1::int"), TPgParams(id, rank));
    fRaces[id].rank = rank;
  };
  if (groupRaces.empty() && classes.empty()) {
    // A race without racers still has its one race row.
    InsertRaceRow(firstRaceID > 0 ? firstRaceID : NextSequenceIDs({kRaceSeq})[0], groupID, -1);
    return;
  }
  // Gives every class of the same rank the reused race, so the unranked classes end up sharing
  // one.
  const auto assign = [&](const TAgeClassRace& to, int id) {
    for (TAgeClassRace& c : classes)
      if (c.rank == to.rank) c.raceID = id;
  };
  std::set<int> used;
  // Races already matched to a class by rank are kept as they are.
  for (const TAgeClassRace& c : classes)
    if (c.raceID > 0) used.insert(c.raceID);
  bool first = true;
  // Of the unmatched races, only the first may survive. With no classes it becomes the rank -1
  // placeholder; if it already is the placeholder, it takes the rank of the first class still
  // waiting. Every other unmatched row is deleted. Example: ranks {1, 0} where only rank 1 has a
  // race, plus a placeholder row: the placeholder becomes rank 0 and the unranked class takes it.
  for (int id : groupRaces) {
    if (used.count(id)) continue;
    if (first) {
      first = false;
      if (classes.empty()) {
        setRank(id, -1);
        continue;
      }
      if (fRaces[id].rank == -1) {
        const auto waiting = std::find_if(classes.begin(), classes.end(), [](const auto& c) { return c.raceID <= 0; });
        if (waiting != classes.end()) {
          setRank(id, waiting->rank);
          assign(*waiting, id);
          used.insert(id);
          continue;
        }
      }
    }
    DeleteRaceRow(id);
  }
  // One new race per rank still without one (the unranked classes share theirs).
  std::vector<int> missing;
  for (const TAgeClassRace& c : classes)
    if (c.raceID <= 0 && std::find(missing.begin(), missing.end(), c.rank) == missing.end()) missing.push_back(c.rank);
  if (missing.empty()) return;
  // ids starts with firstRaceID when one is given, and a block covers the rest. Missing ranks {1,
  // 3, 0} with firstRaceID 50 use 50 for rank 1 and a block of two for ranks 3 and 0.
  std::vector<int> ids;
  if (firstRaceID > 0) ids.push_back(firstRaceID);
  const int more = static_cast<int>(missing.size()) - static_cast<int>(ids.size());
  if (more > 0) {
    const std::vector<int> block = SequenceBlock(kRaceSeq, more);
    ids.insert(ids.end(), block.begin(), block.end());
  }
  for (size_t i = 0; i < missing.size(); ++i) {
    // If the block holds fewer ids than asked for, each remaining rank draws one id alone.
    const int id = i < ids.size() ? ids[i] : NextSequenceIDs({kRaceSeq})[0];
    InsertRaceRow(id, groupID, missing[i]);
  }
}

// ---- the full update

TUpdateEventResult TRemoteDM::UpdateEvent(int currentRaceID, int currentRunNumber) {
  const int R = currentRaceID, N = currentRunNumber;
  TUpdateEventResult result;
  fEventTimedCnt = 0;
  // Reports idle at the end. Every return below that comes before Done rolls back.
  TOperation op(*this, true);
  Progress(rusStart);
  Progress(rusOpenLocal);
  CacheLocalData();
  Progress(rusCloseLocal);
  // An event that was never registered is not sent.
  if (fRPEventID <= 0) return result;
  const int E = fRPEventID;
  result.eventID = E;
  StartRemoteTransaction();
  // With no current race, or with a run being timed (N above 0), the whole event's groups and
  // races are updated. A current race with N of 0 or less updates only its own group, and only
  // while that race is in a load state.
  if (R < 1 || N > 0) {
    UpdateEventData(E, R, false, 0, 0);
    if (fTerminate) {
      result.terminated = true;
      return result;
    }
    Progress(rusUpdatedRaces);
  } else if (TLocalRace* race = LocalRace(R)) {
    // Closing a run: only the race's group is brought up to date.
    if (IsLoadState(race->state)) {
      OpenRemoteTables(E, 0, true);
      const int gid = UpdateRaceGroup(*race, false, 0, 0);
      // As in UpdateEventData, a new group id is queued for the file and set on the cached race.
      if (race->rpid != gid) {
        fWrites.raceRPID[race->raceID] = gid;
        race->rpid = gid;
      }
    }
    Progress(rusUpdatedRaces);
  }

  std::set<int> racers, newcomers;
  // Counts the live runs (those with an entry and not deleted), their distinct racers, and the
  // racers still without a server id. The last count sizes the id block drawn below.
  for (const TRunRow& row : fData.runs) {
    if (!row.hasEntry || row.deleted) continue;
    ++fEventTimedCnt;
    racers.insert(row.racerID);
    if (LocalRacerServerID(row.racerID) <= 0) newcomers.insert(row.racerID);
  }
  result.races = static_cast<int>(fData.races.size());
  result.racers = static_cast<int>(racers.size());
  result.runs = fEventTimedCnt;

  // Scope 1 adds racers and runs to the tables already read, and reports progress.
  OpenRemoteTables(E, 1, false);
  // Deletes before anything is queued, so the sends below only update or insert.
  DeleteUnused();
  Progress(rusDeletedUnused);

  // With newcomers, NextRacerID hands out this block from index 0. Without them, index -1 makes
  // any needed id a fresh single draw.
  if (!newcomers.empty()) {
    fRacerSeqNums = SequenceBlock(kRacerSeq, static_cast<int>(newcomers.size()));
    fRacerIDX = 0;
  } else {
    fRacerIDX = -1;
  }
  // From here the racer and run writes are collected and sent as two bulk loads.
  fUpdateRacerDS.clear();
  fUpdateRaceInfoDS.clear();
  // The server function is called after the deletes and before any racer or run write.
  Exec(QStringLiteral("SELECT \"CleanUpEvent\"($1::int)"), TPgParams(E));
  // From here on, WriteRacer, WriteRun and MoveRun queue their changes instead of executing them.
  fLocalUpdate = true;

  bool scoredR = false;
  for (TLocalRace& race : fData.races) {
    if (fTerminate) break;
    // RunStatus reads the state and scored flag of the race being sent.
    fRaceState = race.state;
    fScored = race.scored;
    if (race.raceID == R) scoredR = race.scored;
    SendRaceRacers(race, R, N);
  }
  if (fTerminate) {
    result.terminated = true;
    return result;
  }
  // With a current race, fScored ends as that race's flag rather than the last race's.
  if (R > 0) fScored = scoredR;
  // Tallies the queued changes by record type. Any type other than insert or update counts as
  // deleted.
  for (const TBulkRacer& b : fUpdateRacerDS)
    ++(b.recordType == kInsert ? result.racerChanges.inserted
                               : b.recordType == kUpdate ? result.racerChanges.updated : result.racerChanges.deleted);
  for (const TBulkRun& b : fUpdateRaceInfoDS)
    ++(b.recordType == kInsert ? result.runChanges.inserted
                               : b.recordType == kUpdate ? result.runChanges.updated : result.runChanges.deleted);
  // Copies both lists to the server and calls UpdateRacerData. The counts above describe what was
  // queued.
  LoadBulkChanges();
  if (fTerminate) {
    result.terminated = true;
    return result;
  }
  // The remote updates are applied before Done, so a failure there still rolls back. The local
  // writes come after.
  ApplyRemoteUpdates();
  op.Done();
  ApplyLocalWrites();
  Progress(rusDone);
  return result;
}

// Deletes server racers that no live local row refers to, and server runs whose (group, run,
// racer) has no live local row with a start number. Runs are kept by group rather than by race, so
// a run in the wrong race of the right group survives for MoveRun to move.
void TRemoteDM::DeleteUnused() {
  std::set<int> keepRacers;
  std::set<std::tuple<int, int, int>> keepRuns;  // (group, run, server racer)
  for (const TRunRow& row : fData.runs) {
    if (!row.hasEntry || row.deleted) continue;
    // Rows of racers with no server id yet have nothing to keep on the server.
    const int P = LocalRacerServerID(row.racerID);
    if (P <= 0) continue;
    keepRacers.insert(P);
    const TLocalRace* race = LocalRace(row.raceID);
    if (row.startNum > 0 && race != nullptr) keepRuns.insert({race->rpid, row.run, P});
  }
  std::vector<int> goneRacers;
  for (const auto& [id, r] : fRacers)
    if (!keepRacers.count(id)) goneRacers.push_back(id);
  std::vector<int> runRace, runRacer, runNumber;
  for (const auto& [key, v] : fRuns) {
    const auto& [racer, run, raceID] = key;
    const auto race = fRaces.find(raceID);
    // A cached run whose race row is not cached stops the update with an error naming the race id.
    if (race == fRaces.end()) throw ERemoteDM(TMsg::RpRaceIdMissing, {raceID});
    // Runs of deleted racers are skipped here; their cache entries are dropped after the racer
    // delete.
    if (std::find(goneRacers.begin(), goneRacers.end(), racer) != goneRacers.end()) continue;
    if (!keepRuns.count({race->second.groupID, run, racer})) {
      runRace.push_back(raceID);
      runRacer.push_back(racer);
      runNumber.push_back(run);
    }
  }
  if (!goneRacers.empty()) {
    Exec(QStringLiteral("DELETE FROM race_info_racer WHERE id = ANY($1::int[]) AND event_id = $2::int"),
         TPgParams(goneRacers, fRPEventID));
    for (int id : goneRacers) fRacers.erase(id);
    for (auto it = fRuns.begin(); it != fRuns.end();)
      it = std::find(goneRacers.begin(), goneRacers.end(), std::get<0>(it->first)) != goneRacers.end() ? fRuns.erase(it)
                                                                                                   : std::next(it);
  }
  if (!runRace.empty()) {
    // unnest of the three arrays yields one (race, racer, run) triple per index, which is matched
    // against the row's key columns.
    Exec(QStringLiteral("DELETE FROM race_info_racerraceinfo WHERE (race_id, racer_id, run_number) IN "
                        "(SELECT * FROM unnest($1::int[], $2::int[], $3::int[]))"),
         TPgParams(runRace, runRacer, runNumber));
    for (size_t i = 0; i < runRace.size(); ++i) fRuns.erase(TRunKey{runRacer[i], runNumber[i], runRace[i]});
  }
}

void TRemoteDM::SendRaceRacers(TLocalRace& race, int currentRaceID, int currentRunNumber) {
  const int R = currentRaceID, N = currentRunNumber, X = race.raceID;
  // With a current race given, only that race is sent; an R of 0 or less sends every race.
  if (R > 0 && X != R) return;
  const int G = race.rpid;
  const bool hasRace =
      std::any_of(fRaces.begin(), fRaces.end(), [G](const auto& r) { return r.second.groupID == G; });
  // A group with no race row stops the update with an error naming the group.
  if (!hasRace) throw ERemoteDM(TMsg::RpRaceGroupMissing, {G});
  const std::vector<TAgeClassRace> classes = AgeClassRaceIDs(race, G);
  if (X == R) {
    // For the current race only, the DNS and WAITING statuses of its group are reset in SQL. K is
    // the run the race state points at. When K is the run being timed, or the race is loading, DNS
    // runs from K on become WAITING. When no run is being timed, WAITING runs up to K become DNS.
    // Any other case changes nothing.
    const int K = RaceStateRun(race.state);
    QString sql;
    if (K == N || IsLoadState(race.state))
      sql = QStringLiteral("UPDATE race_info_racerraceinfo SET run_status_id = 'WAITING' WHERE run_status_id = 'DNS' "
                           "AND run_number >= $1::int AND race_id IN (SELECT id FROM race_info_race "
                           "WHERE race_group_id = $2::int)");
    else if (N <= 0)
      sql = QStringLiteral("UPDATE race_info_racerraceinfo SET run_status_id = 'DNS' WHERE run_status_id = 'WAITING' "
                           "AND run_number <= $1::int AND race_id IN (SELECT id FROM race_info_race "
                           "WHERE race_group_id = $2::int)");
    if (!sql.isEmpty()) {
      Progress(rusUpdateRacerStatus);
      // Nothing is read again when no row changed.
      if (Exec(sql, TPgParams(K, G)).Affected() > 0) {
        // Only this group's rows changed: read them again.
        for (auto it = fRuns.begin(); it != fRuns.end();) {
          const auto r = fRaces.find(std::get<2>(it->first));
          it = r != fRaces.end() && r->second.groupID == G ? fRuns.erase(it) : std::next(it);
        }
        TPgResult rows = Exec(QStringLiteral("SELECT race_id, racer_id, run_number, start_order, bib, "
                                             "extract(epoch FROM run_time)::float8, run_status_id::text "
                                             "FROM race_info_racerraceinfo WHERE race_id IN "
                                             "(SELECT id FROM race_info_race WHERE race_group_id = $1::int)"),
                              TPgParams(G));
        AddRunRows(rows);
      }
    }
  }
  // A run counts as timed now only in the current race, and only when the run number is above 0.
  const bool timedNow = X == R && N > 0;
  for (const TRunRow& row : fData.runs) {
    if (row.raceID != X) continue;
    if (fTerminate) return;
    // A row without a racer or without an entry stops the whole update, while a deleted row is
    // only skipped.
    if (!row.hasRacer) throw ERemoteDM(TMsg::RpRacerNotFound, {row.racerID});
    if (!row.hasEntry) throw ERemoteDM(TMsg::RpOrphanedRunData, {row.racerID});
    if (row.deleted) continue;
    const TLocalRacer& racer = fData.racers.at(row.racerID);
    int classRace = 0;
    // Takes the entry for the racer's class. An id of -2 means the class shares the unranked race,
    // which is taken from an unranked entry that has a real id. A class missing from the list, or
    // one still without a race, stops the update.
    for (const TAgeClassRace& c : classes) {
      if (c.ageClass != racer.ageClass) continue;
      classRace = c.raceID;
      if (classRace == -2) {
        for (const TAgeClassRace& u : classes)
          if (u.rank == 0 && u.raceID > 0) classRace = u.raceID;
      }
      break;
    }
    if (classRace <= 0) throw ERemoteDM(TMsg::RpAgeClassNoRace, {racer.ageClass});
    int P = LocalRacerServerID(row.racerID);
    // A server id not found among the cached racers is treated as new, and SendRacerRun reuses
    // that id rather than drawing another.
    const bool isNew = P <= 0 || !fRacers.count(P);
    TRunValues v;
    v.name = racer.name;
    v.ageClass = racer.ageClass;
    v.team = racer.team;
    v.gender = racer.gender;
    v.bib = row.bib;
    v.startNum = row.startNum;
    v.state = row.state;
    v.runTime = SentRunTime(row.state, row.runTime, race.type);
    SendRacerRun(v, classRace, timedNow, isNew, P, row.run);
    // A new id, or one drawn by an earlier send whose answer was lost: into the file.
    if (racer.rpid != P) {
      fDrawnRacerIDs[row.racerID] = P;
      fWrites.racerRPID[row.racerID] = P;
    }
  }
}

// Only DNS can become WAITING. That happens while the race is in rsLoadRun1, for run 2 while the
// race is in rsRun1 or rsLoadRun2, or when timing a run at or before this one. Example: in rsRun1,
// a DNS on run 2 is WAITING. Everything else uses RunStatusText.
QString TRemoteDM::RunStatus(TRacerState state, int run, bool timedNow) const {
  if (state == TRacerState::DNS) {
    const bool waiting = fRaceState == rsLoadRun1 ||
                         (run == 2 && (fRaceState == rsLoadRun1 || fRaceState == rsRun1 || fRaceState == rsLoadRun2)) ||
                         (timedNow && run >= RaceStateRun(fRaceState));
    if (waiting) return QString::fromLatin1(kWaitingStatus);
  }
  return RunStatusText(state);
}

void TRemoteDM::SendRacerRun(const TRunValues& values, int raceID, bool timedNow, bool isNew, int& serverRacerID,
                             int run) {
  const int X = raceID;
  TSrvRacer rv;
  rv.name = Cut(values.name, 50);
  // A class the server does not list is sent as NC, and names and teams are cut to 50 characters.
  rv.ageClass = fAgeClasses.count(values.ageClass) ? values.ageClass : QStringLiteral("NC");
  rv.gender = GenderLetter(values.gender);
  rv.team = Cut(values.team, 50);
  int& P = serverRacerID;
  // A new racer keeps a given positive id and otherwise takes the next drawn id; the id goes back
  // to the caller through serverRacerID. A known racer is rewritten only when a field differs.
  if (isNew) {
    if (P <= 0) P = NextRacerID();
    fRacers[P] = rv;
    WriteRacer(P, rv, kInsert);
  } else if (auto it = fRacers.find(P); it != fRacers.end()) {
    const TSrvRacer& old = it->second;
    if (old.name != rv.name || old.ageClass != rv.ageClass || old.gender != rv.gender || old.team != rv.team) {
      it->second = rv;
      WriteRacer(P, rv, kUpdate);
    }
  }

  TSrvRun nv;
  nv.startOrder = values.startNum;
  // A bib that does not parse as a number is sent as 0.
  nv.bib = static_cast<int>(ParseInt(values.bib).value_or(0));
  nv.runTime = values.runTime;
  nv.status = RunStatus(values.state, run, timedNow);

  // A racer whose class changed: his rows in the group's other races move to this one.
  const auto groupOf = [&](int race) {
    const auto r = fRaces.find(race);
    return r == fRaces.end() ? 0 : r->second.groupID;
  };
  const int G = groupOf(X);
  // The racer's keys are copied first, because MoveRun erases and inserts map entries while the
  // loop runs. The keys sort by run, then race, and the walk stops at the first key already in the
  // target race.
  std::vector<TRunKey> own;
  for (auto it = fRuns.lower_bound(TRunKey{P, INT_MIN, INT_MIN}); it != fRuns.end() && std::get<0>(it->first) == P;
       ++it)
    own.push_back(it->first);
  for (const TRunKey& key : own) {
    const int race = std::get<2>(key);
    if (race == X) break;
    if (G > 0 && groupOf(race) == G) MoveRun(key, X);
  }

  // The target row itself: with a start number above 0 it is inserted or updated; with none, it is
  // deleted if present and otherwise left out.
  const TRunKey key{P, run, X};
  const auto found = fRuns.find(key);
  const int S = values.startNum;
  if (found != fRuns.end()) {
    TSrvRun& old = found->second;
    // Times are compared in hundredths. When only finer digits differ, the old time is kept, so a
    // change in another field does not rewrite it.
    const bool timeChanged = CompareRunTimeStr(RunTimeToHundredths(old.runTime), RunTimeToHundredths(nv.runTime)) != 0;
    if (S > 0) {
      if (old.startOrder != nv.startOrder || old.bib != nv.bib || old.status != nv.status || timeChanged) {
        if (!timeChanged) nv.runTime = old.runTime;
        old = nv;
        WriteRun(key, nv, kUpdate);
      }
    } else {
      const TSrvRun before = old;
      fRuns.erase(found);
      WriteRun(key, before, kDelete);
    }
  } else if (S >= 1) {
    fRuns[key] = nv;
    WriteRun(key, nv, kInsert);
  }
  Progress(rusUpdatedRacer);
}

void TRemoteDM::WriteRacer(int id, const TSrvRacer& v, TRecordType type) {
  // During the full update the change goes to the bulk list; otherwise it is executed at once.
  if (fLocalUpdate) {
    RecordRacerChange(id, v, type);
    return;
  }
  if (type == kInsert)
    Exec(QStringLiteral("INSERT INTO race_info_racer (id, event_id, name, age_class_id, gender_id, team) "
                        "VALUES ($1::int, $2::int, $3, $4, $5, $6)"),
         TPgParams(id, fRPEventID, v.name, v.ageClass, v.gender, v.team));
  else
    Exec(QStringLiteral("UPDATE race_info_racer SET name = $2, age_class_id = $3, gender_id = $4, team = $5 "
                        "WHERE id = $1::int"),
         TPgParams(id, v.name, v.ageClass, v.gender, v.team));
}

void TRemoteDM::MoveRun(const TRunKey& from, int toRace) {
  const auto& [racer, run, race] = from;
  const TRunKey to{racer, run, toRace};
  // A row already in the target race wins, and the old row is left where it is.
  if (fRuns.count(to)) return;
  const TSrvRun v = fRuns.at(from);
  fRuns.erase(from);
  fRuns[to] = v;
  if (fLocalUpdate) {
    // Queued as an update that carries the race the row came from, which the bulk load sends as
    // old_race_id.
    RecordRunChange(to, v, kUpdate, race);
    return;
  }
  Exec(QStringLiteral("UPDATE race_info_racerraceinfo SET race_id = $1::int "
                      "WHERE race_id = $2::int AND racer_id = $3::int AND run_number = $4::int"),
       TPgParams(toRace, race, racer, run));
}

void TRemoteDM::WriteRun(const TRunKey& key, const TSrvRun& v, TRecordType type) {
  if (fLocalUpdate) {
    RecordRunChange(key, v, type, std::nullopt);
    return;
  }
  const auto& [racer, run, race] = key;
  switch (type) {
    case kInsert:
      // fRunEventColumn adds the event id column to the insert. The run time goes as time-of-day
      // text, or as NULL when there is none.
      if (fRunEventColumn)
        Exec(QStringLiteral("INSERT INTO race_info_racerraceinfo (race_id, racer_id, run_number, start_order, bib, "
                            "run_time, run_status_id, is_forerunner, event_id) VALUES ($1::int, $2::int, $3::int, "
                            "$4::int, $5::int, $6::time, $7, false, $8::int)"),
             TPgParams(race, racer, run, v.startOrder, v.bib, TimeText(v.runTime), v.status, fRPEventID));
      else
        Exec(QStringLiteral("INSERT INTO race_info_racerraceinfo (race_id, racer_id, run_number, start_order, bib, "
                            "run_time, run_status_id, is_forerunner) VALUES ($1::int, $2::int, $3::int, "
                            "$4::int, $5::int, $6::time, $7, false)"),
             TPgParams(race, racer, run, v.startOrder, v.bib, TimeText(v.runTime), v.status));
      break;
    case kUpdate:
      Exec(QStringLiteral("UPDATE race_info_racerraceinfo SET start_order = $4::int, bib = $5::int, "
                          "run_time = $6::time, run_status_id = $7 "
                          "WHERE race_id = $1::int AND racer_id = $2::int AND run_number = $3::int"),
           TPgParams(race, racer, run, v.startOrder, v.bib, TimeText(v.runTime), v.status));
      break;
    case kDelete:
      Exec(QStringLiteral("DELETE FROM race_info_racerraceinfo "
                          "WHERE race_id = $1::int AND racer_id = $2::int AND run_number = $3::int"),
           TPgParams(race, racer, run));
      break;
  }
}

// ---- the bulk changes

void TRemoteDM::RecordRacerChange(int racerID, const TSrvRacer& values, TRecordType type) {
  // Queues at most one change per racer, and fUpdateRacerIndex points at its place in the list. An
  // insert or delete for a racer already queued, or an update of a queued delete, throws
  // RpMergeConflict. An update of a queued insert or update replaces its values and keeps its
  // type: an insert and then an update of racer 7 leave one insert with the new values.
  if (!fLocalUpdate) return;
  const auto it = fUpdateRacerIndex.find(racerID);
  if (type == kDelete || type == kInsert) {
    if (it != fUpdateRacerIndex.end()) throw ERemoteDM(TMsg::RpMergeConflict);
  } else if (it != fUpdateRacerIndex.end()) {
    TBulkRacer& queued = fUpdateRacerDS[it->second];
    if (queued.recordType == kDelete) throw ERemoteDM(TMsg::RpMergeConflict);
    queued.values = values;
    return;
  }
  fUpdateRacerIndex[racerID] = fUpdateRacerDS.size();
  fUpdateRacerDS.push_back(TBulkRacer{racerID, type, values});
}

void TRemoteDM::RecordRunChange(const TRunKey& key, const TSrvRun& values, TRecordType type,
                                std::optional<int> movedFrom) {
  if (!fLocalUpdate) return;
  const auto& [racer, run, race] = key;
  // The same rules, keyed by (racer, run, race). A later move also replaces the recorded old race,
  // and a fresh entry's old race defaults to its own race.
  const auto it = fUpdateRunIndex.find(key);
  if (type == kDelete || type == kInsert) {
    if (it != fUpdateRunIndex.end()) throw ERemoteDM(TMsg::RpMergeConflict);
  } else if (it != fUpdateRunIndex.end()) {
    TBulkRun& queued = fUpdateRaceInfoDS[it->second];
    if (queued.recordType == kDelete) throw ERemoteDM(TMsg::RpMergeConflict);
    queued.values = values;
    if (movedFrom) queued.oldRaceID = *movedFrom;
    return;
  }
  fUpdateRunIndex[key] = fUpdateRaceInfoDS.size();
  fUpdateRaceInfoDS.push_back(TBulkRun{race, racer, run, type, values, movedFrom.value_or(race)});
}

void TRemoteDM::LoadBulkChanges() {
  const int E = fRPEventID;
  // One COPY per non-empty table: every column the server has but "id", by name.
  const auto load = [this](const QString& table, const QStringList& columns, size_t rows,
                           const std::function<std::optional<QString>(size_t row, const QString& column)>& value) {
    // An empty list sends no COPY.
    if (rows == 0) return;
    QStringList quoted, lowered;
    for (const QString& c : columns) {
      quoted << QuotedColumn(c);
      // Columns are matched case-insensitively through their lower-cased names, while the quoted
      // originals go into the COPY statement.
      lowered << c.toLower();
    }
    QByteArray data;
    for (size_t row = 0; row < rows; ++row) {
      for (qsizetype c = 0; c < lowered.size(); ++c) {
        if (c > 0) data.append('\t');
        // Each row is tab-separated and ends with a newline, in COPY text format. An empty
        // optional is written as NULL, which covers every column the lambdas below do not know.
        if (const std::optional<QString> v = value(row, lowered[c]))
          AppendCopyText(data, *v);
        else
          AppendCopyNull(data);
      }
      data.append('\n');
    }
    fServer.CopyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, quoted.join(QStringLiteral(", "))), data);
  };
  const auto number = [](int v) { return std::optional<QString>(QString::number(v)); };
  load(QStringLiteral("update_racers"), fUpdateRacerColumns, fUpdateRacerDS.size(),
       [&](size_t row, const QString& c) -> std::optional<QString> {
         const TBulkRacer& b = fUpdateRacerDS[row];
         if (c == QLatin1String("event_id")) return number(E);
         if (c == QLatin1String("racer_id")) return number(b.racerID);
         // record_type is sent as the number of its enum value.
         if (c == QLatin1String("record_type")) return number(b.recordType);
         if (c == QLatin1String("name")) return b.values.name;
         if (c == QLatin1String("age_class_id")) return b.values.ageClass;
         if (c == QLatin1String("gender_id")) return b.values.gender;
         if (c == QLatin1String("team")) return b.values.team;
         return std::nullopt;
       });
  load(QStringLiteral("update_racerraceinfo"), fUpdateRunColumns, fUpdateRaceInfoDS.size(),
       [&](size_t row, const QString& c) -> std::optional<QString> {
         const TBulkRun& b = fUpdateRaceInfoDS[row];
         if (c == QLatin1String("event_id")) return number(E);
         if (c == QLatin1String("race_id")) return number(b.raceID);
         if (c == QLatin1String("racer_id")) return number(b.racerID);
         if (c == QLatin1String("run_number")) return number(b.run);
         if (c == QLatin1String("start_order")) return number(b.values.startOrder);
         if (c == QLatin1String("bib")) return number(b.values.bib);
         // is_forerunner is always false, written as f.
         if (c == QLatin1String("is_forerunner")) return QStringLiteral("f");
         if (c == QLatin1String("run_time")) return TimeText(b.values.runTime);
         if (c == QLatin1String("run_status_id")) return b.values.status;
         if (c == QLatin1String("record_type")) return number(b.recordType);
         if (c == QLatin1String("old_race_id")) return number(b.oldRaceID);
         return std::nullopt;
       });
  // The server function runs even when both lists were empty.
  Exec(QStringLiteral("SELECT \"UpdateRacerData\"($1::int)"), TPgParams(E));
}

// ---- one racer during timing

TRacerSendResult TRemoteDM::UpdateRacer(const TSkiRacerRecord& racer, int raceID, int runNumber, bool newRacer) {
  TRacerSendResult result;
  TOperation op(*this, true);
  CacheLocalData();
  // Every early return carries a reason and leaves sent false.
  const auto nothing = [&](const QString& reason) {
    result.reason = reason;
    return result;
  };
  if (fRPEventID <= 0) return nothing(QStringLiteral("the event is not registered"));
  TLocalRace* race = LocalRace(raceID);
  if (race == nullptr) return nothing(QStringLiteral("race %1 is not in the event file").arg(raceID));
  if (race->rpid <= 0) return nothing(QStringLiteral("race %1 is not on the server yet").arg(raceID));
  // A loading race is treated as running its run, so RunStatus judges DNS as it would for a race
  // under way.
  fRaceState = race->state == rsLoadRun1 ? rsRun1 : race->state == rsLoadRun2 ? rsRun2 : race->state;
  fScored = race->scored;
  const int startNum = racer.srStartNumber;
  const TRunRow* row = nullptr;
  // The last live row that matches the race, the run and a positive start number is taken.
  for (const TRunRow& r : fData.runs)
    if (r.raceID == raceID && r.run == runNumber && r.startNum == startNum && r.hasEntry && !r.deleted && startNum > 0)
      row = &r;
  if (row == nullptr)
    return nothing(QStringLiteral("no racer starts %1 in run %2").arg(startNum).arg(runNumber));
  const auto local = fData.racers.find(row->racerID);
  if (local == fData.racers.end()) return nothing(QStringLiteral("racer %1 is not in the event file").arg(row->racerID));
  const int racerID = row->racerID;
  const int G = race->rpid;

  StartRemoteTransaction();
  // The event's groups and races, and of the racers only this one with his rows.
  if (!fAgeClassesOpen) ReadAgeClasses();
  // Groups and races are read directly, not through OpenRemoteTables, and only this racer's server
  // row and run rows are cached.
  ReadGroups(fRPEventID);
  ReadRaces(fRPEventID);
  int P = LocalRacerServerID(racerID);
  if (P > 0) {
    TPgResult r = Exec(QStringLiteral("SELECT id, name::text, age_class_id::text, gender_id::text, team::text "
                                      "FROM race_info_racer WHERE id = $1::int AND event_id = $2::int"),
                       TPgParams(P, fRPEventID));
    for (int i = 0; i < r.Rows(); ++i)
      fRacers[r.Int(i, 0)] = TSrvRacer{r.Text(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4)};
    TPgResult runs = Exec(QStringLiteral("SELECT race_id, racer_id, run_number, start_order, bib, "
                                         "extract(epoch FROM run_time)::float8, run_status_id::text "
                                         "FROM race_info_racerraceinfo WHERE racer_id = $1::int"),
                          TPgParams(P));
    AddRunRows(runs);
  }
  const QString ageClass = racer.GetAgeClass().trimmed();
  // Finds the race for the racer's trimmed class. A positive id is used directly, -2 goes through
  // the group's rank 0 race, and anything else gives 0.
  const auto classRace = [&] {
    for (const TAgeClassRace& c : AgeClassRaceIDs(*race, G)) {
      if (c.ageClass != ageClass) continue;
      if (c.raceID > 0) return c.raceID;
      if (c.raceID == -2)
        for (const auto& [id, r] : fRaces)
          if (r.groupID == G && r.rank == 0) return id;
      return 0;
    }
    return 0;
  };
  int X = classRace();
  // A class without a race gets its race rows created, with fresh ids since no first race id is
  // given, and is then looked up again.
  if (X <= 0) {
    UpdateAgeClassRaces(G, *race, 0);
    X = classRace();
  }
  if (X <= 0) return nothing(QStringLiteral("age class \"%1\" has no race on the server").arg(ageClass));

  Progress(rusUpdatedRacer);
  const bool isNew = P <= 0 || !fRacers.count(P);
  TRunValues v;
  v.name = racer.GetName().trimmed();
  v.ageClass = ageClass;
  v.team = racer.GetTeam().trimmed();
  v.gender = racer.srGender;
  v.bib = racer.GetBib();
  // Each run uses the record's start number for that run, except the run being sent, which uses
  // the start number the row was found by. State and time come from the run time record when there
  // is one.
  const auto runValues = [&](int run) {
    TRunValues rv = v;
    rv.startNum = racer.srStartNums[static_cast<size_t>(run - 1)];
    if (run == runNumber) rv.startNum = startNum;
    if (racer.srRunTime) {
      rv.state = racer.srRunTime->GetRacerState(run);
      rv.runTime = SentRunTime(rv.state, racer.srRunTime->RunResult()[run], race->type);
    }
    return rv;
  };
  // A racer new to the server who is entered on run 2 first gets run 1 sent, which inserts his
  // racer row and sets P. Run 2 then follows with isNew false, since the racer row now exists.
  if (isNew && runNumber == 2) {
    SendRacerRun(runValues(1), X, false, true, P, 1);
    SendRacerRun(runValues(2), X, newRacer, false, P, 2);
  } else {
    SendRacerRun(runValues(runNumber), X, newRacer, isNew, P, runNumber);
  }
  // A server id that differs from the file's is queued for the file.
  if (local->second.rpid != P) {
    fDrawnRacerIDs[racerID] = P;
    fWrites.racerRPID[racerID] = P;
  }
  // The remote updates are applied before Done, and the local writes after.
  ApplyRemoteUpdates();
  op.Done();
  ApplyLocalWrites();
  result.sent = true;
  result.serverRacerID = P;
  result.newRacer = isNew;
  return result;
}

// ---- removing the event

void TRemoteDM::DeleteEvent() {
  TOperation op(*this, false);
  CacheLocalData();
  StartRemoteTransaction();
  // An unregistered event deletes nothing on the server, but the local writes are still queued
  // with clearAll set and the event id set to 0.
  if (fRPEventID > 0) Exec(QStringLiteral("DELETE FROM race_info_event WHERE id = $1::int"), TPgParams(fRPEventID));
  fWrites.clearAll = true;
  fWrites.eventID = 0;
  ApplyRemoteUpdates();
  op.Done();
  ApplyLocalWrites();
  // The cached id is reset only after both sides were written.
  fRPEventID = 0;
}
