#pragma once
// Result order wherever results are listed: the racer grid sorted by a run or by the
// combined time, the printed results (overall or by class), their sections of racers who did
// not finish, and the place numbers with ties. Works on the result texts of the rows (a time,
// "NPS", "DNQ", "DNS", "DNF", "DSQ" or empty), ordered by CompareRunTimeStr: two times within
// 0.002 s are equal.
//
// Because of that tolerance "equal" is not transitive, so the comparison alone is not a
// strict weak ordering. The row comparisons end with the rows' positions (equal results keep
// their previous order), and the orders below sort with SortRowPositions, which stays in
// bounds whatever the comparison answers.
//
// A time text that cannot be read raises ETimeConversion, as CompareRunTimeStr does; the
// orders read every key before moving anything.

#include <QString>

#include <cstdint>
#include <vector>

#include "eventdata/Enums.h"

class IRacerRows;

// A result text read once for many comparisons: its rank (RunTimeStrRank: 1 a time, 2 NPS,
// 3 DNQ, 4 DNS or empty, 5 DNF, 6 DSQ) and, for a time, its microseconds. ETimeConversion for
// a time that cannot be read.
struct TResultTextKey {
  int rank = 4;
  int64_t micros = 0;
};
TResultTextKey ResultTextKey(const QString& text);
// CompareRunTimeStr on two keys: times first (within the tie tolerance equal), then the words
// by rank.
int CompareResultTextKeys(const TResultTextKey& a, const TResultTextKey& b);

// Which result a list shows. rtPenalty lists are ranked by the scorer; here they rank as
// rtCombined.
enum TResultType : uint8_t {
  rtRun1 = 0,
  rtRun2 = 1,
  rtOneRun = 2,
  rtCombined = 3,
  rtPenalty = 4,
  rtJump = 5
};

// Sections of a printed result list, in print order.
enum TResultState : uint8_t {
  rsTimed = 0,  // the ranked finishers, no heading
  rsRun1NPS,
  rsRun1DNS,
  rsRun1DNF,
  rsRun1DSQ,
  rsRun2NPS,
  rsRun2DNQ,
  rsRun2DNS,
  rsRun2DNF,
  rsRun2DSQ,
  rsTD,  // the closing block with the technical delegate, no heading
};

// The result type a list of the race is ranked as: rtCombined in a one-run race is rtOneRun;
// in a Jump race rtCombined and rtPenalty are rtJump; outside one rtJump and rtPenalty are
// ranked as rtCombined. rtRun2 in a one-run race is a broken contract.
TResultType RankedResultType(TRaceType raceType, TResultType type);
// The column holding a row's result key: Run1 (rtRun1, rtOneRun), Run2, or Total (rtCombined,
// rtJump: the total time or the best distance).
int ResultKeyColumn(TRaceType raceType, TResultType type);

// Negative: row a before row b.
// - Every race type but Jump: CompareRunTimeStr of the keys. In a combined list, two racers
//   without a total go by run 1 (the one without a run-1 time first; two run-1 times are
//   equal), then by their run-2 texts.
// - Jump: two distances, the longer first; in an rtJump list equal best distances go by the
//   sum of both jumps, the larger first (sums within 0.002 are equal). Texts that are not
//   distances go as above.
// - Then the position: a before b when it is higher in the table.
int CompareResultRows(const IRacerRows& rows, int a, int b, TResultType type);

// Results grouped by class: with classFirst the class priority, then the gender
// (Women < Men < Both); otherwise the gender, then the class priority. Then the age class
// texts in descending order without regard to case ("U16" before "U14"), then
// CompareResultRows. Genders are read by StrToGender (EGenderFailed for an unreadable one).
int CompareClassGenderRows(const IRacerRows& rows, int a, int b, TResultType type, bool classFirst);

// The positions sorted by CompareResultRows and by CompareClassGenderRows. Descending
// negates the comparison, positions included: the exact reverse of the ascending order.
std::vector<int> ResultOrder(const IRacerRows& rows, std::vector<int> positions, TResultType type,
                             bool descending = false);
std::vector<int> ClassGenderOrder(const IRacerRows& rows, std::vector<int> positions, TResultType type,
                                  bool classFirst);

// The section of a racer in a printed list of type rtOneRun or rtCombined (after
// RankedResultType; any other type is a broken contract): from the run-1 text, and in a
// combined list for a run-1 time from the run-2 text.
TResultState ResultSectionOf(const IRacerRows& rows, int row, TResultType type);
// The heading printed when a list enters the section; empty for rsTimed and rsTD.
QString ResultSectionHeading(TResultState section);
// The sections a printed list enters, in order, when the next racer (or the end, rsTD) is in
// section next while the list is in current: every section after current up to next, empty
// ones included, except rsRun2DNQ unless it is next; an rtOneRun list has no run-2
// sections. Nothing when next is not later than current.
std::vector<TResultState> SectionsEntered(TResultState current, TResultState next, TResultType type);

// A place of a printed result list: 0 for none (racers below the finishers).
struct TPlace {
  int Place = 0;
  bool Tie = false;
  // "4", "2T" or empty.
  QString Text() const;
  bool operator==(const TPlace&) const = default;
};

// Whether row b starts another class than row a in a list by class: another age class text
// (without regard to case) or another gender text.
bool IsClassChange(const IRacerRows& rows, int a, int b);

// The places of the rows printed in this order. A counter starts at 1 (again at every class
// change when byClass). A row gets a new place when the counter is 1 or its key differs from
// the previous row's (rtJump: also equal best distances with different sums): the counter
// when its key is a time, else none. Otherwise it is tied: the previous place again, and
// both carry the tie mark when the keys are times. The counter then counts the row.
std::vector<TPlace> NumberPlaces(const IRacerRows& rows, const std::vector<int>& printed, TResultType type,
                                 bool byClass);
