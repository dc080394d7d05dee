#pragma once
// The event database: the one class that reads and writes an event file. It keeps the
// connection, knows the current race, turns rows into racer and race records and back
// through the field maps, checks every write, wraps changes in transactions that pass the
// transaction gate, and announces every change through the change notifier.
//
// One file is open at a time. Objects made on the main thread share one process-wide
// connection (kept open from one command to the next); an object made for another thread
// gets its own connection (TConnectionScope::Private) and posts no notifications. A command
// that only reads (TConnectionScope::Reader) also gets its own connection, on which no write
// is possible and which writes no bookkeeping when it closes.
//
// The racer list of the current race is read fully into memory on first use and kept until
// a change; a write of one racer refreshes only that racer's entry. No statement stays open
// between calls, so the other connection's commit never waits for a reader here.
//
// The operations of the timer log, the forerunners, renumbering and copies are in further
// SkiRacerDB*.cpp files.

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Exception.h"
#include "eventdata/EventFile.h"
#include "eventdata/FieldMap.h"
#include "eventdata/FileEvent.h"
#include "eventdata/Records.h"
#include "eventdata/Sqlite.h"
#include "eventdata/TimeClass.h"
#include "eventdata/TransactionGate.h"

// The event file to open does not exist.
GL_EXCEPTION(ERacerStreamFailed, EGatelogError);

enum TDatabaseMode : uint8_t { dmCreateBlank, dmCreateCopy, dmOpenReadWrite };
enum class TConnectionScope { Shared, Private, Reader };

// Whether the timer in use reports splits as net times. The timer models install it; until
// then splits are times of day.
using TNetSplitProvider = std::function<bool()>;
void SetNetSplitProvider(TNetSplitProvider provider);
bool NetSplitMode();

// Called with a database error (other than a constraint failure) while a row is written;
// the error passes on afterwards.
using TEditErrorHandler = std::function<void(const ESqliteError&)>;

// One open event file and what every object using it shares.
struct TEventConnection;

// The base that holds the change notifier.
class TFileEventDB {
 public:
  explicit TFileEventDB(IFileEvent* fileEvent) : fFileEvent(fileEvent) {}
  virtual ~TFileEventDB() = default;
  // nullptr: this object announces nothing.
  IFileEvent* GetFileEvent() const { return fFileEvent; }
  void SetFileEvent(IFileEvent* fileEvent) { fFileEvent = fileEvent; }

 protected:
  void PostFileEvent(const TFileEventRecord& event);

  IFileEvent* fFileEvent;
};

// Times of day of logged impulses, in ascending order where asked for.
using TTimeDataArray = std::vector<TDateTime>;

// One logged impulse and whose it is: bib is the racer's bib in the race, empty when the
// impulse has no racer or its racer is no live entry of the race.
struct TLoggedImpulse {
  TDateTime tod = NoTime;
  int racerID = -1;
  QString bib;
};

// An impulse of timer "A" matches a time closer than 1 ms, one of timer "B" closer than 0.2 s.
constexpr TDateTime kTimerAMargin = 1.0 / 86'400'000.0;
constexpr TDateTime kTimerBMargin = 0.2 / 86'400.0;

class IManageDialog;

class TSkiRacerDB : public TFileEventDB {
 public:
  TSkiRacerDB(const QString& dbName, TDatabaseMode mode, TConnectionScope scope = TConnectionScope::Shared);
  ~TSkiRacerDB() override;
  TSkiRacerDB(const TSkiRacerDB&) = delete;
  TSkiRacerDB& operator=(const TSkiRacerDB&) = delete;

  // ---- the shared instance and the process-wide connection

  // The shared object on the file, made on first use and counted; only dmOpenReadWrite.
  static TSkiRacerDB& Instance(const QString& dbName, TDatabaseMode mode = dmOpenReadWrite);
  static void ReleaseInstance();
  // Closes the process-wide connection and forgets (frees) the shared object.
  static void ReleaseAllDBs();
  // The template of new files; by default "Blank.db3" beside the program.
  static void SetTemplatePath(const QString& path);
  static QString TemplatePath();
  // What objects on the shared connection do while they wait at the transaction gate (the
  // window layer pumps its events there).
  static void SetSharedGateWaitHook(TGateWaitHook hook);
  // This object's own hook (objects on a private connection have none unless set).
  void SetGateWaitHook(TGateWaitHook hook);
  // True between the creation of a dmCreateCopy target and the destruction of the next
  // object that is not a copy source.
  static bool InCopyMode();

