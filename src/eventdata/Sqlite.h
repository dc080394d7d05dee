#pragma once
// A thin RAII layer over the SQLite 3 C API. Every access to an event file goes through it.
// Values always travel as bound parameters, never inside the SQL text. Failures raise
// ESqliteError, which keeps SQLite's (extended) result code and message.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <optional>

#include "common/Exception.h"

struct sqlite3;
struct sqlite3_stmt;

class ESqliteError : public EGatelogError {
 public:
  // The message is SQLite's own text (for a guard trigger: the trigger's message).
  ESqliteError(int extendedCode, const QString& sqliteMessage);

  int ExtendedCode() const noexcept { return fExtendedCode; }
  // The primary result code (SQLITE_CONSTRAINT = 19, SQLITE_BUSY = 5, ...).
  int Code() const noexcept { return fExtendedCode & 0xff; }

 private:
  int fExtendedCode;
};

enum class TSqliteOpenMode {
  ReadOnly,         // an existing file, never written
  ReadWrite,        // an existing file
  ReadWriteCreate,  // created when missing
};

// Options every event-file connection gets: foreign keys enforced, a 1000 ms busy timeout
// and, for writable connections, journal mode DELETE with synchronous FULL (a write is on
// disk when its commit returns).
constexpr int kSqliteBusyTimeoutMs = 1000;

class TSqliteStatement;

// One connection to one database file. Move-only; closing fails loudly when statements
// are still alive, because they would keep the file locked.
class TSqliteConnection {
 public:
  TSqliteConnection() = default;
  TSqliteConnection(const QString& path, TSqliteOpenMode mode);
  ~TSqliteConnection();
  TSqliteConnection(TSqliteConnection&& other) noexcept;
  TSqliteConnection& operator=(TSqliteConnection&& other) noexcept;
  TSqliteConnection(const TSqliteConnection&) = delete;
  TSqliteConnection& operator=(const TSqliteConnection&) = delete;

  void Open(const QString& path, TSqliteOpenMode mode);
  // Closes the connection; returns SQLite's result code (0 = closed). The connection is
  // gone afterwards either way.
  int Close();
  bool IsOpen() const noexcept { return fDb != nullptr; }
  const QString& Path() const noexcept { return fPath; }
  bool IsReadOnly() const noexcept { return fMode == TSqliteOpenMode::ReadOnly; }
  sqlite3* Handle() const noexcept { return fDb; }

  TSqliteStatement Prepare(QStringView sql);

  // Runs a script of statements without parameters (schema text, pragmas).
  void ExecScript(QStringView sql);
  // Runs one statement with its parameters bound in order (1, 2, ...), to completion.
  template <class... Args>
  void Exec(QStringView sql, const Args&... args);
  // The first column of the first row; nullopt when there is no row or the value is NULL.
  template <class... Args>
  std::optional<int64_t> QueryInt(QStringView sql, const Args&... args);
  template <class... Args>
  std::optional<double> QueryDouble(QStringView sql, const Args&... args);
  template <class... Args>
  std::optional<QString> QueryText(QStringView sql, const Args&... args);

  int64_t LastInsertRowId() const;
  int Changes() const;
  // True while a transaction is open on this connection.
  bool InTransaction() const;
  void SetBusyTimeout(int ms);
  bool ForeignKeysEnabled();
  // Switching foreign keys has no effect inside a transaction: asserted.
  void SetForeignKeys(bool on);

  bool HasTable(const QString& name);
  bool HasColumn(const QString& table, const QString& column);
  // The stored CREATE statement of a table, view, index or trigger; empty when there is none.
  QString StoredDefinition(const QString& type, const QString& name);

  // Whether this process has a connection open on the file (canonical paths are compared).
  static bool IsOpenInProcess(const QString& path);

  // Raises ESqliteError for result code rc with this connection's message.
  [[noreturn]] void Fail(int rc) const;

 private:
  void ApplyOptions();
  void Release() noexcept;

  sqlite3* fDb = nullptr;
  QString fPath;
  QString fCanonicalPath;  // registered as open in this process
  TSqliteOpenMode fMode = TSqliteOpenMode::ReadWrite;
};

enum class TSqliteType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

// A prepared statement. Parameters are numbered from 1; columns from 0. Move-only; must
// not outlive its connection.
class TSqliteStatement {
 public:
  TSqliteStatement(sqlite3* db, QStringView sql);
  ~TSqliteStatement();
  TSqliteStatement(TSqliteStatement&& other) noexcept;
  TSqliteStatement& operator=(TSqliteStatement&& other) noexcept;
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // The SQL text that followed the first statement (blank for a single statement).
  const QString& Tail() const noexcept { return fTail; }
  // False for text that holds no statement at all (blank or only a comment).
  bool IsValid() const noexcept { return fStmt != nullptr; }

  // Index of a named parameter (":Name", "@Name", "$Name"); asserts that it exists.
  int ParamIndex(const char* name) const;
  int ParamCount() const;

