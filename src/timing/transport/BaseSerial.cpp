/*
 * Reading-side threads filter raw lines into a deque guarded by a mutex, and each burst posts one
 * wake to the main thread. The main thread takes the lines in DispatchLines, called from the wake,
 * from the zero-interval fNextTurn timer or from the 100 ms poll. Each line goes first to
 * OnDispatchLine and then to the timing event handlers. A shared alive flag, cleared in the
 * destructor, lets every step see that a handler has freed the transport. The scoreboard queue
 * writes through SendScoreboardLine into fScoreboardStr.
 */
#include "timing/transport/BaseSerial.h"

#include <QMutexLocker>

#include <new>

#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/transport/DispatchGuard.h"
#include "timing/protocols/Timers.h"
#include "timing/scoreboard/Scoreboards.h"

TBaseSerial::TBaseSerial(QStringList* startTimes, QStringList* finishTimes, bool timerB,
                         TScoreboardQueue::TClock scoreboardClock)
    : fStartTimes(startTimes),
      fFinishTimes(finishTimes),
      fTimerB(timerB),
      fScoreboardQueue(
          ReadScoreboardDisplay(),
          [this](const QString& time, const QString& bib, const QString& rank, const QString& type) {
            // The queue's writer only builds the line. SendScoreboardLine is virtual, so a
            // transport's override sends it on.
            SendScoreboardLine(time, bib, rank, type);
          },
          std::move(scoreboardClock)) {
  const IScoreBoard* scoreboard = CurrentScoreboard();
  // Construction fails with an ESerialError when the scoreboard model, its builder, the timer or
  // its filter is missing, and the error carries which one.
  if (!scoreboard) throw ESerialError(TMsg::NoCurrentScoreboard);
  fScoreBdMapper = scoreboard->GetMapper();
  if (!fScoreBdMapper) throw ESerialError(TMsg::NoScoreboardMapper);

  const ITimer* timer = timerB ? CurrentTimerB() : CurrentTimer();
  if (!timer) throw ESerialError(TMsg::NoCurrentTimer);
  if (timer->GetSerialFilter() == TFilterKind::None) throw ESerialError(TMsg::NoTimerFilter);
  fSerialFilter = CreateTimerFilter(*timer);
  fLengths = fSerialFilter->FieldLengths();

  // Only an allocation failure during the timer setup is turned into SerialTimerCreateFailed;
  // other exceptions pass through.
  try {
    fTimer.setInterval(kPollIntervalMs);
    connect(&fTimer, &QTimer::timeout, this, [this] { PollTick(); });
    fNextTurn.setSingleShot(true);
    fNextTurn.setInterval(0);
    connect(&fNextTurn, &QTimer::timeout, this, [this] { NextTurn(); });
    fTimer.start();
  } catch (const std::bad_alloc&) {
    throw ESerialError(TMsg::SerialTimerCreateFailed);
  }
}

// The alive flag is cleared first, so a Dispatch or DispatchLines still on the stack sees that the
// object is gone. The flag outlives the object through their shared_ptr copies.
TBaseSerial::~TBaseSerial() {
  *fAlive = false;
  if (fGuard) fGuard->Detach(*this);
  fTimer.stop();
  fNextTurn.stop();
  QMutexLocker locker(&fStringListLock);
  fStringList.clear();
}

void TBaseSerial::SendString(const QString&) {}

void TBaseSerial::SetTimerBib(const QString&, bool) {}

// The time is taken before filtering, so received is when the raw line came in.
void TBaseSerial::FilterIncoming(const QString& text, int) {
  const QDateTime received = QDateTime::currentDateTime();
  const QString line = fSerialFilter->Filter(text);
  if (line.isEmpty()) return;
  {
    QMutexLocker locker(&fStringListLock);
    fStringList.push_back({line, received, TDispatchGuard::ArrivalStamp()});
  }
  Wake();
}

void TBaseSerial::Wake() {
  // exchange returns the previous value, so only the first line of a burst posts a call. Later
  // lines find true and ride on that pending call.
  if (fWakePending.exchange(true)) return;
  // Posted to this object: a transport freed before the call runs takes the call with it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before NextTurn, so a line queued during this dispatch posts a fresh
        // call.
        fWakePending = false;
        NextTurn();
      },
      Qt::QueuedConnection);
}

std::optional<uint64_t> TBaseSerial::FirstArrival() const {
  QMutexLocker locker(&fStringListLock);
  if (fStringList.empty()) return std::nullopt;
  return fStringList.front().arrival;
}

