#pragma once
// Marking the losers of a dual round: a race whose racers were copied, with their times, from
// the previous round is walked in start order two racers at a time; of each pair the better
// one advances and the other does not qualify.
//
// Main thread only (the messages go through Prompt()).

#include <QString>

#include <vector>

class TSkiRacerStream;

enum class TLoserMark {
  Advances,  // the better of a pair: run 1 DNS, run 2 DNS
  DNQ,       // the worse of a pair: run 1 DNS, run 2 DNQ
  Tied,      // a pair with equal results: left as it is
  Skipped,   // run 2 DNS already: walked past alone
  Unpaired,  // the last of an odd number: left as it is
};

struct TLoserLine {
  int startNumber = 0;
  QString bib;
  TLoserMark mark = TLoserMark::Unpaired;
};

// "advances", "DNQ", "tied", "skipped", "unpaired".
QString LoserMarkText(TLoserMark mark);

// A race in its first run cannot be a later round: "The race does not appear to be from a\n
// previous round since the race is set\nto the first run." (error) and false.
bool MarkLosersAllowed(TSkiRacerStream& stream);

// The marks of every racer of the race in start order (of the race's run; equal numbers in the
// list's order), nothing written: a racer DNS in run 2 is skipped alone; otherwise it and the
// next racer are a pair, the worse of them the one with the worse total, then the worse run 2
// (results only, the tie tolerance applies). An equal pair is told to the operator ("Racers
// \"%s\" and \"%s\" are tied.  Manually\nselect ...", information) and stays as it is.
std::vector<TLoserLine> PlanLosers(TSkiRacerStream& stream);

// Writes the marks of a plan (run states of each pair's racers) and puts the race in the
// running state of run 1, in one transaction, which the call opens (none may be open): a
// failure changes nothing.
void MarkLosers(TSkiRacerStream& stream, const std::vector<TLoserLine>& plan);
