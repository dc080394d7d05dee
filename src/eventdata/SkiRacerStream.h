#pragma once
// The race and racer list's shared helpers: the next free bib with the user's excluded bibs,
// and the name texts of racers and officials that dialogs and reports print.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "common/Exception.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"

// The bib range is exhausted.
GL_EXCEPTION(ENextBib, EGatelogError);

inline constexpr int kMaxBib = 99999;

// ---- excluded bibs and the next bib

// One excluded entry: a bib, or the range First..Last (either order).
struct TExcludedBib {
  int First = 0;
  int Last = 0;
  bool Range = false;
  bool operator==(const TExcludedBib&) const = default;
};

struct TExcludedBibsResult {
  bool Ok = true;
  int Position = 0;  // 1-based position of the first error
  QString Message;
};

// Parses "5, 10-12, 20" into the process-wide excluded list. The list is emptied first; a
// failed parse keeps the entries read before the error and returns its position.
TExcludedBibsResult ParseExcludedBibs(const QString& text);
const std::vector<TExcludedBib>& ExcludedBibs();
void ClearExcludedBibs();

// The "First Bib" setting ("1" until set).
QString FirstBibSetting();
void SetFirstBibSetting(const QString& text);

// The bib after bib, skipping excluded bibs (past the end of a range at once). A bib that is
// not a number gives the "First Bib" setting. ENextBib when the result passes 99999.
QString NextBib(const QString& bib);
// The bib after the highest numeric bib of the list, never below "First Bib".
QString NextBibFromGrid(const QStringList& bibs);

// ---- names ("LAST, First (USA)" or, initial first, "J. Last")

// The 2- or 3-character code between the first "(" and the first ")", without blanks; else "".
QString NameCountryCode(const QString& name);
QString StripNameCountry(const QString& name);
QString NameFirstPart(const QString& name, bool initialFirst);
QString NameLastPart(const QString& name, bool initialFirst);
// The name unchanged when shorter than width; else "Last, First" cut and padded so that the
// country code in parentheses ends at width.
QString FitNameToWidth(const QString& name, bool initialFirst, int width);
QString FitNameToWidthAuto(const QString& name, int width);
// Upper case at the start and after a blank or hyphen, lower case elsewhere.
QString ProperCase(const QString& text);

// An official's field: "Last, First" with the country trailer right-aligned to maxLength; a
// text that already carries its code has it moved to end at maxLength. numberLookup (when
// set) is given the name first.
using TOfficialLookup = std::function<void(const QString& name)>;
QString FormatOfficial(const QString& text, const QString& trailer, int maxLength,
                       const TOfficialLookup& numberLookup = {});

// ---- the handle on the open event

enum TStreamMode : uint8_t { fmCreate, fmOpenReadWrite };

// What the program holds for the open event: forwards race and racer operations to the event
// database, keeps the current race's information for fast reads and the run-time digits rule
// of its race type. The main window owns one; dialogs and reports borrow the shared one.
class TSkiRacerStream {
 public:
  // fmCreate with newRace: a new file from the template; fmCreate without: an empty copy
  // target; otherwise the file is opened. All but the copy target read the current race.
  TSkiRacerStream(const QString& fileName, TStreamMode mode, bool newRace = true);
  ~TSkiRacerStream();
  TSkiRacerStream(const TSkiRacerStream&) = delete;
  TSkiRacerStream& operator=(const TSkiRacerStream&) = delete;

  // A borrowed handle on the shared database; it can only be given back through its deleter,
  // which calls ReleaseInstance. fmCreate raises ESkiRaceDB.
  struct TRelease {
    void operator()(TSkiRacerStream* handle) const;
  };
  using TBorrowed = std::unique_ptr<TSkiRacerStream, TRelease>;
  static TBorrowed Instance(const QString& fileName, TStreamMode mode = fmOpenReadWrite);
  static void ReleaseInstance(TSkiRacerStream* handle);
  bool CanFree() const { return fCanFree; }

  // Asks the operator whether to upgrade a file in an older format and upgrades it on OK.
  // Returns whether the file is (now) in the current format.
  static bool CheckFileVersion(const QString& fileName);

  TSkiRacerDB& SkiRacerDB() { return *fDB; }

