/*
 * Wraps the SQLite C library for the event files: a connection that opens a file with the
 * program's options and counts, by canonical path, which files this process has open; statements
 * with typed binds and column reads; a scoped transaction; and a whole-database backup loop. A
 * connection hands out statements through Prepare, and ExecScript runs multi-statement text by
 * preparing one statement at a time and continuing on its tail. Every SQLite failure becomes an
 * ESqliteError that carries the extended result code when it matches the failing call.
 */
#include "eventdata/Sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <utility>

#include "common/Assert.h"

namespace {

// Files this process has open, by canonical path (the live-results sender opens its own
// connection on another thread, hence the lock).
std::mutex gOpenFilesLock;
// Open count per canonical path; a file opened by two connections holds 2, and its entry is erased
// when the count drops to zero.
std::map<QString, int> gOpenFiles;

// An empty path is ignored, since canonicalFilePath gives "" for a file it cannot resolve.
void RegisterOpen(const QString& canonical) {
  if (canonical.isEmpty()) return;
  std::lock_guard lock(gOpenFilesLock);
  ++gOpenFiles[canonical];
}

// A path that is not in the map is ignored; the entry goes once its count reaches zero or below.
void UnregisterOpen(const QString& canonical) {
  if (canonical.isEmpty()) return;
  std::lock_guard lock(gOpenFilesLock);
  auto it = gOpenFiles.find(canonical);
  if (it != gOpenFiles.end() && --it->second <= 0) gOpenFiles.erase(it);
}

// sqlite3_open_v2 takes the file name as UTF-8; on other systems the name is encoded the way Qt
// encodes file names for the file system.
QByteArray EncodePath(const QString& path) {
#ifdef Q_OS_WIN
  return path.toUtf8();
#else
  return QFile::encodeName(path);
#endif
}

// The extended code from the handle is used only when its low byte equals rc; otherwise it belongs
// to an earlier call and rc is reported. Without a handle only SQLite's generic text for rc is
// available.
[[noreturn]] void ThrowFor(sqlite3* db, int rc) {
  int code = rc;
  QString message;
  if (db) {
    const int last = sqlite3_extended_errcode(db);
    if ((last & 0xff) == (rc & 0xff)) code = last;
    message = QString::fromUtf8(sqlite3_errmsg(db));
  } else {
    message = QString::fromUtf8(sqlite3_errstr(rc));
  }
  throw ESqliteError(code, message);
}

}  // namespace

ESqliteError::ESqliteError(int extendedCode, const QString& sqliteMessage)
    : EGatelogError(sqliteMessage), fExtendedCode(extendedCode) {}

// ---- TSqliteConnection

TSqliteConnection::TSqliteConnection(const QString& path, TSqliteOpenMode mode) {
  // Open throws on any failure, so a constructed connection is always open.
  Open(path, mode);
}

TSqliteConnection::~TSqliteConnection() {
  Release();
}

// The source is left with a null handle and an empty canonical path, so its destructor neither
// closes nor unregisters the file.
TSqliteConnection::TSqliteConnection(TSqliteConnection&& other) noexcept
    : fDb(std::exchange(other.fDb, nullptr)),
      fPath(std::move(other.fPath)),
      fCanonicalPath(std::exchange(other.fCanonicalPath, QString())),
      fMode(other.fMode) {}

// The connection's own handle is closed and unregistered before it takes over the other's.
TSqliteConnection& TSqliteConnection::operator=(TSqliteConnection&& other) noexcept {
  if (this != &other) {
    Release();
    fDb = std::exchange(other.fDb, nullptr);
    fPath = std::move(other.fPath);
    fCanonicalPath = std::exchange(other.fCanonicalPath, QString());
    fMode = other.fMode;
  }
  return *this;
}

