/*
 * An in-memory event store for the main window's tests. TFakeEventFiles maps paths to shared
 * TFakeEvent objects, and Open, CreateNew and CreateCopyTarget wrap them in a TFakeEventAccess.
 * Through IEventAccess, that access reads and changes the current race and reports what happened
 * in counters and logs on the files object. Accesses to the same path share one event, so a change
 * made through one is seen by the others and by the test's own handle. Racers are built from short
 * text descriptions of each run, which SetRun parses.
 */
#include "FakeEvent.h"

#include <QFile>

#include "common/Exception.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// "Timed 1:01.23", "Hand 85.5", "DNF", "" (DNS).
void SetRun(TRunTime& rt, int run, const QString& runText) {
  // Split on spaces with empty parts skipped, so an empty or blank text gives no parts and means
  // DNS with no times.
  const QStringList parts = runText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.isEmpty()) {
    rt.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
    return;
  }
  const QString& word = parts.first();
  if (word == QLatin1String("Timed") || word == QLatin1String("Hand")) {
    const TDateTime t = StrToRunTime(parts.at(1));
    if (word == QLatin1String("Hand")) {
      // A hand entry stores only the run time, with no start or finish.
      rt.Init(run, TRacerState::HandEntry, NoTime, NoTime, t);
      return;
    }
    // A timed run starts at 10:00:00 and finishes one run time later. For example, "Timed 1:01.23"
    // gives a start of 36000 s and a finish of 36061.23 s.
    const int64_t start = int64_t{10} * 3600 * kMicrosPerSecond;
    rt.Init(run, TRacerState::Timed, MicrosToTime(start), MicrosToTime(start + TimeToMicros(t)), NoTime);
    return;
  }
  // Any other word must match a state's display text; "OnCourse" is also accepted by that literal
  // name.
  const TRacerState states[] = {TRacerState::DNS, TRacerState::OnCourse, TRacerState::DNF,
                                TRacerState::DSQ, TRacerState::Timed,    TRacerState::HandEntry,
                                TRacerState::DNQ, TRacerState::NPS};
  for (TRacerState s : states) {
    if (RacerStateText(s) == word || (s == TRacerState::OnCourse && word == QLatin1String("OnCourse"))) {
      rt.Init(run, s, NoTime, NoTime, NoTime);
      return;
    }
  }
  // An unknown word throws, so a wrong test script fails loudly.
  throw EGatelogError(QStringLiteral("bad run ") + runText);
}

}  // namespace

// A linear search by ID that throws when no race has that ID.
TFakeRace& TFakeEvent::Race(int raceID) {
  for (auto& r : races) {
    if (r.raceID == raceID) return r;
  }
  throw EGatelogError(QStringLiteral("no race %1").arg(raceID));
}

TFakeRacer& TFakeEvent::AddRacer(int raceID, const QString& bib, int startNumber, const QString& run1,
                                 const QString& run2) {
  TFakeRace& race = Race(raceID);
  // The racers are kept in a deque, so adding one keeps references to earlier racers valid.
  TFakeRacer& r = race.racers.emplace_back();
  r.rec.SetBib(bib);
  // The default fields come from the bib: bib "11" gives the name "RACER, 11" and the USSA number
  // "E11".
  r.rec.SetName(QStringLiteral("RACER, ") + bib);
  r.rec.SetTeam(QStringLiteral("SKI"));
  r.rec.SetAgeClass(QStringLiteral("U16"));
  r.rec.SetNation(QStringLiteral("USA"));
  r.rec.SetUSSANum(QStringLiteral("E%1").arg(bib));
  r.rec.srYearOfBirth = 2010;
  r.rec.srStartNumber = static_cast<SkierRange>(startNumber);
  // The start number fills both entries of srStartNums.
  r.rec.srStartNums = {static_cast<SkierRange>(startNumber), static_cast<SkierRange>(startNumber)};
  InitPoints(r.rec);
  SetRun(r.times, 1, run1);
  SetRun(r.times, 2, run2);
  return r;
}

TFakeRacer* TFakeEvent::FindRacer(int raceID, const QString& bib) {
  for (auto& r : Race(raceID).racers) {
    // Deleted racers are skipped; the result is null when no racer matches, and Race throws if the
    // race is missing.
    if (!r.rec.srIsDeleted && r.rec.GetBib() == bib) return &r;
  }
  return nullptr;
}