  // ---- the current race
  int RaceID() const { return fDB->RaceID(); }
  void SetRaceID(int raceID);
  int GetRaceIDs(int raceNo) const { return fDB->GetRaceID(raceNo); }
  // raceID < 1: the current race.
  TFISRaceInfoRecord ReadRaceInfo(int raceID = -1);
  const TFISRaceInfoRecord& FISRaceInfo() const { return fInfo; }
  const TSkiRaceInfoRecord& RaceInfo() const { return fInfo.friRaceInfo; }
  void SetFISRaceInfo(const TFISRaceInfoRecord& info);
  void SetRaceInfo(const TSkiRaceInfoRecord& info);
  TRaceState RaceState() const { return fInfo.friRaceInfo.riRaceState; }
  void SetRaceState(TRaceState state);
  void SetTempRaceState(TRaceState state);
  TRaceType RaceType() const { return fInfo.friRaceInfo.riRaceType; }
  void SetRaceType(TRaceType type);
  TDateTime RaceDate() const { return fInfo.friRaceInfo.riRaceDate; }
  void SetRaceDate(TDateTime date);
  QString Timer() const { return fInfo.friRaceInfo.GetTimer(); }
  void SetTimer(const QString& timer);
  // "(" + country + ")", or "" when the race has none.
  QString GetCountryTrailer() const;
  // Outside a transaction the count must be the database's (ESkiRaceDB otherwise).
  void SetNumberOfRacers(int n);

  // ---- forwarded to the event database
  int AddRace() { return fDB->AddRace(); }
  void DeleteRace(int raceID);
  int RaceIndexOf(int raceID) const { return fDB->RaceIndexOf(raceID); }
  QString GetRaceDescription(int raceNo) const { return fDB->GetRaceDescription(raceNo); }
  int RaceCount() const { return fDB->RaceCount(); }
  TSkiRacerRecord GetRaceEntry(int index) { return fDB->GetRaceEntry(index); }
  TSkiRacerRecord GetSkiRacer(const QString& bib) { return fDB->GetSkiRacer(bib); }
  void SetSkiRacer(const QString& bib, TSkiRacerRecord& r) { fDB->SetSkiRacer(bib, r); }
  int AddSkiRacer(TSkiRacerRecord& r, bool updateStartNumber) { return fDB->AddSkiRacer(r, updateStartNumber); }
  void DeleteSkiRacer(const QString& bib) { fDB->DeleteSkiRacer(bib); }
  void UndeleteRacer(int index, int startNum, const QString& bib) { fDB->UndeleteRacer(index, startNum, bib); }
  void DeleteRacers() { fDB->DeleteRacers(); }
  void PurgeRacers() { fDB->PurgeRacers(); }
  bool SkiRacerExists(const QString& bib) { return fDB->SkiRacerExists(bib); }
  int SkiRacerIndex(const QString& bib) { return fDB->SkiRacerIndex(bib); }
  TRunTime* GetRunTime(const QString& bib) { return fDB->GetRunTime(bib); }
  void SetRunTime(const QString& bib, const TRunTime& t) { fDB->SetRunTime(bib, t); }
  int GetStartNumber(const QString& bib) { return fDB->GetStartNumber(bib); }
  void SetStartNumber(const QString& bib, int n) { fDB->SetStartNumber(bib, n); }
  void SetStartNums(const QString& bib, const TStartNumbers& n) { fDB->SetStartNums(bib, n); }
  void ClearStartNumbers(int run) { fDB->ClearStartNumbers(run); }
  void SetStartTime(const QString& bib, bool fr, const QString& t, int run) { fDB->SetStartTime(bib, fr, t, run); }
  void SetFinishTime(const QString& bib, bool fr, const QString& t, int run) { fDB->SetFinishTime(bib, fr, t, run); }
  void SetSplitTime(const QString& bib, bool fr, const QString& t, int split, int run) {
    fDB->SetSplitTime(bib, fr, t, split, run);
  }
  void PostRunTime(const QString& bib, bool fr, int run) { fDB->PostRunTime(bib, fr, run); }
  void PostDNF(const QString& bib, bool fr, int run) { fDB->PostDNF(bib, fr, run); }
  void PostDNQ(const QString& bib, bool fr, int run) { fDB->PostDNQ(bib, fr, run); }
  void PostFalseStart(const QString& bib, bool fr, int run) { fDB->PostFalseStart(bib, fr, run); }
  void InitPoints(TSkiRacerRecord& r) const { fDB->InitPoints(r); }

