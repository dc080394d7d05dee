#pragma once
// Event files of the older formats (2.00 .. 3.00), put together from what the upgrade steps
// change: a file of format X has the schema that the steps after X turn into the current
// one, and the racers, runs, states and times a real event holds.

#include <QString>

#include <vector>

#include "eventdata/Enums.h"

struct TFixtureContent {
  int races = 2;
  int racersPerRace = 24;  // every person is entered in every race
  // Two people with the same FIS number (possible before the 2.20 Racers rebuild).
  bool duplicateFisNumber = false;
  // A timer impulse of a race that no longer exists (format 2.80 and later only).
  bool danglingTimingRow = false;
};

// The older formats, oldest first.
const std::vector<TSkiFileVersion>& OldFormats();

// Writes a new event file of that format at path (which must not exist).
void WriteOldFormatFile(const QString& path, TSkiFileVersion version, const TFixtureContent& content = {});

// The fixture's run 1 state of person i (0-based) and its run 2 state.
int FixtureRun1State(int i);
int FixtureRun2State(int i);
// Whether person i is a deleted entry.
bool FixtureDeleted(int i);
