// The main window: the Sort menu and sorting by a column header.
#include <QMenu>
#include <QMenuBar>

#include <optional>

#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "common/Assert.h"
#include "eventdata/RaceTypes.h"
#include "scoring/RacerRows.h"
#include "scoring/startorder/BibboOrder.h"
#include "scoring/startorder/BracketOrder.h"
#include "scoring/startorder/RandomOrder.h"
#include "scoring/startorder/widgets/GridRacerRows.h"
#include "ui/StringRowGrid.h"
#include "ui/WaitCursor.h"

// Builds the Sort menu from the defs table in its order. A def with a column becomes a submenu
// with Ascending and Descending actions, each calling SortMenuColumn with that key and direction.
// A def without a column becomes one action calling its own member function. Every handler runs
// through RunCommand.
void TSkiRacerForm::CreateSortMenu() {
  using K = TRacerSortKey;
  using A = TMainAction;
  // In the menu's order: a column (with Ascending and Descending) or an order of its own.
  struct TDef {
    TMsg caption;
    A group;
    std::optional<K> column;
    // Read only when column is empty; column entries leave it null.
    void (TSkiRacerForm::*order)() = nullptr;
  };
  const TDef defs[] = {
      {TMsg::MwSortAgeClass, A::SortFile, K::AgeClass},
      {TMsg::MwSortBibbo, A::SortFile, std::nullopt, &TSkiRacerForm::SortBibbo},
      {TMsg::MwSortBib, A::SortFile, K::Bib},
      {TMsg::MwSortBracket, A::SortFile, std::nullopt, &TSkiRacerForm::SortBracket},
      {TMsg::MwSortClassGender, A::SortFile, std::nullopt, &TSkiRacerForm::SortClassGender},
      {TMsg::MwSortCombined, A::SortRun2, K::Combined},
      {TMsg::MwSortGender, A::SortFile, K::Gender},
      {TMsg::MwSortID, A::SortFile, K::ID},
      {TMsg::MwSortName, A::SortFile, K::Name},
      {TMsg::MwSortNation, A::SortFile, K::Nation},
      {TMsg::MwSortRacePoints, A::SortRacePoints, K::RacePoints},
      {TMsg::MwSortRandomize, A::SortFile, std::nullopt, &TSkiRacerForm::SortRandomize},
      {TMsg::MwSortRun1, A::SortFile, K::Run1},
      {TMsg::MwSortRun2, A::SortRun2, K::Run2},
      {TMsg::MwSortSeedPoints, A::SortFile, K::SeedPoints},
      {TMsg::MwSortStartOrder, A::SortFile, K::StartNumber},
      {TMsg::MwSortTeam, A::SortFile, K::Team},
      {TMsg::MwSortYearOfBirth, A::SortFile, K::YearOfBirth},
  };
  fSortMenu = menuBar()->addMenu(MsgText(TMsg::MwMenuSort));
  fSortMenu->setObjectName(QStringLiteral("SortMenu"));
  for (const TDef& d : defs) {
    QAction* entry = nullptr;
    if (!d.column) {
      entry = fSortMenu->addAction(MsgText(d.caption));
      const auto order = d.order;
      // The member pointer is copied into both lambdas so it outlives the loop variable d.
      connect(entry, &QAction::triggered, this, [this, order] { RunCommand([this, order] { (this->*order)(); }); });
    } else {
      QMenu* directions = fSortMenu->addMenu(MsgText(d.caption));
      for (TSortDirection direction : {sdAscending, sdDescending}) {
        QAction* a = directions->addAction(MsgText(direction == sdAscending ? TMsg::MwSortAscending
                                                                            : TMsg::MwSortDescending));
        const K key = *d.column;
        connect(a, &QAction::triggered, this,
                [this, key, direction] { RunCommand([this, key, direction] { SortMenuColumn(key, direction); }); });
      }
      // The submenu's own action is recorded, so the group tag covers both directions at once.
      entry = directions->menuAction();
    }
    // Each top-level entry is kept with its TMainAction group, one record per def.
    fSortEntries.push_back({d.group, entry});
  }
}

int TSkiRacerForm::SortColumn() const {
  return fGrid->SortColumn();
}

// -1 only clears the grid's sort column and moves no row; a column of 0 or more also reorders at
// once.
void TSkiRacerForm::SetSortColumn(int col) {
  fGrid->SetSortColumn(col);
  if (col >= 0) SortByColumn(col);
}

std::vector<int> TSkiRacerForm::SelectedRacerRows() const {
  std::vector<int> rows = fGrid->SelectedRows();
  // Drops selected rows at or past RacerCount, so only racer rows are ever reordered.
  std::erase_if(rows, [this](int r) { return r >= RacerCount(); });
  return rows;
}

QStringList TSkiRacerForm::BibsOfRows(const std::vector<int>& rows) const {
  QStringList bibs;
  bibs.reserve(static_cast<qsizetype>(rows.size()));
  for (int r : rows) bibs << fGrid->Cell(rgcBib, r);
  return bibs;
}

