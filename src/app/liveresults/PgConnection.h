#pragma once
// A thin RAII layer over libpq for the live-results server. Every statement carries its values
// as bound parameters, never inside the SQL text. Every wait on the server (connecting, a
// statement, a bulk load) is bounded by the connection's command timeout, kept here in the
// client, so a server that stops answering cannot hang the caller: at the limit the connection
// is dropped and EPgError raised. Failures keep the server's SQLSTATE and text.
//
// One connection belongs to one thread at a time.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/Exception.h"

struct pg_conn;
struct pg_result;

// A failure of the server or of the connection to it.
class EPgError : public EGatelogError {
 public:
  // connectionLost: the connection is gone (broken, refused, or dropped at the time limit).
  EPgError(QString sqlState, const QString& message, bool connectionLost);

  // The five-character SQLSTATE; empty when the server gave none (a connection failure).
  const QString& SqlState() const noexcept { return fSqlState; }
  bool ConnectionLost() const noexcept { return fConnectionLost; }

 private:
  QString fSqlState;
  bool fConnectionLost;
};

// What a connection is opened with. TLS is always on and the server's certificate is always
// checked against caFile, with the host name (verify-full).
struct TPgConnectParams {
  QString host;
  int port = 5432;
  QString database;
  QString user;
  QString password;  // never logged or shown
  QString caFile;    // a PEM file of trusted certificate authorities
  std::chrono::milliseconds timeout{10000};
};

// Parameters of one statement, all sent as text ("$1", "$2", ...; cast in the SQL where the
// type matters).
class TPgParams {
 public:
  TPgParams() = default;
  template <class... Args>
  explicit TPgParams(const Args&... args) {
    (Add(args), ...);
  }

  TPgParams& Add(std::nullptr_t);
  TPgParams& Add(int value);
  TPgParams& Add(int64_t value);
  TPgParams& Add(double value);
  TPgParams& Add(bool value);
  TPgParams& Add(const QString& value);
  TPgParams& Add(const char* value);
  TPgParams& Add(const std::vector<int>& values);  // an integer array "{1,2,3}"
  template <class T>
  TPgParams& Add(const std::optional<T>& value) {
    return value ? Add(*value) : Add(nullptr);
  }

  int Count() const { return static_cast<int>(fValues.size()); }
  const std::vector<std::optional<QByteArray>>& Values() const { return fValues; }

 private:
  std::vector<std::optional<QByteArray>> fValues;
};

// A result of a statement. Rows and columns from 0. Move-only.
class TPgResult {
 public:
  TPgResult() = default;
  explicit TPgResult(pg_result* result) : fResult(result) {}
  ~TPgResult();
  TPgResult(TPgResult&& other) noexcept;
  TPgResult& operator=(TPgResult&& other) noexcept;
  TPgResult(const TPgResult&) = delete;
  TPgResult& operator=(const TPgResult&) = delete;

  int Rows() const;
  int Columns() const;
  QString ColumnName(int col) const;
  bool IsNull(int row, int col) const;
  QString Text(int row, int col) const;  // NULL reads empty
  // A column that is not an integer raises EPgError (an answer the program cannot use).
  int Int(int row, int col) const;
  std::optional<int> OptInt(int row, int col) const;
  std::optional<double> OptDouble(int row, int col) const;
  bool Bool(int row, int col) const;
  // The number of rows a INSERT, UPDATE or DELETE touched.
  int Affected() const;

 private:
  pg_result* fResult = nullptr;
};

// Where a command stands when the command hook is called.
enum class TPgHookPoint { Before, After };
// Called before each command is sent and after its answer arrived (command: the SQL text, or
// "BEGIN", "COMMIT", "ROLLBACK"). For tests that fail a command at a chosen point; may throw.
using TPgCommandHook = std::function<void(TPgHookPoint point, const QString& command)>;

class TPgConnection {
 public:
  TPgConnection() = default;
  ~TPgConnection();
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  // Opens the connection (closing an open one first). Raises EPgError when the server cannot
  // be reached, refuses the login or fails the certificate check.
  void Open(const TPgConnectParams& params);
  void Close();
  // Open and not known to be broken.
  bool IsOpen() const;
  // The limit of every wait on the server.
  void SetTimeout(std::chrono::milliseconds timeout) { fTimeout = timeout; }
  std::chrono::milliseconds Timeout() const { return fTimeout; }
  void SetCommandHook(TPgCommandHook hook) { fHook = std::move(hook); }

  // Runs one statement and returns its rows (none for a statement without).
  TPgResult Exec(const QString& sql, const TPgParams& params = TPgParams());
  // Runs a script of statements without parameters (a schema); stops at the first error.
  void ExecScript(const QString& sql);
  // Bulk load: sql is a "COPY ... FROM STDIN" statement, data its rows in COPY text format.
  // Returns the number of rows loaded.
  int64_t CopyIn(const QString& sql, const QByteArray& data);

  void Begin();
  void Commit();
  void Rollback();
  // True while a transaction is open (also a failed one that awaits its rollback).
  bool InTransaction() const;
  // The server process of this connection (0 when closed).
  int BackendPid() const;

 private:
  void Hook(TPgHookPoint point, const QString& command);
  [[noreturn]] void FailConnection(const QString& message);
  [[noreturn]] void FailTimeout();
  void Send(const QString& command, const std::function<int()>& send);
  // Waits until the socket is readable (and writable, when asked) or the deadline passed.
  void WaitSocket(bool forWrite, std::chrono::steady_clock::time_point deadline);
  void Flush(std::chrono::steady_clock::time_point deadline);
  // Collects every result of the command sent; raises the first error.
  TPgResult Collect(std::chrono::steady_clock::time_point deadline, bool copyIn = false);

  pg_conn* fConn = nullptr;
  std::chrono::milliseconds fTimeout{10000};
  TPgCommandHook fHook;
};

// One value in COPY text format: backslash, tab, newline and carriage return escaped.
void AppendCopyText(QByteArray& line, const QString& value);
// NULL in COPY text format.
inline void AppendCopyNull(QByteArray& line) {
  line.append("\\N");
}
