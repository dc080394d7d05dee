#pragma once
// Where the timer simulator's lines go: a serial device or a pseudo-terminal, as the timer's
// cable would carry them, or the network training link, as its peer. Main thread only; the
// links live inside the command's event loop.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

#include "timing/transport/Serial.h"
#include "timing/transport/SerialPort.h"

class TSimulatorLink {
 public:
  virtual ~TSimulatorLink() = default;
  // Hands lines over, in one piece; false when the link failed (Error() tells why).
  virtual bool Send(const QStringList& lines) = 0;
  // Whether the link takes another line now. When it did not, OnReady follows once it does.
  virtual bool Ready() const { return true; }
  // The texts received since the last call.
  virtual QStringList Received() = 0;
  // What broke the link; empty while it works.
  virtual QString Error() const = 0;
  // Time to wait after the last line for the texts still to come.
  virtual int LingerMs() const { return 0; }

  std::function<void()> OnReady;     // the link takes lines again
  std::function<void()> OnReceived;  // texts have arrived
};

// A serial device or a pseudo-terminal: each line goes out with the model's line end, at
// the model's serial settings. A send waits until its lines have left. Texts coming back (a
// scoreboard on the timer's port) end at CR or LF.
class TPortSimulatorLink : public TSimulatorLink {
 public:
  // Raises ESerialThreadError with the port's message when it cannot be opened.
  TPortSimulatorLink(const QString& port, const TSerialParams& params, const QByteArray& lineEnd);
  bool Send(const QStringList& lines) override;
  QStringList Received() override;
  QString Error() const override { return fError; }

 private:
  QString fPortName;
  QByteArray fLineEnd;
  TSerialPort fPort;
  QString fError;
};

// The training peer: connects to the training link, checks its greeting, sends each line with
// CR LF and asks for the texts waiting for it ("Query") every kQueryIntervalMs.
class TTcpSimulatorLink : public TSimulatorLink {
 public:
  static constexpr int kQueryIntervalMs = 500;
  static constexpr int kConnectTimeoutMs = 5000;
  // What may wait in the socket before the link counts as busy.
  static constexpr qint64 kMaxQueuedBytes = 64 * 1024;

  // Connects and reads the greeting; failure raises EGatelogError with the reason.
  TTcpSimulatorLink(const QString& host, quint16 port);
  // Closes the connection; no handler of ours runs any more.
  ~TTcpSimulatorLink() override;
  bool Send(const QStringList& lines) override;
  bool Ready() const override;
  QStringList Received() override;
  QString Error() const override { return fError; }
  int LingerMs() const override { return 2 * kQueryIntervalMs + 100; }

 private:
  void Read();

  QString fName;
  QTcpSocket fSocket;
  QTimer fQuery;
  QByteArray fBuffer;
  QStringList fReceived;
  QString fError;
};
