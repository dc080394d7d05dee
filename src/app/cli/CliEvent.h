#pragma once
// What the subcommands over one race of an event file share: the --race option, the checks of
// the file's format and of the race, and the decimals of the race's times.

#include <QString>
#include <QStringList>

#include <optional>

#include "common/Messages.h"
#include "eventdata/Enums.h"

class TSkiRacerDB;

// "--race ID": a race number (a usage error otherwise); nothing without the option.
std::optional<int> TakeRaceOption(QStringList& args);
// The race to work on, the given one or the file's current one. Refuses a file in an older
// format (oldFormat, with the path and the format) and a race the file does not have.
int CheckedRace(const TSkiRacerDB& db, const QString& path, std::optional<int> raceID, TMsg oldFormat);

// Another race is worked on for the length of a command: the file's current race comes back
// when the command ends, however it ends (a failure then is not reported: the command's own
// outcome is).
class TCurrentRaceBack {
 public:
  explicit TCurrentRaceBack(TSkiRacerDB& db);
  ~TCurrentRaceBack();
  TCurrentRaceBack(const TCurrentRaceBack&) = delete;
  TCurrentRaceBack& operator=(const TCurrentRaceBack&) = delete;

 private:
  TSkiRacerDB& fDb;
  int fRaceID;
};

// Times of a cross-country race show tenths, every other race hundredths; the hook is the
// process's, so it goes when the command ends.
class TRaceDigitsScope {
 public:
  explicit TRaceDigitsScope(TRaceType type);
  ~TRaceDigitsScope();
  TRaceDigitsScope(const TRaceDigitsScope&) = delete;
  TRaceDigitsScope& operator=(const TRaceDigitsScope&) = delete;
};
