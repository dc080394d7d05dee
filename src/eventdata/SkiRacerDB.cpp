// The event database: opening and closing, the shared connection and instance, transactions.
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/Schema.h"
#include "eventdata/SkiRacerDBInternal.h"

namespace {

// The process-wide connection. Never destroyed at exit: closing it then could meet the
// gate and the SQLite layer already gone; the system closes the file.
std::shared_ptr<TEventConnection>& SharedSlot() {
  static auto* slot = new std::shared_ptr<TEventConnection>();
  return *slot;
}

// Main thread only: the shared object and the mode flags.
TSkiRacerDB* gInstance = nullptr;
int gInstanceCount = 0;
bool gCreating = false;
bool gCopyMode = false;
QString gTemplatePath;
TGateWaitHook gSharedWaitHook;
TNetSplitProvider gNetSplit;

// Marks a creation in progress for the length of a constructor.
class TCreateGuard {
 public:
  TCreateGuard() {
    if (gCreating) throw ESkiRaceDB(TMsg::DbAlreadyOpenInCreate);
    gCreating = true;
  }
  ~TCreateGuard() { gCreating = false; }
  TCreateGuard(const TCreateGuard&) = delete;
  TCreateGuard& operator=(const TCreateGuard&) = delete;
};

void SetMemVar(TSqliteConnection& db, const char* name, const QString& value) {
  db.Exec(u"UPDATE MemVars SET MemVal = ? WHERE MemVar = ?", value, name);
  if (db.Changes() == 0) db.Exec(u"INSERT INTO MemVars (MemVar, MemVal) VALUES (?, ?)", name, value);
}

// The shared connection was lost under us (the file was replaced or removed meanwhile).
bool ConnectionLost(const ESqliteError& e) {
  return e.ExtendedCode() == SQLITE_IOERR_FSTAT || e.Code() == SQLITE_IOERR;
}

}  // namespace

// ---- process-wide settings

void SetNetSplitProvider(TNetSplitProvider provider) {
  gNetSplit = std::move(provider);
}

bool NetSplitMode() {
  return gNetSplit ? gNetSplit() : false;
}

QString NormalizedBib(const QString& bib) {
  const QString t = bib.trimmed();
  bool allDigits = !t.isEmpty() && t.size() <= 9;
  for (QChar c : t) allDigits = allDigits && c >= u'0' && c <= u'9';
  if (!allDigits || (t.front() != u'0' || t.size() == 1)) return t;  // nothing to change
  return QString::number(t.toLongLong());
}

TDbValue BibValue(const QString& bib) {
  const QString n = NormalizedBib(bib);
  if (n.isEmpty()) return std::monostate();
  if (const auto v = ParseInt(n)) return *v;
  return n;
}

void UpdateChangedColumns(TEventConnection& conn, const char* table, const char* keyColumn, int64_t key,
                          const TFieldMap& map, const void* oldRow, const void* newRow) {
  const auto changed = ChangedColumns(map, oldRow, newRow);
  if (changed.empty()) return;
  QString sql = QStringLiteral("UPDATE %1 SET ").arg(QLatin1String(table));
  for (size_t i = 0; i < changed.size(); ++i) {
    if (i > 0) sql += QStringLiteral(", ");
    sql += QLatin1String(changed[i].first) + QStringLiteral(" = ?");
  }
  sql += QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(keyColumn));
  TCachedStatement st(conn, sql);
  int index = 0;
  for (const auto& c : changed) BindValue(*st, ++index, c.second);
  st->Bind(++index, static_cast<long long>(key));
  st->Execute();
}

// ---- the statement cache

