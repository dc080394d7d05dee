#include "scoring/startorder/GridOrder.h"

#include "common/Assert.h"
#include "eventdata/SkiRacerStream.h"

void CommitGridOrder(TSkiRacerStream& stream, const QStringList& bibs) {
  if (bibs.isEmpty()) return;
  GL_ASSERT(!stream.InTransaction());
  try {
    // The first number opens the transaction and clears the run's numbers.
    for (int i = 0; i < bibs.size(); ++i) stream.SetStartNumber(bibs.at(i), i + 1);
    stream.CommitStartOrder();
  } catch (...) {
    stream.RollbackRaceInfo();
    throw;
  }
}
