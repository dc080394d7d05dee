/*
 * Turns the termination signals into calls on the user-interface thread through a connected socket
 * pair. The signal handler writes one byte per signal into one end. A QSocketNotifier on the other
 * end calls Drain, which reads the bytes and runs the callback once for each. The pair is held in
 * a global shared with the handler, so only one object may exist at a time; its destructor puts
 * the default actions back before closing the descriptors.
 */
#include "app/ShutdownSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Assert.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// [0] read by the notifier, [1] written by the handler.
int gPipe[2] = {-1, -1};

// write is allowed inside a signal handler. errno is saved and restored so the interrupted code
// does not see a value changed by this write.
extern "C" void OnShutdownSignal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  // A full pipe already holds a signal the program will see.
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

TShutdownSignals::TShutdownSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), fOnSignal(std::move(onSignal)) {
  // gPipe is global, so a second live object would overwrite the first one's descriptors.
  GL_ASSERT(gPipe[0] < 0);
  // If the pair cannot be made, no notifier and no handlers are installed, and the signals keep
  // their default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0) return;
  ::fcntl(gPipe[1], F_SETFL, ::fcntl(gPipe[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(gPipe[0], F_SETFL, ::fcntl(gPipe[0], F_GETFL) | O_NONBLOCK);
  // Both ends were made non-blocking above. The handler therefore never stalls on a full buffer,
  // and Drain's read loop ends with an error once the buffer is empty.
  fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(fNotifier, &QSocketNotifier::activated, this, &TShutdownSignals::Drain);
  struct sigaction action = {};
  action.sa_handler = OnShutdownSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls interrupted by a signal instead of failing them with EINTR.
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

// The default actions are restored before the descriptors close, so no handler writes into a
// closed or reused descriptor.
TShutdownSignals::~TShutdownSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
  delete fNotifier;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TShutdownSignals::Drain() {
  char numbers[16];
  ssize_t n;
  // Reads at most 16 bytes at a time until nothing is left; each byte is one signal number passed
  // to the callback.
  while ((n = ::read(gPipe[0], numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < n; ++i) fOnSignal(numbers[i]);
  }
}
