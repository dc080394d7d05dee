#pragma once
// Deleting racers from the current race: they are marked deleted (the undelete dialog can
// bring them back until they are purged) and the racers left are numbered again, so that the
// start numbers of a run stay 1, 2, ... in their order.

#include <QHash>
#include <QString>
#include <QStringList>

#include "eventdata/Enums.h"
#include "eventdata/Records.h"

class TSkiRacerStream;

// "Do you want to delete racer with bib %s?" for one racer, "Do you want to delete the
// selected racers?" for several (Yes/No). True for Yes.
bool ConfirmRacerDeletion(const QStringList& bibs);

struct TRacerDeletion {
  int deleted = 0;
  // The start numbers of every racer left, by bib (NormalizedBib).
  QHash<QString, TStartNumbers> startNumbers;
  TRaceState raceState = rsLoadRun1;  // the race's state afterwards
};

// Deletes the racers with these bibs from the current race and numbers the racers left: in run
// 1, and in run 2 when the race is in run 2, those with a start number in that run get 1, 2, ...
// in the order of their numbers (equal numbers in the list's order); a racer without one keeps
// none. When the race is being timed and every racer left is DNS in the run, the race goes back
// to waiting for the run. One transaction, which the call opens (none may be open): a failure
// changes nothing. The deletion is announced once (rcDeleteCommit); the numbers are not.
TRacerDeletion DeleteRacers(TSkiRacerStream& stream, const QStringList& bibs);
