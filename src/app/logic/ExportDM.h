#pragma once
// The data of the spreadsheet export: the races of an event file with the code that names each
// one's sheet, and the non-deleted racer view rows of one race, in the view's order or sorted
// by a column.
//
// It reads through a reader connection of its own (no write is possible on it, and it loads no
// SQLite extensions, so a foreign file's view cannot run a library). Every row is read whole
// when the race is chosen; sorting reorders what was read, as SQLite would order the column:
// NULLs first when ascending, ties in the view's order both ways. Main thread only.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/logic/ExportCells.h"
#include "common/Exception.h"

class TSkiRacerDB;

GL_EXCEPTION(EExport, EGatelogError);

struct TExportRace {
  int raceID = 0;
  QString ussaCode;
  QString fisCode;
};

// The name a race's sheet is proposed: its FIS code, else its USSA code, else "Race %d" with
// its 1-based position; a character no sheet name may hold becomes "_".
QString RaceCodex(const TExportRace& race, int position);

class TExportDM {
 public:
  // Opens the event file (ERacerStreamFailed when it does not exist) and reads its races.
  explicit TExportDM(const QString& dbFile);
  ~TExportDM();
  TExportDM(const TExportDM&) = delete;
  TExportDM& operator=(const TExportDM&) = delete;

  // The event as the reader connection sees it (format, races, race information).
  TSkiRacerDB& Event() { return *fDb; }

  // Races in RaceID order.
  const std::vector<TExportRace>& Races() const { return fRaces; }
  // The proposed sheet name of each race.
  QStringList RaceCodex() const;

  // The columns the next reads fill (all of them unless set): a caller that needs only some
  // saves reading the others, which read as NULL. LastName and FirstName read Name, split times
  // the IsNetSplit flag of their run.
  void SetReadColumns(const QStringList& columns);

  int RaceID() const { return fRaceID; }
  // Reads the non-deleted rows of the race (none for a RaceID <= 0) in the view's order.
  void SetRaceID(int raceID);

  int RowCount() const { return static_cast<int>(fOrder.size()); }
  // Row i in the current order.
  const TExportRow& Row(int i) const { return fRows[static_cast<size_t>(fOrder[static_cast<size_t>(i)])]; }

  // Whether the rows can be sorted by a column (not by FirstName, which is worked out).
  static bool CanSortBy(int column);
  // Sorts the rows by a column (LastName sorts by Name); FirstName raises EExport "Unable to
  // sort on the selected column." and leaves the order.
  void Sort(int column, bool descending);
  // Back to the view's order.
  void ClearSort();

 private:
  std::unique_ptr<TSkiRacerDB> fDb;
  std::vector<TExportRace> fRaces;
  int fRaceID = 0;
  std::array<bool, kExportColumnCount> fRead;  // the columns read
  std::vector<TExportRow> fRows;               // in the view's order
  std::vector<int> fOrder;                     // positions in fRows, as shown
};
