#pragma once
// What the SkiRacerDB*.cpp files share and nobody else needs.

#include <QString>

#include "eventdata/SkiRacerDB.h"

struct TEventConnection {
  TSqliteConnection db;
  // Counts the changes made through this connection (and rollbacks), so that an object's
  // racer list knows when another object on the same connection changed the file.
  uint64_t changeStamp = 0;
  // The object whose StartTransaction opened the transaction (nullptr: none, or gone).
  const void* txOwner = nullptr;

  const void* GateKey() const { return db.Handle(); }
  ~TEventConnection();
};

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
void UpdateChangedColumns(TSqliteConnection& db, const char* table, const char* keyColumn, int64_t key,
                          const TFieldMap& map, const void* oldRow, const void* newRow);
// The integer or text a bib is bound as.
TDbValue BibValue(const QString& bib);
