/*
 * Works out where a selected block of rows lands for a move key or for a target row.
 * MoveBlockTarget turns each key into a signed row offset and hands it to MoveBy, which refuses
 * moves that cannot go anywhere and clamps the rest so that the whole block stays inside the list.
 * MoveBlockToRow clamps a requested first row the same way.
 */
#include "app/logic/MoveBlock.h"

#include <algorithm>

#include "common/Assert.h"

namespace {

std::optional<int> MoveBy(int top, int bottom, int rowCount, int rows) {
  // A zero offset, or a move toward an edge the block already touches, gives nothing.
  if (rows == 0 || (rows < 0 && top == 0) || (rows > 0 && bottom == rowCount - 1)) return std::nullopt;
  const int size = bottom - top + 1;
  // The last allowed first row is rowCount - size; for example, 10 rows, block 7..8 and +5 give
  // 12, clamped to 8.
  return std::clamp(top + rows, 0, rowCount - size);
}

}  // namespace

std::optional<int> MoveBlockTarget(TMoveKey key, int top, int bottom, int rowCount, int visibleRows) {
  GL_ASSERT(top >= 0 && top <= bottom && bottom < rowCount);
  const int size = bottom - top + 1;
  switch (key) {
    case TMoveKey::Up:
      return MoveBy(top, bottom, rowCount, -1);
    case TMoveKey::Down:
      return MoveBy(top, bottom, rowCount, 1);
    case TMoveKey::PageUp:
      // With 20 visible rows and a block of 3, Page Up moves 15 rows and Page Down 16; with 4
      // visible rows both work out below 1, so max makes them one row.
      return MoveBy(top, bottom, rowCount, -std::max(1, visibleRows - size - 2));
    case TMoveKey::PageDown:
      return MoveBy(top, bottom, rowCount, std::max(1, visibleRows - size - 1));
    case TMoveKey::Home:
      // At top 0 the offset is 0, so MoveBy gives nothing.
      return MoveBy(top, bottom, rowCount, -top);
    case TMoveKey::End:
      return MoveBy(top, bottom, rowCount, rowCount - 1 - bottom);
  }
  // Reached only for a key value outside the enumerators.
  return std::nullopt;
}

std::optional<int> MoveBlockToRow(int top, int bottom, int rowCount, int row) {
  GL_ASSERT(top >= 0 && top <= bottom && bottom < rowCount);
  // For example, 10 rows, block 2..4 and row 9 give 9, clamped to 7.
  const int target = std::clamp(row, 0, rowCount - (bottom - top + 1));
  if (target == top) return std::nullopt;
  return target;
}
