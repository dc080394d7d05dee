#pragma once
// The bracket order of a dual round: 4, 8 or 16 seeds in their ranking order are placed so
// that consecutive pairs of rows meet in the first round (8 seeds: 1-8, 4-5, 3-6, 2-7).

#include <vector>

#include "common/Exception.h"

// A start order that cannot be made from what was chosen.
GL_EXCEPTION(EStartOrder, EGatelogError);

// Whether a bracket can be drawn for this many seeds (4, 8 or 16).
bool IsBracketSize(int seeds);

// The seeds (rows, seed 1 first) in bracket order. Any count but 4, 8 or 16 raises
// EStartOrder "4, 8, or 16 rows must be selected for the Bracket sort.\nPlease select the
// proper number of rows first.".
std::vector<int> BracketOrder(const std::vector<int>& seeds);
