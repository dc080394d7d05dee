#pragma once
// Racers read from outside the event one at a time (a timing file of one gender): what the
// timing import reads and the file readers provide.

#include "common/Exception.h"
#include "eventdata/Records.h"

// A timing file that cannot be read, or what it holds cannot be imported.
GL_EXCEPTION(EImportStreamFailed, EGatelogError);

class IRacerRecordSource {
 public:
  virtual ~IRacerRecordSource() = default;
  // The number of racers; the caller reads exactly that many.
  virtual int RecordCount() = 0;
  // The next racer: bib, name, age class, team and, when run times are read too, its run
  // times, which live until the next call. EImportStreamFailed for a record it cannot read.
  virtual TSkiRacerRecord NextRecord() = 0;
};