int TBaseSerial::PendingLines() const {
  QMutexLocker locker(&fStringListLock);
  return static_cast<int>(fStringList.size());
}

std::optional<TReceivedLine> TBaseSerial::TakeLine() {
  QMutexLocker locker(&fStringListLock);
  if (fStringList.empty()) return std::nullopt;
  TReceivedLine line = std::move(fStringList.front());
  fStringList.pop_front();
  return line;
}

void TBaseSerial::StopPoll() {
  fTimer.stop();
  fNextTurn.stop();
}

void TBaseSerial::PollTick() {
  if (!DispatchLines()) return;
  ServeScoreboard();
}

void TBaseSerial::NextTurn() {
  DispatchLines();
}

bool TBaseSerial::DispatchLines() {
  // A nested event loop inside a handler can reach this point again. Returning true lets the poll
  // keep serving the scoreboard without re-entering the handler.
  if (fDispatching) return true;
  if (fIgnoreData) {
    // Everything taken while the window is open is what the timer had buffered.
    while (TakeLine()) {
    }
    return true;
  }
  if (fGuard && !fGuard->MayDispatch(*this)) return true;  // the guard gives the turn later
  // These are local copies, because once a handler frees the transport, fAlive and fGuard lie in
  // freed memory.
  const std::shared_ptr<bool> alive = fAlive;
  TDispatchGuard* const guard = fGuard;
  // A backlog goes as one batch (the guard outlives the transport).
  std::optional<TDispatchGuard::TBatch> batch;
  // With three lines waiting under a guard, one batch is opened; a single waiting line goes
  // without one.
  if (guard && PendingLines() > 1) batch.emplace(*guard);
  // Without a batch the loop ends after the first line. With a batch it runs up to kMaxBatch lines
  // while the guard still gives this transport the turn.
  for (int n = 0; n < kMaxBatch; ++n) {
    std::optional<TReceivedLine> line = TakeLine();
    if (!line) break;
    fDispatching = true;
    {
      std::optional<TDispatchGuard::TScope> turn;
      if (guard) turn.emplace(*guard);
      Dispatch(*line);
    }
    // Returns before resetting fDispatching, because the object may already be freed.
    if (!*alive) return false;
    fDispatching = false;
    if (!batch || fIgnoreData || !fGuard || !fGuard->MayDispatch(*this)) break;
  }
  batch.reset();
  // Lines left over, such as the 201st of a burst or lines that arrived during a handler, are
  // taken on the next turn of the event loop.
  if (*alive && PendingLines() > 0) fNextTurn.start();
  return *alive;
}

void TBaseSerial::Dispatch(const TReceivedLine& line) {
  const std::shared_ptr<bool> alive = fAlive;
  // Set so CurrentLine() works inside handlers; it is reset on every path that leaves with the
  // transport still alive.
  fCurrentLine = line;
  // Copies of the handlers run: a handler may free the transport.
  const auto onDispatchLine = OnDispatchLine;
  const TTimingEventHandlers handlers = Handlers;
  const TFieldLengths lengths = fLengths;
  QStringList* const startTimes = fStartTimes;
  QStringList* const finishTimes = fFinishTimes;
  try {
    if (onDispatchLine) onDispatchLine(line);
    if (!*alive) return;
    DispatchEventLine(line.line, lengths, handlers, startTimes, finishTimes);
  } catch (const EGatelogError& e) {
    // The timing event's handling ends here; the next line is dispatched as usual.
    if (*alive) fCurrentLine.reset();
    // The error is shown and not rethrown, so one bad line does not stop the lines after it.
    Prompt().Show(TMsgType::Error, e.Message());
  } catch (const std::exception& e) {
    if (*alive) fCurrentLine.reset();
    Prompt().Show(TMsgType::Error, QString::fromUtf8(e.what()));
  }
  if (*alive) fCurrentLine.reset();
}

void TBaseSerial::SendToScoreboard(const QString& time, const QString& bib, const QString& rank,
                                   TSBStringType type, int split) {
  fScoreboardQueue.SendToScoreboard(time, bib, rank, type, split);
}

void TBaseSerial::SendToScoreboard(const QString& time, const QString& bib, const QString& rank,
                                   bool runResult) {
  fScoreboardQueue.SendToScoreboard(time, bib, rank, runResult);
}

void TBaseSerial::SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                                     const QString& type) {
  // Only stores the built line; nothing is written to a port here.
  fScoreboardStr = fScoreBdMapper(time, bib, rank, type);
}
