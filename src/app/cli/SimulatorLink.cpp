/*
 * Carries simulator lines over two kinds of link. The port link writes each batch with the
 * configured line end and polls CR-ended texts back in Received. Its first failure is kept in
 * fError, and after that both sending and reading stop. The TCP link connects and checks the
 * greeting synchronously, then runs on the event loop: readyRead splits incoming bytes into lines
 * for Received. bytesWritten and disconnection call OnReady, and a timer sends "Query" at every
 * interval.
 */
#include "app/cli/SimulatorLink.h"

#include <QDeadlineTimer>

#include "common/Exception.h"

namespace {

const QByteArray kGreeting = QByteArrayLiteral("Gatelog");
const QByteArray kQuery = QByteArrayLiteral("Query\r\n");

}  // namespace

// The port ------------------------------------------------------------------------------------

TPortSimulatorLink::TPortSimulatorLink(const QString& port, const TSerialParams& params, const QByteArray& lineEnd)
    : fPortName(port), fLineEnd(lineEnd) {
  fPort.Connect(port);
  // Config runs only after Connect succeeded, so the check below reports whichever of the two
  // failed first.
  if (fPort.LastError() == 0) fPort.Config(params.baud, params.bits, params.parity, params.stop, false, false);
  if (fPort.LastError() != 0) throw ESerialThreadError(port + QStringLiteral(": ") + fPort.LastErrorDesc());
}

bool TPortSimulatorLink::Send(const QStringList& lines) {
  if (!fError.isEmpty()) return false;
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toLatin1() + fLineEnd;
  fPort.SendString(bytes);
  if (fPort.LastError() == 0) return true;
  fError = fPortName + QStringLiteral(": ") + fPort.LastErrorDesc();
  return false;
}

QStringList TPortSimulatorLink::Received() {
  QStringList texts;
  while (fError.isEmpty()) {
    // A timeout of 0 makes each read return at once. A timeout or no-data error then means nothing
    // more is waiting, and it ends the loop without counting as a failure.
    const QByteArray line = fPort.RecvTerminated(0, QByteArrayLiteral("\r"));
    const int error = fPort.LastError();
    if (error == TSerialPort::kErrTimeout || error == TSerialPort::kErrNoData) break;
    if (error != 0) {
      fError = fPortName + QStringLiteral(": ") + fPort.LastErrorDesc();
      break;
    }
    texts.append(QString::fromLatin1(line));
  }
  return texts;
}

// The training link --------------------------------------------------------------------------

TTcpSimulatorLink::TTcpSimulatorLink(const QString& host, quint16 port)
    : fName(host + QLatin1Char(':') + QString::number(port)) {
  fSocket.connectToHost(host, port);
  if (!fSocket.waitForConnected(kConnectTimeoutMs))
    throw EGatelogError(QStringLiteral("cannot connect to the training link at %1: %2").arg(fName, fSocket.errorString()));
  // The greeting comes first; a server that does not serve this computer closes at once.
  const QDeadlineTimer deadline(kConnectTimeoutMs);
  // Waits until a whole line is buffered. Every wait takes only what is left of one deadline, at
  // least 1 ms, so reading the greeting never takes much longer than kConnectTimeoutMs in total.
  while (!fSocket.canReadLine()) {
    if (fSocket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired() ||
        !fSocket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      // The greeting may arrive together with the close or at the deadline, so the buffer is
      // checked once more before giving up.
      if (fSocket.canReadLine()) break;
      throw EGatelogError(
          fSocket.state() == QAbstractSocket::ConnectedState
              ? QStringLiteral("no greeting from %1: it is no training link").arg(fName)
              : QStringLiteral("the training link at %1 closed the connection (is this computer its "
                               "\"Training Peer\"?)")
                    .arg(fName));
    }
  }
  const QByteArray greeting = fSocket.readLine().trimmed();
  if (greeting != kGreeting)
    throw EGatelogError(QStringLiteral("%1 is no training link: it greets with \"%2\"")
                            .arg(fName, QString::fromLatin1(greeting.left(80))));

  QObject::connect(&fSocket, &QTcpSocket::readyRead, [this] { Read(); });
  QObject::connect(&fSocket, &QTcpSocket::bytesWritten, [this] {
    // OnReady fires after each write while the queue stays below kMaxQueuedBytes, or once the link
    // has failed. This lets a sender that saw Ready() false resume.
    if (Ready() && OnReady) OnReady();
  });
  QObject::connect(&fSocket, &QTcpSocket::disconnected, [this] {
    if (fError.isEmpty()) fError = QStringLiteral("the training link at %1 closed the connection").arg(fName);
    if (OnReady) OnReady();
  });
  fQuery.setInterval(kQueryIntervalMs);
  QObject::connect(&fQuery, &QTimer::timeout, [this] {
    if (fSocket.state() == QAbstractSocket::ConnectedState) fSocket.write(kQuery);
  });
  fQuery.start();
  // Bytes that arrived right behind the greeting already sit in the socket and would otherwise
  // wait for a readyRead that may not come.
  if (fSocket.bytesAvailable() > 0) Read();
}

TTcpSimulatorLink::~TTcpSimulatorLink() {
  fQuery.stop();
  // Dropping every connection to the socket first keeps abort from running the disconnected
  // handler on a link being destroyed.
  fSocket.disconnect();
  fSocket.abort();
}

bool TTcpSimulatorLink::Send(const QStringList& lines) {
  if (!fError.isEmpty()) return false;
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toLatin1() + "\r\n";
  fSocket.write(bytes);
  // Write errors are not seen here. They surface later through the disconnected handler, which
  // sets fError.
  return true;
}

bool TTcpSimulatorLink::Ready() const {
  return !fError.isEmpty() || fSocket.bytesToWrite() < kMaxQueuedBytes;
}

void TTcpSimulatorLink::Read() {
  fBuffer += fSocket.readAll();
  bool any = false;
  // Takes every complete line and keeps the rest. For example, a buffer of "A\r\nB" yields "A" and
  // leaves "B" for the next read.
  for (qsizetype lf = fBuffer.indexOf('\n'); lf >= 0; lf = fBuffer.indexOf('\n')) {
    QByteArray line = fBuffer.left(lf);
    fBuffer.remove(0, lf + 1);
    if (line.endsWith('\r')) line.chop(1);
    fReceived.append(QString::fromLatin1(line));
    any = true;
  }
  if (any && OnReceived) OnReceived();
}

QStringList TTcpSimulatorLink::Received() {
  // Hands over the collected lines and leaves the list empty, so each text is returned once.
  return std::exchange(fReceived, {});
}