  // The timer impulse log, forerunners, renumbering and copies.
  void LogTimerData(const TTimerDataRecord& data) { fDB->LogTimerData(data); }
  int FindLoggedTime(int raceID, int runNumber, const QString& timer, TTimerDataEvent event, TDateTime tod,
                     double marginTime) {
    return fDB->FindLoggedTime(raceID, runNumber, timer, event, tod, marginTime);
  }
  std::unique_ptr<TRunTime> GetTimerData(const QString& bib, bool timerB) { return fDB->GetTimerData(bib, timerB); }
  void GetLoggedTimes(int run, bool timerB, TTimeDataArray& starts, TTimeDataArray& finishes) {
    fDB->GetLoggedTimes(run, timerB, starts, finishes);
  }
  void GetUnassignedTimes(int run, TTimeDataArray& starts, TTimeDataArray& finishes) {
    fDB->GetUnassignedTimes(run, starts, finishes);
  }
  TSkiRacerRecord GetForerunnerEntry(int index) { return fDB->GetForerunnerEntry(index); }
  TSkiRacerRecord GetForerunner(const QString& bib) { return fDB->GetForerunner(bib); }
  void SetForerunnerEntry(int index, const TSkiRacerRecord& r) { fDB->SetForerunnerEntry(index, r); }
  void SetForerunnerRunTime(const QString& bib, const TRunTime& t) { fDB->SetForerunnerRunTime(bib, t); }
  void ReadRunForerunners(TForerunnerArray& f) { fDB->ReadRunForerunners(f); }
  void SaveRunForerunners(const TForerunnerArray& f) { fDB->SaveRunForerunners(f); }
  TRacePodexRecord GetRacePodex(bool onlyRaceInfo) { return fDB->GetRacePodex(onlyRaceInfo); }
  TForerunnersRecord RunSettings() { return fDB->RunSettings(); }
  // Saves the run settings and the race state, then reads the race information again.
  void SaveRunSettings(const TForerunnersRecord& settings, TRaceState state);
  void WriteStartOrder(int run, const std::vector<TSkiRacerDB::TStartOrderEntry>& entries, bool clearSnowSeeds) {
    fDB->WriteStartOrder(run, entries, clearSnowSeeds);
  }
  void LoadForerunners(IManageDialog& form) { fDB->LoadForerunners(form); }
  void SaveForerunners(IManageDialog& form, bool saveForerunners) { fDB->SaveForerunners(form, saveForerunners); }
  void LoadDialogRecord(IManageDialog& form) { fDB->LoadDialogRecord(form); }
  void SaveDialogRecord(IManageDialog& form) { fDB->SaveDialogRecord(form); }
  void MapToNewBib(const QString& racerBib, const QString& newBib) { fDB->MapToNewBib(racerBib, newBib); }
  void MapBibs() { fDB->MapBibs(); }
  int CopyRace(bool copyRacers, bool copyForerunners, bool copyDeleted, bool copyTimes) {
    return fDB->CopyRace(copyRacers, copyForerunners, copyDeleted, copyTimes);
  }
  void CopyFile(const TSkiRacerDB& source) { fDB->CopyFile(source); }
  void StartTransaction() { fDB->StartTransaction(); }
  bool InTransaction() const { return fDB->InTransaction(); }
  void CommitRaceInfo();
  void CommitRacerLoad() { fDB->CommitRacerLoad(); }
  void CommitStartOrder() { fDB->CommitStartOrder(); }
  void DeleteCommit() { fDB->DeleteCommit(); }
  void RollbackRaceInfo();
  void Savepoint(const QString& name) { fDB->Savepoint(name); }
  void ReleaseSavepoint(const QString& name) { fDB->ReleaseSavepoint(name); }
  void RollbackToSavepoint(const QString& name) { fDB->RollbackToSavepoint(name); }
  TFileInfoRecord GetFileInfo() { return fDB->GetFileInfo(); }
  int NumberOfRacers() { return fDB->NumberOfRacers(); }
  int NonDNSRacerCnt() { return fDB->NonDNSRacerCnt(); }
  int FirstForerunnerIndex() const { return fDB->FirstForerunnerIndex(); }
  int LastForerunnerIndex() const { return fDB->LastForerunnerIndex(); }
  TSkiFileVersion SkiFileVersion() const { return fDB->SkiFileVersion(); }
  TSqliteConnection& RaceDB() { return fDB->RaceDB(); }
  int RunNumber() const { return RaceStateRun(RaceState()); }
  bool IsUSSARace() const { return fInfo.friRaceInfo.IsUSSARace(); }
  QString PointsList() const { return IsUSSARace() ? fInfo.GetUSSAList() : fInfo.GetFISList(); }
  QString RaceCode() const;

 private:
  TSkiRacerStream(TSkiRacerDB& shared);

  TSkiRacerDB* fDB = nullptr;
  std::unique_ptr<TSkiRacerDB> fOwned;
  TFISRaceInfoRecord fInfo;
  bool fCanFree = true;
};
