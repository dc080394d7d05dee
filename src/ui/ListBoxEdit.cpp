/*
 * Typed text runs through TextEdited, RebuildFilter and then ShowList or HideList, while the state
 * field moves through up, dropping, down and rising, and DroppedDown is true only in the down
 * state. The list is a frameless tool-tip window of its own that never takes the focus, so the
 * edit handles the navigation keys itself and passes them to the list's selection. The edit also
 * filters its top-level window's events and closes the list when that window moves, resizes, hides
 * or loses activation, as well as on its own focus loss or hide.
 */
#include "ui/ListBoxEdit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

TListBoxEdit::TListBoxEdit(QWidget* parent) : QLineEdit(parent) {
  // QLineEdit emits textEdited only for user edits, not for setText, so text set by the program
  // never filters.
  connect(this, &QLineEdit::textEdited, this, &TListBoxEdit::TextEdited);
}

TListBoxEdit::~TListBoxEdit() {
  // The list is a window of its own, not a child.
  delete fDropDown;
}

void TListBoxEdit::SetItems(const QStringList& items) {
  fItems = items;
  // An open list is filtered again so that new items show at once; a closed one stays closed.
  if (DroppedDown()) RebuildFilter(text());
}

// Clamped to at least one row, so 0 or a negative count cannot give an empty list.
void TListBoxEdit::SetDropDownCnt(int count) { fDropDownCnt = std::max(1, count); }

void TListBoxEdit::SetDropEnabled(bool enabled) {
  fDropEnabled = enabled;
  // RebuildFilter also checks this flag, so a disabled list cannot open again.
  if (!enabled) HideList();
}

void TListBoxEdit::SetDropDownFont(const QFont& font) {
  fDropDownFont = font;
  if (fDropDown) fDropDown->setFont(font);
}

void TListBoxEdit::SetTextQuietly(const QString& t) {
  // Guards TextEdited while setText runs.
  fIgnoreChange = true;
  setText(t);
  fIgnoreChange = false;
}

void TListBoxEdit::TextEdited(const QString& t) {
  if (fIgnoreChange) return;
  // A negative MinMatch never opens the list; with MinMatch 2, "a" closes it and "ab" filters.
  if (fMinMatch < 0 || t.size() < fMinMatch) {
    HideList();
    return;
  }
  RebuildFilter(t);
}

void TListBoxEdit::RebuildFilter(const QString& t) {
  // Only reported through Filter(); the matching itself is a case-insensitive prefix test, so "ab"
  // gives "ab*".
  fFilter = t + QLatin1Char('*');
  fFilteredList.clear();
  for (const QString& item : fItems)
    if (item.startsWith(t, Qt::CaseInsensitive)) fFilteredList << item;
  // Without focus the list stays shut, so text changed while the edit is not focused opens
  // nothing.
  if (fFilteredList.isEmpty() || !fDropEnabled || !hasFocus()) {
    HideList();
    return;
  }
  ShowList();
}

void TListBoxEdit::ShowList() {
  if (!fDropDown) {
    // Made once, on first use, without a parent, which is why the destructor deletes it.
    fDropDown = new QListWidget();
    fDropDown->setObjectName(objectName() + QStringLiteral("DropDown"));
    // A window that never takes the activation, so that typing goes on in the edit.
    fDropDown->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    fDropDown->setAttribute(Qt::WA_ShowWithoutActivating);
    fDropDown->setFocusPolicy(Qt::NoFocus);
    fDropDown->setUniformItemSizes(true);
    fDropDown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fDropDown->installEventFilter(this);
    fDropDown->viewport()->installEventFilter(this);
    // The list rows are added in the order of the filtered list, so the clicked row indexes it
    // directly.
    connect(fDropDown, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Take(fDropDown->row(item)); });
  }
  fDropDown->setFont(fDropDownFont ? *fDropDownFont : font());
  fDropDown->clear();
  fDropDown->addItems(fFilteredList);

  // When the list is already down it is only refilled and placed again; show, window watching and
  // the signal happen on opening only.
  const bool opening = fState != lbsDown;
  if (opening) fState = lbsDropping;
  // For example 8 visible rows with 3 matches gives 3 rows; the row height is at least 1.
  const int rows = std::min<int>(fDropDownCnt, static_cast<int>(fFilteredList.size()));
  const int rowHeight = std::max(1, fDropDown->sizeHintForRow(0));
  const int frame = 2 * fDropDown->frameWidth();
  QPoint below = mapToGlobal(QPoint(0, height()));
  QSize size(width(), rows * rowHeight + frame);
  // Above the edit when there is no room below.
  if (QScreen* s = screen()) {
    const QRect avail = s->availableGeometry();
    // bottom() is inclusive, hence +1: with a bottom of 1079, a 120-high list starting at y 1000
    // ends at 1120 and moves above the edit's top.
    if (below.y() + size.height() > avail.bottom() + 1) below.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
  }
  fDropDown->setGeometry(QRect(below, size));
  // Every rebuild preselects the first match.
  SetFilterIndex(0);
  if (opening) {
    fDropDown->show();
    // Follows the edit's current top-level window, moving the filter when the edit has changed
    // windows.
    if (QWidget* w = window(); w != fWatchedWindow) {
      if (fWatchedWindow) fWatchedWindow->removeEventFilter(this);
      fWatchedWindow = w;
      w->installEventFilter(this);
    }
    fState = lbsDown;
    emit DropDownOpened();
  }
}

