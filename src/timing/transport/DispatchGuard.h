#pragma once
// One thing at a time for the timing console: the timing events of timer A and timer B and
// the console's commands run one after the other, never one inside another, also while one of
// them waits for the operator (a question opens a nested event loop, in which the transports'
// timers and the window's keys keep coming). What comes meanwhile waits and runs once the
// running one has returned, in the order it arrived.
//
// The transports attached to a guard ask it before they take a line (MayDispatch); commands
// are handed to Run. A transport with a backlog dispatches it as one batch (TBatch), the lines
// one after the other without a turn of the event loop between them, so that the console can
// write their events in one transaction (OnBatchBegin, OnBatchEnd). Arrival order is one counter for every transport line and every command
// (ArrivalStamp), so lines of timer A and timer B and commands keep their order among each
// other.
//
// Main thread only, except ArrivalStamp.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class TBaseSerial;

class TDispatchGuard : public QObject {
  Q_OBJECT

 public:
  TDispatchGuard();
  ~TDispatchGuard() override;
  TDispatchGuard(const TDispatchGuard&) = delete;
  TDispatchGuard& operator=(const TDispatchGuard&) = delete;

  // The next number of the one arrival order (any thread).
  static uint64_t ArrivalStamp();

  // Marks the guard busy for its lifetime (what the guard runs itself is marked already).
  class TScope {
   public:
    explicit TScope(TDispatchGuard& guard);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    TDispatchGuard& fGuard;
  };

  bool Busy() const { return fDepth > 0; }

  // A backlog dispatched as one batch, for the life of the object.
  class TBatch {
   public:
    explicit TBatch(TDispatchGuard& guard);
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

   private:
    TDispatchGuard& fGuard;
  };
  std::function<void()> OnBatchBegin;
  std::function<void()> OnBatchEnd;

  // Runs job at once when nothing runs and nothing older waits; otherwise it waits its turn.
  // A job that raises passes the failure on when it ran at once; a waiting one's failure is
  // handed to the failure handler.
  void Run(std::function<void()> job);
  // Shows what a job that waited raised (the console shows it to the operator).
  std::function<void(const std::exception& e)> OnJobFailed;
  // Jobs waiting for their turn.
  int WaitingJobs() const { return static_cast<int>(fJobs.size()); }

  // The transports whose lines take part.
  void Attach(TBaseSerial& transport);
  void Detach(TBaseSerial& transport);
  // Whether the transport may dispatch its first line now: nothing runs and nothing older
  // waits. When not, its turn comes by itself.
  bool MayDispatch(const TBaseSerial& transport);

 private:
  struct TJob {
    uint64_t stamp;
    std::function<void()> job;
  };
  // The oldest waiting thing: a job (transport nullptr) or a transport's first line.
  struct TOldest {
    uint64_t stamp = UINT64_MAX;
    TBaseSerial* transport = nullptr;
    bool job = false;
  };
  TOldest Oldest() const;
  void ScheduleNext();
  // Runs the oldest waiting thing, then schedules the next one.
  void Next();
  void Left();

  int fDepth = 0;
  std::deque<TJob> fJobs;
  std::vector<TBaseSerial*> fTransports;
  QTimer fNext;  // zero-interval single shot
};
