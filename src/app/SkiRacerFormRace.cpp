// The main window: the Race menu's commands (races of the file, the start order from the list,
// the losers of a dual round).
#include "app/ConfirmYesDlg.h"
#include "app/HelpViewer.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "app/logic/MarkLosers.h"
#include "common/RowSort.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/GridOrder.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/StringRowGrid.h"
#include "ui/WaitCursor.h"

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
  if (!marked) return;
  // The racers' states, the race's run and its race points as the file has them now, in start
  // order.
  Reload();
  if (!fFileIsOpen) return;
  fGrid->SetSortDirection(sdAscending);
  fGrid->SetSortSelected(false);
  SortByColumn(rgcStartNum);
}
