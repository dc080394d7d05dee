#pragma once
// The live-results module: mirrors one event file into the database of the live-results
// service "Race Podex" (a PostgreSQL server): the event, one race group per race, one race per
// age class of each group, the racers, and one row per racer and run with start order, bib,
// run time and status.
//
// It holds two connections: one to the server (TLS, the certificate always checked) and a
// private one to the event file. The event file is read into memory at the start of each
// operation; the ids the server gave (Racers.RacerRPID, RaceInfo.RacePodexID,
// RacePodex.EventID) are written only after the server committed, in one short transaction
// through the transaction gate, so the program's own writes (a finish) never wait on the
// network. An id drawn for a newcomer is kept until it is in the event file, so repeating a
// send whose commit answer was lost adds no second racer.
//
// Single-threaded: one instance is driven by one thread (the registration dialog's or the
// live-results sender's). It never touches the settings store: the connection settings are
// handed in as a value.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "app/liveresults/LiveResultsTypes.h"
#include "app/liveresults/PgConnection.h"
#include "app/liveresults/RemoteSiteConfig.h"
#include "eventdata/DateTime.h"
#include "eventdata/Records.h"
#include "eventdata/Sqlite.h"
#include "eventdata/TransactionGate.h"

class TRemoteDM;

using TRaceUpdateEvent = std::function<void(TRaceUpdatingState state)>;
using TTransactionEvent = std::function<void(TRemoteDM& sender, TTransactionType type)>;
// Whether the computer is on a network that can reach host (the network watcher).
using TNetworkOnlineCheck = std::function<bool(const QString& host)>;

// Rows of one bulk-change table by record type.
struct TBulkCounts {
  int inserted = 0;
  int updated = 0;
  int deleted = 0;
};

// What a full update did.
struct TUpdateEventResult {
  int eventID = 0;      // 0: the event is not registered, nothing was sent
  int races = 0;        // races of the event
  int racers = 0;       // racers with a race entry that is not deleted
  int runs = 0;         // their run rows (EventTimedCnt)
  TBulkCounts racerChanges;  // the update_racers rows
  TBulkCounts runChanges;    // the update_racerraceinfo rows
  bool terminated = false;   // stopped by Terminate: nothing was kept
};

// What sending one racer's run did.
struct TRacerSendResult {
  bool sent = false;
  int serverRacerID = 0;
  bool newRacer = false;  // the racer was added to the server
  QString reason;         // why nothing was sent
};

class TRemoteDM {
 public:
  explicit TRemoteDM(TRemoteSiteConfig config);
  // Bound to the event file at once (format 2.10 or later).
  TRemoteDM(TRemoteSiteConfig config, const QString& eventFile);
  ~TRemoteDM();
  TRemoteDM(const TRemoteDM&) = delete;
  TRemoteDM& operator=(const TRemoteDM&) = delete;

  // The instance the registration dialog keeps: made for the file, rebound when asked for
  // another file, the event id reread when asked for the same one. The settings are taken
  // each time.
  static TRemoteDM& Instance(const QString& eventFile, const TRemoteSiteConfig& config);
  static bool HasInstance();
  static void ReleaseInstance();

  // ---- the event file

  // Closes and reopens the event-file connection on the file, forgets what was cached and
  // rereads the event id. ERemoteDM for a file older than format 2.10.
  void ConnectLocalDB(const QString& eventFile);
  void CloseLocalDB();
  const QString& RaceDatabase() const { return fRaceDatabase; }
  // The registration row as stored (EventID below 1: not registered).
  TRacePodexRecord GetRacePodex();
  // An edit of the registration row, written by CommitData and dropped by RollbackData.
  void SetRacePodex(const TRacePodexRecord& record);
  // Writes a pending edit of the registration row in one short transaction through the gate.
  // The gate is never held between calls here, so forceUnlock changes nothing.
  void CommitData(bool forceUnlock = false);
  void RollbackData();
  // Forgets the cached event-file rows.
  void CloseClientDataSets();
  // What runs while the event-file connection waits at the transaction gate.
  void SetGateWaitHook(TGateWaitHook hook) { fGateWaitHook = std::move(hook); }

  // ---- the server

  void SetConfig(const TRemoteSiteConfig& config);
  const TRemoteSiteConfig& Config() const { return fConfig; }
  // Connects unless connected; false without an attempt while the computer is off-line or
  // the server gives no answer. A connection the server or the certificate check refuses
  // raises EPgError.
  bool Connect();
  void Disconnect();
  // On-line, the server answers, and connected.
  bool IsRacePodexConnected();
  // Up to four TCP connects to the server's port, 1000 ms each; true at the first that
  // succeeds.
  bool PingServer();
  bool EventExists(int eventID);

