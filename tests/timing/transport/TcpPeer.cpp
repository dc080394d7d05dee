/*
 * Gives tests loopback TCP on plain blocking sockets, without Qt. FreeTcpPort binds to port 0 and
 * reads back the port the system assigned. TTcpPeer connects from a chosen loopback source
 * address, sends until every byte is out, and reads with poll deadlines. When the server closes,
 * fEof is set, which lets Closed report it. TPortVariable sets an environment variable for its
 * lifetime and removes it when destroyed.
 */
#include "TcpPeer.h"

#include <QDeadlineTimer>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

sockaddr_in Loopback(const char* address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Ports are stored in network byte order.
  a.sin_port = htons(port);
  inet_pton(AF_INET, address, &a.sin_addr);
  return a;
}

}  // namespace

uint16_t FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a = Loopback("127.0.0.1", 0);
  uint16_t port = 0;
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  // 0 means no port could be found: 0 is never a valid bound port here.
  return port;
}

TTcpPeer::~TTcpPeer() {
  Close();
}

bool TTcpPeer::Connect(uint16_t port, const char* from) {
  Close();
  fFd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fFd < 0) return false;
  sockaddr_in local = Loopback(from, 0);
  sockaddr_in server = Loopback("127.0.0.1", port);
  const int one = 1;
  ::setsockopt(fFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::bind(fFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fFd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    Close();
    return false;
  }
  // A new connection clears the end-of-stream mark left by an earlier one.
  fEof = false;
  return true;
}

bool TTcpPeer::Send(const QByteArray& data) {
  qsizetype done = 0;
  while (fFd >= 0 && done < data.size()) {
    // MSG_NOSIGNAL makes a broken connection return an error, not raise SIGPIPE. The loop repeats
    // for partial sends.
    const ssize_t n = ::send(fFd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += n;
  }
  return fFd >= 0;
}

QByteArray TTcpPeer::Read(int count, int timeoutMs) {
  QByteArray data;
  QDeadlineTimer deadline(timeoutMs);
  while (fFd >= 0 && !fEof && data.size() < count) {
    pollfd p{fFd, POLLIN, 0};
    // A negative remaining time becomes 0. An expired deadline then takes what is already waiting
    // and ends on the next empty poll.
    const int wait = static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
    if (::poll(&p, 1, wait) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(fFd, buf, static_cast<size_t>(std::min<qsizetype>(sizeof buf, count - data.size())), 0);
    // recv returns 0 when the server closes normally, and an error is treated the same way. Either
    // way later Reads return nothing.
    if (n <= 0) {
      fEof = true;
      break;
    }
    data.append(buf, n);
  }
  return data;
}

bool TTcpPeer::Closed(int timeoutMs) {
  // Remaining data is drained for up to timeoutMs. Read stops early once it sees the close, so a
  // prompt close returns quickly.
  ReadFor(timeoutMs);
  return fEof || fFd < 0;
}

void TTcpPeer::Close() {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
}

TPortVariable::TPortVariable(const QByteArray& value) {
  qputenv("GATELOG_TCP_PORT", value);
}

TPortVariable::~TPortVariable() {
  qunsetenv("GATELOG_TCP_PORT");
}
