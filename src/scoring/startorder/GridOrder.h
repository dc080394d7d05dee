#pragma once
// Making an order of racers (the racer list as the user arranged it) the start order of a
// run.

#include <QStringList>

class TSkiRacerStream;

// The racer with bibs[i] gets start number i + 1 in the run the race is in; the list must hold
// every racer of the race not deleted (deleted ones lose their number in the run). One
// transaction, which the call opens (none may be open): on a failure nothing has changed. An
// empty list changes nothing. Each racer whose number changed is announced (rcStartNumber)
// once all are written; a window that takes them all at once leaves the notifier meanwhile.
void CommitGridOrder(TSkiRacerStream& stream, const QStringList& bibs);