  // ---- the file

  const QString& FileName() const { return fFileName; }
  TSqliteConnection& RaceDB();
  TSkiFileVersion SkiFileVersion() const { return fSkiFileVersion; }
  bool NeedsUpgrade() const { return fSkiFileVersion != sfv3s20; }
  const QString& VersionText() const { return fVersionText; }
  // Brings the file to the current format (the caller has asked the operator), then reads
  // it again.
  TUpgradeResult UpgradeDB();
  TFileInfoRecord GetFileInfo();
  // A copy source (made while copy mode is on) opens nothing and keeps only the file name.
  bool IsCopySource() const { return fSrcForCopy; }
  // Made with dmCreateCopy: an empty database waiting for a whole file to be copied in.
  bool IsCopyTarget() const { return fCopyTarget; }
  const QString& SourceFilePath() const { return fSrcFilePath; }
  // Save As: copies the whole file of the copy source into this copy target's file, built
  // under a temporary name and renamed into place. Refuses a source that is this file.
  void CopyFile(const TSkiRacerDB& source);
  // Close the connection for good when this object goes.
  void SetForceClose(bool force) { fForceClose = force; }
  const TEditErrorHandler& EditError() const { return fEditError; }
  void SetEditError(TEditErrorHandler handler) { fEditError = std::move(handler); }
  int FirstForerunnerIndex() const { return fFirstForerunnerIndex; }
  int LastForerunnerIndex() const { return fLastForerunnerIndex; }
  // The range check of one column (see FieldMap.h).
  static void CheckConstraint(const QString& column, const TDbValue& value, TConstraintDS ds, int run = 1);

  // ---- transactions

  // Nothing when one is open; otherwise waits at the transaction gate and begins one.
  void StartTransaction();
  bool InTransaction() const;
  void CommitRaceInfo();
  // Also drops the bib cache of a bulk load and the cached racer count.
  void CommitRacerLoad();
  void CommitStartOrder();
  // Also announces the deletions (one notification, Change rcDeleteCommit).
  void DeleteCommit();
  void RollbackRaceInfo();
  // A savepoint inside the open transaction (several writers' work in one transaction, each
  // undone alone): released into the transaction, or rolled back to (what this object keeps
  // in memory from after it is forgotten).
  void Savepoint(const QString& name);
  void ReleaseSavepoint(const QString& name);
  void RollbackToSavepoint(const QString& name);

  // ---- races

  int RaceCount() const { return static_cast<int>(fRaceIDs.size()); }
  // Race number 0-based.
  QString GetRaceDescription(int raceNo) const;
  int GetRaceID(int raceNo) const;
  int RaceIndexOf(int raceID) const;
  int RaceID() const { return fRaceID; }
  // Makes the race current.
  void SetRaceID(int raceID);
  // raceID < 1: the current race. Makes the race current and returns its information.
  TFISRaceInfoRecord GetRaceInfo(int raceID = 0);
  // raceID <= 0: the current race. Checks, writes and announces the race information.
  void SetRaceInfo(int raceID, const TFISRaceInfoRecord& info);
  // A new race (the current one does not change); returns its RaceID.
  int AddRace();
  // Deletes the race with everything it holds; the first race becomes current. The only
  // race of a file is not deleted.
  void DeleteRace(int raceID);

  const TSkiRaceInfoRecord& RaceInfo() const { return fInfo.friRaceInfo; }
  void SetRaceInfo(const TSkiRaceInfoRecord& info);
  const TFISRaceInfoRecord& FISRaceInfo() const { return fInfo; }
  void SetFISRaceInfo(const TFISRaceInfoRecord& info) { SetRaceInfo(0, info); }
  TRaceState RaceState() const { return fInfo.friRaceInfo.riRaceState; }
  void SetRaceState(TRaceState state);
  // Changes the race state in memory only.
  void SetTempRaceState(TRaceState state) { fInfo.friRaceInfo.riRaceState = state; }
  // The run of the race state (1 or 2).
  int RunNumber() const;

