/*
 * Keeps the run bookkeeping after a racer changes. The race moves between waiting for a run and
 * running it, and the racer's run times go to the timer log. KeepRunBooks works through IRunBooks,
 * so the window's event access and a racer stream share one rule. TRunBookkeeper joins the file
 * change notifier and runs that rule on the racer stream of its file for each racer change.
 */
#include "app/logic/RunBookkeeping.h"

#include "app/logic/EventAccess.h"
#include "eventdata/RaceTypes.h"

TRaceState KeepRunBooks(IRunBooks& event, const TSkiRacerRecord& racer, int index) {
  const TRaceState raceState = event.RaceState();
  const int run = RaceStateRun(raceState);
  // A racer without run times counts as DNS.
  const TRacerState state = racer.srRunTime ? racer.srRunTime->GetRacerState(run) : TRacerState::DNS;
  const bool notStarted = state == TRacerState::DNS || state == TRacerState::DNQ;
  TRaceState newState = raceState;
  // A start in a waiting state begins the run. When a racer falls back to not started and no
  // non-DNS racer is left, the run waits again.
  if (IsLoadState(raceState) && !notStarted) {
    newState = RunRaceState(raceState, 1);
  } else if (!IsLoadState(raceState) && notStarted && event.NonDNSRacerCnt() == 0) {
    newState = RunRaceState(raceState, 0);
  }
  // SetRaceState is called only when the state actually changes.
  if (newState != raceState) event.SetRaceState(newState);
  // An index of 0 writes no timer log entry.
  if (index > 0) {
    TTimerDataRecord data;
    data.Init(event.RaceID(), index, QStringLiteral("A"), tdeAll, racer.srRunTime);
    event.LogTimerData(data);
  }
  return newState;
}

int TEventAccessBooks::RaceID() {
  return fEvent.RaceID();
}

TRaceState TEventAccessBooks::RaceState() {
  return fEvent.FISRaceInfo().friRaceInfo.riRaceState;
}

void TEventAccessBooks::SetRaceState(TRaceState state) {
  fEvent.SetRaceState(state);
}

int TEventAccessBooks::NonDNSRacerCnt() {
  return fEvent.NonDNSRacerCnt();
}

void TEventAccessBooks::LogTimerData(const TTimerDataRecord& data) {
  fEvent.LogTimerData(data);
}

TRunBookkeeper::TRunBookkeeper(const QString& fileName) : fFileName(fileName) {
  // The handle from registration is kept so the destructor removes the same handler; copying is
  // deleted so the handler is removed only once.
  fHandle = FileEvent().AddEventHandler(TFileEventHandler(this, &TRunBookkeeper::Changed));
}

TRunBookkeeper::~TRunBookkeeper() {
  FileEvent().RemoveEventHandler(fHandle);
}

void TRunBookkeeper::Changed(const TFileEventRecord& event) {
  // Forerunner changes and committed deletions are skipped.
  if (event.Kind != fekRacer || event.Change == rcForerunner || event.Change == rcDeleteCommit) return;
  if (event.Racer.srIsDeleted) return;
  // The stream is looked up by file name on every event.
  auto stream = TSkiRacerStream::Instance(fFileName);
  TStreamBooks books(*stream);
  KeepRunBooks(books, event.Racer, event.Index);
}
