#pragma once
// What the SkiRacerDB*.cpp files share and nobody else needs.

#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

#include "eventdata/SkiRacerDB.h"

struct TEventConnection {
  struct TCached {
    explicit TCached(TSqliteStatement statement) : st(std::move(statement)) {}
    TSqliteStatement st;
    bool busy = false;
    uint64_t lastUse = 0;  // of useClock
  };
  static constexpr size_t kMaxCached = 64;

  TSqliteConnection db;
  // Counts the changes made through this connection (and rollbacks), so that an object's
  // racer list knows when another object on the same connection changed the file.
  uint64_t changeStamp = 0;
  // The object whose StartTransaction opened the transaction (nullptr: none, or gone).
  const void* txOwner = nullptr;
  // Statements prepared once and used again by later calls (the finish path would spend
  // more on preparing than on writing). Each is reset as soon as its user is done, so none
  // stays open between calls. Destroyed before the connection.
  // When it is full, the statement unused longest makes room, so the texts of one-off
  // updates (a race-information save's changed columns) never crowd out the finish path's.
  std::unordered_map<QString, std::unique_ptr<TCached>> statements;
  uint64_t useClock = 0;

  const void* GateKey() const { return db.Handle(); }
  // Finalizes the kept statements, then closes the connection.
  void Close();
  ~TEventConnection();
};

// A statement of the connection's cache for the length of one use; reset (bindings cleared)
// when it goes. A statement already in use (a nested call) is prepared afresh instead.
class TCachedStatement {
 public:
  TCachedStatement(TEventConnection& conn, const QString& sql);
  ~TCachedStatement();
  TCachedStatement(const TCachedStatement&) = delete;
  TCachedStatement& operator=(const TCachedStatement&) = delete;

  TSqliteStatement& operator*() { return *fSt; }
  TSqliteStatement* operator->() { return fSt; }

 private:
  TEventConnection::TCached* fEntry = nullptr;
  std::optional<TSqliteStatement> fOwn;
  TSqliteStatement* fSt = nullptr;
};

// Runs one cached statement to its end with the parameters bound in order.
template <class... Args>
void ExecCached(TEventConnection& conn, const QString& sql, const Args&... args) {
  TCachedStatement st(conn, sql);
  st->BindAll(args...);
  st->Execute();
}

// The first column of the first row; nullopt when there is none or it is NULL.
template <class... Args>
std::optional<int64_t> QueryIntCached(TEventConnection& conn, const QString& sql, const Args&... args) {
  TCachedStatement st(conn, sql);
  st->BindAll(args...);
  return st->Step() ? st->ColumnOptInt64(0) : std::nullopt;
}

// A write that is atomic on its own: inside the caller's transaction a savepoint, otherwise
// a transaction of its own (through the gate). Rolled back unless committed.
class TSkiRacerDB::TWriteScope {
 public:
  explicit TWriteScope(TSkiRacerDB& db);
  ~TWriteScope();
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;

  void Commit();
  bool OwnsTransaction() const { return !fSavepoint; }

 private:
  TSkiRacerDB& fDb;
  bool fSavepoint = false;
  bool fDone = false;
};

// Runs an UPDATE of the changed columns of one row; nothing when nothing changed.
void UpdateChangedColumns(TEventConnection& conn, const char* table, const char* keyColumn, int64_t key,
                          const TFieldMap& map, const void* oldRow, const void* newRow);
// The integer or text a bib is bound as.
TDbValue BibValue(const QString& bib);