  QString GoverningBody() const { return RaceInfo().GetGoverningBody(); }
  QString Country() const { return RaceInfo().GetCountry(); }
  QString RaceName() const { return RaceInfo().GetRaceName(); }
  QString RaceLevel() const { return RaceInfo().GetRaceLevel(); }
  TRaceLevel RaceLevelType() const { return RaceInfo().RaceLevel(); }
  bool IsUSSARace() const { return RaceInfo().IsUSSARace(); }
  bool Scored() const { return RaceInfo().riScored; }
  TRunOrder RunOrder() const { return RaceInfo().riRunOrder; }
  int BibboSeed() const { return RaceInfo().riBibboSeed; }
  TRaceType RaceType() const { return RaceInfo().riRaceType; }
  // In memory only; saved with the race information.
  void SetRaceType(TRaceType type) { fInfo.friRaceInfo.riRaceType = type; }
  int RaceRuns() const { return RaceTypeRuns(RaceType()); }
  TDateTime RaceDate() const { return RaceInfo().riRaceDate; }
  // In memory only; saved with the race information.
  void SetRaceDate(TDateTime date) { fInfo.friRaceInfo.riRaceDate = date; }
  Currency RaceFee() const { return RaceInfo().riRaceFee; }
  TGender RaceGender() const { return RaceInfo().riRaceGender; }
  int Run2Count() const { return RaceInfo().riRun2Count; }
  QString USSACode() const { return RaceInfo().GetUSSACode(); }
  QString USSAOverride() const { return RaceInfo().GetUSSAOverride(); }
  QString FISCode() const { return RaceInfo().GetFISCode(); }
  QString FISOverride() const { return RaceInfo().GetFISOverride(); }
  QString RaceCode() const { return IsUSSARace() ? USSACode() : FISCode(); }
  QString CourseName() const { return RaceInfo().GetCourseName(); }
  QString CourseHomologation() const { return RaceInfo().GetCourseHomologation(); }
  int StartElevation() const { return RaceInfo().riStartElevation; }
  int FinishElevation() const { return RaceInfo().riFinishElevation; }
  int TopSeed() const { return fInfo.friTopSeed; }
  QString FISList() const { return fInfo.GetFISList(); }
  QString USSAList() const { return fInfo.GetUSSAList(); }
  QString PointsList() const { return IsUSSARace() ? USSAList() : FISList(); }
  Currency AppliedPenalty() const { return fInfo.friApplied; }
  int MaxSeedPoints() const { return fInfo.friMaxSeedPts; }
  int FValue() const { return fInfo.friFValue; }
  Currency ZValue() const { return fInfo.friZValue; }
  int CategoryAdder() const { return fInfo.friCatAdder; }
  QString SSLink() const { return fInfo.GetSSLink(); }
  QString Snow() const { return fInfo.GetSnow(); }
  QString Weather() const { return fInfo.GetWeather(); }
  QString PacketPhone() const { return fInfo.GetPacketPhone(); }
  QString Timer() const { return RaceInfo().GetTimer(); }
  // Stores the timer in the race information and saves it.
  void SetTimer(const QString& timer);

  // ---- racers of the current race

  // Entries of the racer list, deleted racers included.
  int NumberOfRacers();
  // Non-deleted racers neither DNS nor DNQ in the current run.
  int GetNonDNSRacerCnt();
  int NonDNSRacerCnt() { return GetNonDNSRacerCnt(); }
  // Entry 1..NumberOfRacers. The record's run times live in a scratch object that the next
  // read overwrites: a caller that keeps the record copies them.
  TSkiRacerRecord GetRaceEntry(int index);
  // The racer with the bib (a non-deleted one first); ESkiRaceDB when there is none.
  TSkiRacerRecord GetSkiRacer(const QString& bib);
  TSkiRacerRecord GetRacerID(int racerID);
  // The racer's run times (the scratch object) and start number in the current run.
  TRunTime* GetRunTime(const QString& bib);
  int GetStartNumber(const QString& bib);
  // RacerID of the non-deleted racer with the bib; ESkiRaceDB when there is none.
  int SkiRacerIndex(const QString& bib);
  bool SkiRacerExists(const QString& bib);
  // The non-deleted racer with the bib, nullopt when there is none. Without a loaded racer list
  // only that racer is read: a command that needs one racer of a large race loads no others.
  std::optional<TSkiRacerRecord> FindLiveRacer(const QString& bib);
  // Whether the racer is entered in the current race.
  bool RacerInRace(int racerID);
  // RacerID of the racer at entry 1..NumberOfRacers.
  int RacerIDAt(int index);

