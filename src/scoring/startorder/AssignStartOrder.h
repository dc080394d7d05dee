#pragma once
// The Assign command: a new start order of a run.
//
// Run 1: the racers drawn at random, or seeded by their points with the top seed drawn, or
// ordered by class and gender; then numbered 1..n, optionally with new bibs in that order
// (skipping the excluded bibs) and a snow seed drawn from the last fifth. Run 2: the race's
// second-run order, and the racers who did not qualify set to DNQ.
//
// Everything is decided first (the order, the bibs, the draws, the operator's answers) and
// then written in one transaction with the race's run settings: a refusal or a failure leaves
// the file as it was (a refused top-seed tie writes the run settings alone). Draws come from
// the program's random source (RandomOrder.h), so a seeded source repeats an assignment.
//
// Main thread only (questions and messages go through Prompt()).

#include <QString>

#include <optional>
#include <vector>

#include "common/Messages.h"
#include "eventdata/Enums.h"
#include "eventdata/Records.h"
#include "scoring/RacerRows.h"

class TSkiRacerDB;
class TSkiRacerStream;

// What the operator chose (the "Assign Dialog" once confirmed, or the command line).
struct TAssignChoices {
  int run = 1;
  // Run 1.
  bool randomize = false;    // scored race: draw, then sort by seed points
  bool sortByClass = false;  // unscored race: by class and gender; scored: draw the top seed
  int topSeed = 15;          // racers in the top seed, 1..99
  bool assignBibs = false;
  int firstBib = 1;
  QString excludeBibs;  // the exclude list, parsed again when the bibs are made
  int snowSeed = -1;    // racers in the snow seed; -1: snow seeds left as they are
  // Run 2.
  TRunOrder runOrder = roReverseByClass;
  int bibboSeed = 30;
  int run2Count = 0;  // qualifiers, 0: none
};

// The range checks of the dialog's number fields (their messages take low and high).
struct TAssignCheck {
  TMsg message;
  int low;
  int high;
};
inline constexpr TAssignCheck kRun2CountCheck{TMsg::AssignRun2CountRange, 0, 9999};
inline constexpr TAssignCheck kSnowSeedCheck{TMsg::AssignSnowSeedRange, 0, 99};
inline constexpr TAssignCheck kTopSeedCheck{TMsg::AssignTopSeedRange, 1, 99};
inline constexpr TAssignCheck kBibboSeedCheck{TMsg::SecondRunBibboRange, 1, 99};

// The first-bib check: a number above 0 beginning with a digit, and not excluded by the
// excluded-bibs list as last parsed (NextBib of the bib before it must be the bib itself).
// The message, or empty when the text is a valid first bib.
QString FirstBibError(const QString& text);

// Whether the racers who do not qualify are set to DNQ: run 2 of a FIS race (the only
// races whose qualifiers can be edited) with a number of qualifiers.
bool MarksNonQualifiers(const TForerunnersRecord& stored, const TAssignChoices& choices);

// The question confirming the choices ("Continuing will\n" ... "Do you want to proceed?"),
// against the race's run settings as stored (its state, whether it is scored).
QString AssignConfirmText(const TForerunnersRecord& stored, const TAssignChoices& choices);

// The run settings the assignment saves: the race goes to the load state of the chosen run,
// and only the chosen run's entries are taken (run 1: the top seed; run 2: the second-run
// order, the Bibbo count and, in a FIS race, the qualifiers); the others stay as stored.
TForerunnersRecord AssignedRunSettings(const TForerunnersRecord& stored, const TAssignChoices& choices);

// One racer of the new start order.
struct TAssignedRacer {
  int row = 0;       // of the rows the assignment was made from
  QString bib;       // before
  QString newBib;    // after (the same when bibs are not assigned)
  bool snowSeed = false;  // after
  TRacerState run2State = TRacerState::DNS;  // after
  bool run2Changed = false;                  // a qualification mark
};

struct TAssignPlan {
  int run = 1;
  // False when the operator kept a tied top seed: only the run settings are written.
  bool proceed = true;
  TForerunnersRecord settings;   // the run settings to save (with the top seed as extended)
  TRaceState raceState = rsLoadRun1;  // the race state to save
  std::vector<TAssignedRacer> racers;  // in the new start order: racer i starts i + 1st
  bool newBibs = false;
  // The snow seeds are written: the racers marked are the race's snow seeds, all others none.
  bool snowSeedsSet = false;
};

// What a list shows once a plan is written: row i is the row plan.racers[i].row was, with its
// start number (" *" after it for a snow seed in run 1) and its bib.
struct TPlanRow {
  int row;
  QString startNumber;
  QString bib;
};
std::vector<TPlanRow> PlanRows(const TAssignPlan& plan);

// The racer list the assignment works on: the main window's grid, or the command line's table.
// Its four operations are those the main window offers its commands.
class IAssignList {
 public:
  virtual ~IAssignList() = default;
  // The racers as the list shows them: every racer of the race not deleted, once. The order is
  // the "as displayed" order; bibs, seed points, classes and genders are read from here.
  virtual const IRacerRows& Rows() const = 0;
  // The race points column: 0 switches it off while the bibs change, then the race's F-value.
  virtual void SetFValue(int fValue) = 0;
  // The positions in a new random order (every order equally likely).
  virtual std::vector<int> RandomizeRows(std::vector<int> positions) = 0;
  // All rows in a second-run order (SecondRunOrder).
  virtual std::vector<int> ApplySecondRunOrder(TSkiRacerDB& db, TRunOrder order, int bibboSeed) = 0;
  // Once the plan is written: the list shows the new start order.
  virtual void CommitGridOrder(const TAssignPlan& plan) = 0;
};

// The assignment, decided: the order (with the top-seed question when the seed points tie at
// its end, and the Bibbo messages), the bibs and the snow seed. Reads the race's racers from
// db; writes nothing. ENextBib when the bibs run past 99999; EStartOrder when the exclude list
// cannot be read.
TAssignPlan PlanAssignment(TSkiRacerDB& db, IAssignList& list, const TAssignChoices& choices);

// Writes the plan in one transaction (none may be open): the run settings and race state, and
// unless the plan was refused the start numbers of its run, the snow seeds, the run-2 states
// and the new bibs. On a failure nothing has changed. The race must still have exactly the
// racers of the plan.
void WriteAssignment(TSkiRacerStream& stream, const TAssignPlan& plan);

// The command once confirmed: plan, write, then the list shows the new order. When bibs change
// the race points column is off from before the write until the list shows the new bibs.
// Returns the plan.
TAssignPlan AssignStartOrder(TSkiRacerStream& stream, IAssignList& list, const TAssignChoices& choices);

// A plain table as the list (the command line, the tests): draws from the program's source,
// the second-run order from the event, and the table takes the new order when committed.
class TAssignTable : public IAssignList {
 public:
  explicit TAssignTable(TRacerRowTable& table) : fTable(table) {}
  const IRacerRows& Rows() const override { return fTable; }
  void SetFValue(int) override {}
  std::vector<int> RandomizeRows(std::vector<int> positions) override;
  std::vector<int> ApplySecondRunOrder(TSkiRacerDB& db, TRunOrder order, int bibboSeed) override;
  void CommitGridOrder(const TAssignPlan& plan) override;

 private:
  TRacerRowTable& fTable;
};

// The snow-seed pool of n racers in start order: the last n - m, m = ceil(0.8 n), as
// positions from 0.
std::vector<int> SnowSeedPool(int racers);
// The seed points of a row as a number (999.99 when the cell is not one).
double RowSeedPoints(const IRacerRows& rows, int row);