  // Creates the event on the server from the registration row, with every race; returns the
  // server's event id.
  int RegisterEvent();
  // The full update: every race (currentRaceID < 1) or the race being timed. A run number
  // below 1 with a race closes that race's run (waiting racers become DNS).
  TUpdateEventResult UpdateEvent(int currentRaceID, int currentRunNumber);
  // Sends one racer's run of one race (the racer's start number in the run finds the run
  // row). newRacer: the racer was just added (a not yet started run counts as waiting).
  TRacerSendResult UpdateRacer(const TSkiRacerRecord& racer, int raceID, int runNumber, bool newRacer);
  // Removes the event from the server and clears every server id in the event file.
  void DeleteEvent();
  // A running update stops at its next check and rolls back.
  void Terminate() { fTerminate = true; }

  // ---- state

  int EventID() const { return fRPEventID; }
  int EventTimedCnt() const { return fEventTimedCnt; }
  double GLVersion() const { return fGLVersion; }
  double GLMinVersion() const { return fGLMinVersion; }
  TRacePodexVersion RacePodexVer() const { return fRacePodexVer; }
  // The event is gone from the server (a sender stops).
  bool Terminating() const { return fTerminating; }
  bool UsingThread() const { return false; }
  void SetOnRaceUpdate(TRaceUpdateEvent handler) { fOnRaceUpdate = std::move(handler); }
  void SetOnTransaction(TTransactionEvent handler) { fOnTransaction = std::move(handler); }
  void SetCloseRPDS(bool close) { fCloseRPDS = close; }
  void SetNetworkOnlineCheck(TNetworkOnlineCheck check) { fNetworkOnline = std::move(check); }
  // The server connection (tests watch and fail its commands).
  TPgConnection& Server() { return fServer; }
  bool RaceHasEventColumn() const { return fRaceEventColumn; }
  bool RunHasEventColumn() const { return fRunEventColumn; }

  // The program's version as the server compares it ("3.3.7" reads 3.3).
  static double ProgramVersion(const QString& versionText);

 private:
  // ---- the event file, as read at the start of an operation
  struct TLocalRace {
    int raceID = 0;
    TRaceType type = OneRunDownhill;
    TDateTime raceDate = 0;
    QString course;
    TRaceState state = rsLoadRun1;
    TDateTime run1Start = NoTime;
    TDateTime run2Start = NoTime;
    int rpid = 0;  // server race group; 0 none
    bool scored = false;
    TRaceLevel level = rlUSSA;
    QString name, state2, country, division, skiArea;
  };
  struct TLocalRacer {
    QString name, team, ageClass;
    TGender gender = Women;
    int rpid = 0;  // server racer; 0 none
  };
  struct TRunRow {
    int raceID = 0;
    int racerID = 0;
    int run = 1;
    int startNum = 0;
    TDateTime runTime = NoTime;
    TRacerState state = TRacerState::DNS;
    QString bib;
    bool hasEntry = false;  // a RaceData row
    bool deleted = false;
    bool hasRacer = false;  // a Racers row
  };
  struct TLocalData {
    bool loaded = false;
    TRacePodexRecord podex;
    int currentRaceID = 1;
    std::vector<TLocalRace> races;  // RaceID order
    std::map<int, TLocalRacer> racers;
    std::vector<TRunRow> runs;  // RaceID, RacerID, RunNumber order
    std::map<int, std::vector<QString>> classes;  // RaceID -> its age classes, in order
  };
  // Event-file writes waiting for the server's commit.
  struct TLocalWrites {
    std::map<int, int> racerRPID;  // RacerID -> server racer
    std::map<int, int> raceRPID;   // RaceID -> server race group
    std::optional<int> eventID;    // 0: clear
    bool clearAll = false;         // every server id
    std::optional<TRacePodexRecord> podex;
    bool Empty() const {
      return racerRPID.empty() && raceRPID.empty() && !eventID && !clearAll && !podex;
    }
  };

  // ---- the server's rows of the event
  struct TSrvGroup {
    QString type;
    QString course;
    int runs = 0;
    double first = 0;   // epoch seconds
    double second = 0;  // epoch seconds
    int currentRun = 0;
  };
  struct TSrvRace {
    int groupID = 0;
    int rank = 0;
  };
  struct TSrvRacer {
    QString name, ageClass, gender, team;
  };
  // (racer, run, race): a racer's rows walked in run order.
  using TRunKey = std::tuple<int, int, int>;
  struct TSrvRun {
    int startOrder = 0;
    int bib = 0;
    TDateTime runTime = NoTime;
    QString status;
  };
  struct TAgeClassRace {
    QString ageClass;
    int rank = 0;  // 0: unranked (shared race)
    int raceID = 0;  // below 1: none yet
  };
  // The values of one racer's run as they are sent.
  struct TRunValues {
    QString name, ageClass, team;
    TGender gender = Women;
    QString bib;
    int startNum = 0;
    TRacerState state = TRacerState::DNS;
    TDateTime runTime = NoTime;
  };
  struct TBulkRacer {
    int racerID = 0;
    int recordType = 0;
    TSrvRacer values;
  };
  struct TBulkRun {
    int raceID = 0, racerID = 0, run = 0;
    int recordType = 0;
    TSrvRun values;
    int oldRaceID = 0;
  };
  enum TRecordType { kDelete = 0, kInsert = 1, kUpdate = 2 };

  class TOperation;

