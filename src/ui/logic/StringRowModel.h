#pragma once
// The rows of the sortable string grid: a vector of rows of texts, addressed by physical
// position (rows are moved and deleted by position, so no sort proxy sits in between).
// Bulk changes signal whole ranges, never cell by cell.

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class TStringRowModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using TRow = std::vector<QString>;

  explicit TStringRowModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  int RowCount() const { return static_cast<int>(fRows.size()); }
  int ColCount() const { return fColCount; }
  // Growing adds blank rows or columns; shrinking drops them from the end.
  void SetRowCount(int rows);
  void SetColCount(int cols);

  const QString& Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  QStringList Row(int row) const;
  // Missing cells are blank; cells past the last column are dropped.
  void SetRow(int row, const QStringList& cells);
  int AddRow(const QStringList& cells);
  void InsertRow(int row, const QStringList& cells);
  // Replaces every row at once.
  void SetRows(std::vector<TRow> rows);
  void Clear() { SetRows({}); }

  void SetHeader(const QStringList& header);
  QString Header(int col) const;
  void SetColumnAlignment(int col, Qt::Alignment alignment);

  void DeleteRow(int row);
  // The row at from ends up at to.
  void MoveRow(int from, int to);
  // Rows top..bottom move so that the block starts at dest (0 <= dest <= RowCount - block).
  void MoveBlock(int top, int bottom, int dest);
  // Rewrites rows in a new order: positions (ascending) receive the rows order names, in
  // turn; order is a permutation of positions.
  void Reorder(const std::vector<int>& positions, const std::vector<int>& order);

 private:
  void CheckRow(int row) const;
  TRow MakeRow(const QStringList& cells) const;

  std::vector<TRow> fRows;
  int fColCount = 0;
  QStringList fHeader;
  std::vector<Qt::Alignment> fAlignment;
};