  // Adds the racer, or updates the racer with its bib (see the .cpp). Returns the new
  // RacerID, 0 when the bib was there already.
  int AddSkiRacer(TSkiRacerRecord& record, bool updateStartNumber);
  // Updates the racer with the bib (announced as rcUpdated).
  void SetSkiRacer(const QString& bib, TSkiRacerRecord& record);
  // Every racer write goes through here: key is the bib, or the RacerID for rcUndeleted;
  // mode rcAdded, rcQuiet, rcStartNumber, rcUndeleted or rcUpdated. Returns the RacerID.
  int SetSkiRacerEvent(const QString& key, TSkiRacerRecord& record, TRacerChange mode);
  // Marks the racer deleted inside a transaction that the caller ends with DeleteCommit.
  void DeleteSkiRacer(const QString& bib);
  // Brings back the racer at entry index with a new bib and start number.
  void UndeleteRacer(int index, int startNum, const QString& bib);
  // Deletes every racer of the current race (and the people left in no race) inside the open
  // transaction (started when none is), which the caller ends with the load that follows
  // (CommitRacerLoad) or rolls back.
  void DeleteRacers();
  // Deletes the deleted entries of every race and what they leave behind.
  void PurgeRacers();
  // The first call outside a transaction opens one and clears the current run's start
  // numbers of the race; the caller sets every racer and ends with CommitStartOrder.
  void SetStartNumber(const QString& bib, int startNumber);
  // Clears the start numbers of a run (1 or 2) of every racer of the race inside the open
  // transaction (started when none is); no notification.
  void ClearStartNumbers(int run);
  // A whole start order of a run written at once (the Assign command): every racer of the
  // race not deleted must be listed, by bib; each gets its start number in the run, and
  // where given its snow-seed flag and its run-2 state (nothing else of the run changes).
  // Deleted racers lose their number in the run; with clearSnowSeeds every snow seed not
  // set here is cleared. Inside the open transaction (a savepoint; a transaction of its own
  // when none is open). Each racer whose row changed is announced afterwards (rcStartNumber).
  struct TStartOrderEntry {
    QString bib;
    int startNumber = 0;  // 1..9999
    std::optional<bool> snowSeed;
    std::optional<TRacerState> run2State;
  };
  void WriteStartOrder(int run, const std::vector<TStartOrderEntry>& entries, bool clearSnowSeeds);
  // Both start numbers, without notification.
  void SetStartNums(const QString& bib, const TStartNumbers& startNums);

  // ---- times (Forerunner: the forerunner with that bib in the current run)

  void SetStartTime(const QString& bib, bool forerunner, const QString& text, int run);
  // Records the finish and computes the run time; the racer stays on course until posted.
  void SetFinishTime(const QString& bib, bool forerunner, const QString& text, int run);
  void SetSplitTime(const QString& bib, bool forerunner, const QString& text, int split, int run);
  void PostRunTime(const QString& bib, bool forerunner, int run);
  void PostDNF(const QString& bib, bool forerunner, int run);
  void PostDNQ(const QString& bib, bool forerunner, int run);
  void PostFalseStart(const QString& bib, bool forerunner, int run);
  // Writes the run times when they differ from the stored ones (rcUpdated).
  void SetRunTime(const QString& bib, const TRunTime& runTime);

  // ---- the timer impulse log (nothing happens on files older than the formats named)

  // Records one impulse or re-assigns it to the record's racer (below 1: none); with tdeAll
  // brings the racer's logged impulses in line with the run times in tdrRunTime. 2.80 on.
  void LogTimerData(const TTimerDataRecord& data);
  // RacerID of the one impulse within the margin (strictly); -1 when none, several, or the
  // impulse has no racer. 3.00 on.
  int FindLoggedTime(int raceID, int runNumber, const QString& timer, TTimerDataEvent event, TDateTime tod,
                     double marginTime);
  // The run times of the racer with the bib as its logged impulses give them; nullptr for an
  // unknown bib or an older file. 3.00 on.
  std::unique_ptr<TRunTime> GetTimerData(const QString& bib, bool timerB);
  // Start and finish impulses of the current race and the run, ascending.
  void GetLoggedTimes(int run, bool timerB, TTimeDataArray& starts, TTimeDataArray& finishes);
  // Timer "A" start and finish impulses of the run that belong to no racer.
  void GetUnassignedTimes(int run, TTimeDataArray& starts, TTimeDataArray& finishes);
  // The impulses of timer A and of timer B of one event of the run with their racers, each
  // ascending: one read of the log for a command that walks it (the EET worksheet). 3.00 on.
  void GetLoggedImpulses(int run, TTimerDataEvent event, std::vector<TLoggedImpulse>& timerA,
                         std::vector<TLoggedImpulse>& timerB);

