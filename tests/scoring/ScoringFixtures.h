#pragma once
// Racers built for scoring tests: runs given as a state and a time text, list points in both
// federations' arrays.

#include <QString>

#include "eventdata/RaceTypes.h"
#include "eventdata/Records.h"
#include "eventdata/TimeClass.h"
#include "scoring/RaceEntries.h"

namespace scoring_test {

// One run: a state and, for Timed and HandEntry, the run time as text ("1:01.23").
struct TRun {
  TRacerState state = TRacerState::DNS;
  const char* time = nullptr;
};

inline TRun Timed(const char* t) {
  return {TRacerState::Timed, t};
}
inline TRun Hand(const char* t) {
  return {TRacerState::HandEntry, t};
}
inline TRun State(TRacerState s) {
  return {s, nullptr};
}

// A Timed run gets a start at 10:00 and a finish the run time later, so the run time is
// computed the way timing computes it; a HandEntry run gets the time as entered.
inline void SetRun(TRunTime& rt, int run, TRun r) {
  const TDateTime t = r.time ? StrToRunTime(QString::fromUtf8(r.time)) : NoTime;
  if (r.state == TRacerState::Timed) {
    const int64_t start = int64_t{10} * 3600 * kMicrosPerSecond;
    rt.Init(run, TRacerState::Timed, MicrosToTime(start), MicrosToTime(start + TimeToMicros(t)), NoTime);
  } else {
    rt.Init(run, r.state, NoTime, NoTime, t);
  }
}

struct TRacerSpec {
  const char* bib;
  TRun run1;
  TRun run2 = {};
  double points = 999.99;  // FIS and USSA points of every discipline unless ussaPoints is set
  double ussaPoints = -1;  // set (>= 0) to give the USSA array other points
  bool hidden = false;
  const char* name = nullptr;  // default "RACER, <bib>"
};

// Adds the racer; the start number is its position in the race (1, 2, ...).
inline TSkiRacerRecord& AddRacer(TRaceEntries& race, const TRacerSpec& s) {
  TSkiRacerRecord r;
  TRunTime rt;
  SetRun(rt, 1, s.run1);
  SetRun(rt, 2, s.run2);
  r.srRunTime = &rt;
  r.SetBib(QString::fromUtf8(s.bib));
  r.SetName(s.name ? QString::fromUtf8(s.name) : QStringLiteral("RACER, ") + QString::fromUtf8(s.bib));
  r.srStartNumber = static_cast<SkierRange>(race.Count() + 1);
  r.srIsHidden = s.hidden;
  r.srFISPoints.fill(s.points);
  r.srUSSAPoints.fill(s.ussaPoints >= 0 ? s.ussaPoints : s.points);
  return race.Add(r);  // copies the run times
}

}  // namespace scoring_test
