#pragma once
// The common base of the transports: one timer (and optionally one scoreboard) behind a
// queue of timing event lines. The reading side (a reader thread, a device callback, a
// network connection) passes each raw line through the timer model's filter into the queue
// (FilterIncoming); the main thread dispatches the queued lines to the timing events, one
// line per dispatch, and serves the scoreboard queue on its 100 ms poll.
//
// Pace: a line queued by the reading side wakes the main thread at once (a queued call), which
// dispatches it; while more lines wait, the next one is dispatched on the next turn of the
// event loop, so a line reaches its handler as soon as the wire delivers it and a burst drains
// at once. The 100 ms poll serves the scoreboard queue and the link checks, and dispatches
// whatever a wake missed. A handler that opens a question (a nested event loop) is never
// re-entered: lines arriving meanwhile wait until it returns. Transports attached to a
// dispatch guard (DispatchGuard.h) also wait for each other and for the console's commands.
//
// Handlers and OnSerialAbort may free the transport; it then touches nothing of itself.

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "common/Exception.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/TimerFilter.h"
#include "timing/scoreboard/ScoreBdClass.h"
#include "timing/scoreboard/ScoreboardQueue.h"

GL_EXCEPTION(ESerialError, EGatelogError);

class TDispatchGuard;

// One timing event line of the queue.
struct TReceivedLine {
  QString line;        // the filter's output
  QDateTime received;  // when the reading side got the raw line (local time)
  uint64_t arrival = 0;  // the place in the arrival order of every transport (DispatchGuard.h)
};

class TBaseSerial : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollIntervalMs = 100;
  // Under a guard, at most this many waiting lines are dispatched as one batch.
  static constexpr int kMaxBatch = 200;

  // Reads the display settings, takes the current scoreboard model's line builder and the
  // timer's filter (timer B's when timerB) and starts the poll. The time lists (not owned,
  // may be nullptr) receive every start and finish time dispatched.
  TBaseSerial(QStringList* startTimes, QStringList* finishTimes, bool timerB,
              TScoreboardQueue::TClock scoreboardClock = {});
  ~TBaseSerial() override;
  TBaseSerial(const TBaseSerial&) = delete;
  TBaseSerial& operator=(const TBaseSerial&) = delete;

  // The seven timing events (main thread).
  TTimingEventHandlers Handlers;
  // Raised once the timer link is down and every line received before has been dispatched.
  std::function<void(TBaseSerial& sender)> OnSerialAbort;
  // Called with every line taken from the queue just before it is dispatched (main thread).
  std::function<void(const TReceivedLine& line)> OnDispatchLine;

  // While set, every line taken from the queue is discarded (the console sets it for the
  // first half second on line, to drop what the timer had buffered).
  bool IgnoreData() const { return fIgnoreData; }
  void SetIgnoreData(bool ignore) { fIgnoreData = ignore; }

  // The reading side's handler (any thread): the raw line goes through the timer's filter;
  // a non-empty result is queued.
  void FilterIncoming(const QString& text, int sequence);

  // Queues an item for the scoreboard (Scoreboard queue).
  void SendToScoreboard(const QString& time, const QString& bib, const QString& rank, TSBStringType type,
                        int split);
  void SendToScoreboard(const QString& time, const QString& bib, const QString& rank, bool runResult);

  // Builds the scoreboard line into ScoreboardStr(); the transports send it on.
  virtual void SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                                  const QString& type);
  virtual bool IsUsbTimer() const { return false; }
  // A notification for a network peer; nothing in the base.
  virtual void SendString(const QString& str);
  // Shows a bib on the timer; nothing in the base.
  virtual void SetTimerBib(const QString& bib, bool start);

  bool TimerB() const { return fTimerB; }
  int PendingLines() const;
  // The line being dispatched (inside a handler); nullptr otherwise.
  const TReceivedLine* CurrentLine() const { return fCurrentLine ? &*fCurrentLine : nullptr; }
  const QString& ScoreboardStr() const { return fScoreboardStr; }
  TScoreboardQueue& ScoreboardQueue() { return fScoreboardQueue; }
  const TTimerFilter& Filter() const { return *fSerialFilter; }
  const TScoreboardDisplay& Display() const { return fScoreboardQueue.Display(); }
  bool PollActive() const { return fTimer.isActive(); }
  // The arrival stamp of the first waiting line; nullopt when none waits.
  std::optional<uint64_t> FirstArrival() const;
  // The guard this transport takes turns under (TDispatchGuard::Attach); nullptr: none.
  TDispatchGuard* DispatchGuard() const { return fGuard; }

 protected:
  // The poll's handler: one line, then the scoreboard queue.
  virtual void PollTick();
  // A turn of the event loop while lines wait: one more line.
  virtual void NextTurn();
  // Takes one line and dispatches it (or, while IgnoreData, discards every queued line); under a
  // guard a backlog is dispatched as one batch, line after line while this transport's are the
  // oldest waiting. False when the transport was freed meanwhile. Does nothing while a dispatch
  // is running.
  bool DispatchLines();
  bool Dispatching() const { return fDispatching; }
  void StopPoll();
  void ServeScoreboard() { fScoreboardQueue.Serve(); }

 private:
  friend class TDispatchGuard;
  std::optional<TReceivedLine> TakeLine();
  // Wakes the main thread for a line just queued (any thread).
  void Wake();
  void Dispatch(const TReceivedLine& line);

  QStringList* fStartTimes;
  QStringList* fFinishTimes;
  bool fTimerB;
  TScoreBdMapper fScoreBdMapper;
  std::unique_ptr<TTimerFilter> fSerialFilter;
  TFieldLengths fLengths;

  mutable QMutex fStringListLock;
  std::deque<TReceivedLine> fStringList;

  TScoreboardQueue fScoreboardQueue;
  QString fScoreboardStr;
  bool fIgnoreData = false;
  bool fDispatching = false;
  std::optional<TReceivedLine> fCurrentLine;
  QTimer fTimer;     // the 100 ms poll
  QTimer fNextTurn;  // zero-interval single shot while lines wait
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
  std::atomic<bool> fWakePending{false};
  TDispatchGuard* fGuard = nullptr;
};
