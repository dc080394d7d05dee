#pragma once
// The timing import loop: the racers of a women's and a men's timing file loaded into the
// current race, before run 1 (a new racer list, or only the run times of the racers there)
// or before run 2 (the start order of run 2).
//
// Questions first, then one transaction: the deletion of the old racers, the clearing of the
// run-2 start numbers, every racer of the files and the numbers of the racers missing from
// them are written together, and a failure anywhere leaves the race exactly as it was. The
// caller shows the race afterwards as the file holds it.
//
// Main thread only (the questions and messages go through Prompt()).

#include "eventdata/RacerRecordSource.h"

class TSkiRacerStream;

// What the race state allows, asked before the files are chosen.
struct TImportPlan {
  bool proceed = false;
  int run = 1;                 // the run the files are for
  bool racersExisted = false;  // before run 1, the race had racers
};

// Before run 1 with racers in the race: "Continuing will delete existing racers if not
// importing times.\nDo you want to proceed?"; before run 2: "Continuing will load the start
// order for run 2.  Do you want to proceed?" (Yes/No). While a run is timed: "Run %d of race
// is in progress.  Import of timing file aborted." (error) and no import.
TImportPlan PlanTimingImport(TSkiRacerStream& stream);

struct TImportFiles {
  IRacerRecordSource* women = nullptr;  // read first when given
  IRacerRecordSource* men = nullptr;
  bool importTimes = false;  // the records carry run times (run 1 only)
};

struct TImportResult {
  int added = 0;          // racers entered into the race (before run 2: given their number)
  int timesReplaced = 0;  // racers whose run times the files replaced
  int firstUnlisted = 0;  // before run 2: the first number given to a racer missing from the files
};

// Reads the files into the race as the plan allows. Start numbers run from 1 across both files
// in their order; each racer gets the file's gender, ", " for two blanks in the name, and no
// seed points. Before run 1 the racers there are replaced, unless the race had racers and the
// files carry run times: then only those racers' run times are replaced (a bib the race does
// not have fails). Before run 2 the racers there (or new ones) get the run-2 start numbers of
// the files, and those missing from them the numbers after, in their stored order, which the
// operator is told (a warning). A bib twice in the files, or before run 1 a new racer list
// with a bib twice, fails with "Duplicate bib \"%s\" encountered while\nimporting data. ...".
// A failure rolls everything back and passes on.
TImportResult ImportTimingFiles(TSkiRacerStream& stream, const TImportPlan& plan, const TImportFiles& files);
