/*
 * Turns a list of bibs into start numbers 1..n and writes them to the stream's current run with a
 * single WriteStartOrder call.
 */
#include "scoring/startorder/GridOrder.h"

#include "common/Assert.h"
#include "eventdata/SkiRacerStream.h"

void CommitGridOrder(TSkiRacerStream& stream, const QStringList& bibs) {
  if (bibs.isEmpty()) return;
  GL_ASSERT(!stream.InTransaction());
  std::vector<TSkiRacerDB::TStartOrderEntry> entries(static_cast<size_t>(bibs.size()));
  for (qsizetype i = 0; i < bibs.size(); ++i) {
    entries[static_cast<size_t>(i)].bib = bibs.at(i);
    // The position in the list sets the number: bibs[0] gets 1, bibs[4] gets 5.
    entries[static_cast<size_t>(i)].startNumber = static_cast<int>(i + 1);
  }
  stream.WriteStartOrder(stream.RunNumber(), entries, false);
}
