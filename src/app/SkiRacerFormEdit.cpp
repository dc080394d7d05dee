// The main window: the Edit menu's racer commands (move mode, delete, purge).
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "app/ConfirmYesDlg.h"
#include "app/HelpViewer.h"
#include "app/SkiRacerForm.h"
#include "app/logic/AppConfig.h"
#include "app/logic/RacerDeletion.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/StringRowGrid.h"
#include "ui/WaitCursor.h"

namespace {

// The selection while a block is moved.
const QColor kMoveSelection(0x80, 0x00, 0x00);
const QColor kMoveText(Qt::white);

}  // namespace

// --- Move mode ---

void TSkiRacerForm::EditMove() {
  // Move mode needs at least two racers to reorder, and a second Move while one is running does
  // nothing.
  if (fMoveInProgress || RacerCount() < 2) return;
  std::vector<int> block = SelectedRacerRows();
  // With no selection, the current row alone becomes the block; a current row outside the racers
  // leaves move mode off.
  if (block.empty()) {
    const int current = fGrid->CurrentRow();
    if (current < 0 || current >= RacerCount()) return;
    block = {current};
  }
  // The sort column is cleared once rows are reordered by hand.
  SetSortColumn(-1);
  // The owner's selection colours, and whether they were set at all, are kept so EndMove can put
  // them back or fall back to the style's.
  fDefaultColorsSet = fGrid->SelectionColorsSet();
  fDefaultSelectedColor = fGrid->SelectionColor();
  fDefaultFontColor = fGrid->SelFontColor();
  fGrid->SetSelectionColor(kMoveSelection);
  fGrid->SetSelFontColor(kMoveText);
  fMoveTop = block.front();
  fMoveBottom = block.back();
  // Escape brings the block back to this starting top.
  fMoveOrigRow = fMoveTop;
  fMoveInProgress = true;
  // The block spans from the first selected row to the last.
  fGrid->SelectRows(fMoveTop, fMoveBottom);
  fGrid->setFocus();
  UpdateActionStates();
}

void TSkiRacerForm::MoveBlockTo(int top) {
  fGrid->MoveBlock(fMoveTop, fMoveBottom, top);
  // The block keeps its height: rows 3..5 moved to top 7 become 7..9.
  fMoveBottom += top - fMoveTop;
  fMoveTop = top;
  fGrid->SelectRows(fMoveTop, fMoveBottom);
  // Scrolling to the bottom first and then the top shows the whole block when it fits, and its top
  // when it does not.
  fGrid->scrollTo(fGrid->Model().index(fMoveBottom, 0));
  fGrid->scrollTo(fGrid->Model().index(fMoveTop, 0));
}

void TSkiRacerForm::EndMove() {
  if (!fMoveInProgress) return;
  fMoveInProgress = false;
  if (fDefaultColorsSet) {
    fGrid->SetSelectionColor(fDefaultSelectedColor);
    fGrid->SetSelFontColor(fDefaultFontColor);
  } else {
    fGrid->ResetSelectionColors();
  }
  UpdateActionStates();
}

bool TSkiRacerForm::MoveKey(int key) {
  std::optional<TMoveKey> move;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EndMove();
      return true;
    case Qt::Key_Escape:
      // Escape moves the block back when MoveBlockToRow gives a target, then ends move mode either
      // way.
      if (const auto back = MoveBlockToRow(fMoveTop, fMoveBottom, RacerCount(), fMoveOrigRow)) MoveBlockTo(*back);
      EndMove();
      return true;
    case Qt::Key_Up: move = TMoveKey::Up; break;
    case Qt::Key_Down: move = TMoveKey::Down; break;
    case Qt::Key_PageUp: move = TMoveKey::PageUp; break;
    case Qt::Key_PageDown: move = TMoveKey::PageDown; break;
    case Qt::Key_Home: move = TMoveKey::Home; break;
    case Qt::Key_End: move = TMoveKey::End; break;
    default: return false;  // the grid's
  }
  // The new top comes from the key, the block, the racer count and the page height; without a
  // target the block stays and move mode goes on.
  const auto top = MoveBlockTarget(*move, fMoveTop, fMoveBottom, RacerCount(), fGrid->MaxVisibleRowCount());
  if (top)
    MoveBlockTo(*top);
  else
    QApplication::beep();
  return true;
}

