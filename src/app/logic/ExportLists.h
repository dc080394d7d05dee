#pragma once
// The column lists of the spreadsheet export and the arrangement the export dialog edits.
//
// The settings keep eight named lists: [Saved Export Lists] holds the names under "0" to "7",
// [Export Columns - <name>] each list's column names. The first use writes the factory lists
// (never over a list section that exists already). TExportColumnEditor is the dialog's logic:
// the selected list, the current list of columns (the columns the sheet gets, in order), the
// columns left out, the edits of the arrangement, and Load, Save and Default with their
// questions through Prompt(). What it reads from the settings keeps only known names, each
// once; the settings keep what they hold until a list is saved.
//
// Main thread only (the settings store and the prompt are the process's).

#include <QString>
#include <QStringList>

#include <vector>

class IPersistenceServer;

// The settings side of the lists.
class TExportListStore {
 public:
  explicit TExportListStore(IPersistenceServer& store) : fStore(store) {}

  // "Export Columns - <name>".
  static QString ColumnsSection(const QString& listName);

  // The list names, trimmed. When fewer than eight are stored the factory lists are restored
  // first; more than eight are cut to eight.
  QStringList ListNames();
  // Writes the columns of every factory list whose section does not exist yet, then the eight
  // factory names (the names section is erased first).
  void RestoreFactoryLists();
  // Erases the section and writes the names under "0", "1", ... in order.
  void WriteSectionList(const QString& section, const QStringList& names);
  // A list's column names as stored (trimmed), unknown ones included.
  QStringList StoredColumns(const QString& listName);

 private:
  IPersistenceServer& fStore;
};

class TExportColumnEditor {
 public:
  // Reads the list names (restoring the factory lists on first use) and selects "Results"
  // (none when no list has that name); the columns stay empty until Load.
  explicit TExportColumnEditor(IPersistenceServer& store);

  const QStringList& ListNames() const { return fListNames; }
  // The selected list, -1 for none.
  int SelectedList() const { return fSelected; }
  // Selects a list without a question (a value outside the lists selects none).
  void SetSelectedList(int index);

  // The current list: the columns the sheet gets, in order.
  const QStringList& Columns() const { return fColumns; }
  // Replaces the current list (unknown and repeated names are dropped); Load and Save follow.
  void SetColumns(const QStringList& columns);
  // The other columns, in natural order.
  QStringList AvailableColumns() const;
  // The grid's column order: the listed columns (as view column indexes), then the others in
  // natural order.
  std::vector<int> GridOrder() const;
  // Whether the arrangement changed since it was loaded (Load and Save are enabled).
  bool Modified() const { return fModified; }

  // Reads the selected list's columns (none without a selected list).
  void Load();
  // Another list chosen in "Columns:": asks whether to load it; Yes loads, No only enables Load
  // and Save.
  void ChooseList(int index);
  // Asks whether to save the current list to the selected list; Yes writes it. Returns whether
  // it was written.
  bool Save();
  // Restores the factory columns of the selected list's position after asking, then loads them
  // and says so. Without a selected list an error is shown.
  void Default();

  // The edits. Each returns whether the list changed; a refused edit changes nothing.
  // From "Available Columns:" onto the grid at a position (clamped to the list): refused for an
  // unknown or already listed name.
  bool InsertColumn(const QString& name, int position);
  // A listed column moved to another position (clamped); refused when from is no position.
  bool MoveColumn(int from, int to);
  // A listed column dropped on "Available Columns:"; refused when position is no position.
  bool RemoveColumn(int position);

 private:
  void Changed() { fModified = true; }

  TExportListStore fStore;
  QStringList fListNames;
  int fSelected = -1;
  QStringList fColumns;
  bool fModified = false;
};