TFISRaceInfoRecord FakeRaceInfo(TRaceType type, TRaceState state, int fValue, TRaceLevel level) {
  TFISRaceInfoRecord info;
  info.friRaceInfo.riRaceType = type;
  info.friRaceInfo.riRaceState = state;
  info.friRaceInfo.SetRaceLevel(RaceLevelName(level));
  info.friFValue = fValue;
  return info;
}

TFakeEventAccess::TFakeEventAccess(TFakeEventFiles& files, std::shared_ptr<TFakeEvent> event)
    : fFiles(files), fEvent(std::move(event)) {}

QString TFakeEventAccess::GetRaceDescription(int raceNumber) {
  // raceNumber is a 0-based index into races; at() throws when it is out of range.
  return fEvent->races.at(raceNumber).description;
}

int TFakeEventAccess::GetRaceIDs(int raceNumber) {
  return fEvent->races.at(raceNumber).raceID;
}

int TFakeEventAccess::RaceIndexOf(int raceID) {
  for (int i = 0; i < RaceCount(); ++i) {
    if (fEvent->races[i].raceID == raceID) return i;
  }
  // Returns -1 for an unknown ID.
  return -1;
}

void TFakeEventAccess::SetRaceID(int raceID) {
  // Checks the ID first by letting Race throw, so an unknown ID never becomes the current one.
  fEvent->Race(raceID);
  fEvent->currentRaceID = raceID;
}

void TFakeEventAccess::SetRaceState(TRaceState state) {
  TFakeRace& race = fEvent->Current();
  race.info.friRaceInfo.riRaceState = state;
  // Logs each saved state in order, then calls the test's hook if one is set.
  fFiles.savedStates.push_back(state);
  if (fFiles.onRaceInfoSaved) fFiles.onRaceInfoSaved(race.info.friRaceInfo, race.info.friFValue);
}

int TFakeEventAccess::AddRace() {
  int id = 0;
  // The new ID is one above the highest one in use: IDs 1 and 3 give 4 and the description "F GS
  // NEW4". The current race does not change.
  for (const auto& r : fEvent->races) id = std::max(id, r.raceID);
  TFakeRace& race = fEvent->races.emplace_back();
  race.raceID = id + 1;
  race.description = QStringLiteral("F GS NEW%1").arg(id + 1);
  race.info = FakeRaceInfo(TwoRunGS);
  return race.raceID;
}

void TFakeEventAccess::DeleteRace(int raceID) {
  for (auto it = fEvent->races.begin(); it != fEvent->races.end(); ++it) {
    if (it->raceID != raceID) continue;
    fEvent->races.erase(it);
    // The first remaining race becomes the current one, or 0 when none is left, whichever race was
    // deleted.
    fEvent->currentRaceID = fEvent->races.empty() ? 0 : fEvent->races.front().raceID;
    return;
  }
  throw EGatelogError(QStringLiteral("Unable to find race with RaceID: %1").arg(raceID));
}

int TFakeEventAccess::CopyRace(bool copyRacers, bool, bool copyDeleted, bool copyTimes) {
  // The source is copied by value before AddRace, because adding to the vector can move its races
  // and leave a reference to the source dangling.
  const TFakeRace source = fEvent->Current();
  const int id = AddRace();
  TFakeRace& race = fEvent->Race(id);
  race.info = source.info;
  race.description = source.description + QStringLiteral(" copy");
  if (copyRacers) {
    for (const auto& r : source.racers) {
      // Deleted racers are copied only with copyDeleted; times only with copyTimes, and otherwise
      // the copy keeps a default TRunTime.
      if (r.rec.srIsDeleted && !copyDeleted) continue;
      TFakeRacer& c = race.racers.emplace_back();
      c.rec = r.rec;
      if (copyTimes) c.times.Copy(r.times);
    }
  }
  return id;
}

int TFakeEventAccess::NumberOfRacers() {
  return static_cast<int>(fEvent->Current().racers.size());
}

TSkiRacerRecord TFakeEventAccess::Read(const TFakeRacer& r) {
  TSkiRacerRecord rec = r.rec;
  // Every read puts the times into the one scratch object of this access, so the next read
  // overwrites the times that an earlier returned record points to.
  fScratch.Copy(r.times);
  rec.srRunTime = &fScratch;
  // Deleted racers are reported as hidden.
  rec.srIsHidden = rec.srIsDeleted;
  return rec;
}