void TSkiRacerForm::ReorderRows(const std::vector<int>& positions, const std::vector<int>& order) {
  if (order != positions) fGrid->Model().Reorder(positions, order);  // a sorted grid stays as it is
}

void TSkiRacerForm::SortByColumn(int col) {
  // A column of -1, as set by SetSortColumn(-1), never sorts; neither does a grid with fewer than
  // two racers.
  if (RacerCount() < 2 || col < 0 || col >= fGrid->ColCount()) return;
  // With SortSelected on, the selected racers are reordered among their own rows; otherwise every
  // racer row takes part.
  const std::vector<int> positions = fGrid->SortSelected() ? SelectedRacerRows() : AllRows(RacerCount());
  // A selection of one racer leaves nothing to reorder.
  if (positions.size() < 2) return;
  TWaitCursor wait(fGrid->ShowHourGlass());
  const TGridRacerRows rows(fGrid->Model(), fRaceType);
  // The direction is read from the grid, which SortMenuColumn sets beforehand for menu sorts.
  ReorderRows(positions, RacerColumnOrder(rows, positions, col, fGrid->SortDirection() == sdDescending));
}

void TSkiRacerForm::SortMenuColumn(TRacerSortKey key, TSortDirection direction) {
  // A negative column means the key has no column for this number of runs, and the menu item does
  // nothing.
  const int col = RacerSortColumn(key, fNumberOfRuns);
  if (col < 0) return;
  fGrid->SetSortDirection(direction);
  // Only a selection of two or more racers restricts the sort; otherwise all racers are sorted.
  fGrid->SetSortSelected(SelectedRacerRows().size() > 1);
  // Clearing the grid's sort column first makes a menu sort a one-off reorder rather than a
  // lasting column sort.
  fGrid->SetSortColumn(-1);
  SortByColumn(col);
}

// --- The orders of their own ---

TSkiRacerForm::TForcedRaceState::TForcedRaceState(TSkiRacerForm& form, TRaceState forced) : fForm(form) {
  // Forced states never nest: the saved state holds only one level.
  GL_ASSERT(!fForm.fChangedState);
  fForm.fSavedRaceState = fForm.fRaceState;
  fForm.fChangedState = true;
  // Only fRaceRun follows the forced state; fRaceState itself is left as it is, then saved and
  // restored.
  fForm.fRaceRun = RaceStateRun(forced);
  fForm.RenumberStartColumn();
}

void TSkiRacerForm::TForcedRaceState::Restore() {
  // Clearing fChangedState makes the destructor and any second Restore do nothing.
  if (!fForm.fChangedState) return;
  fForm.fChangedState = false;
  fForm.fRaceState = fForm.fSavedRaceState;
  fForm.fRaceRun = RaceStateRun(fForm.fRaceState);
  fForm.RenumberStartColumn();
}

TSkiRacerForm::TForcedRaceState::~TForcedRaceState() {
  // Does nothing after Restore; it only acts when the scope is left by an exception.
  if (!fForm.fChangedState) return;
  // A failure is on its way: the window closes its view, which only needs the state back.
  fForm.fChangedState = false;
  fForm.fRaceState = fForm.fSavedRaceState;
  fForm.fRaceRun = RaceStateRun(fForm.fRaceState);
}

void TSkiRacerForm::SortBibbo() {
  if (RacerCount() < 2) return;
  WithEventStream([&] {
    SetSortColumn(-1);
    // The number of seeds comes from the race info of the open event stream.
    const int seeds = Stream().FISRaceInfo().friRaceInfo.riBibboSeed;
    // Run 1 is forced so the start column is renumbered as for run 1 while BibboOrder reads the
    // rows.
    TForcedRaceState run1(*this, rsRun1);
    const TGridRacerRows rows(fGrid->Model(), fRaceType);
    ReorderRows(AllRows(RacerCount()), BibboOrder(rows, seeds).order);
    // Restoring explicitly also renumbers the start column; the destructor alone would not.
    run1.Restore();
  });
}

void TSkiRacerForm::SortBracket() {
  // Only selected racer rows are bracketed; ReorderRows skips the work when BracketOrder leaves
  // them in place.
  const std::vector<int> seeds = SelectedRacerRows();
  const std::vector<int> order = BracketOrder(seeds);
  SetSortColumn(-1);
  ReorderRows(seeds, order);
}

void TSkiRacerForm::SortClassGender() {
  ClassGenderSort(*fGrid, fRaceType, this);
}

void TSkiRacerForm::SortRandomize() {
  RandomizeRows();
}

void TSkiRacerForm::RandomizeRows() {
  if (RacerCount() < 2) return;
  SetSortColumn(-1);
  std::vector<int> range = SelectedRacerRows();
  // A selection of fewer than two racers shuffles the whole field instead.
  if (range.size() < 2) range = AllRows(RacerCount());
  ReorderRows(range, RandomOrder(range));
}
