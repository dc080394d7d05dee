#pragma once
// The Bibbo order of a run: the racers in run-1 result order with the first N (the race's
// Bibbo seed count) reversed, so the fastest of the top seeds starts N-th. N shrinks to the
// racers who have a run-1 time and grows over a tie at place N; either change is told to the
// operator.
//
// Main thread only (the messages go through Prompt()).

#include <vector>

class IRacerRows;

struct TBibboOrder {
  std::vector<int> order;  // the rows (positions) in their new order
  int seeds = 0;           // N: the rows reversed at the top
};

// All rows of the table. Column StartNum must hold the run-1 start numbers (the caller shows
// run 1 while it orders). The rows are sorted by their run-1 results (a time within the tie
// tolerance is equal), equal results the higher start number first, then N is found: the
// requested count at most the number of rows, reduced while the row at place N has no run-1
// time ("Number of Top Seeds is less than %d.", a warning with the requested count, also when
// fewer rows than requested), else extended while the next row's run-1 time equals place N's
// ("Place %d is tied.  Number of Top Seeds increased to %d.", information). N = 0 reverses
// nothing. ETimeConversion for a run-1 time that cannot be read.
TBibboOrder BibboOrder(const IRacerRows& rows, int requestedSeeds);