void TSkiRacerForm::MoveClick(int row) {
  if (row >= 0 && row < RacerCount()) {
    if (const auto top = MoveBlockToRow(fMoveTop, fMoveBottom, RacerCount(), row))
      MoveBlockTo(*top);
    else
      QApplication::beep();
  }
  // Any click ends move mode, even one outside the racers that moves nothing.
  EndMove();
}

bool TSkiRacerForm::eventFilter(QObject* watched, QEvent* event) {
  if (fMoveInProgress) {
    if (watched == fGrid && event->type() == QEvent::KeyPress)
      return MoveKey(static_cast<QKeyEvent*>(event)->key());
    if (watched == fGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
      MoveClick(fGrid->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y()));
      return true;  // no row is selected by clicking while moving
    }
    // Releases, double-clicks and drags are swallowed too, so the grid cannot change the selection
    // while moving.
    if (watched == fGrid->viewport() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseMove))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Deleting and purging ---

void TSkiRacerForm::EditDeleteRacer() {
  const std::vector<int> selected = SelectedRacerRows();
  if (selected.empty()) return;
  const QStringList bibs = BibsOfRows(selected);
  if (!ConfirmRacerDeletion(bibs)) return;
  // The first shown row and the current row are taken before the rows go, to restore the view
  // afterwards.
  const int firstShown = fGrid->rowAt(0);
  const int current = fGrid->CurrentRow();
  WithEventStream([&] {
    TWaitCursor wait;
    TRacerDeletion deletion;
    {
      // Only the stream's deletion is quiet; the grid is brought up to date by hand below.
      TSuspendNotifications quiet(*this);
      deletion = DeleteRacers(Stream().RacerStream(), bibs);
    }
    // Rows are removed from the end backwards, so each removal leaves the indexes still to come
    // unchanged.
    for (auto r = selected.rbegin(); r != selected.rend(); ++r) fGrid->DeleteRow(*r);
    SetRacerCount(RacerCount() - static_cast<int>(selected.size()));
    if (RacerCount() == 0) SetGridRowCount(0);
    // Each remaining row gets its new start number for the shown run by its normalized bib,
    // keeping its " *" marker; a bib the deletion does not know raises an error, which
    // WithEventStream shows.
    for (int row = 0; row < RacerCount(); ++row) {
      const QString bib = fGrid->Cell(rgcBib, row);
      const auto numbers = deletion.startNumbers.constFind(NormalizedBib(bib));
      if (numbers == deletion.startNumbers.constEnd()) throw EGatelogError(TMsg::MwDeleteBibNotFound);
      const QString old = fGrid->Cell(rgcStartNum, row);
      const QString marker = old.endsWith(QLatin1String(" *")) ? QStringLiteral(" *") : QString();
      fGrid->SetCell(rgcStartNum, row, QString::number((*numbers)[fRaceRun - 1]) + marker);
    }
    if (deletion.raceState != fRaceState) {
      fRaceState = deletion.raceState;
      SetRunDisplay(fRaceState);
    }
    // The best time may have gone with a deleted racer.
    RecomputeBestTime();
    // The rows that were at the top and the current one stay as close to it as they can.
    if (RacerCount() > 0) {
      // With row 10 on top and rows 2 and 12 deleted, below is 1 and row 9, the old row 10, goes
      // back on top.
      const int below = static_cast<int>(std::count_if(selected.begin(), selected.end(),
                                                       [&](int r) { return r < firstShown; }));
      fGrid->scrollTo(fGrid->Model().index(std::clamp(firstShown - below, 0, RacerCount() - 1), 0),
                      QAbstractItemView::PositionAtTop);
      fGrid->SetCurrentRow(std::clamp(current, 0, RacerCount() - 1));
    }
    UpdateActionStates();
  });
}

void TSkiRacerForm::EditPurgeRacers() {
  // Nothing is purged unless the operator answers yes.
  if (!ConfirmYes(this, MsgText(TMsg::MwPurgeRacersPrompt), HelpContext::PurgeRacers)) return;
  WithEventStream([&] { Stream().RacerStream().PurgeRacers(); });
}
