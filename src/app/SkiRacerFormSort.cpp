// The main window: the Sort menu and sorting by a column header.
#include <QMenu>
#include <QMenuBar>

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

void TSkiRacerForm::CreateSortMenu() {
  using K = TRacerSortKey;
  using A = TMainAction;
  // In the menu's order; the entries without a key of their own are the orders.
  struct TDef {
    TMsg caption;
    K key;
    A group;
    void (TSkiRacerForm::*order)();  // nullptr: a column, with Ascending and Descending
  };
  const TDef defs[] = {
      {TMsg::MwSortAgeClass, K::AgeClass, A::SortFile, nullptr},
      {TMsg::MwSortBibbo, K::Bibbo, A::SortFile, &TSkiRacerForm::SortBibbo},
      {TMsg::MwSortBib, K::Bib, A::SortFile, nullptr},
      {TMsg::MwSortBracket, K::StartNumber, A::SortFile, &TSkiRacerForm::SortBracket},
      {TMsg::MwSortClassGender, K::ClassGender, A::SortFile, &TSkiRacerForm::SortClassGender},
      {TMsg::MwSortCombined, K::Combined, A::SortRun2, nullptr},
      {TMsg::MwSortGender, K::Gender, A::SortFile, nullptr},
      {TMsg::MwSortID, K::ID, A::SortFile, nullptr},
      {TMsg::MwSortName, K::Name, A::SortFile, nullptr},
      {TMsg::MwSortNation, K::Nation, A::SortFile, nullptr},
      {TMsg::MwSortRacePoints, K::RacePoints, A::SortRacePoints, nullptr},
      {TMsg::MwSortRandomize, K::Random, A::SortFile, &TSkiRacerForm::SortRandomize},
      {TMsg::MwSortRun1, K::Run1, A::SortFile, nullptr},
      {TMsg::MwSortRun2, K::Run2, A::SortRun2, nullptr},
      {TMsg::MwSortSeedPoints, K::SeedPoints, A::SortFile, nullptr},
      {TMsg::MwSortStartOrder, K::StartNumber, A::SortFile, nullptr},
      {TMsg::MwSortTeam, K::Team, A::SortFile, nullptr},
      {TMsg::MwSortYearOfBirth, K::YearOfBirth, A::SortFile, nullptr},
  };
  fSortMenu = menuBar()->addMenu(MsgText(TMsg::MwMenuSort));
  fSortMenu->setObjectName(QStringLiteral("SortMenu"));
  for (const TDef& d : defs) {
    QAction* entry = nullptr;
    if (d.order) {
      entry = fSortMenu->addAction(MsgText(d.caption));
      const auto order = d.order;
      connect(entry, &QAction::triggered, this, [this, order] { RunCommand([this, order] { (this->*order)(); }); });
    } else {
      QMenu* directions = fSortMenu->addMenu(MsgText(d.caption));
      for (TSortDirection direction : {sdAscending, sdDescending}) {
        QAction* a = directions->addAction(MsgText(direction == sdAscending ? TMsg::MwSortAscending
                                                                            : TMsg::MwSortDescending));
        const K key = d.key;
        connect(a, &QAction::triggered, this,
                [this, key, direction] { RunCommand([this, key, direction] { SortMenuColumn(key, direction); }); });
      }
      entry = directions->menuAction();
    }
    fSortEntries.push_back({d.caption, d.key, d.group, entry});
  }
}

int TSkiRacerForm::SortColumn() const {
  return fGrid->SortColumn();
}

void TSkiRacerForm::SetSortColumn(int col) {
  fGrid->SetSortColumn(col);
  if (col >= 0) SortByColumn(col);
}

std::vector<int> TSkiRacerForm::SelectedRacerRows() const {
  std::vector<int> rows = fGrid->SelectedRows();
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
  if (RacerCount() < 2 || col < 0 || col >= fGrid->ColCount()) return;
  const std::vector<int> positions = fGrid->SortSelected() ? SelectedRacerRows() : AllRows(RacerCount());
  if (positions.size() < 2) return;
  TWaitCursor wait(fGrid->ShowHourGlass());
  const TGridRacerRows rows(fGrid->Model(), fRaceType);
  ReorderRows(positions, RacerColumnOrder(rows, positions, col, fGrid->SortDirection() == sdDescending));
}

void TSkiRacerForm::SortMenuColumn(TRacerSortKey key, TSortDirection direction) {
  const int col = RacerSortColumn(key, fNumberOfRuns);
  if (col < 0) return;
  fGrid->SetSortDirection(direction);
  fGrid->SetSortSelected(SelectedRacerRows().size() > 1);
  fGrid->SetSortColumn(-1);
  SortByColumn(col);
}

// --- The orders of their own ---

TSkiRacerForm::TForcedRaceState::TForcedRaceState(TSkiRacerForm& form, TRaceState forced) : fForm(form) {
  GL_ASSERT(!fForm.fChangedState);
  fForm.fSavedRaceState = fForm.fRaceState;
  fForm.fChangedState = true;
  fForm.fRaceRun = RaceStateRun(forced);
  fForm.RenumberStartColumn();
}

void TSkiRacerForm::TForcedRaceState::Restore() {
  if (!fForm.fChangedState) return;
  fForm.fChangedState = false;
  fForm.fRaceState = fForm.fSavedRaceState;
  fForm.fRaceRun = RaceStateRun(fForm.fRaceState);
  fForm.RenumberStartColumn();
}

TSkiRacerForm::TForcedRaceState::~TForcedRaceState() {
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
    const int seeds = Stream().FISRaceInfo().friRaceInfo.riBibboSeed;
    TForcedRaceState run1(*this, rsRun1);
    const TGridRacerRows rows(fGrid->Model(), fRaceType);
    ReorderRows(AllRows(RacerCount()), BibboOrder(rows, seeds).order);
    run1.Restore();
  });
}

void TSkiRacerForm::SortBracket() {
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
  if (range.size() < 2) range = AllRows(RacerCount());
  ReorderRows(range, RandomOrder(range));
}