void TSqliteConnection::Open(const QString& path, TSqliteOpenMode mode) {
  // Opening an already open connection is a programming error; call Close first.
  GL_ASSERT(fDb == nullptr);
  int flags = 0;
  switch (mode) {
    case TSqliteOpenMode::ReadOnly:
      flags = SQLITE_OPEN_READONLY;
      break;
    case TSqliteOpenMode::ReadWrite:
      flags = SQLITE_OPEN_READWRITE;
      break;
    case TSqliteOpenMode::ReadWriteCreate:
      flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
  }
  // A connection belongs to one thread (the live-results sender opens its own), so SQLite's
  // lock around every call on it is not needed.
  flags |= SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  // SQLite can return a handle even when the open fails; that handle must still be closed, and
  // closing a null handle does nothing.
  const int rc = sqlite3_open_v2(EncodePath(path).constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The code and message are read before sqlite3_close, because closing frees the handle they
    // come from.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(db);
    throw ESqliteError(code, message);
  }
  // The handle and mode are stored before ApplyOptions, which reads both, and so that Release can
  // close the handle if an option fails.
  fDb = db;
  fPath = path;
  fMode = mode;
  try {
    ApplyOptions();
  } catch (...) {
    Release();
    throw;
  }
  // In-memory and empty-path (temporary) databases have no file and are never counted.
  if (!path.isEmpty() && path != QLatin1String(":memory:")) {
    fCanonicalPath = QFileInfo(path).canonicalFilePath();
    RegisterOpen(fCanonicalPath);
  }
}

void TSqliteConnection::ApplyOptions() {
  sqlite3_extended_result_codes(fDb, 1);
  SetBusyTimeout(kSqliteBusyTimeoutMs);
  ExecScript(u"PRAGMA foreign_keys = ON");
  // A read-only connection leaves the journal mode and sync level alone.
  if (fMode != TSqliteOpenMode::ReadOnly) {
    const auto journal = QueryText(u"PRAGMA journal_mode = DELETE");
    // A file another program keeps in WAL mode cannot be switched while it is in use.
    if (!journal || journal->compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
      throw ESqliteError(SQLITE_BUSY, QStringLiteral("unable to set journal mode DELETE"));
    }
    ExecScript(u"PRAGMA synchronous = FULL");
  }
}

// The file is unregistered before closing, even if the close then reports an error, and SQLite's
// result is returned.
int TSqliteConnection::Close() {
  if (!fDb) return SQLITE_OK;
  UnregisterOpen(fCanonicalPath);
  fCanonicalPath.clear();
  const int rc = sqlite3_close(fDb);
  // Statements still alive: let SQLite close the connection when the last one goes.
  if (rc != SQLITE_OK) sqlite3_close_v2(fDb);
  fDb = nullptr;
  return rc;
}

// The close result is discarded so that destructors and move assignment cannot throw.
void TSqliteConnection::Release() noexcept {
  if (fDb) Close();
}

TSqliteStatement TSqliteConnection::Prepare(QStringView sql) {
  GL_ASSERT(fDb != nullptr);
  return TSqliteStatement(fDb, sql);
}

// Each pass compiles only the first statement of the remaining text, runs it through all its rows,
// and continues with its tail; "BEGIN; COMMIT" runs "BEGIN", then " COMMIT". Text that compiles to
// no statement, such as a trailing comment, ends the loop.
void TSqliteConnection::ExecScript(QStringView sql) {
  GL_ASSERT(fDb != nullptr);
  QString rest = sql.toString();
  while (!rest.trimmed().isEmpty()) {
    TSqliteStatement st(fDb, rest);
    if (!st.IsValid()) break;
    st.Execute();
    rest = st.Tail();
  }
}

int64_t TSqliteConnection::LastInsertRowId() const {
  GL_ASSERT(fDb != nullptr);
  return sqlite3_last_insert_rowid(fDb);
}

int TSqliteConnection::Changes() const {
  GL_ASSERT(fDb != nullptr);
  return sqlite3_changes(fDb);
}

bool TSqliteConnection::InTransaction() const {
  GL_ASSERT(fDb != nullptr);
  // SQLite is in autocommit mode exactly when no transaction is open, so zero means a transaction
  // is active.
  return sqlite3_get_autocommit(fDb) == 0;
}

void TSqliteConnection::SetBusyTimeout(int ms) {
  GL_ASSERT(fDb != nullptr);
  sqlite3_busy_timeout(fDb, ms);
}

bool TSqliteConnection::ForeignKeysEnabled() {
  return QueryInt(u"PRAGMA foreign_keys").value_or(0) != 0;
}

void TSqliteConnection::SetForeignKeys(bool on) {
  // Setting foreign_keys has no effect inside a transaction, hence the assertion.
  GL_ASSERT(!InTransaction());
  ExecScript(on ? u"PRAGMA foreign_keys = ON" : u"PRAGMA foreign_keys = OFF");
}

