#pragma once
// Filling the EET worksheet from the event's timer log: the sample racers of "Fill-in Bibs",
// their System A and System B times, the creator's list of timer-B times with whose impulse
// each is, the missed racer's other time of day, the sheet's header from the race, and the
// whole sheet as the command line makes it.
//
// The log of the missed event (start or finish) of one run is read once (TEETRunLog) and
// walked in memory: a sample racer is one who owns a timer-B impulse and a timer-A impulse of
// its own within 0.2 s of it (a second impulse near by does not hide it).
//
// Logic only; main thread.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "eventdata/Records.h"
#include "eventdata/SkiRacerDB.h"
#include "scoring/eet/EETWorksheet.h"

// Timer A's and timer B's impulses of the missed event of one run, ascending.
struct TEETRunLog {
  int run = 1;
  TEETMissing missing = TEETMissing::Finish;
  std::vector<TLoggedImpulse> timerA;
  std::vector<TLoggedImpulse> timerB;
};

TEETRunLog ReadEETRunLog(TSkiRacerDB& db, int run, TEETMissing missing);

// The racer's impulse in one timer's list (its latest); NoTime when it has none.
TDateTime EETRacerImpulse(const std::vector<TLoggedImpulse>& impulses, const QString& bib);

// The position in timer B's list of the impulse at tod (closer than 1 ms; the closest); -1.
int FindEETMissingImpulse(const TEETRunLog& log, TDateTime tod);

// "Fill-in Bibs": up to ten sample bibs. The walk starts at the missing impulse and goes to
// earlier times; when those run out before ten racers are found it goes on from the missing
// impulse to later times. The missed racer and a racer already taken are skipped. Raises EEET
// (the fill-in cannot be done) when missingToD is not a time of timer B's list.
QStringList FillInEETBibs(const TEETRunLog& log, const QString& missingToD, const QString& missedBib);

// A sample row of the bib: its System A time and, with timerB, its System B time (the one
// nearest its System A time when it has several), as the sheet shows them; "" for none.
TEETRow EETSampleRow(const TEETRunLog& log, const QString& bib, int precision, bool timerB = true);

// Whose impulse a time of timer B's list is.
enum class TEETOwner { Nobody, Missed, Other };
struct TEETListEntry {
  QString time;  // full precision
  TEETOwner owner = TEETOwner::Nobody;
  QString bib;  // the other racer's
};
// Timer B's times of the log in ascending order of time, each with its owner.
std::vector<TEETListEntry> EETMissingList(const TEETRunLog& log, const QString& missedBib, int precision);

// The missed racer's time of day of the run's other impulse (its finish when the start is
// missing, its start when the finish is; NoTime when it has none); nullopt when the bib is no
// racer of the race.
std::optional<TDateTime> EETExistingToD(TSkiRacerDB& db, const QString& bib, int run, TEETMissing missing);
// The same of a racer record read with its run times.
TDateTime EETExistingToD(const TSkiRacerRecord& racer, int run, TEETMissing missing);

// The header of the sheet: the race date, the race type's code with the race code, the run,
// the missing impulse, the chief of timing and calculations and the racer's gender.
TEETHeader EETHeaderOfRace(const TFISRaceInfoRecord& info, const QString& raceCode, int run,
                           TEETMissing missing, TGender racerGender = Both);

// The sheet as the command line makes it: the samples filled in with "Timer B", the missed
// impulse's System B time (given, else the racer's own timer-B impulse) and its other time.
struct TEETRequest {
  QString bib;
  int run = 1;
  TEETMissing missing = TEETMissing::Finish;
  std::optional<QString> missingToD;
  int precision = 1;
};
struct TEETMade {
  TEETSheet sheet;
  bool bibInRace = false;
};
// Raises EEET when no missing time is given and the racer has no timer-B impulse of the
// event, or when the missing time is not among timer B's times.
TEETMade MakeEETSheet(TSkiRacerDB& db, const TEETRequest& request);
