#pragma once
// The transport of training mode: a program on the network (a timing simulator or trainer)
// takes the timer's place. The transport listens on the TCP port of the training link; the
// peer sends timer lines exactly as the configured timer model prints them, and collects the
// console's notifications and the scoreboard lines by polling ("Query"). Same filter, line
// queue, poll and scoreboard queue as the serial transport (BaseSerial.h); the wire protocol
// and the server's guards are in TrainingServer.h.
//
// The server listens on 127.0.0.1, unless the "Training Peer" setting names another computer:
// then it listens on every interface and serves that one address only.
//
// Threads: the peers are served on the server's thread, which filters their lines into the
// queue; the texts for the peer are queued by the main thread and taken by the server thread,
// under one lock. Going off line (destruction) closes every connection and waits for the
// server's thread before the queues go.

#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

#include "timing/transport/BaseSerial.h"
#include "timing/transport/TrainingServer.h"

// The training link cannot start: no valid port, no usable peer address, the port is taken.
GL_EXCEPTION(EVirtualSerial, ESerialError);

class TVirtualSerial;

// Called once the transport is built, before the server starts (to set OnSyncString).
using TCreateVirtualSerialCallback = std::function<void(TVirtualSerial& sender)>;

class TVirtualSerial : public TBaseSerial {
  Q_OBJECT

 public:
  // Texts kept for the peer; beyond it the oldest go.
  static constexpr int kMaxTexts = 10000;
  // While this many lines wait for the main thread, the peers' lines wait in TCP.
  static constexpr int kHoldLines = 1000;

  // Timer A's model and filter; the TCP port of the training link (TimerNetworkPort). A port
  // that is not 1..65535 raises EVirtualSerial "Valid port not assigned to environment
  // variable GATELOG_TCP_PORT."; so does a "Training Peer" that is no IP address and a port
  // that cannot be listened on.
  TVirtualSerial(QStringList* startTimes, QStringList* finishTimes, TCreateVirtualSerialCallback callback = {},
                 TScoreboardQueue::TClock scoreboardClock = {});
  // Closes every connection and waits for the server before the queues go.
  ~TVirtualSerial() override;

  // Queues a text for the peer (main thread).
  void SendString(const QString& str) override;
  // Builds the scoreboard line and queues "SCOREBOARD " and the line for the peer.
  void SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                          const QString& type) override;

  // Each raw line a peer sent, on the main thread before the event it makes. Set it in
  // the create callback.
  std::function<void(const QString& line)> OnSyncString;

  quint16 Port() const { return fPort; }
  const QHostAddress& ListenAddress() const { return fListenAddress; }
  const QHostAddress& Peer() const { return fPeer; }
  // Peers connected now.
  int Peers() const { return fServer.Peers(); }
  // Texts waiting for the peer.
  int PendingTexts() const;

 private:
  // The server thread's "Query": every waiting text, oldest first; the queue is emptied.
  QStringList TakeTexts();
  // A raw line from a peer (server thread).
  void Received(const QString& line);

  quint16 fPort = 0;
  QHostAddress fPeer;
  QHostAddress fListenAddress;
  mutable QMutex fCommandsLock;
  std::deque<QString> fCommands;  // texts waiting for the peer
  TTrainingServer fServer;        // last: it stops first
};