  TSqliteStatement& Bind(int index, std::nullptr_t);
  TSqliteStatement& Bind(int index, int value);
  TSqliteStatement& Bind(int index, unsigned value);
  TSqliteStatement& Bind(int index, long value);
  TSqliteStatement& Bind(int index, long long value);
  TSqliteStatement& Bind(int index, bool value);
  TSqliteStatement& Bind(int index, double value);
  TSqliteStatement& Bind(int index, const QString& value);
  TSqliteStatement& Bind(int index, const char* utf8);
  TSqliteStatement& Bind(int index, const QByteArray& blob);
  // A date as ISO text "yyyy-mm-dd"; an invalid date binds NULL.
  TSqliteStatement& Bind(int index, QDate date);
  // NULL, integer, double, text or blob, as the variant holds.
  TSqliteStatement& Bind(int index, const QVariant& value);
  template <class T>
  TSqliteStatement& Bind(int index, const std::optional<T>& value) {
    return value ? Bind(index, *value) : Bind(index, nullptr);
  }
  // Binds the arguments to parameters 1, 2, ... in order.
  template <class... Args>
  TSqliteStatement& BindAll(const Args&... args) {
    [[maybe_unused]] int i = 0;
    (Bind(++i, args), ...);
    return *this;
  }

  // One step: true when a row is ready, false when the statement is done.
  bool Step();
  // Steps to the end (for statements that return no rows, or whose rows are not needed).
  void Execute();
  // Ready to run again; the bindings stay unless cleared.
  void Reset();
  void ClearBindings();

  int ColumnCount() const;
  QString ColumnName(int col) const;
  // Index of the column of that name (case-insensitive), -1 when absent.
  int ColumnIndex(QStringView name) const;
  // The declared type of a table column ("REAL", "RACETIMR", ...); empty for expressions.
  QString ColumnDeclType(int col) const;
  TSqliteType ColumnType(int col) const;
  bool IsNull(int col) const;
  int64_t ColumnInt64(int col) const;  // NULL reads 0
  int ColumnInt(int col) const;        // NULL reads 0
  double ColumnDouble(int col) const;  // NULL reads 0.0
  QString ColumnText(int col) const;   // NULL reads empty
  QByteArray ColumnBlob(int col) const;
  // ISO text "yyyy-mm-dd" (a longer ISO date-time text is cut to its date); NULL or
  // anything else reads as an invalid date.
  QDate ColumnDate(int col) const;
  std::optional<int64_t> ColumnOptInt64(int col) const;
  std::optional<double> ColumnOptDouble(int col) const;
  std::optional<QString> ColumnOptText(int col) const;
  // The value as stored: null variant, qlonglong, double, QString or QByteArray.
  QVariant ColumnValue(int col) const;

  sqlite3_stmt* Handle() const noexcept { return fStmt; }

 private:
  void Check(int rc) const;
  void Release() noexcept;

  sqlite3* fDb = nullptr;
  sqlite3_stmt* fStmt = nullptr;
  QString fTail;
};

enum class TSqliteTxMode { Deferred, Immediate, Exclusive };

// An open transaction that rolls back unless committed.
class TSqliteTransaction {
 public:
  explicit TSqliteTransaction(TSqliteConnection& db, TSqliteTxMode mode = TSqliteTxMode::Immediate);
  ~TSqliteTransaction();
  TSqliteTransaction(const TSqliteTransaction&) = delete;
  TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;

  void Commit();
  void Rollback();
  bool IsActive() const noexcept { return fActive; }

 private:
  TSqliteConnection& fDb;
  bool fActive = false;
};

// How an online backup ended.
enum class TBackupEnd {
  Done,          // every page copied and the backup finished cleanly
  Incomplete,    // a step failed before the copy was done
  FinishFailed,  // all steps done, but finishing the backup failed
};

// Copies database "main" of source over database "main" of target with SQLite's online
// backup, pagesPerStep pages at a time while the steps succeed. Raises ESqliteError (the
// target's code and message) when the backup cannot start.
TBackupEnd SqliteBackup(TSqliteConnection& target, TSqliteConnection& source, int pagesPerStep = 10);

template <class... Args>
void TSqliteConnection::Exec(QStringView sql, const Args&... args) {
  TSqliteStatement st = Prepare(sql);
  st.BindAll(args...);
  st.Execute();
}

template <class... Args>
std::optional<int64_t> TSqliteConnection::QueryInt(QStringView sql, const Args&... args) {
  TSqliteStatement st = Prepare(sql);
  st.BindAll(args...);
  return st.Step() ? st.ColumnOptInt64(0) : std::nullopt;
}

template <class... Args>
std::optional<double> TSqliteConnection::QueryDouble(QStringView sql, const Args&... args) {
  TSqliteStatement st = Prepare(sql);
  st.BindAll(args...);
  return st.Step() ? st.ColumnOptDouble(0) : std::nullopt;
}

template <class... Args>
std::optional<QString> TSqliteConnection::QueryText(QStringView sql, const Args&... args) {
  TSqliteStatement st = Prepare(sql);
  st.BindAll(args...);
  return st.Step() ? st.ColumnOptText(0) : std::nullopt;
}
