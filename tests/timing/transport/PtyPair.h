#pragma once
// Test support: a pair of connected pseudo-terminals made by socat in a temporary folder.
// The program opens PortA() like a serial port; the test plays the device on PortB().

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TPtyPair {
 public:
  TPtyPair();
  ~TPtyPair();
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  // Whether both links came up; Error() tells why not.
  bool Ok() const { return fOk; }
  const QString& Error() const { return fError; }
  QString PortA() const { return fDir.filePath(QStringLiteral("ttyA")); }
  QString PortB() const { return fDir.filePath(QStringLiteral("ttyB")); }

  // The device's side: opened on first use.
  bool Write(const QByteArray& data);
  // Bytes received on the device's side until count arrived or timeoutMs passed; the
  // event loop keeps running meanwhile.
  QByteArray Read(int count, int timeoutMs);
  // Reads until the bytes end with a CR, at most timeoutMs.
  QByteArray ReadLine(int timeoutMs);
  // Ends socat: both ports vanish. On the thread that made the pair (socat is its process).
  void Kill();

 private:
  bool OpenB();

  QTemporaryDir fDir;
  QProcess fSocat;
  int fFd = -1;
  bool fOk = false;
  QString fError;
};

// A device path that does not exist, unique to this process (the port layer locks devices by
// path, so two test processes must not try the same one at once).
QString MissingPort(const char* name);

// Creates the application object once (the transports need an event loop).
void EnsureCoreApp();
// Processes events until cond holds or timeoutMs passed; returns cond().
bool WaitFor(const std::function<bool()>& cond, int timeoutMs);
// Processes events for ms milliseconds.
void Spin(int ms);
