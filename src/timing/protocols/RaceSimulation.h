#pragma once
// A race played on a timer, for training and for testing the timing end to end without one:
// the lines a timer prints while racers start one after another, pass the splits and finish,
// several of them on course at once, with the lines that are no impulses (the TdC's bib lines
// and run and total records, the Microgate's run and total records). The Master variants
// number the racers 1..N, and in them a racer may not finish: the timer prints a DNF.
//
// Starts, splits and finishes each come in start order: whoever starts first passes each
// split and the finish first, as the console expects of a timer that does not number racers.
// The same seed gives the same race.

#include <QString>

#include <cstdint>
#include <vector>

#include "timing/protocols/TimerLineComposer.h"

struct TRaceSimulationOptions {
  int racers = 20;        // 1..9999
  double interval = 30;   // seconds from one start to the next, before the jitter
  uint32_t seed = 1;
};

struct TSimulatedLine {
  int64_t offset = 0;  // microseconds after the simulation began, in race time
  QString text;        // the line, without its terminator
  QString what;        // "start #1", "split 1 #1", "finish #1", "DNF #1", "bib #1", "run time #1", "total time #1"
};

// The lines in the order the timer prints them. startOfDay: the time of day (microseconds)
// at which the simulation began; the lines show startOfDay + offset.
std::vector<TSimulatedLine> SimulateRace(const TTimerLineComposer& composer, const TRaceSimulationOptions& options,
                                         int64_t startOfDay);