  // ---- forerunners: slots FirstForerunnerIndex..LastForerunnerIndex of the current run

  // The entry of the slot; an empty slot gives an empty record with both runs DNS. The run
  // times live in this object's scratch of the slot until the slot is read again.
  TSkiRacerRecord GetForerunnerEntry(int index);
  // The entry of the slot holding the bib (trimmed, any case); the empty record when none.
  TSkiRacerRecord GetForerunner(const QString& bib);
  // Writes the slot (an empty bib empties it), commits, and announces a change (Change 2,
  // Index = slot).
  void SetForerunnerEntry(int index, const TSkiRacerRecord& record);
  // The run times of the forerunner with the bib; nothing when no slot holds it. Inside a
  // transaction of the caller it is part of it.
  void SetForerunnerRunTime(const QString& bib, const TRunTime& runTime);
  void ReadRunForerunners(TForerunnerArray& forerunners);
  // Writes the ten slots (a forerunner moved to another slot leaves its old one), commits,
  // then announces every slot that changed. Inside a transaction of the caller the slots
  // are part of that transaction, which the caller commits.
  void SaveRunForerunners(const TForerunnerArray& forerunners);

  // The live-results registration of the event; names the file leaves empty (or all of
  // them with onlyRaceInfo) come from the current race's information.
  TRacePodexRecord GetRacePodex(bool onlyRaceInfo);

  // ---- the race-information and forerunner dialogs (their records through IManageDialog)

  // The race's run settings: race state, run order, scoring and seeding (the forerunner
  // slots left empty).
  TForerunnersRecord RunSettings();
  // Saves run order, second-run count, Bibbo count and top seed of the record and the race
  // state given.
  void SaveRunSettings(const TForerunnersRecord& settings, TRaceState state);
  // The forerunner dialog's TForerunnersRecord: race state, run order, seeding and the ten
  // slots of the current run. The slots are given without run times (the dialog does not
  // edit them; saving keeps those of each slot).
  void LoadForerunners(IManageDialog& form);
  // Takes run order, second-run count and seeding from the dialog, saves the race state the
  // dialog asks for and, with saveForerunners, the ten slots.
  void SaveForerunners(IManageDialog& form, bool saveForerunners);
  // The race-information dialog's TFISWithForerunners: the race information (a missing run
  // start time reads 10:00 for run 1 and 13:00 for run 2) and the slots of both runs.
  void LoadDialogRecord(IManageDialog& form);
  // Saves the slots of both runs and the race information; the race state stays as it was.
  void SaveDialogRecord(IManageDialog& form);

  // ---- renumbering the bibs of the current race

  // Records the new bib of the racer with the old bib; nothing is written yet. A bib the race
  // does not have, or one mapped twice, raises ESkiRaceDB and drops every mapping recorded.
  void MapToNewBib(const QString& racerBib, const QString& newBib);
  // Writes every recorded new bib in one transaction. Every non-deleted racer must have been
  // mapped; otherwise, or on a duplicate new bib, nothing changes. The map is dropped.
  void MapBibs();

  // ---- copies

  // Copies the current race into a new race of the file (racers are shared, so they are
  // entered into it with their bibs, start numbers, points and, with copyTimes, times).
  // Without copyTimes the new race starts afresh: run 1 to load, no gates, turns, weather,
  // snow or temperatures. Returns the new RaceID; the current race stays current.
  int CopyRace(bool copyRacers, bool copyForerunners, bool copyDeleted, bool copyTimes);

  void InitPoints(TSkiRacerRecord& record) const { ::InitPoints(record); }
  // RacerID of a Racers row that matches the record, -1 when none (see the .cpp).
  int CheckForDuplicate(const TSkiRacerRecord& record, bool simpleMatch);
  // Forgets the racer list: the next read reads it again (after another connection wrote).
  void ForceViewRefresh();

