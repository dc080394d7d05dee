/*
 * Drives libpq's non-blocking interface so that every wait on the server ends at a deadline. Open
 * starts an asynchronous connect and polls the socket. Exec, ExecScript and CopyIn each go through
 * Send, which runs the hook. Flush then pushes the output out, and Collect drains the results;
 * both wait in WaitSocket against one deadline set just after sending. FailConnection and
 * FailTimeout close the connection before throwing, so IsOpen is false afterwards. TPgParams
 * renders values as text parameters, and TPgResult owns and reads one result.
 */
#include "app/liveresults/PgConnection.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

#include <array>

#include "common/Format.h"

using TDeadline = std::chrono::steady_clock::time_point;

namespace {

QString ConnectionMessage(const pg_conn* conn) {
  return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
}

int RemainingMs(TDeadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Clamped at zero, so a deadline already passed reads as 0 ms, which WaitSocket treats as a
  // timeout.
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

EPgError::EPgError(QString sqlState, const QString& message, bool connectionLost)
    : EGatelogError(message), fSqlState(std::move(sqlState)), fConnectionLost(connectionLost) {}

// ---- parameters

TPgParams& TPgParams::Add(std::nullptr_t) {
  // An empty optional becomes a null pointer in Exec, which libpq sends as SQL NULL.
  fValues.emplace_back(std::nullopt);
  return *this;
}

TPgParams& TPgParams::Add(int value) {
  fValues.emplace_back(QByteArray::number(value));
  return *this;
}

TPgParams& TPgParams::Add(int64_t value) {
  fValues.emplace_back(QByteArray::number(static_cast<qlonglong>(value)));
  return *this;
}

TPgParams& TPgParams::Add(double value) {
  // Seventeen significant digits let any double read back on the server as the same value.
  fValues.emplace_back(QByteArray::number(value, 'g', 17));
  return *this;
}

TPgParams& TPgParams::Add(bool value) {
  fValues.emplace_back(QByteArray(value ? "true" : "false"));
  return *this;
}

TPgParams& TPgParams::Add(const QString& value) {
  fValues.emplace_back(value.toUtf8());
  return *this;
}

TPgParams& TPgParams::Add(const char* value) {
  fValues.emplace_back(QByteArray(value));
  return *this;
}

TPgParams& TPgParams::Add(const std::vector<int>& values) {
  QByteArray text = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    // For example, {3, 7} gives "{3,7}", and an empty vector gives "{}".
    text += QByteArray::number(values[i]);
  }
  text += '}';
  fValues.emplace_back(text);
  return *this;
}

// ---- results

TPgResult::~TPgResult() {
  if (fResult) PQclear(fResult);
}

// The source is left with no result, so only one destructor clears it.
TPgResult::TPgResult(TPgResult&& other) noexcept : fResult(std::exchange(other.fResult, nullptr)) {}

TPgResult& TPgResult::operator=(TPgResult&& other) noexcept {
  if (this != &other) {
    if (fResult) PQclear(fResult);
    fResult = std::exchange(other.fResult, nullptr);
  }
  return *this;
}

int TPgResult::Rows() const {
  return fResult ? PQntuples(fResult) : 0;
}

int TPgResult::Columns() const {
  return fResult ? PQnfields(fResult) : 0;
}

QString TPgResult::ColumnName(int col) const {
  return QString::fromUtf8(PQfname(fResult, col));
}

bool TPgResult::IsNull(int row, int col) const {
  return PQgetisnull(fResult, row, col) != 0;
}

QString TPgResult::Text(int row, int col) const {
  return QString::fromUtf8(PQgetvalue(fResult, row, col), PQgetlength(fResult, row, col));
}

int TPgResult::Int(int row, int col) const {
  const std::optional<int> v = OptInt(row, col);
  // NULL gets its own error text here, while a non-numeric text is reported by OptInt.
  if (!v) throw EPgError(QString(), FormatMsg(TMsg::RpBadAnswer, {QStringLiteral("NULL")}), false);
  return *v;
}

std::optional<int> TPgResult::OptInt(int row, int col) const {
  if (IsNull(row, col)) return std::nullopt;
  bool ok = false;
  // Values arrive as text, so the number is parsed from the text. "1.5", or a value beyond the int
  // range, fails the parse and raises EPgError.
  const int v = QByteArray(PQgetvalue(fResult, row, col)).toInt(&ok);
  if (!ok) throw EPgError(QString(), FormatMsg(TMsg::RpBadAnswer, {Text(row, col)}), false);
  return v;
}

std::optional<double> TPgResult::OptDouble(int row, int col) const {
  if (IsNull(row, col)) return std::nullopt;
  bool ok = false;
  const double v = QByteArray(PQgetvalue(fResult, row, col)).toDouble(&ok);
  if (!ok) throw EPgError(QString(), FormatMsg(TMsg::RpBadAnswer, {Text(row, col)}), false);
  return v;
}

bool TPgResult::Bool(int row, int col) const {
  // A boolean column reads "t" or "f" in text form. NULL counts as false.
  return !IsNull(row, col) && PQgetvalue(fResult, row, col)[0] == 't';
}

int TPgResult::Affected() const {
  // The count arrives as text and is empty for commands that report none, which toInt reads as 0.
  return fResult ? QByteArray(PQcmdTuples(fResult)).toInt() : 0;
}

// ---- the connection

TPgConnection::~TPgConnection() {
  Close();
}

void TPgConnection::Open(const TPgConnectParams& params) {
  Close();
  fTimeout = params.timeout;
  const QByteArray host = params.host.toUtf8();
  const QByteArray port = QByteArray::number(params.port);
  const QByteArray db = params.database.toUtf8();
  const QByteArray user = params.user.toUtf8();
  const QByteArray password = params.password.toUtf8();
  const QByteArray ca = params.caFile.toUtf8();
  // connect_timeout takes whole seconds: the timeout rounded up, with a floor of 2. For example,
  // 10000 ms gives 10, while 1500 ms and 500 ms both give 2.
  const QByteArray seconds = QByteArray::number(std::max<int64_t>(2, (params.timeout.count() + 999) / 1000));
  // The two arrays pair up by position and end in nullptr, which libpq reads as the end of the
  // list. A key added to one needs its value at the same index in the other.
  const std::array<const char*, 12> keys{"host",        "port",            "dbname",     "user",
                                         "password",    "sslmode",         "sslrootcert", "connect_timeout",
                                         "gssencmode",  "application_name", "client_encoding", nullptr};
  // An empty password passes nullptr, so libpq treats the key as unset instead of sending an empty
  // password.
  const std::array<const char*, 12> values{host.constData(),     port.constData(), db.constData(),
                                           user.constData(),     password.isEmpty() ? nullptr : password.constData(),
                                           "verify-full",        ca.constData(),   seconds.constData(),
                                           "disable",            "Gatelog",        "UTF8",
                                           nullptr};
  // A single deadline covers the whole connect, however many poll rounds it takes.
  const TDeadline deadline = std::chrono::steady_clock::now() + fTimeout;
  // The key and value pointers point into the local byte arrays above, which outlive this call.
  fConn = PQconnectStartParams(keys.data(), values.data(), 0);
  if (fConn == nullptr) FailConnection(QStringLiteral("out of memory"));
  if (PQstatus(fConn) == CONNECTION_BAD) FailConnection(ConnectionMessage(fConn));
  // As libpq asks: first wait until the socket can be written, then poll.
  for (PostgresPollingStatusType st = PGRES_POLLING_WRITING; st != PGRES_POLLING_OK;) {
    if (st == PGRES_POLLING_FAILED) FailConnection(ConnectionMessage(fConn));
    // A writing step waits for writability, and also returns on readability, because WaitSocket
    // always asks for input too.
    WaitSocket(st == PGRES_POLLING_WRITING, deadline);
    st = PQconnectPoll(fConn);
  }
  // Non-blocking mode makes PQflush and PQputCopyData return instead of stalling on a full socket
  // buffer, so Flush and CopyIn can wait with a deadline.
  if (PQsetnonblocking(fConn, 1) != 0) FailConnection(ConnectionMessage(fConn));
  // The server's notices (a shutdown warning, ...) are not the program's output.
  PQsetNoticeProcessor(fConn, [](void*, const char*) {}, nullptr);
}

void TPgConnection::Close() {
  if (fConn) PQfinish(fConn);
  fConn = nullptr;
}

bool TPgConnection::IsOpen() const {
  return fConn != nullptr && PQstatus(fConn) == CONNECTION_OK;
}

int TPgConnection::BackendPid() const {
  return fConn ? PQbackendPID(fConn) : 0;
}

bool TPgConnection::InTransaction() const {
  if (fConn == nullptr) return false;
  const PGTransactionStatusType t = PQtransactionStatus(fConn);
  // A failed transaction awaiting ROLLBACK (INERROR) and a command still in flight (ACTIVE) both
  // count as open, so Rollback still runs for them.
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

void TPgConnection::Hook(TPgHookPoint point, const QString& command) {
  if (fHook) fHook(point, command);
}

void TPgConnection::FailConnection(const QString& message) {
  // An empty message falls back to the generic not-connected text.
  const QString text = message.isEmpty() ? MsgText(TMsg::RpNotConnected) : message;
  Close();
  throw EPgError(QString(), text, true);
}

void TPgConnection::FailTimeout() {
  // The server may be frozen: a cancel request could hang as well, so the connection is
  // simply dropped (the server rolls back what it had when it notices).
  Close();
  // The timeout is rounded up to whole seconds for the message: 10000 ms shows 10, and 1500 ms
  // shows 2.
  const auto seconds = static_cast<int>((fTimeout.count() + 999) / 1000);
  // Raised with PostgreSQL's query-cancelled SQLSTATE, and marked as a lost connection because it
  // was just closed.
  throw EPgError(QStringLiteral("57014"), FormatMsg(TMsg::RpStatementTimeout, {seconds}), true);
}

void TPgConnection::WaitSocket(bool forWrite, TDeadline deadline) {
  const int fd = PQsocket(fConn);
  if (fd < 0) FailConnection(ConnectionMessage(fConn));
  for (;;) {
    const int ms = RemainingMs(deadline);
    if (ms <= 0) FailTimeout();
    // Input is always watched, so data from the server ends the wait even while waiting to write.
    pollfd p{fd, static_cast<short>(POLLIN | (forWrite ? POLLOUT : 0)), 0};
    const int n = ::poll(&p, 1, ms);
    if (n > 0) return;
    if (n == 0) FailTimeout();
    // After a signal interrupt, the poll is retried with the time that is left. Any other poll
    // error drops the connection.
    if (errno != EINTR) FailConnection(QString::fromLocal8Bit(strerror(errno)));
  }
}

void TPgConnection::Flush(TDeadline deadline) {
  for (;;) {
    // PQflush returns 0 when everything is sent, 1 while output is still queued, and -1 on
    // failure.
    const int r = PQflush(fConn);
    if (r == 0) return;
    if (r < 0) FailConnection(ConnectionMessage(fConn));
    WaitSocket(true, deadline);
    // Reading input between flushes stops the server blocking on its own output while this side is
    // still sending.
    if (PQconsumeInput(fConn) == 0) FailConnection(ConnectionMessage(fConn));
  }
}

TPgResult TPgConnection::Collect(TDeadline deadline, bool copyIn) {
  TPgResult last;
  std::optional<EPgError> error;
  for (;;) {
    // While PQisBusy is true, PQgetResult would block, so input is read under the deadline until a
    // result is complete.
    while (PQisBusy(fConn)) {
      WaitSocket(false, deadline);
      if (PQconsumeInput(fConn) == 0) FailConnection(ConnectionMessage(fConn));
    }
    pg_result* r = PQgetResult(fConn);
    if (r == nullptr) break;
    const ExecStatusType st = PQresultStatus(r);
    // In COPY IN state the server waits for data, and no terminating null result would come, so
    // the result is returned at once.
    if (st == PGRES_COPY_IN && copyIn) return TPgResult(r);
    if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR) {
      // Only the first error is kept. Later results are still drained so the connection is ready
      // for the next command.
      if (!error) {
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        QString text = QString::fromUtf8(primary ? primary : PQresultErrorMessage(r)).trimmed();
        if (text.isEmpty()) text = ConnectionMessage(fConn);
        error.emplace(QString::fromLatin1(state ? state : ""), text, PQstatus(fConn) == CONNECTION_BAD);
      }
      PQclear(r);
      // A broken connection gives no further results, so draining stops here.
      if (PQstatus(fConn) == CONNECTION_BAD) break;
      continue;
    }
    // The last successful result wins. For a script, that is the final statement's result.
    last = TPgResult(r);
  }
  if (error) {
    const EPgError e = *error;
    // A lost connection is closed before rethrowing, so IsOpen reports false to the caller.
    if (e.ConnectionLost()) Close();
    throw e;
  }
  // Catches a stream that ended because the connection broke without producing an error result.
  if (PQstatus(fConn) == CONNECTION_BAD) FailConnection(ConnectionMessage(fConn));
  return last;
}

void TPgConnection::Send(const QString& command, const std::function<int()>& send) {
  if (!IsOpen()) FailConnection(MsgText(TMsg::RpNotConnected));
  Hook(TPgHookPoint::Before, command);
  // The hook may close the connection, so the state is checked again before sending.
  if (!IsOpen()) FailConnection(MsgText(TMsg::RpNotConnected));
  // libpq's send functions return 0 when the command could not be queued.
  if (send() == 0) FailConnection(ConnectionMessage(fConn));
}

TPgResult TPgConnection::Exec(const QString& sql, const TPgParams& params) {
  const QByteArray text = sql.toUtf8();
  std::vector<const char*> values;
  values.reserve(params.Values().size());
  // The pointers refer to the byte arrays held by params, which stay alive for the whole call.
  for (const auto& v : params.Values()) values.push_back(v ? v->constData() : nullptr);
  Send(sql, [&] {
    // No parameter types are given, so the server infers them. Null lengths and formats send every
    // value as text, and the final 0 asks for text results.
    return PQsendQueryParams(fConn, text.constData(), params.Count(), nullptr, values.data(), nullptr, nullptr, 0);
  });
  // The deadline starts after the send and covers flushing and collecting together.
  const TDeadline deadline = std::chrono::steady_clock::now() + fTimeout;
  Flush(deadline);
  TPgResult result = Collect(deadline);
  Hook(TPgHookPoint::After, sql);
  return result;
}

void TPgConnection::ExecScript(const QString& sql) {
  const QByteArray text = sql.toUtf8();
  Send(sql, [&] { return PQsendQuery(fConn, text.constData()); });
  const TDeadline deadline = std::chrono::steady_clock::now() + fTimeout;
  Flush(deadline);
  Collect(deadline);
  Hook(TPgHookPoint::After, sql);
}

int64_t TPgConnection::CopyIn(const QString& sql, const QByteArray& data) {
  const QByteArray text = sql.toUtf8();
  Send(sql, [&] { return PQsendQueryParams(fConn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0); });
  const TDeadline deadline = std::chrono::steady_clock::now() + fTimeout;
  Flush(deadline);
  {
    // The COPY IN result carries no rows, only the state that data may now follow, so it is
    // released at once.
    TPgResult copy = Collect(deadline, true);
    (void)copy;
  }
  constexpr qsizetype kChunk = 64 * 1024;
  for (qsizetype at = 0; at < data.size();) {
    // Data goes out in chunks of at most 64 KiB. For example, 150 KiB goes as 64, 64 and 22 KiB.
    const int n = static_cast<int>(std::min(kChunk, data.size() - at));
    const int r = PQputCopyData(fConn, data.constData() + at, n);
    if (r < 0) FailConnection(ConnectionMessage(fConn));
    // A return of 0 means libpq's queue is full. After waiting and reading input, the same chunk
    // is tried again.
    if (r == 0) {
      WaitSocket(true, deadline);
      if (PQconsumeInput(fConn) == 0) FailConnection(ConnectionMessage(fConn));
      continue;
    }
    at += n;
  }
  for (;;) {
    const int r = PQputCopyEnd(fConn, nullptr);
    if (r < 0) FailConnection(ConnectionMessage(fConn));
    // PQputCopyEnd returns 1 once the end is queued and 0 when it must be retried after waiting.
    if (r == 1) break;
    WaitSocket(true, deadline);
  }
  Flush(deadline);
  TPgResult result = Collect(deadline);
  Hook(TPgHookPoint::After, sql);
  // The final COPY result reports the loaded row count in its command tag.
  return result.Affected();
}

void TPgConnection::Begin() {
  Exec(QStringLiteral("BEGIN"));
}

void TPgConnection::Commit() {
  Exec(QStringLiteral("COMMIT"));
}

void TPgConnection::Rollback() {
  // Does nothing when there is nothing to roll back, so error paths may call it unconditionally.
  if (!IsOpen() || !InTransaction()) return;
  try {
    Exec(QStringLiteral("ROLLBACK"));
  } catch (const EPgError& e) {
    // A connection that broke took its transaction with it.
    if (!e.ConnectionLost()) throw;
  }
}

void AppendCopyText(QByteArray& line, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  for (const char c : utf8) {
    switch (c) {
      // Each byte is escaped on its own. For example, a tab inside "a\tb" becomes a backslash and
      // "t", so tabs and newlines in a value cannot split columns or rows.
      case '\\': line.append("\\\\"); break;
      case '\t': line.append("\\t"); break;
      case '\n': line.append("\\n"); break;
      case '\r': line.append("\\r"); break;
      default: line.append(c);
    }
  }
}