TCachedStatement::TCachedStatement(TEventConnection& conn, const QString& sql) {
  auto it = conn.statements.find(sql);
  if (it == conn.statements.end() && conn.statements.size() >= TEventConnection::kMaxCached) {
    auto oldest = conn.statements.end();
    for (auto c = conn.statements.begin(); c != conn.statements.end(); ++c) {
      if (!c->second->busy && (oldest == conn.statements.end() || c->second->lastUse < oldest->second->lastUse))
        oldest = c;
    }
    if (oldest != conn.statements.end()) conn.statements.erase(oldest);
  }
  if (it == conn.statements.end() && conn.statements.size() < TEventConnection::kMaxCached) {
    it =
        conn.statements.emplace(sql, std::make_unique<TEventConnection::TCached>(conn.db.Prepare(sql))).first;
  }
  if (it != conn.statements.end() && !it->second->busy) {
    fEntry = it->second.get();
    fEntry->busy = true;
    fEntry->lastUse = ++conn.useClock;
    fSt = &fEntry->st;
  } else {
    fOwn.emplace(conn.db.Prepare(sql));
    fSt = &*fOwn;
  }
}

TCachedStatement::~TCachedStatement() {
  if (!fEntry) return;
  fEntry->st.Reset();
  fEntry->st.ClearBindings();
  fEntry->busy = false;
}

// ---- TEventConnection

void TEventConnection::Close() {
  statements.clear();
  db.Close();
}

TEventConnection::~TEventConnection() {
  statements.clear();
  if (!db.IsOpen()) return;
  try {
    if (db.InTransaction()) db.ExecScript(u"ROLLBACK");
  } catch (...) {
    // Closing rolls back as well.
  }
  TransactionGate().Release(GateKey());
}

// ---- TFileEventDB

void TFileEventDB::PostFileEvent(const TFileEventRecord& event) {
  if (fFileEvent) fFileEvent->PostEvent(event);
}

// ---- lifecycle

TSkiRacerDB::TSkiRacerDB(const QString& dbName, TDatabaseMode mode, TConnectionScope scope)
    : TFileEventDB(scope == TConnectionScope::Shared ? &FileEvent() : nullptr),
      fFileName(dbName),
      fPrivate(scope != TConnectionScope::Shared),
      fReader(scope == TConnectionScope::Reader) {
  if (fPrivate) {
    // Another thread's object or a reader: its own connection to an existing file, and none
    // of the main thread's process-wide state.
    GL_ASSERT(mode == dmOpenReadWrite);
    OpenFile(scope);
    return;
  }
  if (mode == dmOpenReadWrite && gCopyMode) {
    // A copy source: the file is copied as a whole later; nothing is opened.
    fSrcForCopy = true;
    fSrcFilePath = dbName;
    return;
  }
  TCreateGuard creating;
  switch (mode) {
    case dmCreateBlank: {
      if (SharedSlot() && SamePath(SharedSlot()->db.Path(), dbName)) SharedSlot().reset();
      CreateEventFile(dbName, TemplatePath());
      OpenFile(scope);
      break;
    }
    case dmCreateCopy: {
      // The file in use is never the target of a copy: it would be emptied before it is
      // read. Only a connection nobody uses any more is let go.
      if (SharedSlot() && SamePath(SharedSlot()->db.Path(), dbName)) {
        if (SharedSlot().use_count() > 1) throw ESkiRaceDB(TMsg::SchemaTargetIsOpen, {dbName});
        SharedSlot().reset();
      }
      if (TSqliteConnection::IsOpenInProcess(dbName)) throw ESkiRaceDB(TMsg::SchemaTargetIsOpen, {dbName});
      // Nothing is written at the file name until CopyFile has a finished copy (the file
      // there may be the very one to be copied); until then the target is an empty
      // private temporary database.
      auto conn = std::make_shared<TEventConnection>();
      conn->db.Open(QString(), TSqliteOpenMode::ReadWriteCreate);
      SharedSlot() = conn;
      fConn = conn;
      fCopyTarget = true;
      // Last, so that a failure above never leaves copy mode on.
      gCopyMode = true;
      break;
    }
    case dmOpenReadWrite:
      OpenFile(scope);
      break;
  }
}