  // Event file (RemoteDMLocal.cpp).
  void RequireLocal() const;
  void CacheLocalData();
  void ReadRacePodexRow(TLocalData& data);
  void ReadLocalEventID();
  const TLocalRace* LocalRace(int raceID) const;
  TLocalRace* LocalRace(int raceID);
  int LocalRacerServerID(int racerID) const;
  void ApplyLocalWrites();
  void WriteLocal(const std::function<void(TSqliteConnection&)>& write);

  // Server connection.
  void OpenServer();
  void AfterConnect();
  void CheckServerVersion();
  bool NetworkOnline();
  TPgResult Exec(const QString& sql, const TPgParams& params = TPgParams());
  void StartRemoteTransaction();
  void ApplyRemoteUpdates();
  void RollbackRemote();
  void Progress(TRaceUpdatingState state);
  std::vector<int> NextSequenceIDs(const std::vector<QString>& sequences);
  std::vector<int> SequenceBlock(const QString& sequence, int count);
  int NextRacerID();

  // Server tables.
  void OpenRemoteTables(int eventID, int scope, bool silent);
  void ReadGroups(int eventID);
  void ReadRaces(int eventID);
  void ReadRacers(int eventID);
  void ReadRuns(int eventID);
  void ReadAgeClasses();
  void CloseRemoteTables();
  void AddRunRows(TPgResult& rows);

  // Algorithms.
  void UpdateEventData(int eventID, int currentRaceID, bool registration, int groupID, int raceID);
  int UpdateRaceGroup(TLocalRace& race, bool timedNow, int givenGroupID, int givenRaceID);
  std::vector<TAgeClassRace> AgeClassRaceIDs(const TLocalRace& race, int groupID) const;
  void UpdateAgeClassRaces(int groupID, const TLocalRace& race, int firstRaceID);
  void InsertRaceRow(int id, int groupID, int rank);
  void DeleteRaceRow(int id);
  void DeleteUnused();
  void SendRaceRacers(TLocalRace& race, int currentRaceID, int currentRunNumber);
  void SendRacerRun(const TRunValues& values, int raceID, bool timedNow, bool isNew, int& serverRacerID, int run);
  void WriteRacer(int id, const TSrvRacer& values, TRecordType type);
  void MoveRun(const TRunKey& from, int toRace);
  void WriteRun(const TRunKey& key, const TSrvRun& values, TRecordType type);
  void RecordRacerChange(int racerID, const TSrvRacer& values, TRecordType type);
  void RecordRunChange(const TRunKey& key, const TSrvRun& values, TRecordType type, std::optional<int> movedFrom);
  void LoadBulkChanges();
  QString RaceFilter() const;
  QString RunFilter() const;
  QString RunStatus(TRacerState state, int run, bool timedNow) const;

  TRemoteSiteConfig fConfig;
  TPgConnection fServer;
  TSqliteConnection fLocal;
  TGateWaitHook fGateWaitHook;
  TNetworkOnlineCheck fNetworkOnline;

  bool fCloseRPDS = false;
  int fEventTimedCnt = 0;
  TRaceUpdateEvent fOnRaceUpdate;
  TTransactionEvent fOnTransaction;
  QString fRaceDatabase;
  TRacePodexVersion fRacePodexVer = rpv1d00;
  int fRacerIDX = -1;
  std::vector<int> fRacerSeqNums;
  TRaceState fRaceState = rsLoadRun1;
  int fRetryCount = 0;
  int fRPEventID = 0;
  bool fScored = false;
  double fGLMinVersion = 0;
  double fGLVersion = 0;
  bool fTerminate = false;
  bool fTerminating = false;
  bool fRaceEventColumn = false;
  bool fRunEventColumn = false;
  QStringList fUpdateRacerColumns;
  QStringList fUpdateRunColumns;
  bool fOwnTransaction = false;  // a server transaction this module started is open

  TLocalData fData;
  TLocalWrites fWrites;
  std::optional<TRacePodexRecord> fPodexEdit;
  // Server ids drawn for newcomers (RacerID -> id) until the event file holds them.
  std::map<int, int> fDrawnRacerIDs;

  std::optional<std::pair<double, double>> fEventDates;  // the event row's dates; NaN: NULL
  bool fEventOpen = false;
  bool fEventRowFound = false;
  bool fGroupsOpen = false, fRacesOpen = false, fRacersOpen = false, fRunsOpen = false;
  std::map<int, TSrvGroup> fGroups;
  std::map<int, TSrvRace> fRaces;
  std::map<int, TSrvRacer> fRacers;
  std::map<TRunKey, TSrvRun> fRuns;
  std::map<QString, int> fAgeClasses;  // name -> rank
  bool fAgeClassesOpen = false;

  bool fLocalUpdate = false;  // racer and run writes go into the bulk tables
  std::vector<TBulkRacer> fUpdateRacerDS;
  std::map<int, size_t> fUpdateRacerIndex;
  std::vector<TBulkRun> fUpdateRaceInfoDS;
  std::map<TRunKey, size_t> fUpdateRunIndex;
};
