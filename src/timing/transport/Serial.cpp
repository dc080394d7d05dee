/*
 * Builds the serial transport for timer A or B. The constructor creates a reader thread and
 * connects it through the given callback or DfltCreateCallback. It adds a second thread when the
 * scoreboard has its own port. SendScoreboardLine queues scoreboard lines under fScoreBdLock, and
 * the reader thread takes them one at a time through OnCheck4Data. When a reader thread ends,
 * ThreadTerminated marks its link aborted; PollTick and NextTurn then turn to LinkDown, which
 * dispatches the lines already received before it stops the poll and raises OnSerialAbort.
 */
#include "timing/transport/Serial.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <new>

#include "app/settings/SettingsKeys.h"
#include "common/Assert.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/protocols/Timers.h"
#include "timing/scoreboard/Scoreboards.h"
#include "timing/transport/DispatchGuard.h"
#include "timing/transport/SerialPort.h"

namespace {

// An allocation failure becomes ESerialError with the caller's message, so the factory's callers
// see one error family.
std::unique_ptr<TSerialThread> NewThread(TMsg failure) {
  try {
    return std::make_unique<TSerialThread>();
  } catch (const std::bad_alloc&) {
    throw ESerialError(failure);
  }
}

}  // namespace

TSerialParams PortParams(const IPortSettings& device) {
  TSerialParams p;
  p.baud = device.GetBaudRate(false);
  p.bits = device.GetDataBits(false);
  const QString parity = device.GetParity(false);
  // Only the first letter counts, upper-cased: "even" gives 'E'; an empty setting gives 'N'.
  p.parity = parity.isEmpty() ? 'N' : parity.at(0).toUpper().toLatin1();
  p.stop = TSerialThread::ConvertStopBits(device.GetStopBits(false));
  // ConvertStopBits gives a negative code for a count the port cannot take.
  if (p.stop < 0) throw ESerialError(TMsg::InvalidStopBits);
  return p;
}

TSerial::TSerial(QStringList* startTimes, QStringList* finishTimes, bool timerB, bool usb,
                 TCreateSerialCallback callback, TScoreboardQueue::TClock scoreboardClock)
    : TBaseSerial(startTimes, finishTimes, timerB, std::move(scoreboardClock)) {
  // Rejected before any thread exists, so nothing has to be stopped.
  if (usb) throw ESerialError(TMsg::UsbTimerNotAvailable);
  const TCreateSerialCallback connectLink =
      callback ? callback : [](TSerial& sender, bool isScoreBd) { sender.DfltCreateCallback(isScoreBd); };

  fSerial = NewThread(TMsg::SerialThreadCreateFailed);
  // On failure the members stop and free whatever was created.
  connectLink(*this, false);

  // The scoreboard gets its own thread only when its port differs from the timer's, this is timer
  // A, and a scoreboard port is set.
  if (!SharedPort() && !TimerB() && !GetScoreboardPort(QString(), true).isEmpty()) {
    fScoreboardThread = NewThread(TMsg::ScoreboardThreadCreateFailed);
    fScoreboard = fScoreboardThread.get();
    connectLink(*this, true);
  }
}

TSerial::~TSerial() {
  // The scoreboard thread is stopped first, and fScoreboard is cleared before fSerial, because
  // when shared fScoreboard points into fSerial.
  if (fScoreboardThread) TSerialThread::KillThread(fScoreboardThread, fScoreAborted);
  fScoreboard = nullptr;
  TSerialThread::KillThread(fSerial, fAborted);
  // The queue is emptied only after both threads are stopped, since they read it until then.
  QMutexLocker locker(&fScoreBdLock);
  fScoreBdList.clear();
}

QString TSerial::TimerPort() const {
  return TimerB() ? GetTimerBPort(QString()) : GetTimerPort(QString());
}

bool TSerial::SharedPort() const {
  if (TimerB()) return false;
  const QString timerPort = TimerPort();
  return !timerPort.isEmpty() &&
         timerPort.compare(GetScoreboardPort(QString(), true), Qt::CaseInsensitive) == 0;
}

void TSerial::DfltCreateCallback(bool isScoreBd) {
  if (isScoreBd) {
    if (!fScoreboardThread) return;
    const IScoreBoard* scoreboard = CurrentScoreboard();
    if (!scoreboard) throw ESerialError(TMsg::NoCurrentScoreboard);
    const TSerialParams p = PortParams(*scoreboard);
    TSerialThread& thread = *fScoreboardThread;
    thread.Connect(GetScoreboardPort(QString(), true), p.baud, p.bits, p.parity, p.stop, false, false);
    // The handlers are set before Start so the running thread finds them.
    thread.OnTerminate = [this](TSerialThread& t) { ThreadTerminated(t); };
    thread.OnCheck4Data = [this] { return NextScoreboardText(); };
    // Both abort flags start true, so a link that was never started counts as down; each is
    // cleared just before its thread starts.
    fScoreAborted = false;
    thread.Start();
    return;
  }

  const ITimer* timer = TimerB() ? CurrentTimerB() : CurrentTimer();
  if (!timer) throw ESerialError(TMsg::NoCurrentTimer);
  if (timer->GetSerialFilter() == TFilterKind::None) throw ESerialError(TMsg::NoTimerFilter);
  const TSerialParams p = PortParams(*timer);
  GL_ASSERT(fSerial != nullptr);
  TSerialThread& thread = *fSerial;
  thread.Connect(TimerPort(), p.baud, p.bits, p.parity, p.stop, false, false);
  thread.OnTerminate = [this](TSerialThread& t) { ThreadTerminated(t); };
  thread.OnNewString = [this](const QString& text, int sequence) { FilterIncoming(text, sequence); };
  thread.TermString = timer->GetTermStr();
  // On a shared port the timer's thread also sends the scoreboard lines.
  if (SharedPort()) {
    fScoreboard = fSerial.get();
    thread.OnCheck4Data = [this] { return NextScoreboardText(); };
    fScoreAborted = false;
  }
  fAborted = false;
  thread.Start();
}

