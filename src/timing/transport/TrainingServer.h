#pragma once
// The TCP server of the network training link. It listens and serves its peers on a thread of
// its own, so that receiving never waits for the main thread (a question box, a long command).
//
// Wire protocol, Latin-1 text lines: every line the server sends ends in CR LF; a received line
// ends at LF, a CR before it is dropped. A new peer is greeted with "Gatelog". "Query" (exact)
// sends the peer every text waiting for it, oldest first, one line each; any other line is a
// timer line for OnLine.
//
// Guards: only the one peer address given is served, at most kMaxPeers at a time; anyone else
// is disconnected at once. A line longer than kMaxLineLength is discarded and reported once per
// connection. While Hold() is true the server stops reading: the peer's lines wait in TCP,
// none is dropped.
//
// The handlers run on the server thread and must be set before Start. Stop (or destruction)
// closes every connection and waits for the thread to end: no handler runs after it.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class TTrainingServerThread;

class TTrainingServer {
 public:
  static constexpr int kMaxPeers = 4;
  static constexpr int kMaxLineLength = 512;
  // How often a held connection looks whether it may read again.
  static constexpr int kHoldRetryMs = 10;

  TTrainingServer();
  ~TTrainingServer();
  TTrainingServer(const TTrainingServer&) = delete;
  TTrainingServer& operator=(const TTrainingServer&) = delete;

  std::function<void(const QString& line)> OnLine;             // a timer line from a peer
  std::function<QStringList()> TakeTexts;                       // "Query": the texts for the peer
  std::function<bool()> Hold;                                   // true: read nothing more for now
  std::function<void(const QString& peer)> OnLineTooLong;       // once per connection; peer "address:port"

  // Listens on address:port and serves connections from peer only. Returns an empty text,
  // or the reason the port cannot be listened on.
  QString Start(const QHostAddress& address, quint16 port, const QHostAddress& peer);
  // Closes every connection and ends the thread; waits for it.
  void Stop();

  // Peers connected now (any thread).
  int Peers() const { return fPeers.load(); }

 private:
  std::unique_ptr<TTrainingServerThread> fThread;
  std::atomic<int> fPeers{0};
};
