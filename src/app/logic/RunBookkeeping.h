#pragma once
// What the event file keeps besides a racer's own row when the racer changes: the race starts
// its run with the first racer who is not DNS (the load state becomes the running state) and
// waits again when every racer of the run is back to DNS; and the timer log follows the racer's
// run times (tdeAll), so the impulses that gave him his times are his.
//
// One handler for both front ends: the main window calls it from its change handler;
// gatelog-cli time, which has no main window, registers a TRunBookkeeper with the change
// notifier. Either way the file ends the same.
//
// Main thread only.

#include <QString>

#include "eventdata/FileEvent.h"
#include "eventdata/Records.h"
#include "eventdata/SkiRacerStream.h"

class IEventAccess;

// What the bookkeeping needs of the open event.
class IRunBooks {
 public:
  virtual ~IRunBooks() = default;
  virtual int RaceID() = 0;
  virtual TRaceState RaceState() = 0;
  virtual void SetRaceState(TRaceState state) = 0;
  virtual int NonDNSRacerCnt() = 0;
  virtual void LogTimerData(const TTimerDataRecord& data) = 0;
};

// The books after the change of one racer (index: his RacerID in the race, 0 for none).
// Returns the race state afterwards.
TRaceState KeepRunBooks(IRunBooks& event, const TSkiRacerRecord& racer, int index);

// The books over the main window's access to the event.
class TEventAccessBooks : public IRunBooks {
 public:
  explicit TEventAccessBooks(IEventAccess& event) : fEvent(event) {}
  int RaceID() override;
  TRaceState RaceState() override;
  void SetRaceState(TRaceState state) override;
  int NonDNSRacerCnt() override;
  void LogTimerData(const TTimerDataRecord& data) override;

 private:
  IEventAccess& fEvent;
};

// The books over a racer list handle.
class TStreamBooks : public IRunBooks {
 public:
  explicit TStreamBooks(TSkiRacerStream& stream) : fStream(stream) {}
  int RaceID() override { return fStream.RaceID(); }
  TRaceState RaceState() override { return fStream.SkiRacerDB().RaceState(); }
  void SetRaceState(TRaceState state) override { fStream.SetRaceState(state); }
  int NonDNSRacerCnt() override { return fStream.NonDNSRacerCnt(); }
  void LogTimerData(const TTimerDataRecord& data) override { fStream.LogTimerData(data); }

 private:
  TSkiRacerStream& fStream;
};

// Keeps the books of the event file for the life of the object: joins the change notifier and
// applies KeepRunBooks to every racer change (forerunners and committed deletions carry no
// racer of the race).
class TRunBookkeeper {
 public:
  explicit TRunBookkeeper(const QString& fileName);
  ~TRunBookkeeper();
  TRunBookkeeper(const TRunBookkeeper&) = delete;
  TRunBookkeeper& operator=(const TRunBookkeeper&) = delete;

  void Changed(const TFileEventRecord& event);

 private:
  QString fFileName;
  int fHandle = 0;
};