void TSkiRacerDB::CopyFile(const TSkiRacerDB& source) {
  if (!fCopyTarget || !source.IsCopySource() || !gCopyMode || !fConn) throw ESkiRaceDB(TMsg::DbNotInCopyMode);
  const QString sourcePath = source.SourceFilePath();
  if (SamePath(sourcePath, fFileName)) throw ESkiRaceDB(TMsg::SchemaTargetIsSource, {fFileName});
  try {
    // The empty file made for the copy is replaced as a whole: the copy is built under a
    // temporary name and only a finished copy takes the file's place.
    if (SharedSlot() == fConn) SharedSlot().reset();
    fConn->Close();
    fConn.reset();
    WriteNewDatabaseFile(fFileName, sourcePath, [&](TSqliteConnection& db) {
      CopyDatabaseFile(db, fFileName, sourcePath, TCopySource::OriginalFile);
    });
    auto conn = std::make_shared<TEventConnection>();
    conn->db = OpenEventFile(fFileName);
    SharedSlot() = conn;
    fConn = conn;
  } catch (...) {
    fForceClose = true;
    throw;
  }
}

void TSkiRacerDB::OpenFile(TConnectionScope scope) {
  if (!QFileInfo(fFileName).isFile()) throw ERacerStreamFailed(TMsg::SchemaFileMissing, {fFileName});
  bool madeHere = false;
  if (scope == TConnectionScope::Shared && SharedSlot() && SamePath(SharedSlot()->db.Path(), fFileName)) {
    try {
      SharedSlot()->db.QueryText(u"SELECT MemVal FROM MemVars WHERE MemVar = ?", "LastRaceID");
      fConn = SharedSlot();
    } catch (const ESqliteError& e) {
      if (!ConnectionLost(e)) throw;
      SharedSlot().reset();
    }
  }
  if (!fConn) {
    if (scope == TConnectionScope::Shared) SharedSlot().reset();
    auto conn = std::make_shared<TEventConnection>();
    conn->db = OpenEventFile(fFileName);
    // A reader's connection is writable all the same, so that a journal left by a crash is
    // played back as on any open; it only refuses every write of its own.
    if (scope == TConnectionScope::Reader) {
      conn->db.Exec(u"PRAGMA query_only = ON");
    } else {
      EnsureOpenIndexes(conn->db);
    }
    if (scope == TConnectionScope::Shared) SharedSlot() = conn;
    fConn = conn;
    madeHere = true;
  }
  try {
    ReadFile();
  } catch (...) {
    // A file that cannot be read is not kept open for the next one who asks.
    if (madeHere && scope == TConnectionScope::Shared && SharedSlot() == fConn) SharedSlot().reset();
    fConn.reset();
    throw;
  }
}

void TSkiRacerDB::ReadFile() {
  const TEventFileFormat format = ReadEventFileFormat(Db());
  fSkiFileVersion = format.version;
  fVersionText = format.versionText;
  fRaceID = format.lastRaceID;
  ReadRaceList();
  DropRacerList();
  GetRaceInfo(0);
}

TSkiRacerDB::~TSkiRacerDB() {
  bool copyMode = false;
  if (!fPrivate) {
    if (gInstance == this) {
      gInstance = nullptr;
      gInstanceCount = 0;
    }
    if (fSrcForCopy) return;
    copyMode = gCopyMode;
    gCopyMode = false;
  }
  if (!fConn) return;
  try {
    // What is still open is rolled back first, so that the bookkeeping below never commits
    // a caller's unfinished work. A transaction another live object opened is left to it.
    if (Db().IsOpen() && InTransaction() && (fConn->txOwner == this || fConn->txOwner == nullptr)) {
      ExecCached(*fConn, QStringLiteral("ROLLBACK"));
      TransactionEnded(true);
    }
    if (!copyMode && !fReader && Db().IsOpen() && !Db().IsReadOnly() && fRaceID > 0) WriteMemVars();
  } catch (const std::exception&) {
    // A destructor reports nothing; the bookkeeping is not worth a failure at closing.
  }
  if (fConn->txOwner == this) fConn->txOwner = nullptr;
  if (fForceClose) {
    if (!fPrivate && SharedSlot() == fConn) SharedSlot().reset();
    fConn->Close();
  }
  fConn.reset();
}