QString TSerial::NextScoreboardText() {
  QMutexLocker locker(&fScoreBdLock);
  if (fScoreBdList.empty()) return QString();
  QString text = std::move(fScoreBdList.front());
  fScoreBdList.pop_front();
  return text;
}

int TSerial::PendingScoreboardLines() const {
  QMutexLocker locker(&fScoreBdLock);
  return static_cast<int>(fScoreBdList.size());
}

void TSerial::SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                                 const QString& type) {
  TBaseSerial::SendScoreboardLine(time, bib, rank, type);
  // A scoreboard link that is down takes no more lines (they would pile up for good).
  if (!fScoreboard || fScoreAborted) return;
  {
    QMutexLocker locker(&fScoreBdLock);
    fScoreBdList.push_back(ScoreboardStr());
  }
  // Woken after the lock is released, so the thread can take the line at once.
  fScoreboard->Wake();
}

void TSerial::SetTimerBib(const QString&, bool) {
  // Only a Timy on USB shows bibs; that link is not available yet.
}

void TSerial::ThreadTerminated(TSerialThread& thread) {
  TMsg message;
  // The ended thread is known by its address; a thread of neither link is ignored.
  if (&thread == fSerial.get()) {
    fAborted = true;
    // On a shared port the scoreboard link ends with the timer's.
    if (fScoreboard == fSerial.get()) fScoreAborted = true;
    message = TMsg::SerialLinkTerminated;
  } else if (&thread == fScoreboardThread.get()) {
    fScoreAborted = true;
    message = TMsg::ScoreboardLinkTerminated;
  } else {
    return;
  }
  if (fScoreAborted) {
    // Lines queued for a scoreboard link that has ended are dropped.
    QMutexLocker locker(&fScoreBdLock);
    fScoreBdList.clear();
  }
  // Last: the message box lets the poll run, which may free this transport.
  Prompt().Show(TMsgType::Error, MsgText(message));
}

void TSerial::PollTick() {
  if (!fSerial) return;
  if (fAborted) {
    // After an abort every poll tick goes to LinkDown until the console drops the transport.
    LinkDown();
    return;
  }
  TBaseSerial::PollTick();
}

void TSerial::NextTurn() {
  if (!fSerial) return;
  if (fAborted) {
    LinkDown();
    return;
  }
  TBaseSerial::NextTurn();
}

void TSerial::LinkDown() {
  // A handler's question is open (this transport's or, under a guard, anyone's): the next
  // tick comes back here.
  if (Dispatching() || (DispatchGuard() && DispatchGuard()->Busy())) return;
  // Lines received before the link went down are still dispatched, one per turn, before the abort
  // is raised.
  if (PendingLines() > 0) {
    if (!DispatchLines()) return;
    if (PendingLines() > 0) return;  // the next turn takes the next line
  }
  StopPoll();
  // Last: the console takes the timer off line and may free this transport.
  const auto onSerialAbort = OnSerialAbort;
  if (onSerialAbort) onSerialAbort(*this);
}

std::unique_ptr<TBaseSerial> CreateSerial(QStringList* startTimes, QStringList* finishTimes, bool timerB,
                                          TCreateSerialCallback callback,
                                          TScoreboardQueue::TClock scoreboardClock,
                                          TCreateVirtualSerialCallback virtualCallback) {
  const QString port = timerB ? GetTimerBPort(QString()) : GetTimerPort(QString());
  // An empty setting or one starting with NoPort (any case) shows the message and yields no
  // transport.
  if (port.isEmpty() || port.startsWith(Settings::SetupDialog::NoPort, Qt::CaseInsensitive)) {
    Prompt().Show(TMsgType::Error, MsgText(TMsg::NoSerialPortSpecified));
    return nullptr;
  }
  if (port.compare(Settings::SetupDialog::TrainingPort, Qt::CaseInsensitive) == 0)
    return std::make_unique<TVirtualSerial>(startTimes, finishTimes, std::move(virtualCallback),
                                            std::move(scoreboardClock));
  // The "Timy" prefix is compared with its case; such a port makes the constructor raise
  // ESerialError.
  const bool usb = port.startsWith(QLatin1String("Timy"));
  try {
    return std::make_unique<TSerial>(startTimes, finishTimes, timerB, usb, std::move(callback),
                                     std::move(scoreboardClock));
  } catch (const ESerialThreadError& e) {
    Prompt().Show(TMsgType::Error, e.Message());
    return nullptr;
  }
}

bool TimerPortValid(const QString& port) {
  const QString p = port.trimmed();
  if (p.isEmpty()) return false;
  if (p.compare(Settings::SetupDialog::TrainingPort, Qt::CaseInsensitive) == 0) return true;
  QStringList ports;
  ListSerialPorts(ports);
  // A path outside the listed ports is accepted when it exists, for instance a pseudo-terminal.
  return ports.contains(p) || (p.startsWith(QLatin1Char('/')) && QFileInfo::exists(p));
}
