/*
 * Puts transport lines and console commands on the main thread into one arrival order, so only one
 * of them runs at a time. Run executes a command at once when nothing runs and nothing older
 * waits; otherwise the command is queued. Transports ask MayDispatch before they take a line.
 * fDepth, raised by TScope, marks something running, and when it falls to zero Left arms the
 * zero-interval timer. The timer's Next runs whichever is older, the front job or a transport's
 * first line, as Oldest finds by comparing stamps.
 */
#include "timing/transport/DispatchGuard.h"

#include <algorithm>
#include <atomic>

#include "common/Exception.h"
#include "common/Prompt.h"
#include "timing/transport/BaseSerial.h"

namespace {

// Atomic because ArrivalStamp may be called from any thread; the pre-increment makes the first
// stamp 1.
std::atomic<uint64_t> gArrivals{0};

}  // namespace

TDispatchGuard::TDispatchGuard() {
  fNext.setSingleShot(true);
  fNext.setInterval(0);
  // Going through the timer means waiting work starts from the event loop, never from inside the
  // code that has just returned.
  connect(&fNext, &QTimer::timeout, this, [this] { Next(); });
}

TDispatchGuard::~TDispatchGuard() {
  fNext.stop();
  // Transports that outlive the guard lose their pointer to it here.
  for (TBaseSerial* t : fTransports) t->fGuard = nullptr;
}

uint64_t TDispatchGuard::ArrivalStamp() {
  return ++gArrivals;
}

TDispatchGuard::TScope::TScope(TDispatchGuard& guard) : fGuard(guard) {
  ++fGuard.fDepth;
}

TDispatchGuard::TScope::~TScope() {
  // Only the outermost scope's end calls Left, so nested scopes keep the guard busy until all of
  // them have ended.
  if (--fGuard.fDepth == 0) fGuard.Left();
}

TDispatchGuard::TBatch::TBatch(TDispatchGuard& guard) : fGuard(guard) {
  if (fGuard.OnBatchBegin) fGuard.OnBatchBegin();
}

TDispatchGuard::TBatch::~TBatch() {
  // A throwing OnBatchEnd must not leave the destructor, which would end the program.
  try {
    if (fGuard.OnBatchEnd) fGuard.OnBatchEnd();
  } catch (const std::exception& e) {
    // What ending a batch raises is shown; the transport goes on with its next line.
    const auto* g = dynamic_cast<const EGatelogError*>(&e);
    Prompt().Show(TMsgType::Error, g ? g->Message() : QString::fromUtf8(e.what()));
  }
}

void TDispatchGuard::Run(std::function<void()> job) {
  const uint64_t stamp = ArrivalStamp();
  // UINT64_MAX means no job and no transport line waits; a pending line stamped 7 puts a command
  // stamped 8 behind it.
  if (!Busy() && Oldest().stamp == UINT64_MAX) {
    TScope scope(*this);
    // A throw from job reaches the caller, and the scope's destructor still lowers the depth and
    // calls Left.
    job();
    return;
  }
  fJobs.push_back({stamp, std::move(job)});
  // While busy, the scope's end (Left) arms the timer instead.
  if (!Busy()) ScheduleNext();
}

void TDispatchGuard::Attach(TBaseSerial& transport) {
  // A transport attached twice keeps a single entry.
  if (std::find(fTransports.begin(), fTransports.end(), &transport) == fTransports.end())
    fTransports.push_back(&transport);
  transport.fGuard = this;
}

void TDispatchGuard::Detach(TBaseSerial& transport) {
  fTransports.erase(std::remove(fTransports.begin(), fTransports.end(), &transport), fTransports.end());
  if (transport.fGuard == this) transport.fGuard = nullptr;
}

bool TDispatchGuard::MayDispatch(const TBaseSerial& transport) {
  if (Busy()) return false;  // its turn is scheduled when the running one returns
  const TOldest oldest = Oldest();
  if (oldest.transport == &transport) return true;
  // Something else is older: the timer gives it its turn, and Next later reaches this transport.
  if (oldest.stamp != UINT64_MAX) ScheduleNext();
  return false;
}

TDispatchGuard::TOldest TDispatchGuard::Oldest() const {
  TOldest o;
  if (!fJobs.empty()) {
    o.stamp = fJobs.front().stamp;
    o.job = true;
  }
  for (TBaseSerial* t : fTransports) {
    const std::optional<uint64_t> first = t->FirstArrival();
    if (first && *first < o.stamp) {
      o.stamp = *first;
      o.transport = t;
      o.job = false;
    }
  }
  return o;
}

void TDispatchGuard::ScheduleNext() {
  if (!fNext.isActive()) fNext.start();
}

void TDispatchGuard::Next() {
  // The timer may fire inside a nested event loop while something runs; Left re-arms it once that
  // has ended.
  if (Busy()) return;
  const TOldest oldest = Oldest();
  if (oldest.job) {
    std::function<void()> job = std::move(fJobs.front().job);
    // The job is popped before it runs, so a nested Run or Next never meets it again.
    fJobs.pop_front();
    try {
      TScope scope(*this);
      job();
    } catch (const std::exception& e) {
      if (OnJobFailed) {
        OnJobFailed(e);
      } else {
        const auto* g = dynamic_cast<const EGatelogError*>(&e);
        Prompt().Show(TMsgType::Error, g ? g->Message() : QString::fromUtf8(e.what()));
      }
    }
  } else if (oldest.transport) {
    oldest.transport->DispatchLines();
  }
  // Each timeout handles one item and re-arms the timer while anything waits.
  if (!Busy() && Oldest().stamp != UINT64_MAX) ScheduleNext();
}

void TDispatchGuard::Left() {
  if (Oldest().stamp != UINT64_MAX) ScheduleNext();
}
