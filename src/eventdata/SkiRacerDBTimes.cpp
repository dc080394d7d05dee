// The event database: start, finish and split times and the posts of a run.
#include "eventdata/SkiRacerDBInternal.h"

// Every time operation takes the racer's run times, changes them through TRunTime and
// writes them back when they changed.
void TSkiRacerDB::ChangeRunTime(const QString& bib, bool forerunner,
                                const std::function<void(TRunTime&)>& change) {
  TRunTime runTime;
  if (forerunner) {
    // A forerunner's run times live in its slot of the current run.
    runTime.Copy(*GetForerunner(bib).srRunTime);
    change(runTime);
    SetForerunnerRunTime(bib, runTime);
    return;
  }
  runTime.Copy(*GetRunTime(bib));
  change(runTime);
  SetRunTime(bib, runTime);
}

void TSkiRacerDB::SetStartTime(const QString& bib, bool forerunner, const QString& text, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) {
    t.SetRacerState(run, TRacerState::OnCourse);
    t.SetRacerStart(run, text);
  });
}

void TSkiRacerDB::SetFinishTime(const QString& bib, bool forerunner, const QString& text, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) {
    t.SetRacerState(run, TRacerState::Timed);
    t.SetRacerFinish(run, text);
    // The finish is recorded; the racer stays on course until the finish is posted.
    t.SetRacerState(run, TRacerState::OnCourse);
  });
}

void TSkiRacerDB::SetSplitTime(const QString& bib, bool forerunner, const QString& text, int split, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) {
    t.SetIsNetSplit(run, NetSplitMode());
    t.SetRacerSplit(run, split, text);
  });
}

void TSkiRacerDB::PostRunTime(const QString& bib, bool forerunner, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) { t.SetRacerState(run, TRacerState::Timed); });
}

void TSkiRacerDB::PostDNF(const QString& bib, bool forerunner, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) { t.SetRacerState(run, TRacerState::DNF); });
}

void TSkiRacerDB::PostDNQ(const QString& bib, bool forerunner, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) { t.SetRacerState(run, TRacerState::DNQ); });
}

void TSkiRacerDB::PostFalseStart(const QString& bib, bool forerunner, int run) {
  ChangeRunTime(bib, forerunner, [&](TRunTime& t) { t.SetRacerState(run, TRacerState::DNS); });
}
