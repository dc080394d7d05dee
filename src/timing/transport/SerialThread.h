#pragma once
// The reader thread of one serial port. It reads the port line by line and hands each line
// to OnNewString on its own thread; between reads it asks OnCheck4Data for a text to send
// (the scoreboard lines of a transport). A port error ends the thread after its message has
// been shown; OnTerminate then runs on the main thread.

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

#include "common/Exception.h"
#include "common/Prompt.h"
#include "timing/protocols/EventLine.h"
#include "timing/transport/SerialPort.h"

// A port that cannot be opened or configured.
GL_EXCEPTION(ESerialThreadError, EGatelogError);

// Asked on the reader thread for a text to send; empty: nothing.
using TCheckForData = std::function<QString()>;

class TSerialThread : public QThread {
  Q_OBJECT

 public:
  // Receive timeout of one read.
  static constexpr int kReceiveTimeoutMs = 500;
  static constexpr int kSendTimeoutMs = 5000;

  TSerialThread();
  // Asks the thread to stop and waits for it.
  ~TSerialThread() override;

  // Opens and configures the port (main thread, before Start). Failure raises
  // ESerialThreadError with port + ": " + the port's error text.
  void Connect(const QString& comPort, int baud, int bits, char parity, int stop, bool softFlow,
               bool hardFlow);
  // The same for a thread held by the caller: on failure the thread is freed (the pointer is
  // left empty) before the error passes on.
  static void Connect(std::unique_ptr<TSerialThread>& thread, const QString& comPort, int baud, int bits,
                      char parity, int stop, bool softFlow, bool hardFlow);
  // Stop bits as the port's codes: 1 -> 0, 2 -> 2, anything else -> -1.
  static int ConvertStopBits(int stopBits);
  // Detaches the terminate handler; unless terminated, asks the thread to stop, waits and
  // sets terminated from its state; frees the thread.
  static void KillThread(std::unique_ptr<TSerialThread>& thread, bool& terminated);

  // How long a send may wait for the port (5000 ms); set before Start.
  void SetSendTimeout(int ms);

  // Starts reading (the thread is created suspended).
  void Start();
  // Ends a wait for input at once, so that a text waiting to be sent goes out (any thread).
  void Wake();

  const QString& Port() const { return fPort; }
  // The message of the error that ended the thread (empty when it was asked to stop).
  QString ErrMsg() const;
  // 0 after a normal end, 1 after an unexpected exception.
  int ReturnValue() const { return fReturnValue.load(); }
  // Over-long lines received (cut off and discarded).
  int LinesCut() const { return fLinesCut.load(); }

  // Set before Start.
  TCheckForData OnCheck4Data;                              // reader thread
  TNotifyTimeEvent OnNewString;                            // reader thread: each received line, sequence -1
  std::function<void(const QString& line)> OnSyncString;   // main thread, before the line's event
  std::function<void(TSerialThread& thread)> OnTerminate;  // main thread, once the thread ended
  QByteArray TermString = QByteArray("\r");
  // Lock the device against a second opener. The port layer always does; cleared by Connect.
  bool LinuxLock = true;

 protected:
  void run() override;

 private:
  void ShowOnMainThread(const QString& message, TMsgType type = TMsgType::Error);
  void Execute();

  QString fPort;
  std::unique_ptr<TSerialPort> fSerial;
  std::atomic<bool> fWake{false};
  std::atomic<int> fReturnValue{0};
  std::atomic<int> fLinesCut{0};
  mutable std::atomic<bool> fErrSet{false};
  QString fErrMsg;  // written by the thread before it ends, read after
};
