#pragma once
// Move mode of the racer list: where a block of selected rows goes for a key or a click.
// Rows count from 0; the block is rows top..bottom of rowCount rows.

#include <optional>

enum class TMoveKey { Up, Down, PageUp, PageDown, Home, End };

// The block's new first row for a key: Up and Down one row; Page Up by visible rows - block
// rows - 2 and Page Down by visible rows - block rows - 1, at least one row and never the
// other way; Home to the first row, End to the last rows. A move further than the list
// reaches stops at its end. Nothing (the window beeps) for a move up from the first row, down
// from the last row, or of no rows at all.
std::optional<int> MoveBlockTarget(TMoveKey key, int top, int bottom, int rowCount, int visibleRows);

// The block's new first row when its first row is to land on row (a click, or back to where
// the move started), kept inside the list. Nothing for a move of no rows.
std::optional<int> MoveBlockToRow(int top, int bottom, int rowCount, int row);