 private:
  struct TRacerEntry {
    int32_t racerID = 0;
    TSkiRacerRecord racer;  // srRunTime unused; srStartNumber set on reading
    TRunTime runTime;
  };
  class TWriteScope;
  friend class TWriteScope;

  // Lifecycle.
  void OpenFile(TConnectionScope scope);
  void ReadFile();
  void WriteMemVars();
  TGateWaitHook WaitHook() const;
  TSqliteConnection& Db() const;

  // Transactions.
  void CommitTransaction(TMsg noTransaction);
  void TransactionEnded(bool rolledBack);

  // Races.
  void ReadRaceList();
  bool ReadRaceInfoRow(int raceID, TRaceInfoRow& row, int& count);
  void DropRacerList();

  // The racer list.
  bool ListIsCurrent() const;
  void EnsureRacerList();
  void LoadRacerList();
  void IndexRacerList();
  void EnsureIndexed();
  int EntryIndexOfBib(const QString& bib, bool liveOnly);
  int EntryIndexOfRacerID(int racerID);
  TSkiRacerRecord ReturnEntry(const TRacerEntry& entry);
  // The entry of the RacerView row the statement stands on.
  static TRacerEntry ViewRowEntry(TSqliteStatement& st);
  // Notes a change made through this object's connection; keepList: the racer list was
  // brought up to date with it.
  void NoteChange(bool keepList);
  void RefreshEntry(int racerID);

  // Racer writes.
  int DuplicateOf(const TSkiRacerRecord& record, bool simpleMatch, int excludeRacerID);
  int LiveBibOwner(const QString& bib, int excludeRacerID);
  void PostRacer(const TSkiRacerRecord& record, int racerID, TRacerChange change);
  void ChangeRunTime(const QString& bib, bool forerunner, const std::function<void(TRunTime&)>& change);

  // The timer log.
  void LogOneImpulse(const TTimerDataRecord& data);
  void SyncRacerImpulses(const TTimerDataRecord& data);
  void ReadTimes(int run, const QString& timer, TTimerDataEvent event, bool unassignedOnly, TTimeDataArray& out);

  // Forerunners.
  bool WriteForerunnerSlot(int index, const TSkiRacerRecord& record);
  void DeleteForerunnerSlot(int index);
  void PostForerunner(int index);

  // Renumbering.
  struct TBibMapRow {
    int64_t racerPtsID = 0;
    int racerID = 0;
    QString bib;
  };
  void ReadBibMapRows();

  // Field order as the event database has always listed them.
  std::shared_ptr<TEventConnection> fConn;
  std::optional<QHash<QString, int>> fCache;  // bib -> RacerID during a bulk load
  TEditErrorHandler fEditError;
  TFileInfoRecord fFileInfo;
  bool fForceClose = false;
  TFISRaceInfoRecord fInfo;
  int fRaceID = 0;
  std::vector<int> fRaceIDs;
  QStringList fRaceList;
  int fRacerCnt = -1;  // during a bulk load; -1 = unknown
  std::vector<TRacerEntry> fRacerView;
  bool fRacerViewLoaded = false;
  uint64_t fRacerViewStamp = 0;
  QHash<QString, int> fBibIndex;  // bib -> entry of the non-deleted racer
  QHash<int, int> fRacerIDIndex;  // RacerID -> entry
  bool fIndexed = false;  // the two indexes match fRacerView
  std::optional<std::vector<QString>> fBibMap;  // new bibs, one per row of fBibMapRows
  std::vector<TBibMapRow> fBibMapRows;
  QHash<QString, size_t> fBibMapIndex;  // case-folded old bib -> row of fBibMapRows
  TRunTime fRunTime;              // the scratch run times of the records returned
  std::array<TRunTime, kForerunnerCount> fForerunnerTimes;  // the same for each forerunner slot
  bool fSrcForCopy = false;
  bool fCopyTarget = false;
  QString fSrcFilePath;
  int fFirstForerunnerIndex = 0;
  int fLastForerunnerIndex = kForerunnerCount - 1;
  TSkiFileVersion fSkiFileVersion = sfvInvalid;
  QString fFileName;
  QString fVersionText;
  std::optional<TGateWaitHook> fWaitHook;  // unset: the shared hook (shared connection)
  bool fPrivate = false;
  bool fReader = false;
};

// A bib as the racer list keys it: trimmed, and a number without leading zeros.
QString NormalizedBib(const QString& bib);
