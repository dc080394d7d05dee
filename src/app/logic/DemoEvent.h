#pragma once
// A realistic sample event for trying the program: several races with racers from many
// clubs and nations, their points, start numbers and timed runs with a few DNF, DSQ and DNS.
// The same seed always gives the same event.

#include <QDate>
#include <QString>

#include <deque>
#include <vector>

#include "eventdata/Records.h"
#include "eventdata/TimeClass.h"

struct TDemoRacer {
  TSkiRacerRecord rec;  // srStartNumber: run 1; srRunTime is not set, the times are beside it
  TRunTime times;
};

struct TDemoRace {
  TFISRaceInfoRecord info;
  std::deque<TDemoRacer> racers;  // in run-1 start order
};

struct TDemoOptions {
  int races = 3;
  int racers = 40;
  unsigned seed = 2027;
  QDate firstDate = QDate(2027, 1, 16);
};

inline constexpr int kMaxDemoRaces = 20;
inline constexpr int kMaxDemoRacers = 5000;

// The races of the sample event, each in its running state (run 2, or run 1 of a one-run
// race). Every race but the last is finished; the last is half way through its second run,
// so the grid shows a race in progress.
std::vector<TDemoRace> MakeDemoEvent(const TDemoOptions& options);

// Writes the races into a new event file at path through the event database (the first
// race is the file's own first race). Returns the number of racers written.
int WriteDemoEvent(const QString& path, std::vector<TDemoRace> races);