void TListBoxEdit::HideList() {
  // Nothing to do when already up; the current row is cleared on each close.
  if (fState == lbsUp) return;
  fState = lbsRising;
  if (fDropDown) fDropDown->hide();
  fCurIndex = -1;
  fState = lbsUp;
}

void TListBoxEdit::SetFilterIndex(int index) {
  // An out-of-range index snaps to the first row, not the last: 5 with 3 matches gives 0; an empty
  // list gives -1.
  if (index < 0 || index >= fFilteredList.size()) index = fFilteredList.isEmpty() ? -1 : 0;
  fCurIndex = index;
  if (fDropDown && index >= 0) {
    fDropDown->setCurrentRow(index);
    fDropDown->scrollToItem(fDropDown->item(index));
  }
}

void TListBoxEdit::SetDroppedDown(bool down) {
  // Opening goes through RebuildFilter, so it stays closed when nothing matches, dropping is
  // disabled or the edit lacks focus.
  if (down == DroppedDown()) return;
  if (down) {
    RebuildFilter(text());
  } else {
    HideList();
  }
}

void TListBoxEdit::Take(int index) {
  // Invalid rows, such as -1, are ignored; the text is set quietly so taking an item does not
  // filter again.
  if (index < 0 || index >= fFilteredList.size()) return;
  SetTextQuietly(fFilteredList[index]);
  HideList();
}

void TListBoxEdit::keyPressEvent(QKeyEvent* event) {
  if (DroppedDown()) {
    const int last = static_cast<int>(fFilteredList.size()) - 1;
    // A page is the visible rows minus one, at least 1: 8 rows with 20 matches pages by 7.
    const int page = std::max(1, std::min(fDropDownCnt, last + 1) - 1);
    switch (event->key()) {
      // These keys are consumed only while the list is down; otherwise the edit handles them as
      // usual.
      case Qt::Key_Down: SetFilterIndex(std::min(last, fCurIndex + 1)); return;
      case Qt::Key_Up: SetFilterIndex(std::max(0, fCurIndex - 1)); return;
      case Qt::Key_PageDown: SetFilterIndex(std::min(last, fCurIndex + page)); return;
      case Qt::Key_PageUp: SetFilterIndex(std::max(0, fCurIndex - page)); return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Take(fCurIndex);
        event->accept();
        return;
      case Qt::Key_Escape:
        HideList();
        event->accept();
        return;
      default:
        break;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TListBoxEdit::focusOutEvent(QFocusEvent* event) {
  HideList();
  QLineEdit::focusOutEvent(event);
}

void TListBoxEdit::hideEvent(QHideEvent* event) {
  HideList();
  QLineEdit::hideEvent(event);
}

bool TListBoxEdit::eventFilter(QObject* watched, QEvent* event) {
  // Every event is still passed on afterwards, so the window gets it as well.
  if (watched == fWatchedWindow) {
    // The list does not follow its window: it closes when the window moves or goes.
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Hide:
      case QEvent::WindowDeactivate:
        HideList();
        break;
      default:
        break;
    }
  }
  return QLineEdit::eventFilter(watched, event);
}
