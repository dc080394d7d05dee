// The live-results module's event-file side and its server connection: binding to the event
// file, reading it into memory, the short transaction that writes the server's ids back, and
// connecting, pinging, reconnecting and the server transaction.

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QThread>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/liveresults/RemoteDM.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/EventFile.h"
#include "eventdata/RaceTypes.h"

namespace {

// The one instance handed out by Instance; ReleaseInstance destroys it, which rolls back its own
// server transaction and releases its gate hold.
std::unique_ptr<TRemoteDM> gInstance;

// A date column written as ISO text (or, by older files, as a day number).
TDateTime ColumnDay(const TSqliteStatement& st, int col) {
  // A Text column is parsed as a date, and an Integer or Float column is taken as a day number.
  // Any other type, or a value that yields no valid date, falls back to today's date, so a race
  // always has a date.
  QDate d;
  if (st.ColumnType(col) == TSqliteType::Text)
    d = st.ColumnDate(col);
  else if (st.ColumnType(col) == TSqliteType::Integer || st.ColumnType(col) == TSqliteType::Float)
    d = DateTimeToDate(st.ColumnDouble(col));
  if (!d.isValid()) d = QDate::currentDate();
  return DateToDateTime(d);
}

// NULL means the run or start has no time; any other value is used as the stored number unchanged.
TDateTime ColumnTime(const TSqliteStatement& st, int col) {
  return st.IsNull(col) ? NoTime : st.ColumnDouble(col);
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// One TCP connect to the first IPv4 address of host, at most timeoutMs.
bool TcpAnswers(const QString& host, int port, int timeoutMs) {
  // Only IPv4 stream addresses are asked for, and only the first one returned is tried. A failed
  // lookup, or an empty one, returns false without opening a socket.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const QByteArray service = QByteArray::number(port);
  if (::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || found == nullptr)
    return false;
  // The address is copied out before freeaddrinfo releases the list it lives in.
  sockaddr_storage address{};
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  const socklen_t length = found->ai_addrlen;
  ::freeaddrinfo(found);
  // The socket is non-blocking, so connect returns at once, usually with EINPROGRESS, and poll
  // bounds the wait to timeoutMs.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // poll returns 1 once the socket is writable, and SO_ERROR then tells whether the connect
    // succeeded or was refused. A timeout (0) or a poll error leaves ok false.
    if (::poll(&p, 1, timeoutMs) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

// ---- making and binding

TRemoteDM::TRemoteDM(TRemoteSiteConfig config) : fConfig(std::move(config)) {
  // The lowest program version the server accepts starts 0.01 below the program's own: "3.3.7"
  // gives 3.3 and a minimum of 3.29. CheckServerVersion may replace it after a connect.
  fGLVersion = ProgramVersion(MsgText(TMsg::MwVersionText));
  fGLMinVersion = fGLVersion - 0.01;
}

// Delegates for the version fields, then binds. A file older than format 2.10 throws out of the
// constructor.
TRemoteDM::TRemoteDM(TRemoteSiteConfig config, const QString& eventFile) : TRemoteDM(std::move(config)) {
  ConnectLocalDB(eventFile);
}

// A destructor must not throw, so a failing rollback is swallowed. The gate hold tied to the
// event-file handle is released only while a file is bound.
TRemoteDM::~TRemoteDM() {
  try {
    RollbackRemote();
  } catch (...) {
  }
  fServer.Close();
  if (fLocal.IsOpen()) TransactionGate().Release(fLocal.Handle());
}

// The first call makes the instance already bound to the file. Later calls apply the settings
// first, which disconnects if the server changed, then rebind to a different file or only reread
// the event id.
TRemoteDM& TRemoteDM::Instance(const QString& eventFile, const TRemoteSiteConfig& config) {
  if (!gInstance) {
    gInstance = std::make_unique<TRemoteDM>(config, eventFile);
    return *gInstance;
  }
  gInstance->SetConfig(config);
  if (!SamePath(gInstance->fRaceDatabase, eventFile))
    gInstance->ConnectLocalDB(eventFile);
  else
    gInstance->ReadLocalEventID();
  return *gInstance;
}

bool TRemoteDM::HasInstance() {
  return gInstance != nullptr;
}

void TRemoteDM::ReleaseInstance() {
  gInstance.reset();
}

// Traced: "3.3.7" has its dot at 1, end stops at 2 on the digit '3', and left(3) gives "3.3". "3."
// keeps "3." and is chopped to "3". Text without a dot is parsed whole. Text that does not parse
// gives 0.
double TRemoteDM::ProgramVersion(const QString& versionText) {
  // Cut after the first digit that follows the first ".": "3.3.7" -> "3.3".
  QString text = versionText.trimmed();
  const qsizetype dot = text.indexOf(u'.');
  if (dot >= 0) {
    qsizetype end = dot + 1;
    while (end < text.size() && !text[end].isDigit()) ++end;
    // The min keeps the cut inside the text when no digit follows the dot, for example in
    // "3.beta".
    text = text.left(std::min(end + 1, text.size()));
    if (text.endsWith(u'.')) text.chop(1);
  }
  return ParseDouble(text).value_or(0);
}

// Any change to host, port, database, user, CA file or password closes the connection, so the next
// Connect uses the new values. The command timeout is applied on every call, even when the server
// stays the same.
void TRemoteDM::SetConfig(const TRemoteSiteConfig& config) {
  const bool sameServer = config.Host() == fConfig.Host() && config.port == fConfig.port &&
                          config.database == fConfig.database && config.user == fConfig.user &&
                          config.caFile == fConfig.caFile && config.password == fConfig.password;
  fConfig = config;
  fServer.SetTimeout(config.commandTimeout);
  if (!sameServer) Disconnect();
}

// The old binding is closed before the new file is opened. If the open or the format check throws,
// the instance is left with no file bound. Ids drawn for newcomers belong to the old file and are
// dropped.
void TRemoteDM::ConnectLocalDB(const QString& eventFile) {
  CloseLocalDB();
  TSqliteConnection db = OpenEventFile(eventFile, TSqliteOpenMode::ReadWrite);
  const TEventFileFormat format = ReadEventFileFormat(db);
  if (format.version == sfvInvalid || format.version < sfv2s10)
    throw ERemoteDM(TMsg::RpOldEventFile, {eventFile, format.versionText});
  fLocal = std::move(db);
  fRaceDatabase = eventFile;
  fDrawnRacerIDs.clear();
  ReadLocalEventID();
}

// Pending id writes and a pending registration edit are discarded along with the cache; nothing is
// written to the file.
void TRemoteDM::CloseLocalDB() {
  if (fLocal.IsOpen()) TransactionGate().Release(fLocal.Handle());
  fLocal = TSqliteConnection();
  fRaceDatabase.clear();
  fData = TLocalData();
  fWrites = TLocalWrites();
  fPodexEdit.reset();
}

// Every event-file read and write calls this first, so an unbound instance trips the assertion
// before any SQL runs.
void TRemoteDM::RequireLocal() const {
  GL_ASSERT(fLocal.IsOpen());
}

// ---- reading the event file

void TRemoteDM::ReadRacePodexRow(TLocalData& data) {
  // Only the first row by RowID is read; with no row at all the record stays default. Columns are
  // looked up by name, so a file without a column such as Country gives empty text. A missing or
  // NULL EventID reads as -1.
  data.podex = TRacePodexRecord();
  TSqliteStatement st = fLocal.Prepare(u"SELECT RowID, * FROM RacePodex ORDER BY RowID LIMIT 1");
  if (!st.Step()) return;
  const auto text = [&](const char* column) {
    const int c = st.ColumnIndex(QString::fromLatin1(column));
    return c < 0 ? QString() : st.ColumnText(c).trimmed();
  };
  data.podex.SetRaceName(text("RaceName"));
  data.podex.SetState(text("State"));
  data.podex.SetCountry(text("Country"));
  data.podex.SetDivision(text("Division"));
  data.podex.SetSkiArea(text("SkiArea"));
  data.podex.SetPassword(text("Password"));
  const int c = st.ColumnIndex(u"EventID");
  data.podex.rpRacePodexID = c < 0 ? -1 : static_cast<int32_t>(st.ColumnOptInt64(c).value_or(-1));
}

// The clamp turns -1 (no EventID) and any negative id into 0, which means not registered.
void TRemoteDM::ReadLocalEventID() {
  RequireLocal();
  TLocalData data;
  ReadRacePodexRow(data);
  fRPEventID = std::max(0, static_cast<int>(data.podex.rpRacePodexID));
}

// A pending edit from SetRacePodex wins over the stored row until CommitData or RollbackData.
TRacePodexRecord TRemoteDM::GetRacePodex() {
  if (fPodexEdit) return *fPodexEdit;
  RequireLocal();
  TLocalData data;
  ReadRacePodexRow(data);
  return data.podex;
}

void TRemoteDM::SetRacePodex(const TRacePodexRecord& record) {
  fPodexEdit = record;
}

// The edit joins any server ids still waiting, and all of them are written in one transaction.
void TRemoteDM::CommitData(bool /*forceUnlock*/) {
  if (fPodexEdit) {
    fWrites.podex = *fPodexEdit;
    fPodexEdit.reset();
  }
  ApplyLocalWrites();
}

// This drops the ids waiting to be written as well as the edit. fDrawnRacerIDs is left as is, so a
// repeated send reuses the same drawn ids.
void TRemoteDM::RollbackData() {
  fPodexEdit.reset();
  fWrites = TLocalWrites();
}

// Pending writes and drawn ids are kept; only the cached rows go, and loaded becomes false.
void TRemoteDM::CloseClientDataSets() {
  fData = TLocalData();
}

// Everything is read into a local TLocalData and swapped into fData only after the read
// transaction commits. An exception therefore leaves the previous cache untouched.
void TRemoteDM::CacheLocalData() {
  RequireLocal();
  TLocalData data;
  // One read transaction: the rows agree with each other. Nothing stays open afterwards.
  TSqliteTransaction tx(fLocal, TSqliteTxMode::Deferred);
  ReadRacePodexRow(data);
  // A missing or non-numeric LastRaceID counts as race 1.
  data.currentRaceID = static_cast<int>(
      ParseInt(fLocal.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = 'LastRaceID'").value_or(QString()))
          .value_or(1));
  {
    TSqliteStatement st = fLocal.Prepare(
        u"SELECT RaceID, Event, RaceDate, CourseName, RaceState, Run1StartTime, Run2StartTime, RacePodexID, "
        u"Scored, RaceLevel, RaceName, State, Country, Division, SkiArea FROM RaceInfo ORDER BY RaceID");
    while (st.Step()) {
      TLocalRace r;
      r.raceID = st.ColumnInt(0);
      // Stored numbers are clamped into their enum's range, so a value such as Event 99 becomes
      // the last race type instead of an invalid enumerator. The same is done for race state (0 to
      // 3), gender (0 to 2) and racer state (0 to 7).
      r.type = static_cast<TRaceType>(std::clamp(st.ColumnInt(1), 0, kRaceTypeCount - 1));
      r.raceDate = ColumnDay(st, 2);
      r.course = st.ColumnText(3).trimmed();
      r.state = static_cast<TRaceState>(std::clamp(st.ColumnInt(4), 0, 3));
      r.run1Start = ColumnTime(st, 5);
      r.run2Start = ColumnTime(st, 6);
      // A negative id is stored as 0, meaning the race has no server race group yet.
      r.rpid = std::max(0, st.ColumnInt(7));
      r.scored = st.ColumnInt(8) != 0;
      r.level = StrToRaceLevel(st.ColumnText(9));
      r.name = st.ColumnText(10).trimmed();
      r.state2 = st.ColumnText(11).trimmed();
      r.country = st.ColumnText(12).trimmed();
      r.division = st.ColumnText(13).trimmed();
      r.skiArea = st.ColumnText(14).trimmed();
      data.races.push_back(r);
    }
  }
  {
    TSqliteStatement st = fLocal.Prepare(u"SELECT RacerID, Name, Team, AgeClass, Gender, RacerRPID FROM Racers");
    while (st.Step()) {
      TLocalRacer r;
      r.name = st.ColumnText(1).trimmed();
      r.team = st.ColumnText(2).trimmed();
      r.ageClass = st.ColumnText(3).trimmed();
      r.gender = static_cast<TGender>(std::clamp(st.ColumnInt(4), 0, 2));
      r.rpid = std::max(0, st.ColumnInt(5));
      // Racers are keyed by RacerID; if a RacerID repeats, emplace keeps the first row.
      data.racers.emplace(st.ColumnInt(0), r);
    }
  }
  {
    // Every run row of a race: one without a race entry or without a racer is reported, so
    // the joins keep the run rows.
    TSqliteStatement st = fLocal.Prepare(
        u"SELECT T1.RaceID, T1.RacerID, T1.RunNumber, T1.StartNum, T1.RunTime, T1.RacerState, T2.Bib, "
        u"T2.RacerID IS NOT NULL, T2.Deleted, T3.RacerID IS NOT NULL "
        u"FROM RunData T1 JOIN RaceInfo T4 ON T4.RaceID = T1.RaceID "
        u"LEFT JOIN RaceData T2 ON T2.RaceID = T1.RaceID AND T2.RacerID = T1.RacerID "
        u"LEFT JOIN Racers T3 ON T3.RacerID = T1.RacerID "
        u"ORDER BY T1.RaceID, T1.RacerID, T1.RunNumber");
    // The inner join with RaceInfo leaves out run rows whose race has no RaceInfo row. The ORDER
    // BY gives runs the RaceID, RacerID, RunNumber order that TLocalData promises.
    while (st.Step()) {
      TRunRow r;
      r.raceID = st.ColumnInt(0);
      r.racerID = st.ColumnInt(1);
      r.run = st.ColumnInt(2);
      r.startNum = st.ColumnInt(3);
      r.runTime = ColumnTime(st, 4);
      r.state = static_cast<TRacerState>(std::clamp(st.ColumnInt(5), 0, 7));
      r.bib = st.ColumnText(6).trimmed();
      r.hasEntry = st.ColumnInt(7) != 0;
      r.deleted = st.ColumnInt(8) != 0;
      r.hasRacer = st.ColumnInt(9) != 0;
      data.runs.push_back(r);
    }
  }
  {
    // The age classes entered in each race (a racer deleted from the race no longer counts).
    TSqliteStatement st = fLocal.Prepare(
        u"SELECT T2.RaceID, T1.AgeClass, count(*) FROM Racers T1 "
        u"JOIN RunData T2 ON T2.RacerID = T1.RacerID "
        u"JOIN RaceData T3 ON T3.RacerID = T1.RacerID AND T3.RaceID = T2.RaceID AND T3.Deleted = 0 "
        u"GROUP BY T2.RaceID, T1.AgeClass ORDER BY T2.RaceID, T1.AgeClass");
    while (st.Step()) data.classes[st.ColumnInt(0)].push_back(st.ColumnText(1).trimmed());
  }
  tx.Commit();
  data.loaded = true;
  fData = std::move(data);
  // After a full read, the cached event id follows the file, with the same clamp as
  // ReadLocalEventID.
  fRPEventID = std::max(0, static_cast<int>(fData.podex.rpRacePodexID));
}

// A linear search that returns nullptr when the race is not cached. The pointer stays valid only
// until fData is replaced.
const TRemoteDM::TLocalRace* TRemoteDM::LocalRace(int raceID) const {
  for (const TLocalRace& r : fData.races)
    if (r.raceID == raceID) return &r;
  return nullptr;
}

TRemoteDM::TLocalRace* TRemoteDM::LocalRace(int raceID) {
  for (TLocalRace& r : fData.races)
    if (r.raceID == raceID) return &r;
  return nullptr;
}

// The id stored in the event file comes first. A drawn id not yet written back comes next, and 0
// means the racer has no server id.
int TRemoteDM::LocalRacerServerID(int racerID) const {
  const auto racer = fData.racers.find(racerID);
  if (racer != fData.racers.end() && racer->second.rpid > 0) return racer->second.rpid;
  const auto drawn = fDrawnRacerIDs.find(racerID);
  return drawn == fDrawnRacerIDs.end() ? 0 : drawn->second;
}

// ---- writing the event file

void TRemoteDM::WriteLocal(const std::function<void(TSqliteConnection&)>& write) {
  // Acquire reports whether this call took the gate, and only then is the gate released, on the
  // normal path and on the exception path alike. The Immediate transaction takes SQLite's write
  // lock at its start, so the write cannot fail partway for want of the lock.
  RequireLocal();
  const void* key = fLocal.Handle();
  const bool took = TransactionGate().Acquire(key, fGateWaitHook);
  try {
    TSqliteTransaction tx(fLocal, TSqliteTxMode::Immediate);
    write(fLocal);
    tx.Commit();
  } catch (...) {
    if (took) TransactionGate().Release(key);
    throw;
  }
  if (took) TransactionGate().Release(key);
}

// fWrites is taken out and reset before writing, because a moved-from std::optional still holds
// its value. If the write throws, the batch is gone but fDrawnRacerIDs is unchanged, so a repeated
// send draws no new ids.
void TRemoteDM::ApplyLocalWrites() {
  if (fWrites.Empty()) return;
  const TLocalWrites writes = std::move(fWrites);
  fWrites = TLocalWrites();
  WriteLocal([&](TSqliteConnection& db) {
    // Clearing comes first, so ids set in the same batch survive it.
    if (writes.clearAll) {
      db.Exec(u"UPDATE Racers SET RacerRPID = NULL");
      db.Exec(u"UPDATE RaceInfo SET RacePodexID = NULL");
    }
    if (writes.podex || writes.eventID) {
      // The row is created only when something is to be stored in it; DEFAULT VALUES leaves the
      // other columns at their defaults.
      if (db.QueryInt(u"SELECT count(*) FROM RacePodex").value_or(0) == 0) db.Exec(u"INSERT INTO RacePodex DEFAULT VALUES");
    }
    // Every update targets the lowest RowID, the same row ReadRacePodexRow reads.
    const QString firstRow = QStringLiteral(" WHERE RowID = (SELECT min(RowID) FROM RacePodex)");
    if (writes.podex) {
      const TRacePodexRecord& p = *writes.podex;
      db.Exec(QStringLiteral("UPDATE RacePodex SET RaceName = ?, State = ?, Division = ?, SkiArea = ?, Password = ?") +
                  firstRow,
              p.GetRaceName(), p.GetState(), p.GetDivision(), p.GetSkiArea(), p.GetPassword());
      // Older files may lack a Country column, so it is written only when the column exists.
      if (db.HasColumn(QStringLiteral("RacePodex"), QStringLiteral("Country")))
        db.Exec(QStringLiteral("UPDATE RacePodex SET Country = ?") + firstRow, p.GetCountry());
    }
    if (writes.eventID) {
      // An id of 0 or below is stored as NULL, which reads back as -1 and then as "not
      // registered".
      const std::optional<int> id = *writes.eventID > 0 ? std::optional<int>(*writes.eventID) : std::nullopt;
      db.Exec(QStringLiteral("UPDATE RacePodex SET EventID = ?") + firstRow, id);
    }
    // BindAll fills :RPID and then :RaceID in order, matching the racer statement's two positional
    // parameters.
    TSqliteStatement race = db.Prepare(u"UPDATE RaceInfo SET RacePodexID = :RPID WHERE RaceID = :RaceID");
    for (const auto& [raceID, rpid] : writes.raceRPID) {
      race.BindAll(rpid, raceID);
      race.Execute();
      race.Reset();
    }
    TSqliteStatement racer = db.Prepare(u"UPDATE Racers SET RacerRPID = ? WHERE RacerID = ?");
    for (const auto& [racerID, rpid] : writes.racerRPID) {
      racer.BindAll(rpid, racerID);
      racer.Execute();
      racer.Reset();
    }
  });
  // A drawn id is forgotten only once the file holds that same id. A different id drawn for the
  // racer in the meantime stays.
  for (const auto& [racerID, rpid] : writes.racerRPID) {
    const auto drawn = fDrawnRacerIDs.find(racerID);
    if (drawn != fDrawnRacerIDs.end() && drawn->second == rpid) fDrawnRacerIDs.erase(drawn);
  }
  if (writes.clearAll) fDrawnRacerIDs.clear();
  // A stored event id also updates the cached one; 0 marks the event as unregistered.
  if (writes.eventID) fRPEventID = std::max(0, *writes.eventID);
}

// ---- the server connection

bool TRemoteDM::NetworkOnline() {
  // An injected check decides alone. A loopback host is always on-line. Otherwise Qt's
  // reachability is consulted, but only on the application thread.
  const QString host = fConfig.Host();
  if (fNetworkOnline) return fNetworkOnline(host);
  if (IsLoopbackHost(host)) return true;
  // The network watcher lives on the application's thread; elsewhere, or without a watcher
  // for this platform, the computer counts as on-line.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || app->thread() != QThread::currentThread()) return true;
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return true;
  const QNetworkInformation* info = QNetworkInformation::instance();
  return info == nullptr || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

// Each attempt resolves the host again, so a dead server costs about four seconds plus lookup
// time.
bool TRemoteDM::PingServer() {
  const QString host = fConfig.Host();
  for (int attempt = 1; attempt <= 4; ++attempt) {
    if (TcpAnswers(host, fConfig.port, 1000)) return true;
  }
  return false;
}

// An open connection returns true without a ping. Otherwise the off-line check and the ping stop
// the call before any TLS attempt, and OpenServer throws when the server refuses.
bool TRemoteDM::Connect() {
  if (!NetworkOnline()) return false;
  if (fServer.IsOpen()) return true;
  if (!PingServer()) return false;
  OpenServer();
  return fServer.IsOpen();
}

// The flag is cleared without a rollback; closing the session ends any open PostgreSQL
// transaction. The age classes are read again after the next connect.
void TRemoteDM::Disconnect() {
  fOwnTransaction = false;
  fServer.Close();
  fAgeClassesOpen = false;
}

// Pings on every call, so each check can take seconds while the server is silent.
bool TRemoteDM::IsRacePodexConnected() {
  return NetworkOnline() && PingServer() && fServer.IsOpen();
}

// Used by Connect and by the reconnect in Exec. A new session has no open transaction, so the flag
// is cleared before opening.
void TRemoteDM::OpenServer() {
  fOwnTransaction = false;
  fServer.Open(fConfig.ConnectParams());
  AfterConnect();
}

// The schema is read on every connect. Whether race_info_race and race_info_racerraceinfo have an
// event_id column is recorded, and the bulk tables' columns are listed in ordinal order without
// id.
void TRemoteDM::AfterConnect() {
  fAgeClassesOpen = false;
  fRaceEventColumn = fRunEventColumn = false;
  fUpdateRacerColumns.clear();
  fUpdateRunColumns.clear();
  TPgResult cols = fServer.Exec(QStringLiteral(
      "SELECT table_name::text, column_name::text FROM information_schema.columns "
      "WHERE table_schema = current_schema() AND table_name IN ('race_info_race', 'race_info_racerraceinfo', "
      "'update_racers', 'update_racerraceinfo') ORDER BY table_name, ordinal_position"));
  for (int i = 0; i < cols.Rows(); ++i) {
    const QString table = cols.Text(i, 0);
    const QString column = cols.Text(i, 1);
    const bool isEvent = column.compare(QLatin1String("event_id"), Qt::CaseInsensitive) == 0;
    if (table == QLatin1String("race_info_race") && isEvent) fRaceEventColumn = true;
    if (table == QLatin1String("race_info_racerraceinfo") && isEvent) fRunEventColumn = true;
    // The bulk loads fill every column but "id".
    if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) continue;
    if (table == QLatin1String("update_racers")) fUpdateRacerColumns << column;
    if (table == QLatin1String("update_racerraceinfo")) fUpdateRunColumns << column;
  }
  CheckServerVersion();
}

// fServer.Exec is called directly instead of Exec, so a lost connection here cannot start Exec's
// reconnect, which would run AfterConnect again. Traced: "2 3.25" gives version 2 and a minimum of
// 3.25; "1" keeps version 1 and the computed minimum.
void TRemoteDM::CheckServerVersion() {
  fGLVersion = ProgramVersion(MsgText(TMsg::MwVersionText));
  fGLMinVersion = fGLVersion - 0.01;
  fRacePodexVer = rpv1d00;
  QString answer;
  try {
    TPgResult r = fServer.Exec(QStringLiteral("SELECT \"RacePodexVersion\"()::text"));
    if (r.Rows() != 1) return;
    answer = r.Text(0, 0).trimmed();
  } catch (const EPgError& e) {
    // A server without the procedure, or one that fails it, is version 1.
    if (e.ConnectionLost()) throw;
    return;
  }
  const qsizetype blank = answer.indexOf(u' ');
  const QString version = blank < 0 ? answer : answer.left(blank);
  if (blank >= 0) {
    if (const auto min = ParseDouble(answer.mid(blank + 1))) fGLMinVersion = *min;
  }
  if (ParseInt(version) == 2) fRacePodexVer = rpv2d00;
}

// Traced: losses one, two and three reconnect and retry, and a fourth loss in a row resets the
// count and throws. Any success resets the count. Errors that are not connection losses throw at
// once.
TPgResult TRemoteDM::Exec(const QString& sql, const TPgParams& params) {
  for (;;) {
    try {
      TPgResult r = fServer.Exec(sql, params);
      fRetryCount = 0;
      return r;
    } catch (const EPgError& e) {
      // Inside a transaction a lost connection took everything before it: the operation
      // fails and is repeated whole. Outside, the first three losses in a row reconnect.
      if (!e.ConnectionLost() || fOwnTransaction) throw;
      if (fRetryCount >= 3) {
        fRetryCount = 0;
        throw;
      }
      ++fRetryCount;
      OpenServer();
    }
  }
}

// Transactions do not nest. BEGIN runs before the flag is set, so a loss on BEGIN may still
// reconnect.
void TRemoteDM::StartRemoteTransaction() {
  if (fOwnTransaction) return;
  Exec(QStringLiteral("BEGIN"));
  fOwnTransaction = true;
  if (fOnTransaction) fOnTransaction(*this, ttStart);
}

// The flag is cleared before the commit, so a failed commit is not rolled back later by
// RollbackRemote or the destructor. The handler hears ttCommit on both outcomes.
void TRemoteDM::ApplyRemoteUpdates() {
  if (!fOwnTransaction) return;
  fOwnTransaction = false;
  try {
    fServer.Commit();
  } catch (...) {
    if (fOnTransaction) fOnTransaction(*this, ttCommit);
    throw;
  }
  if (fOnTransaction) fOnTransaction(*this, ttCommit);
}

// If Rollback throws, the flag is already cleared and the handler is not called.
void TRemoteDM::RollbackRemote() {
  if (!fOwnTransaction) return;
  fOwnTransaction = false;
  fServer.Rollback();
  if (fOnTransaction) fOnTransaction(*this, ttRollback);
}

void TRemoteDM::Progress(TRaceUpdatingState state) {
  if (fOnRaceUpdate) fOnRaceUpdate(state);
}

// One round trip draws one id from each sequence: two names give "SELECT
// nextval($1::text::regclass), nextval($2::text::regclass)". Any other row or column count throws.
std::vector<int> TRemoteDM::NextSequenceIDs(const std::vector<QString>& sequences) {
  GL_ASSERT(!sequences.empty() && sequences.size() <= 3);
  QString sql = QStringLiteral("SELECT nextval($1::text::regclass)");
  TPgParams params;
  params.Add(sequences[0]);
  for (size_t i = 1; i < sequences.size(); ++i) {
    sql += QStringLiteral(", nextval($%1::text::regclass)").arg(i + 1);
    params.Add(sequences[i]);
  }
  TPgResult r = Exec(sql, params);
  if (r.Rows() != 1 || r.Columns() != static_cast<int>(sequences.size()))
    throw ERemoteDM(TMsg::RpSequenceCount, {r.Columns()});
  std::vector<int> ids;
  for (int c = 0; c < r.Columns(); ++c) ids.push_back(r.Int(0, c));
  return ids;
}

// Draws count ids in one round trip and parses the array text, for example "{41,42,43}" into 41,
// 42 and 43. A count below 1 returns nothing without a query, and any part that is not an integer
// throws.
std::vector<int> TRemoteDM::SequenceBlock(const QString& sequence, int count) {
  if (count < 1) return {};
  TPgResult r = Exec(QStringLiteral("SELECT array_agg(a.b) FROM (SELECT nextval($1::text::regclass) AS b "
                                    "FROM generate_series(1, $2::int)) AS a"),
                     TPgParams(sequence, count));
  if (r.Rows() != 1 || r.IsNull(0, 0)) throw ERemoteDM(TMsg::RpSequenceBlock, {sequence});
  const QString text = r.Text(0, 0);
  const qsizetype open = text.indexOf(u'{');
  const qsizetype close = text.indexOf(u'}');
  if (open < 0 || close < open) throw ERemoteDM(TMsg::RpSequenceBlock, {sequence});
  std::vector<int> ids;
  for (const QString& part : text.mid(open + 1, close - open - 1).split(u',', Qt::SkipEmptyParts)) {
    const auto id = ParseInt(part);
    if (!id) throw ERemoteDM(TMsg::RpSequenceBlock, {sequence});
    ids.push_back(static_cast<int>(*id));
  }
  return ids;
}
