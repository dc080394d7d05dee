#include "timing/transport/TrainingServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>
#include <list>
#include <utility>

#include "common/Assert.h"

namespace {

const QByteArray kGreeting = QByteArrayLiteral("Gatelog\r\n");
const QByteArray kQuery = QByteArrayLiteral("Query");
// Qt's own buffer of a connection: what a held connection keeps before TCP holds the peer back.
constexpr qint64 kSocketBufferSize = 64 * 1024;
constexpr qint64 kReadChunk = 4096;

}  // namespace

// The handlers and limits a serving thread works with, fixed when it starts.
struct TServing {
  std::function<void(const QString&)> onLine;
  std::function<QStringList()> takeTexts;
  std::function<bool()> hold;
  std::function<void(const QString&)> onLineTooLong;
  QHostAddress peer;
  std::atomic<int>* peers;
};

// One peer's connection, on the server thread.
class TPeerConnection : public QObject {
 public:
  TPeerConnection(QTcpSocket* socket, const TServing& serving) : fSocket(socket), fServing(serving) {
    fSocket->setParent(this);
    fSocket->setReadBufferSize(kSocketBufferSize);
    fName = fSocket->peerAddress().toString() + QLatin1Char(':') + QString::number(fSocket->peerPort());
    fResume.setSingleShot(true);
    fResume.setInterval(TTrainingServer::kHoldRetryMs);
    connect(&fResume, &QTimer::timeout, this, [this] { Pump(); });
    connect(fSocket, &QTcpSocket::readyRead, this, [this] { Pump(); });
    // What the peer sent before it went is still handled.
    connect(fSocket, &QTcpSocket::disconnected, this, [this] {
      fGone = true;
      if (OnGone) OnGone();
      Pump();
    });
    fSocket->write(kGreeting);
  }

  QTcpSocket* Socket() const { return fSocket; }
  bool Gone() const { return fGone; }

  std::function<void()> OnGone;  // the peer disconnected
  std::function<void()> OnDone;  // ... and everything it sent is handled: the connection may go

  // Going off line: what the peer has been sent goes out as far as TCP takes it, then the
  // connection closes.
  void Close() {
    fSocket->flush();
    fSocket->abort();
  }

 private:
  // Handles the lines received, as long as the transport is not holding the peer back.
  void Pump() {
    for (;;) {
      if (fServing.hold && fServing.hold()) {
        fResume.start();
        return;
      }
      QByteArray line;
      if (!TakeLine(line)) {
        if (fSocket->bytesAvailable() > 0) {
          fBuffer += fSocket->read(kReadChunk);
          continue;
        }
        // A line the peer did not end is no line.
        if (fGone && OnDone) std::exchange(OnDone, nullptr)();
        return;
      }
      Handle(line);
    }
  }

  // The next complete line of the buffer, without its end. An over-long line is dropped
  // whole, up to its LF.
  bool TakeLine(QByteArray& line) {
    for (;;) {
      const qsizetype lf = fBuffer.indexOf('\n');
      if (lf < 0) {
        // A line end may still come: a CR is allowed beyond the limit.
        if (fBuffer.size() > TTrainingServer::kMaxLineLength + 1) {
          fBuffer.clear();
          if (!fSkipping) LineTooLong();
          fSkipping = true;
        }
        return false;
      }
      line = fBuffer.left(lf);
      fBuffer.remove(0, lf + 1);
      if (line.endsWith('\r')) line.chop(1);
      if (fSkipping) {
        fSkipping = false;
        continue;
      }
      if (line.size() > TTrainingServer::kMaxLineLength) {
        LineTooLong();
        continue;
      }
      if (line.isEmpty()) continue;
      return true;
    }
  }

  void LineTooLong() {
    if (fReported) return;
    fReported = true;
    if (fServing.onLineTooLong) fServing.onLineTooLong(fName);
  }

  void Handle(const QByteArray& line) {
    if (line == kQuery) {
      const QStringList texts = fServing.takeTexts ? fServing.takeTexts() : QStringList();
      QByteArray out;
      for (const QString& t : texts) out += t.toLatin1() + "\r\n";
      if (!out.isEmpty()) fSocket->write(out);
      return;
    }
    if (fServing.onLine) fServing.onLine(QString::fromLatin1(line));
  }

  QTcpSocket* fSocket;
  const TServing& fServing;
  QString fName;
  QByteArray fBuffer;
  bool fSkipping = false;  // inside an over-long line: everything up to its LF goes
  bool fReported = false;
  bool fGone = false;
  QTimer fResume;
};

class TTrainingServerThread : public QThread {
 public:
  TTrainingServerThread(TServing serving, QHostAddress address, quint16 port)
      : fServing(std::move(serving)), fAddress(std::move(address)), fPort(port) {}
  ~TTrainingServerThread() override {
    quit();
    wait();
  }

  // The reason listening failed; empty once it listens.
  std::future<QString> Listening() { return fListening.get_future(); }

 protected:
  void run() override {
    QTcpServer server;
    if (!server.listen(fAddress, fPort)) {
      fListening.set_value(server.errorString().isEmpty() ? QStringLiteral("?") : server.errorString());
      return;
    }
    std::list<TPeerConnection*> peers;  // owned; freed on this thread
    auto connected = [&peers] {
      int n = 0;
      for (const TPeerConnection* p : peers) n += p->Gone() ? 0 : 1;
      return n;
    };
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        const bool allowed = socket->peerAddress().isEqual(fServing.peer, QHostAddress::ConvertV4MappedToIPv4) &&
                             connected() < TTrainingServer::kMaxPeers;
        if (!allowed) {
          socket->abort();
          socket->deleteLater();
          continue;
        }
        auto* peer = new TPeerConnection(socket, fServing);
        peers.push_back(peer);
        peer->OnGone = [&] { fServing.peers->store(connected()); };
        peer->OnDone = [&, peer] {
          peers.remove(peer);
          peer->deleteLater();
        };
        fServing.peers->store(connected());
      }
    });
    fListening.set_value(QString());
    exec();

    server.close();
    for (TPeerConnection* peer : peers) {
      // Closing raises no more handlers of ours.
      peer->Socket()->disconnect();
      peer->Close();
      delete peer;
    }
    peers.clear();
    fServing.peers->store(0);
  }

 private:
  TServing fServing;
  QHostAddress fAddress;
  quint16 fPort;
  std::promise<QString> fListening;
};

TTrainingServer::TTrainingServer() = default;

TTrainingServer::~TTrainingServer() {
  Stop();
}

QString TTrainingServer::Start(const QHostAddress& address, quint16 port, const QHostAddress& peer) {
  GL_ASSERT(!fThread);
  TServing serving{OnLine, TakeTexts, Hold, OnLineTooLong, peer, &fPeers};
  auto thread = std::make_unique<TTrainingServerThread>(std::move(serving), address, port);
  std::future<QString> listening = thread->Listening();
  thread->start();
  const QString error = listening.get();
  if (!error.isEmpty()) {
    thread->wait();
    return error;
  }
  fThread = std::move(thread);
  return QString();
}

void TTrainingServer::Stop() {
  if (!fThread) return;
  fThread->quit();
  fThread->wait();
  fThread.reset();
}
