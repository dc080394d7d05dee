/*
 * Starts socat to join two pseudo-terminals, linked under a temporary folder, and waits until both
 * link paths exist. It then opens side B without blocking so the test can play the device there.
 * Write and Read loop on that descriptor until their deadlines. Read turns the Qt event loop
 * between polls, so code in this process that serves side A keeps running. ReadLine is built on
 * one-byte Reads. Kill stops socat and closes the descriptor, and the destructor calls it. The
 * free helpers below pump events for tests that have no loop of their own.
 */
#include "PtyPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

TPtyPair::TPtyPair() {
  // fDir is built before the constructor body runs, so without a folder there is nowhere to put
  // the links and fOk stays false.
  if (!fDir.isValid()) {
    fError = QStringLiteral("no temporary folder");
    return;
  }
  const QString socat = QStringLiteral("socat");
  // socat's error output goes straight to the test's stderr, so its own diagnostics appear in the
  // test log.
  fSocat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  fSocat.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + PortA(),
                       QStringLiteral("pty,raw,echo=0,link=") + PortB()});
  if (!fSocat.waitForStarted(2000)) {
    fError = QStringLiteral("socat does not start (install it with scripts/install-deps): ") +
             fSocat.errorString();
    return;
  }
  QDeadlineTimer deadline(3000);
  // socat creates the links some time after it starts. This loop checks every 5 ms for up to 3 s
  // and gives up early if socat has already exited.
  while (!(QFileInfo::exists(PortA()) && QFileInfo::exists(PortB()))) {
    if (deadline.hasExpired() || fSocat.state() != QProcess::Running) {
      fError = QStringLiteral("socat made no pseudo-terminals");
      return;
    }
    QThread::msleep(5);
  }
  // A failure here only marks the pair not Ok; Write and Read call OpenB again on first use.
  fOk = OpenB();
  if (!fOk) fError = QStringLiteral("cannot open ") + PortB();
}

TPtyPair::~TPtyPair() {
  Kill();
}

bool TPtyPair::OpenB() {
  // Calling it again is harmless: an open descriptor is kept as it is.
  if (fFd >= 0) return true;
  // O_NOCTTY keeps the terminal from becoming the process's controlling terminal. O_NONBLOCK makes
  // read and write return at once, so the loops below do all the waiting.
  fFd = ::open(PortB().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  return fFd >= 0;
}

bool TPtyPair::Write(const QByteArray& data) {
  if (!OpenB()) return false;
  qsizetype done = 0;
  QDeadlineTimer deadline(2000);
  // write may take only part of the data. A return of n <= 0 (for example a full buffer) waits 1
  // ms and tries again until the 2 s deadline, and the result is false if any byte is left over.
  while (done < data.size() && !deadline.hasExpired()) {
    const ssize_t n = ::write(fFd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n > 0)
      done += n;
    else
      QThread::msleep(1);
  }
  return done == data.size();
}

QByteArray TPtyPair::Read(int count, int timeoutMs) {
  QByteArray data;
  if (!OpenB()) return data;
  QDeadlineTimer deadline(timeoutMs);
  // The program's side runs on this thread's event loop: keep it turning while waiting.
  while (data.size() < count && !deadline.hasExpired()) {
    // Events get up to 2 ms, then poll waits up to 3 ms, so neither side stalls the other for
    // long.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    pollfd p{fFd, POLLIN, 0};
    if (::poll(&p, 1, 3) <= 0) continue;
    char buf[256];
    // The read is capped at the bytes still missing. With count 23 and 10 received, it reads at
    // most 13, so Read never returns more than count.
    const ssize_t n =
        ::read(fFd, buf, static_cast<size_t>(std::min<qsizetype>(sizeof buf, count - data.size())));
    if (n > 0) data.append(buf, n);
  }
  return data;
}

QByteArray TPtyPair::ReadLine(int timeoutMs) {
  QByteArray data;
  QDeadlineTimer deadline(timeoutMs);
  while (!data.endsWith('\r') && !deadline.hasExpired())
    data += Read(1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  return data;
}

void TPtyPair::Kill() {
  if (fSocat.state() != QProcess::NotRunning) {
    fSocat.kill();
    fSocat.waitForFinished(2000);
  }
  // With socat gone the link path no longer exists, so a later OpenB after this reset fails.
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
}

QString MissingPort(const char* name) {
  // The static folder is made once per process and lives until exit. Its "missing" subfolder is
  // never created, so the path cannot exist.
  static QTemporaryDir dir;
  return dir.filePath(QStringLiteral("missing/") + QLatin1String(name));
}

void EnsureCoreApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_transport";
  static char* argv[] = {name, nullptr};
  // Both argc and argv are static because the application object keeps referring to them. The
  // object is never deleted.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    // A last check after the timeout counts a condition that came true during the final sleep.
    if (t.elapsed() >= timeoutMs) return cond();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}
