#pragma once
// The tests' FTP server (ftp_test_server.py under the system's python3 with pyftpdlib) on
// 127.0.0.1 and a free port, serving a folder; stopped when the object goes, and with the test
// program should it crash. Without it the tests fail.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>

class TFtpTestServer {
 public:
  explicit TFtpTestServer(const QString& root, const QStringList& switches = {}) {
    fConnections = fDir.filePath("connections");
    fProcess.setProgram(QStringLiteral("/usr/bin/python3"));
    fProcess.setArguments(QStringList{QStringLiteral(GATELOG_FTP_TEST_SERVER), "--root", root,
                                      "--connections", fConnections} +
                          switches);
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcess.start();
    if (!fProcess.waitForStarted(10000))
      throw std::runtime_error("the test FTP server does not start (python3-pyftpdlib?)");
    while (!fProcess.canReadLine()) {
      if (!fProcess.waitForReadyRead(15000))
        throw std::runtime_error("the test FTP server reports no port");
    }
    const QByteArray line = fProcess.readLine().trimmed();
    if (!line.startsWith("PORT ")) throw std::runtime_error("the test FTP server: " + line.toStdString());
    fPort = static_cast<quint16>(line.mid(5).toUInt());
  }
  ~TFtpTestServer() {
    fProcess.terminate();
    if (!fProcess.waitForFinished(5000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }
  quint16 Port() const { return fPort; }
  // The server's open control connections (-1 when it has not said).
  int Connections() const {
    QFile f(fConnections);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -1;
  }
  // Waits (up to 20 s, not a timing assertion) until the server has no connection left.
  int SettledConnections() const {
    QDeadlineTimer deadline(20000);
    while (Connections() != 0 && !deadline.hasExpired()) QThread::msleep(20);
    return Connections();
  }

 private:
  QTemporaryDir fDir;
  QString fConnections;
  QProcess fProcess;
  quint16 fPort = 0;
};

// A loopback port with nothing listening on it.
inline quint16 ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const quint16 port = s.serverPort();
  s.close();
  return port;
}
