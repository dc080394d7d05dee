// The main window: the Race menu's commands (races of the file, the start order from the list,
// the losers of a dual round).
#include "app/ConfirmYesDlg.h"
#include "app/HelpViewer.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "app/logic/MarkLosers.h"
#include "common/RowSort.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/AssignStartOrder.h"
#include "scoring/startorder/GridOrder.h"
#include "scoring/startorder/RandomOrder.h"
#include "scoring/startorder/SecondRunOrder.h"
#include "scoring/startorder/widgets/AssignDialog.h"
#include "scoring/startorder/widgets/GridRacerRows.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/StringRowGrid.h"
#include "ui/WaitCursor.h"

namespace {

// The grid as the Assign command's racer list. Once the assignment is written the grid takes
// the new order, numbers and bibs (the window then reads the race again).
class TGridAssignList : public IAssignList {
 public:
  TGridAssignList(TSkiRacerForm& form, TStringRowGrid& grid, const IRacerRows& rows)
      : fForm(form), fGrid(grid), fRows(rows) {}
  const IRacerRows& Rows() const override { return fRows; }
  void SetFValue(int fValue) override { fForm.SetFValue(fValue); }
  std::vector<int> RandomizeRows(std::vector<int> positions) override { return RandomOrder(std::move(positions)); }
  std::vector<int> ApplySecondRunOrder(TSkiRacerDB& db, TRunOrder order, int bibboSeed) override {
    return SecondRunOrder(db, fRows, order, bibboSeed);
  }
  void CommitGridOrder(const TAssignPlan& plan) override {
    const std::vector<TPlanRow> shown = PlanRows(plan);
    std::vector<int> order;
    for (const TPlanRow& r : shown) order.push_back(r.row);
    fGrid.Model().Reorder(AllRows(static_cast<int>(order.size())), order);
    for (size_t i = 0; i < shown.size(); ++i) {
      fGrid.SetCell(rgcStartNum, static_cast<int>(i), shown[i].startNumber);
      fGrid.SetCell(rgcBib, static_cast<int>(i), shown[i].bib);
    }
  }

 private:
  TSkiRacerForm& fForm;
  TStringRowGrid& fGrid;
  const IRacerRows& fRows;
};

}  // namespace

void TSkiRacerForm::RaceAdd() {
  const bool ok = WithEventStream([&] {
    IEventAccess& s = Stream();
    const int raceID = s.AddRace();
    s.SetRaceID(raceID);
  });
  if (ok) Reload();
}

void TSkiRacerForm::RaceCopy() {
  const bool ok = WithEventStream([&] {
    // Every copied racer would be announced one by one: the reload shows them all at once.
    TSuspendNotifications quiet(*this);
    IEventAccess& s = Stream();
    const int raceID = s.CopyRace(true, true, true, true);
    s.SetRaceID(raceID);
  });
  if (ok) Reload();
}

void TSkiRacerForm::RaceDelete() {
  if (!ConfirmYes(this, MsgText(TMsg::MwDeleteRacePrompt), HelpContext::DeleteRace)) return;
  const bool ok = WithEventStream([&] {
    IEventAccess& s = Stream();
    s.DeleteRace(s.RaceID());
  });
  if (ok) Reload();
}

void TSkiRacerForm::RaceAssign() {
  bool assigned = false;
  WithEventStream([&] {
    TSkiRacerStream& s = Stream().RacerStream();
    TAssignDialog dlg(s, this);
    if (!dlg.Execute()) return;
    TWaitCursor wait;
    TSuspendNotifications quiet(*this);
    const TGridRacerRows rows(fGrid->Model(), fRaceType);
    TGridAssignList list(*this, *fGrid, rows);
    AssignStartOrder(s, list, dlg.Choices());
    assigned = true;
  });
  // The race as the file has it now (run, bibs, snow seeds, states), in its start order.
  if (assigned) ReloadInStartOrder();
}

void TSkiRacerForm::RaceAssignStart() {
  if (MessageDlgHelp(this, TMsgType::Confirmation, MsgText(TMsg::MwAssignStartPrompt), TButtons::YesNo,
                     HelpContext::AssignStart) != TAnswer::Yes)
    return;
  WithEventStream([&] { CommitGridOrder(); });
}

void TSkiRacerForm::CommitGridOrder() {
  const int racers = RacerCount();
  {
    TWaitCursor wait;
    TSuspendNotifications quiet(*this);
    ::CommitGridOrder(Stream().RacerStream(), BibsOfRows(AllRows(racers)));
  }
  // Row i starts i-th now; the best time's holder goes with his row.
  const int bestRacer = fBest.Racer();
  bool bestMoved = false;
  for (int row = 0; row < racers; ++row) {
    const QString old = fGrid->Cell(rgcStartNum, row);
    if (!bestMoved && bestRacer > 0 && IntegerSortKey(old) == bestRacer) {
      fBest.SetRacer(row + 1);
      bestMoved = true;
    }
    const QString marker = old.endsWith(QLatin1String(" *")) ? QStringLiteral(" *") : QString();
    fGrid->SetCell(rgcStartNum, row, QString::number(row + 1) + marker);
  }
}

void TSkiRacerForm::RaceMarkLosers() {
  bool marked = false;
  WithEventStream([&] {
    TSkiRacerStream& s = Stream().RacerStream();
    if (!MarkLosersAllowed(s)) return;
    if (!ConfirmYes(this, MsgText(TMsg::MwMarkLosersPrompt), HelpContext::MarkLosers)) return;
    TSuspendNotifications quiet(*this);
    MarkLosers(s, PlanLosers(s));
    marked = true;
  });
  // The racers' states, the race's run and its race points as the file has them now, in start
  // order.
  if (marked) ReloadInStartOrder();
}

void TSkiRacerForm::ReloadInStartOrder() {
  Reload();
  if (!fFileIsOpen) return;
  fGrid->SetSortDirection(sdAscending);
  fGrid->SetSortSelected(false);
  SortByColumn(rgcStartNum);
}
