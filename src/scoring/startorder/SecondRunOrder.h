#pragma once
// The start order of run 2, made from run 1, and who qualifies for it.
//
// Both read what the event file holds of run 1 (each racer's run-1 start number and result),
// never what a list happens to show in its start-number column.
//
// Main thread only (the Bibbo order tells the operator through Prompt()).

#include <QString>

#include <vector>

#include "eventdata/Enums.h"

class IRacerRows;
class TSkiRacerDB;
class TSkiRacerStream;

// The rows (every racer of the race once, by their bibs) in a second-run order:
// - roAsDisplayed: as they are;
// - roReverse: the reverse of the run-1 start order (racers without a run-1 number last);
// - roReverseByClass: the same, then grouped by class priority (the reversed order kept
//   within a class);
// - roBibbo: the run-1 results with the first bibboSeed reversed (BibboOrder.h: the count
//   shrinks to the racers with a time and grows over a tie, with its messages); racers
//   without a run-1 time follow the others.
// ESkiRaceDB for a bib the race does not have.
std::vector<int> SecondRunOrder(TSkiRacerDB& db, const IRacerRows& rows, TRunOrder order, int bibboSeed);

// The race's second-run order (its run order and Bibbo count) made the run-2 start order
// of the rows: the row at place i gets run-2 start number i + 1, in one transaction. For the
// race when it goes to the load state of run 2. Returns the order.
std::vector<int> ApplySecondRunOrder(TSkiRacerStream& stream, const IRacerRows& rows);

// A racer whose run-2 state changes with the qualification.
struct TQualifierMark {
  QString bib;
  TRacerState run2State;  // DNQ: did not qualify; DNS: qualifies again
  bool operator==(const TQualifierMark&) const = default;
};

// Who does not qualify for run 2 when run2Count racers do: the racers placed beyond
// run2Count in the run-1 results (places as the results number them: racers within the tie
// tolerance share a place, so all tied at the cut-off qualify). Only a run-2 DNS becomes DNQ,
// and only for a racer with a run-1 time (Timed or HandEntry); a run-2 DNQ that no longer
// applies (the racer qualifies, or has no run-1 time) goes back to DNS. Every other racer is
// left alone. Nothing is written: the assignment writes the marks with the start order.
std::vector<TQualifierMark> MarkNonQualifiers(TSkiRacerDB& db, int run2Count);