TSkiRacerRecord TFakeEventAccess::GetRaceEntry(int index) {
  auto& racers = fEvent->Current().racers;
  // The index is 1-based: valid values run from 1 to the number of racers.
  if (index < 1 || index > static_cast<int>(racers.size()))
    throw EGatelogError(QStringLiteral("AIndex is out of range in GetRaceEntry"));
  return Read(racers[index - 1]);
}

TSkiRacerRecord TFakeEventAccess::GetSkiRacer(const QString& bib) {
  // The bib is trimmed for the search; the error message shows it as it was given.
  const TFakeRacer* r = fEvent->FindRacer(fEvent->currentRaceID, bib.trimmed());
  if (!r) throw EGatelogError(QStringLiteral("Unable to find Bib \"%1\"").arg(bib));
  return Read(*r);
}

int TFakeEventAccess::NonDNSRacerCnt() {
  const TFakeRace& race = fEvent->Current();
  // The racers are counted in the run given by the race's state; deleted racers and those with DNS
  // or DNQ in that run are left out.
  const int run = RaceStateRun(race.info.friRaceInfo.riRaceState);
  int n = 0;
  for (const auto& r : race.racers) {
    const TRacerState s = r.times.GetRacerState(run);
    if (!r.rec.srIsDeleted && s != TRacerState::DNS && s != TRacerState::DNQ) ++n;
  }
  return n;
}

void TFakeEventAccess::LogTimerData(const TTimerDataRecord& data) {
  fFiles.logged.push_back(data);
}

TSkiRacerStream& TFakeEventAccess::RacerStream() {
  throw EGatelogError(QStringLiteral("An event in memory has no racer list handle."));
}

void TFakeEventAccess::CopyFile(IEventAccess& source) {
  // The source must be another TFakeEventAccess. The races are copied by value along with the
  // version and the current race.
  auto& src = static_cast<TFakeEventAccess&>(source);
  fEvent->version = src.fEvent->version;
  fEvent->currentRaceID = src.fEvent->currentRaceID;
  fEvent->races = src.fEvent->races;
}

void TFakeEventAccess::ExportRaceXML(const QString& destFile, bool results) {
  if (!fFiles.failExport.isEmpty()) throw EGatelogError(fFiles.failExport);
  // Logs "race ID: path", adding " results" for a results export.
  fFiles.exports << QStringLiteral("%1: %2%3").arg(fEvent->currentRaceID).arg(destFile, results ? " results" : "");
}

std::unique_ptr<IEventAccess> TFakeEventFiles::Open(const QString& path) {
  // Every attempt is counted, failed ones included. failOpenAfter counts down the opens that still
  // succeed: 2 lets two opens through and fails the third, 0 fails every open, and -1 never fails.
  ++opens;
  if (failOpenAfter == 0) throw EGatelogError(QStringLiteral("The event file cannot be read."));
  if (failOpenAfter > 0) --failOpenAfter;
  const auto event = fEvents.value(path);
  // A path with no event fails as a missing file would.
  if (!event) throw ERacerStreamFailed(TMsg::SchemaFileMissing, {TFmtArg(path)});
  return std::make_unique<TFakeEventAccess>(*this, event);
}

bool TFakeEventFiles::CheckFileVersion(const QString& path) {
  upgradeChecks << path;
  const auto event = fEvents.value(path);
  // Records every check; when upgradeAnswer is set, a known event is raised to the current
  // version. The result is false for an unknown path.
  if (event && upgradeAnswer) event->version = sfv3s20;
  return event && event->version == sfv3s20;
}

std::unique_ptr<IEventAccess> TFakeEventFiles::CreateNew(const QString& path) {
  created << path;
  auto event = Add(path);
  // A new event has one race, ID 1, a two-run GS.
  TFakeRace& race = event->races.emplace_back();
  race.raceID = 1;
  race.description = QStringLiteral("F GS  12/14/2026");
  race.info = FakeRaceInfo(TwoRunGS);
  return std::make_unique<TFakeEventAccess>(*this, event);
}

std::unique_ptr<IEventAccess> TFakeEventFiles::CreateCopyTarget(const QString& path) {
  copied << path;
  // A copy target starts with no races; CopyFile fills it.
  return std::make_unique<TFakeEventAccess>(*this, Add(path));
}

std::shared_ptr<TFakeEvent> TFakeEventFiles::Add(const QString& path) {
  auto event = std::make_shared<TFakeEvent>();
  // Replaces any event already at the path, and writes a small file there so that checks on the
  // file system find it.
  fEvents[path] = event;
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write("fake event");
  return event;
}