// The name matches without regard to case; QueryInt gives no value when no row comes back.
bool TSqliteConnection::HasTable(const QString& name) {
  return QueryInt(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", name)
      .has_value();
}

bool TSqliteConnection::HasColumn(const QString& table, const QString& column) {
  return QueryInt(u"SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE", table, column)
      .has_value();
}

// The CREATE statement text stored for the object, or "" when no such object exists.
QString TSqliteConnection::StoredDefinition(const QString& type, const QString& name) {
  return QueryText(u"SELECT sql FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE", type, name)
      .value_or(QString());
}

// Canonical paths make a different spelling of the same file, or a symlink to it, match; a file
// that does not exist reports false.
bool TSqliteConnection::IsOpenInProcess(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) return false;
  std::lock_guard lock(gOpenFilesLock);
  return gOpenFiles.count(canonical) > 0;
}

void TSqliteConnection::Fail(int rc) const {
  ThrowFor(fDb, rc);
}

// ---- TSqliteStatement

TSqliteStatement::TSqliteStatement(sqlite3* db, QStringView sql) : fDb(db) {
  GL_ASSERT(db != nullptr);
  const QByteArray utf8 = sql.toUtf8();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &fStmt, &tail);
  if (rc != SQLITE_OK) {
    // A failed prepare can leave fStmt null, which Release tolerates; the destructor will not run
    // because the constructor throws.
    Release();
    ThrowFor(db, rc);
  }
  // The tail is the text after the compiled statement, up to the end of the buffer; it stays empty
  // when nothing follows.
  if (tail && *tail) fTail = QString::fromUtf8(tail, utf8.constData() + utf8.size() - tail);
}

TSqliteStatement::~TSqliteStatement() {
  Release();
}

TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept
    : fDb(other.fDb), fStmt(std::exchange(other.fStmt, nullptr)), fTail(std::move(other.fTail)) {}

TSqliteStatement& TSqliteStatement::operator=(TSqliteStatement&& other) noexcept {
  if (this != &other) {
    Release();
    fDb = other.fDb;
    fStmt = std::exchange(other.fStmt, nullptr);
    fTail = std::move(other.fTail);
  }
  return *this;
}

// fStmt is cleared so that a second Release, or the destructor after a move, does not finalize
// twice.
void TSqliteStatement::Release() noexcept {
  if (fStmt) sqlite3_finalize(fStmt);
  fStmt = nullptr;
}

void TSqliteStatement::Check(int rc) const {
  if (rc != SQLITE_OK) ThrowFor(fDb, rc);
}

// The name includes its prefix, such as ":id"; SQLite returns 0 for an unknown name, which the
// assertion rejects.
int TSqliteStatement::ParamIndex(const char* name) const {
  GL_ASSERT(fStmt != nullptr);
  const int i = sqlite3_bind_parameter_index(fStmt, name);
  GL_ASSERT(i > 0);
  return i;
}

int TSqliteStatement::ParamCount() const {
  return fStmt ? sqlite3_bind_parameter_count(fStmt) : 0;
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::nullptr_t) {
  GL_ASSERT(fStmt != nullptr);
  Check(sqlite3_bind_null(fStmt, index));
  return *this;
}

// Narrower integers are widened and stored as 64-bit values; a bool is stored as 0 or 1.
TSqliteStatement& TSqliteStatement::Bind(int index, int value) {
  return Bind(index, static_cast<long long>(value));
}
TSqliteStatement& TSqliteStatement::Bind(int index, unsigned value) {
  return Bind(index, static_cast<long long>(value));
}
TSqliteStatement& TSqliteStatement::Bind(int index, long value) {
  return Bind(index, static_cast<long long>(value));
}
TSqliteStatement& TSqliteStatement::Bind(int index, bool value) {
  return Bind(index, value ? 1LL : 0LL);
}

