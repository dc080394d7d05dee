#pragma once
// Test support: a peer of the training link on a plain socket, independent of Qt's event loop
// (the test's main thread keeps turning it for the transport meanwhile), and free TCP ports
// for servers under test.

#include <QByteArray>
#include <QString>

#include <cstdint>

// A TCP port nobody listens on right now, on 127.0.0.1 (the system picks it: tests running at
// the same time never share one).
uint16_t FreeTcpPort();

class TTcpPeer {
 public:
  TTcpPeer() = default;
  ~TTcpPeer();
  TTcpPeer(const TTcpPeer&) = delete;
  TTcpPeer& operator=(const TTcpPeer&) = delete;

  // Connects to 127.0.0.1:port from the address `from` (a loopback address such as
  // 127.0.0.2). False when the connection fails.
  bool Connect(uint16_t port, const char* from = "127.0.0.1");
  // Sends every byte (blocking; false on failure).
  bool Send(const QByteArray& data);
  // Bytes received until count arrived, the peer closed, or timeoutMs passed.
  QByteArray Read(int count, int timeoutMs);
  // Everything that arrives within timeoutMs.
  QByteArray ReadFor(int timeoutMs) { return Read(1 << 30, timeoutMs); }
  // Whether the server closed the connection (after reading what was left), waiting at most
  // timeoutMs for it.
  bool Closed(int timeoutMs);
  void Close();

 private:
  int fFd = -1;
  bool fEof = false;
};

// Sets the training link's variable GATELOG_TCP_PORT for the life of the object.
struct TPortVariable {
  explicit TPortVariable(const QByteArray& value);
  ~TPortVariable();
};