void TSkiRacerDB::WriteMemVars() {
  TWriteScope scope(*this);
  SetMemVar(Db(), "LastUpdate", QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
  SetMemVar(Db(), "FileName", QFileInfo(fFileName).fileName());
  SetMemVar(Db(), "LastRaceID", QString::number(fRaceID));
  scope.Commit();
}

TSkiRacerDB& TSkiRacerDB::Instance(const QString& dbName, TDatabaseMode mode) {
  if (mode != dmOpenReadWrite) throw ESkiRaceDB(TMsg::DbInstanceCannotCreate);
  if (gCreating) throw ESkiRaceDB(TMsg::DbAlreadyOpenInCreate);
  if (gInstance) {
    if (!SamePath(gInstance->FileName(), dbName) && gInstance->FileName() != dbName) {
      throw ESkiRaceDB(TMsg::DbInstanceOtherFile);
    }
    ++gInstanceCount;
    return *gInstance;
  }
  auto* instance = new TSkiRacerDB(dbName, dmOpenReadWrite);
  gInstance = instance;
  gInstanceCount = 1;
  return *instance;
}

void TSkiRacerDB::ReleaseInstance() {
  if (!gInstance) return;
  if (--gInstanceCount > 0) return;
  TSkiRacerDB* instance = gInstance;
  gInstance = nullptr;
  delete instance;
}

void TSkiRacerDB::ReleaseAllDBs() {
  if (gInstance) {
    TSkiRacerDB* instance = gInstance;
    gInstance = nullptr;
    gInstanceCount = 0;
    delete instance;
  }
  if (SharedSlot()) {
    std::shared_ptr<TEventConnection> conn = std::move(SharedSlot());
    try {
      if (conn->db.IsOpen() && conn->db.InTransaction()) conn->db.ExecScript(u"ROLLBACK");
    } catch (const std::exception&) {
      // Closing rolls back as well.
    }
    TransactionGate().Release(conn->GateKey());
    conn->Close();
  }
}

void TSkiRacerDB::SetTemplatePath(const QString& path) {
  gTemplatePath = path;
}

QString TSkiRacerDB::TemplatePath() {
  return gTemplatePath.isEmpty() ? BlankTemplatePath() : gTemplatePath;
}

void TSkiRacerDB::SetSharedGateWaitHook(TGateWaitHook hook) {
  gSharedWaitHook = std::move(hook);
}

void TSkiRacerDB::SetGateWaitHook(TGateWaitHook hook) {
  fWaitHook = std::move(hook);
}

bool TSkiRacerDB::InCopyMode() {
  return gCopyMode;
}

TGateWaitHook TSkiRacerDB::WaitHook() const {
  if (fWaitHook) return *fWaitHook;
  return fPrivate ? TGateWaitHook() : gSharedWaitHook;
}

TSqliteConnection& TSkiRacerDB::Db() const {
  GL_ASSERT(fConn != nullptr);
  return fConn->db;
}

TSqliteConnection& TSkiRacerDB::RaceDB() {
  return Db();
}

TUpgradeResult TSkiRacerDB::UpgradeDB() {
  GL_ASSERT(!InTransaction());
  const TUpgradeResult result = UpgradeEventFile(Db());
  if (result == TUpgradeResult::Upgraded) {
    ++fConn->changeStamp;
    ReadFile();
  }
  return result;
}

TFileInfoRecord TSkiRacerDB::GetFileInfo() {
  fFileInfo = TFileInfoRecord();
  fFileInfo.SetProgramName(QString::fromLatin1(kEventFileProgram));
  fFileInfo.SetVersion(fVersionText);
  fFileInfo.SetFileName(QFileInfo(fFileName).fileName());
  fFileInfo.fiRecords = static_cast<SkierRange>(std::clamp(NumberOfRacers(), 0, 9999));
  return fFileInfo;
}

void TSkiRacerDB::CheckConstraint(const QString& column, const TDbValue& value, TConstraintDS ds, int run) {
  ::CheckConstraint(column, value, ds, run);
}

// ---- transactions

bool TSkiRacerDB::InTransaction() const {
  return Db().InTransaction();
}

void TSkiRacerDB::StartTransaction() {
  if (InTransaction()) return;
  const void* key = fConn->GateKey();
  const bool took = TransactionGate().Acquire(key, WaitHook());
  try {
    ExecCached(*fConn, QStringLiteral("BEGIN IMMEDIATE"));
  } catch (...) {
    if (took) TransactionGate().Release(key);
    throw;
  }
  fConn->txOwner = this;
}

void TSkiRacerDB::TransactionEnded(bool rolledBack) {
  fConn->txOwner = nullptr;
  TransactionGate().Release(fConn->GateKey());
  if (rolledBack) {
    // What this object keeps in memory may hold changes that are gone now.
    ++fConn->changeStamp;
    DropRacerList();
  }
}

void TSkiRacerDB::CommitTransaction(TMsg noTransaction) {
  if (!InTransaction()) throw ESkiRaceDB(noTransaction);
  // A failed commit leaves the transaction open: the caller rolls it back or tries again.
  ExecCached(*fConn, QStringLiteral("COMMIT"));
  TransactionEnded(false);
}

void TSkiRacerDB::CommitRaceInfo() {
  CommitTransaction(TMsg::DbNoTransactionRaceInfo);
}

void TSkiRacerDB::CommitRacerLoad() {
  CommitTransaction(TMsg::DbNoTransactionRacerLoad);
  fCache.reset();
  fRacerCnt = -1;
}

void TSkiRacerDB::CommitStartOrder() {
  CommitTransaction(TMsg::DbNoTransactionStartOrder);
  fRacerCnt = -1;
}

void TSkiRacerDB::DeleteCommit() {
  CommitTransaction(TMsg::DbNoTransactionDelete);
  fRacerCnt = -1;
  TFileEventRecord event;
  event.Kind = fekRacer;
  event.Change = rcDeleteCommit;
  PostFileEvent(event);
}

void TSkiRacerDB::RollbackRaceInfo() {
  if (InTransaction()) ExecCached(*fConn, QStringLiteral("ROLLBACK"));
  TransactionEnded(true);
}

void TSkiRacerDB::Savepoint(const QString& name) {
  GL_ASSERT(InTransaction());
  Db().ExecScript(QStringLiteral("SAVEPOINT ") + name);
}

void TSkiRacerDB::ReleaseSavepoint(const QString& name) {
  Db().ExecScript(QStringLiteral("RELEASE ") + name);
}

void TSkiRacerDB::RollbackToSavepoint(const QString& name) {
  if (Db().InTransaction()) {
    Db().ExecScript(QStringLiteral("ROLLBACK TO ") + name);
    Db().ExecScript(QStringLiteral("RELEASE ") + name);
  }
  // What this object keeps in memory may hold changes that are gone now.
  ++fConn->changeStamp;
  DropRacerList();
}

// ---- TWriteScope

TSkiRacerDB::TWriteScope::TWriteScope(TSkiRacerDB& db) : fDb(db) {
  if (db.InTransaction()) {
    ExecCached(*db.fConn, QStringLiteral("SAVEPOINT gl_write"));
    fSavepoint = true;
  } else {
    db.StartTransaction();
  }
}

void TSkiRacerDB::TWriteScope::Commit() {
  GL_ASSERT(!fDone);
  if (fSavepoint) {
    ExecCached(*fDb.fConn, QStringLiteral("RELEASE gl_write"));
  } else {
    ExecCached(*fDb.fConn, QStringLiteral("COMMIT"));
    fDb.TransactionEnded(false);
  }
  fDone = true;
}

TSkiRacerDB::TWriteScope::~TWriteScope() {
  if (fDone) return;
  try {
    TSqliteConnection& db = fDb.Db();
    TEventConnection& conn = *fDb.fConn;
    if (fSavepoint && db.InTransaction()) {
      ExecCached(conn, QStringLiteral("ROLLBACK TO gl_write"));
      ExecCached(conn, QStringLiteral("RELEASE gl_write"));
    } else if (db.InTransaction()) {
      ExecCached(conn, QStringLiteral("ROLLBACK"));
    }
    // A savepoint whose whole transaction SQLite has already rolled back ends it as well.
    if (!fSavepoint || !db.InTransaction()) fDb.TransactionEnded(true);
  } catch (const std::exception&) {
    // The error that brought us here is the one that matters.
  }
}
