/*
 * Implements the grid's keyboard walk and edit control on top of QTableWidget: a predicate from
 * the owner decides which cells take typing, and Tab, Shift+Tab and Enter are rerouted to walk
 * only those cells within the sample rows. Writes made by the program set fWriting around the item
 * change, so itemChanged is not passed on as CellEdited. A held cell (fHeld) overrides every
 * cursor move and blocks opening any other cell's editor until ReleaseCell clears it. Enter,
 * pressed outside an editor or committing one, goes through EnterKey, which moves down a row or
 * asks the owner to recheck.
 */
#include "scoring/eet/widgets/EETGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

TEETGrid::TEETGrid(int rows, const QStringList& headings, int sampleRows, QWidget* parent)
    : QTableWidget(rows, static_cast<int>(headings.size()), parent), fSampleRows(sampleRows) {
  setHorizontalHeaderLabels(headings);
  verticalHeader()->setVisible(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setTabKeyNavigation(true);
  // AnyKeyPressed lets typing start an edit on the selected cell at once; the editable flag that
  // SetEditable sets later decides which cells actually open.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  // Every cell gets an empty item here, so Text, SetText and SetEditable find an item at any
  // in-range row and column.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columnCount(); ++c) setItem(r, c, new QTableWidgetItem);
  // Every row in sight; the first column (the row's name) as wide as its texts.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Header height plus one default row height per row, plus 4 pixels, so all rows fit without
  // scrolling.
  setMinimumHeight(horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() +
                   4);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // itemChanged also fires for flag changes and program writes; fWriting filters those out.
    if (!fWriting) emit CellEdited(item->row(), item->column());
  });
}

void TEETGrid::SetEditable(TEditable editable) {
  fEditable = std::move(editable);
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c) {
      QTableWidgetItem* it = item(r, c);
      const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      // Changing flags emits itemChanged too; fWriting keeps that from reaching the owner as an
      // edit.
      fWriting = true;
      it->setFlags(IsEditable(r, c) ? flags | Qt::ItemIsEditable : flags);
      fWriting = false;
    }
}

bool TEETGrid::IsEditable(int row, int col) const {
  // With no predicate set, no cell is editable.
  return fEditable && fEditable(row, col);
}

QString TEETGrid::Text(int row, int col) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TEETGrid::SetText(int row, int col, const QString& text) {
  QTableWidgetItem* it = item(row, col);
  // Writing the same text is skipped, so no itemChanged fires at all.
  if (!it || it->text() == text) return;
  fWriting = true;
  it->setText(text);
  fWriting = false;
}

QModelIndex TEETGrid::NextCell(int row, int col, bool back) const {
  const int cols = columnCount();
  const int step = back ? -1 : 1;
  // First the rest of the current row, in the direction of travel.
  for (int c = col + step; c >= 0 && c < cols; c += step)
    if (IsEditable(row, c)) return model()->index(row, c);
  // The row's last (first) editable cell: on to the next (previous) row, the samples wrapping
  // round; the row below them leads back into them.
  int r = row;
  // At most fSampleRows + 1 rows are tried, so a grid without editable sample cells ends the
  // search. From the missed row (row == fSampleRows), Tab gives r = fSampleRows + 1, wrapped to 0;
  // Shift+Tab gives fSampleRows - 1. With 10 samples: Tab on row 10 lands in row 0, Shift+Tab in
  // row 9.
  for (int tries = 0; tries <= fSampleRows; ++tries) {
    r += step;
    if (r >= fSampleRows) r = 0;
    if (r < 0) r = fSampleRows - 1;
    for (int i = 0; i < cols; ++i) {
      // Going back, a row is scanned from its last column, so Shift+Tab lands on that row's last
      // editable cell.
      const int c = back ? cols - 1 - i : i;
      if (IsEditable(r, c)) return model()->index(r, c);
    }
  }
  // No editable cell found anywhere: the cursor stays where it is.
  return model()->index(row, col);
}

QModelIndex TEETGrid::BelowCell(int row, int col) const {
  // With 10 sample rows, row 9 gives row 0; EnterKey never calls this for rows past the samples.
  return model()->index(row + 1 < fSampleRows ? row + 1 : 0, col);
}

void TEETGrid::HoldCell(int row, int col) {
  fHeld = model()->index(row, col);
}

void TEETGrid::ReleaseCell() {
  fHeld = QPersistentModelIndex();
}

bool TEETGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Returning false refuses the edit: while a cell is held, only its own editor may open.
  if (fHeld.isValid() && index != fHeld) return false;
  return QTableWidget::edit(index, trigger, event);
}

QModelIndex TEETGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // A held cell absorbs every cursor move, arrow keys included.
  if (fHeld.isValid()) return fHeld;
  const QModelIndex current = currentIndex();
  if (current.isValid() && (action == MoveNext || action == MovePrevious))
    return NextCell(current.row(), current.column(), action == MovePrevious);
  return QTableWidget::moveCursor(action, modifiers);
}

void TEETGrid::EnterKey() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  // While held, Enter does not move; the owner checks the held cell again.
  if (fHeld.isValid()) {
    emit RecheckRequested(current.row(), current.column());
    return;
  }
  if (current.row() >= fSampleRows) {
    emit RecheckRequested(current.row(), current.column());
    return;
  }
  setCurrentIndex(BelowCell(current.row(), current.column()));
}

void TEETGrid::keyPressEvent(QKeyEvent* event) {
  // Only outside an editor; inside one the editor takes Enter and closeEditor handles the move.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
    EnterKey();
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void TEETGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableWidget::closeEditor(editor, hint);
  // Enter in a cell's editor: the text is taken, then Enter moves as it does outside one.
  if (hint == QAbstractItemDelegate::SubmitModelCache) EnterKey();
}