TSqliteStatement& TSqliteStatement::Bind(int index, long long value) {
  GL_ASSERT(fStmt != nullptr);
  Check(sqlite3_bind_int64(fStmt, index, value));
  return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, double value) {
  GL_ASSERT(fStmt != nullptr);
  Check(sqlite3_bind_double(fStmt, index, value));
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
// this method returns.
TSqliteStatement& TSqliteStatement::Bind(int index, const QString& value) {
  GL_ASSERT(fStmt != nullptr);
  const QByteArray utf8 = value.toUtf8();
  Check(sqlite3_bind_text(fStmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
  return *this;
}

// A null pointer binds SQL NULL; the length -1 tells SQLite to read up to the terminating NUL.
TSqliteStatement& TSqliteStatement::Bind(int index, const char* utf8) {
  if (!utf8) return Bind(index, nullptr);
  GL_ASSERT(fStmt != nullptr);
  Check(sqlite3_bind_text(fStmt, index, utf8, -1, SQLITE_TRANSIENT));
  return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, const QByteArray& blob) {
  GL_ASSERT(fStmt != nullptr);
  Check(sqlite3_bind_blob(fStmt, index, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT));
  return *this;
}

// An invalid date binds NULL; a valid one is stored as ISO text "yyyy-MM-dd", which ColumnDate
// reads back.
TSqliteStatement& TSqliteStatement::Bind(int index, QDate date) {
  if (!date.isValid()) return Bind(index, nullptr);
  return Bind(index, date.toString(Qt::ISODate));
}

// Integer kinds bind as 64-bit integers, floating kinds as doubles, byte arrays as blobs, and
// dates as ISO text; any other type binds its toString text.
TSqliteStatement& TSqliteStatement::Bind(int index, const QVariant& value) {
  if (value.isNull()) return Bind(index, nullptr);
  switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
      return Bind(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return Bind(index, value.toDouble());
    case QMetaType::QByteArray:
      return Bind(index, value.toByteArray());
    case QMetaType::QDate:
      return Bind(index, value.toDate());
    default:
      return Bind(index, value.toString());
  }
}

// Returns true for each row and false when the statement is done or was never compiled; any other
// result throws.
bool TSqliteStatement::Step() {
  if (!fStmt) return false;
  const int rc = sqlite3_step(fStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Capture the message before the reset, then release the statement's locks.
  int code = sqlite3_extended_errcode(fDb);
  // As in ThrowFor, the extended code is kept only when its primary code matches the step's
  // result.
  if ((code & 0xff) != (rc & 0xff)) code = rc;
  const QString message = QString::fromUtf8(sqlite3_errmsg(fDb));
  // The reset releases the locks the failed step holds, and the statement can then be run again.
  sqlite3_reset(fStmt);
  throw ESqliteError(code, message);
}

// Runs the statement to completion and discards any rows it returns.
void TSqliteStatement::Execute() {
  while (Step()) {
  }
}

void TSqliteStatement::Reset() {
  if (fStmt) sqlite3_reset(fStmt);
}

void TSqliteStatement::ClearBindings() {
  if (fStmt) sqlite3_clear_bindings(fStmt);
}

int TSqliteStatement::ColumnCount() const {
  return fStmt ? sqlite3_column_count(fStmt) : 0;
}

QString TSqliteStatement::ColumnName(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  return QString::fromUtf8(sqlite3_column_name(fStmt, col));
}

// Names are compared without regard to case and the first match wins; -1 when no column has the
// name.
int TSqliteStatement::ColumnIndex(QStringView name) const {
  const int n = ColumnCount();
  for (int i = 0; i < n; ++i) {
    if (QString::fromUtf8(sqlite3_column_name(fStmt, i)).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString TSqliteStatement::ColumnDeclType(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  // SQLite gives no declared type for a column that is an expression rather than a table column,
  // which yields "".
  const char* t = sqlite3_column_decltype(fStmt, col);
  return t ? QString::fromUtf8(t) : QString();
}

TSqliteType TSqliteStatement::ColumnType(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  return static_cast<TSqliteType>(sqlite3_column_type(fStmt, col));
}

bool TSqliteStatement::IsNull(int col) const {
  return ColumnType(col) == TSqliteType::Null;
}

int64_t TSqliteStatement::ColumnInt64(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  return sqlite3_column_int64(fStmt, col);
}

int TSqliteStatement::ColumnInt(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  return sqlite3_column_int(fStmt, col);
}

double TSqliteStatement::ColumnDouble(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  return sqlite3_column_double(fStmt, col);
}

QString TSqliteStatement::ColumnText(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  // The byte count is read after the text, so it is the length of the UTF-8 form; a NULL column
  // gives a null QString.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(fStmt, col));
  if (!text) return QString();
  return QString::fromUtf8(text, sqlite3_column_bytes(fStmt, col));
}

QByteArray TSqliteStatement::ColumnBlob(int col) const {
  GL_ASSERT(col >= 0 && col < ColumnCount());
  const void* data = sqlite3_column_blob(fStmt, col);
  if (!data) return QByteArray();
  return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(fStmt, col));
}

// Only text columns are read, and only their first 10 characters, so a stored date-time yields its
// date part; unparsable text gives an invalid QDate.
QDate TSqliteStatement::ColumnDate(int col) const {
  if (ColumnType(col) != TSqliteType::Text) return QDate();
  const QString text = ColumnText(col).trimmed();
  return QDate::fromString(text.left(10), Qt::ISODate);
}

std::optional<int64_t> TSqliteStatement::ColumnOptInt64(int col) const {
  if (IsNull(col)) return std::nullopt;
  return ColumnInt64(col);
}

std::optional<double> TSqliteStatement::ColumnOptDouble(int col) const {
  if (IsNull(col)) return std::nullopt;
  return ColumnDouble(col);
}

std::optional<QString> TSqliteStatement::ColumnOptText(int col) const {
  if (IsNull(col)) return std::nullopt;
  return ColumnText(col);
}

// The column's storage class chooses the variant's type; NULL gives an invalid QVariant.
QVariant TSqliteStatement::ColumnValue(int col) const {
  switch (ColumnType(col)) {
    case TSqliteType::Integer:
      return QVariant(static_cast<qlonglong>(ColumnInt64(col)));
    case TSqliteType::Float:
      return QVariant(ColumnDouble(col));
    case TSqliteType::Text:
      return QVariant(ColumnText(col));
    case TSqliteType::Blob:
      return QVariant(ColumnBlob(col));
    case TSqliteType::Null:
      break;
  }
  return QVariant();
}

// ---- TSqliteTransaction

TSqliteTransaction::TSqliteTransaction(TSqliteConnection& db, TSqliteTxMode mode) : fDb(db) {
  // If BEGIN throws, the constructor never completes and no rollback is attempted.
  switch (mode) {
    case TSqliteTxMode::Deferred:
      fDb.ExecScript(u"BEGIN DEFERRED");
      break;
    case TSqliteTxMode::Immediate:
      fDb.ExecScript(u"BEGIN IMMEDIATE");
      break;
    case TSqliteTxMode::Exclusive:
      fDb.ExecScript(u"BEGIN EXCLUSIVE");
      break;
  }
  fActive = true;
}

// A transaction that was neither committed nor rolled back is rolled back here, for example when
// an exception leaves the scope.
TSqliteTransaction::~TSqliteTransaction() {
  if (!fActive) return;
  try {
    Rollback();
  } catch (...) {
    // Nothing sensible is left to do in a destructor; SQLite rolls back on close.
  }
}

void TSqliteTransaction::Commit() {
  GL_ASSERT(fActive);
  // If COMMIT throws, fActive stays true, so the destructor still rolls back.
  fDb.ExecScript(u"COMMIT");
  fActive = false;
}

void TSqliteTransaction::Rollback() {
  GL_ASSERT(fActive);
  // fActive is cleared first, so a ROLLBACK that throws is not retried by the destructor.
  fActive = false;
  // SQLite may already have rolled back by itself (after some I/O or memory errors).
  if (fDb.InTransaction()) fDb.ExecScript(u"ROLLBACK");
}

// ---- backup

TBackupEnd SqliteBackup(TSqliteConnection& target, TSqliteConnection& source, int pagesPerStep) {
  // Copies the source's main database into the target's main database, pagesPerStep pages per
  // step; a negative count copies all remaining pages in one step.
  GL_ASSERT(target.IsOpen() && source.IsOpen() && pagesPerStep != 0);
  sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
  // A failed init records its error on the target connection.
  if (!backup) target.Fail(sqlite3_errcode(target.Handle()));
  int rc = SQLITE_OK;
  // Stepping stops at the first result other than SQLITE_OK; a busy or locked result ends the copy
  // as Incomplete, with no retry.
  do {
    rc = sqlite3_backup_step(backup, pagesPerStep);
  } while (rc == SQLITE_OK);
  const bool stepsDone = rc == SQLITE_DONE;
  // The backup object is always finished, which frees it, even when the steps did not reach
  // SQLITE_DONE.
  const int finish = sqlite3_backup_finish(backup);
  if (!stepsDone) return TBackupEnd::Incomplete;
  if (finish != SQLITE_OK) return TBackupEnd::FinishFailed;
  return TBackupEnd::Done;
}
