#pragma once
// What the subcommands over one race of an event file share: the --race option, the checks of
// the file's format and of the race, the race's racers as the racer grid shows them, working
// on a race that is not the file's current one, and the decimals of the race's times.

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "common/Messages.h"
#include "eventdata/Enums.h"
#include "scoring/RacerRows.h"

class TSkiRacerDB;
struct TFISRaceInfoRecord;

// "--race ID": a race number (a usage error otherwise); nothing without the option.
std::optional<int> TakeRaceOption(QStringList& args);
// The race to work on, the given one or the file's current one. Refuses a file in an older
// format (oldFormat, with the path and the format) and a race the file does not have.
int CheckedRace(const TSkiRacerDB& db, const QString& path, std::optional<int> raceID, TMsg oldFormat);

// The racer grid of the race (info read for it) with the start numbers of run, as a table.
TRacerRowTable ReadRacerGrid(TSkiRacerDB& db, const TFISRaceInfoRecord& info, int run);

// The race order of the classes as the user set it in the program, when there are settings.
void LoadUsersRaceOrder();

// Every event file is closed when this goes, however the command ends.
struct TCloseEventFiles {
  ~TCloseEventFiles();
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

// Another race is worked on for the length of a command; the file's current race is set back
// when the command ends, however it ends. The command's own outcome is the one reported, so a
// failure to set it back is not.
template <class TEvent>
class TKeepCurrentRace {
 public:
  explicit TKeepCurrentRace(TEvent& event) : fEvent(event), fRaceID(event.RaceID()) {}
  ~TKeepCurrentRace() {
    try {
      if (fEvent.RaceID() != fRaceID) fEvent.SetRaceID(fRaceID);
    } catch (const std::exception&) {
    }
  }
  TKeepCurrentRace(const TKeepCurrentRace&) = delete;
  TKeepCurrentRace& operator=(const TKeepCurrentRace&) = delete;

 private:
  TEvent& fEvent;
  int fRaceID;
};
