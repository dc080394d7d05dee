#pragma once
// The cell grid of the EET creator and worksheet: a table of texts whose editable cells the
// owner names, with the worksheet's keys. Tab goes to the next editable cell of the row and
// from the row's last one to the first of the next row, the last sample row wrapping to the
// first; Shift+Tab goes back the same way; Enter goes down a row (the last sample row to the
// first). A row below the samples (the worksheet's missed racer) is outside the wrap: Enter there
// asks the owner to check its cell again.
//
// Rows and columns count from 0; the header is the view's.

#include <QTableWidget>

#include <functional>

class TEETGrid : public QTableWidget {
  Q_OBJECT
 public:
  using TEditable = std::function<bool(int row, int col)>;
  // The state of the owner's cell check: idle, handling a change of the selection, or holding
  // the selection on a cell in error. A selection change is not handled while not idle.
  enum TCheckState { csIdle, csInSelect, csError };

  // sampleRows: the rows that Tab and Enter wrap within (0..sampleRows-1).
  TEETGrid(int rows, const QStringList& headings, int sampleRows, QWidget* parent = nullptr);

  // Which cells take typing; the others are shown and can be selected.
  void SetEditable(TEditable editable);
  bool IsEditable(int row, int col) const;

  QString Text(int row, int col) const;
  // Writes a cell without it counting as an edit of the user (no CellEdited).
  void SetText(int row, int col, const QString& text);

  // The cell the keys lead to from (row, col).
  QModelIndex NextCell(int row, int col, bool back) const;
  QModelIndex BelowCell(int row, int col) const;

  // Keeps the cursor on a cell (a cell in error): the keys lead nowhere else and no other cell
  // opens for typing until it is released.
  void HoldCell(int row, int col);
  void ReleaseCell();
  bool Holding() const { return fHeld.isValid(); }
  // A cell's editor is open.
  bool Editing() const { return state() == EditingState; }
  using QTableWidget::edit;

 signals:
  // The user changed a cell's text.
  void CellEdited(int row, int col);
  // Enter on a row outside the samples.
  void RecheckRequested(int row, int col);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  void EnterKey();

  int fSampleRows;
  TEditable fEditable;
  bool fWriting = false;
  QPersistentModelIndex fHeld;
};
