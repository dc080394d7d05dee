/*
 * Reads one serial port on its own thread. Connect opens and configures the port on the calling
 * thread. Start moves the port object to the new thread, where run calls Execute. Execute loops:
 * it sends a text taken from OnCheck4Data, then reads one line ending in TermString. Each line
 * goes to OnNewString on the reader thread and, through the main thread, to OnSyncString. A port
 * error or an exception stores a message and shows it on the main thread, then ends the loop. The
 * port is freed on the reader thread, and the finished signal runs OnTerminate on the main thread.
 * The destructor and KillThread stop the loop by requesting interruption, which the port's break
 * and stop checks see.
 */
#include "timing/transport/SerialThread.h"

#include <QCoreApplication>
#include <QPointer>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "timing/transport/MainThread.h"

TSerialThread::TSerialThread() : fSerial(std::make_unique<TSerialPort>()) {
  GL_ASSERT(QCoreApplication::instance() != nullptr);
  fSerial->SetDeadlockTimeout(kSendTimeoutMs);
  // The terminate handler runs on the main thread after run() has returned; a thread freed
  // meanwhile (KillThread) is simply gone.
  // A copy of the handler runs: it may free the thread.
  connect(this, &QThread::finished, QCoreApplication::instance(), [self = QPointer<TSerialThread>(this)] {
    if (!self) return;
    const auto handler = self->OnTerminate;
    if (handler) handler(*self);
  });
}

TSerialThread::~TSerialThread() {
  // The port's break and stop checks read this request, so a wait for input or for a send ends and
  // wait() returns.
  requestInterruption();
  wait();
}

void TSerialThread::Connect(const QString& comPort, int baud, int bits, char parity, int stop, bool softFlow,
                            bool hardFlow) {
  GL_ASSERT(!isRunning());
  fPort = comPort;
  LinuxLock = false;
  fSerial->Connect(comPort);
  // Config runs only when the port opened, and LastError is checked after either step, so one
  // throw covers both failures.
  if (fSerial->LastError() == 0) fSerial->Config(baud, bits, parity, stop, softFlow, hardFlow);
  if (fSerial->LastError() != 0)
    throw ESerialThreadError(comPort + QStringLiteral(": ") + fSerial->LastErrorDesc());
}

void TSerialThread::Connect(std::unique_ptr<TSerialThread>& thread, const QString& comPort, int baud,
                            int bits, char parity, int stop, bool softFlow, bool hardFlow) {
  GL_ASSERT(thread != nullptr);
  try {
    thread->Connect(comPort, baud, bits, parity, stop, softFlow, hardFlow);
  } catch (const ESerialThreadError&) {
    // The thread is freed before the error is rethrown, so the caller is left with an empty
    // pointer.
    thread.reset();
    throw;
  }
}

int TSerialThread::ConvertStopBits(int stopBits) {
  switch (stopBits) {
    case 1:
      return 0;
    case 2:
      return 2;
    default:
      return -1;
  }
}

void TSerialThread::KillThread(std::unique_ptr<TSerialThread>& thread, bool& terminated) {
  if (!thread) return;
  // With the handler cleared first, a finished signal still queued for this thread calls nothing.
  thread->OnTerminate = nullptr;
  if (!terminated) {
    thread->requestInterruption();
    thread->wait();
    terminated = thread->isFinished();
  }
  thread.reset();
}

void TSerialThread::SetSendTimeout(int ms) {
  GL_ASSERT(!isRunning());
  fSerial->SetDeadlockTimeout(ms);
}

void TSerialThread::Start() {
  GL_ASSERT(!isRunning() && !isFinished());
  // The port object must belong to the reader thread before it starts, because it is used and
  // freed there.
  fSerial->MoveToThread(this);
  start();
}

void TSerialThread::Wake() {
  // The break check takes the flag with exchange(false), so one Wake ends one wait.
  fWake.store(true);
}

QString TSerialThread::ErrMsg() const {
  // fErrSet is stored only after fErrMsg is written, so an empty text is returned until the
  // message is complete.
  return fErrSet.load() ? fErrMsg : QString();
}

void TSerialThread::ShowOnMainThread(const QString& message, TMsgType type) {
  OnMainThread([message, type] { Prompt().Show(type, message); });
}

void TSerialThread::run() {
  try {
    Execute();
    fReturnValue.store(0);
  } catch (...) {
    fErrMsg = MsgText(TMsg::SerialThreadException);
    fErrSet.store(true);
    ShowOnMainThread(fErrMsg);
    fReturnValue.store(1);
  }
  // The port closes on the thread that used it.
  fSerial.reset();
}

void TSerialThread::Execute() {
  TSerialPort& port = *fSerial;
  port.SetBreakCheck([this] { return isInterruptionRequested() || fWake.exchange(false); });
  // A send to a port that does not drain must not hold up whoever stops the thread.
  port.SetStopCheck([this] { return isInterruptionRequested(); });
  bool lineCutReported = false;
  QString pending;
  while (!isInterruptionRequested()) {
    // A new text is asked for only when none is pending. A pending text waits until the port
    // reports nothing still being sent.
    if (pending.isEmpty() && OnCheck4Data) pending = OnCheck4Data();

    int sendError = 0;
    if (!pending.isEmpty() && port.SendingData() == 0) {
      port.SendString(pending.toLatin1());
      sendError = port.LastError();
      pending.clear();
    }

    int error = sendError;
    QByteArray line;
    if (sendError == 0) {
      line = port.RecvTerminated(kReceiveTimeoutMs, TermString);
      error = port.LastError();
      // A timeout or no data is not an error. For example, after 500 ms of silence the loop checks
      // for interruption again and may pick up a new text to send.
      if (error == TSerialPort::kErrTimeout || error == TSerialPort::kErrNoData) continue;
    }

    if (error != 0) {
      // Only a send timeout gets its own message; any other code is described by the port.
      const QString text = sendError == TSerialPort::kErrTimeout ? MsgText(TMsg::SerialSendTimeout)
                                                                 : TSerialPort::GetErrorDesc(error);
      fErrMsg = fPort + QStringLiteral(": ") + text;
      fErrSet.store(true);
      ShowOnMainThread(fErrMsg);
      return;
    }

    if (port.LineCut()) {
      // Noise or wrong port settings; reported once per connection.
      fLinesCut.fetch_add(1);
      if (!lineCutReported)
        ShowOnMainThread(FormatMsg(TMsg::SerialLineTooLong, {fPort, TSerialPort::kMaxLineLength}),
                         TMsgType::Warning);
      lineCutReported = true;
      continue;
    }

    const QString text = QString::fromLatin1(line);
    // Posted before the line is queued, which wakes the main thread at once: there the raw
    // line comes before the event it makes.
    if (OnSyncString)
      OnMainThread([self = QPointer<TSerialThread>(this), text] {
        if (!self) return;
        const auto handler = self->OnSyncString;
        if (handler) handler(text);
      });
    if (OnNewString) OnNewString(text, -1);
  }
}
