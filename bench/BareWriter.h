#pragma once
// The floor of an event-file write, for the benchmarks that compare against it: one row
// inserted and committed through the SQLite C API.

#include <QFile>
#include <QString>

#include <sqlite3.h>

// The floor of a write: one row inserted and committed through the C API, journal DELETE
// and synchronous FULL as every event-file connection has them.
class TBareWriter {
 public:
  explicit TBareWriter(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &fDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    sqlite3_busy_timeout(fDb, 1000);
    sqlite3_exec(fDb, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(fDb, "CREATE TABLE IF NOT EXISTS T (ID INTEGER PRIMARY KEY, TimeOfDay REAL)", nullptr,
                 nullptr, nullptr);
    sqlite3_prepare_v2(fDb, "INSERT INTO T (TimeOfDay) VALUES (?)", -1, &fInsert, nullptr);
  }
  ~TBareWriter() {
    sqlite3_finalize(fInsert);
    sqlite3_close(fDb);
  }
  void Commit(double value) {
    sqlite3_exec(fDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_double(fInsert, 1, value);
    sqlite3_step(fInsert);
    sqlite3_reset(fInsert);
    sqlite3_exec(fDb, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* fDb = nullptr;
  sqlite3_stmt* fInsert = nullptr;
};
