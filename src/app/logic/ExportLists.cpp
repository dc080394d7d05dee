/*
 * Keeps the export column lists in the settings store and runs the dialog's editing of one list.
 * TExportListStore reads and writes the list sections by name and restores the factory lists
 * whenever fewer than eight names are stored. TExportColumnEditor takes the names when it is built
 * and selects "Results". It holds a working column list that Load fills from the store, the edits
 * change, and Save writes back. fModified is set by every edit and by ChooseList's No, and is
 * cleared only by Load.
 */
#include "app/logic/ExportLists.h"

#include <algorithm>

#include "app/logic/ExportColumns.h"
#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "common/Prompt.h"

// ---- TExportListStore

QString TExportListStore::ColumnsSection(const QString& listName) {
  return QStringLiteral("Export Columns - ") + listName;
}

QStringList TExportListStore::ListNames() {
  QStringList names = ReadSettingList(fStore, Settings::SavedExportLists);
  // Example: with five names stored, the factory lists are restored and the names are read again.
  // This gives the eight factory names, because RestoreFactoryLists rewrites the names section
  // whole.
  if (names.size() < kExportListCount) {
    RestoreFactoryLists();
    names = ReadSettingList(fStore, Settings::SavedExportLists);
  }
  // Ten stored names come back as the first eight.
  return names.mid(0, kExportListCount);
}

void TExportListStore::RestoreFactoryLists() {
  QStringList names;
  for (const TFactoryExportList& list : FactoryExportLists()) {
    const QString section = ColumnsSection(list.name);
    // A section that exists is kept, so edited columns under a factory name survive a restore;
    // only missing sections get factory columns.
    if (!fStore.SectionExists(section)) WriteSectionList(section, list.columns);
    names << list.name;
  }
  WriteSectionList(Settings::SavedExportLists, names);
}

void TExportListStore::WriteSectionList(const QString& section, const QStringList& names) {
  WriteSettingList(fStore, section, names, true);
}

QStringList TExportListStore::StoredColumns(const QString& listName) {
  return ReadSettingList(fStore, ColumnsSection(listName));
}

// ---- TExportColumnEditor

TExportColumnEditor::TExportColumnEditor(IPersistenceServer& store) : fStore(store) {
  fListNames = fStore.ListNames();
  // Found by name in the stored names, so when no list is called "Results", indexOf's -1 selects
  // none.
  const auto results = FactoryExportLists()[kResultsListIndex].name;
  const qsizetype at = fListNames.indexOf(results);
  SetSelectedList(static_cast<int>(at));
}

void TExportColumnEditor::SetSelectedList(int index) {
  fSelected = index >= 0 && index < fListNames.size() ? index : -1;
}

void TExportColumnEditor::SetColumns(const QStringList& columns) {
  // Marks the arrangement modified even when the filtered list equals the current one.
  fColumns = KnownExportColumns(columns);
  Changed();
}

QStringList TExportColumnEditor::AvailableColumns() const {
  QStringList out;
  for (const QString& name : ExportColumnNames())
    if (!fColumns.contains(name)) out << name;
  return out;
}

std::vector<int> TExportColumnEditor::GridOrder() const {
  std::vector<int> order;
  order.reserve(kExportColumnCount);
  std::vector<bool> listed(kExportColumnCount, false);
  // Relies on fColumns holding only known names, each once; SetColumns, Load and InsertColumn
  // filter for that. Example: ["Name", "Bib"] gives 9, 14, then 0 to 8, 10 to 13, and 15 to 55.
  for (const QString& name : fColumns) {
    const int c = ExportColumnIndex(name);
    order.push_back(c);
    listed[static_cast<size_t>(c)] = true;
  }
  for (int c = 0; c < kExportColumnCount; ++c)
    if (!listed[static_cast<size_t>(c)]) order.push_back(c);
  return order;
}

void TExportColumnEditor::Load() {
  // Unknown stored names are dropped here, but the store keeps them until this list is saved.
  fColumns = fSelected >= 0 ? KnownExportColumns(fStore.StoredColumns(fListNames[fSelected])) : QStringList();
  fModified = false;
}

void TExportColumnEditor::ChooseList(int index) {
  SetSelectedList(index);
  // The selection changes before the question. On No, the old columns stay and count as modified,
  // so they can be saved under the newly selected list.
  if (Prompt().Ask(TMsgType::Confirmation, MsgText(TMsg::XlsAskLoadList), TButtons::YesNo) == TAnswer::Yes)
    Load();
  else
    Changed();
}

bool TExportColumnEditor::Save() {
  if (fSelected < 0) return false;
  const QString name = fListNames[fSelected];
  if (Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::XlsAskSaveList, {name}), TButtons::YesNo) !=
      TAnswer::Yes)
    return false;
  // Writes under the selected name; fModified stays set.
  fStore.WriteSectionList(TExportListStore::ColumnsSection(name), fColumns);
  return true;
}

void TExportColumnEditor::Default() {
  if (fSelected < 0) {
    Prompt().Show(TMsgType::Error, MsgText(TMsg::XlsNoFactoryDefault));
    return;
  }
  // Only an explicit No cancels here, while Save goes ahead only on Yes.
  if (Prompt().Ask(TMsgType::Confirmation, MsgText(TMsg::XlsAskRestoreDefault), TButtons::YesNo) ==
      TAnswer::No)
    return;
  // The factory columns are taken by position, not by name: the list at position 2 gets "Run 1"'s
  // columns even after it is renamed. fSelected is below eight, since ListNames returns at most
  // eight names.
  fStore.WriteSectionList(TExportListStore::ColumnsSection(fListNames[fSelected]),
                          FactoryExportLists()[static_cast<size_t>(fSelected)].columns);
  Load();
  Prompt().Show(TMsgType::Information, MsgText(TMsg::XlsDefaultRestored));
}

bool TExportColumnEditor::InsertColumn(const QString& name, int position) {
  if (ExportColumnIndex(name) < 0 || fColumns.contains(name)) return false;
  // Example: with three columns, position 10 inserts at the end (3) and -1 inserts at the front.
  fColumns.insert(std::clamp<qsizetype>(position, 0, fColumns.size()), name);
  Changed();
  return true;
}

bool TExportColumnEditor::MoveColumn(int from, int to) {
  if (from < 0 || from >= fColumns.size()) return false;
  // Example: in a list of four, MoveColumn(0, 9) moves to 3, the end. A move onto the same
  // position is refused and leaves Modified alone.
  const qsizetype target = std::clamp<qsizetype>(to, 0, fColumns.size() - 1);
  if (target == from) return false;
  fColumns.move(from, target);
  Changed();
  return true;
}

bool TExportColumnEditor::RemoveColumn(int position) {
  if (position < 0 || position >= fColumns.size()) return false;
  fColumns.removeAt(position);
  Changed();
  return true;
}
