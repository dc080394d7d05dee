#pragma once
// The transaction gate: a process-wide turnstile through which every connection to the event
// file passes before it writes. The main thread and the live-results sender thread each have
// their own connection; the gate lets one of them hold a write transaction at a time, so
// neither ever meets a locked database.
//
// Thread-safe. A connection is identified by any stable address (its sqlite3 handle).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Called while a connection waits for the gate, about every 100 ms (the window layer keeps
// the windows alive there; it must guard itself against re-entry).
using TGateWaitHook = std::function<void()>;

class TTransactionGate {
 public:
  static constexpr std::chrono::milliseconds kRetryInterval{100};

  // Waits while another connection holds the gate, calling whileWaiting between tries, then
  // holds it for connection. Returns false when connection already held it (nothing to give
  // back for this call), true when this call took it.
  bool Acquire(const void* connection, const TGateWaitHook& whileWaiting = {});
  // Gives the gate back; nothing when connection does not hold it.
  void Release(const void* connection);
  bool IsHeldBy(const void* connection) const;
  bool IsFree() const;

 private:
  mutable std::mutex fLock;
  std::condition_variable fReleased;
  const void* fHolder = nullptr;
  std::deque<const void*> fWaiting;  // in order of arrival
};

TTransactionGate& TransactionGate();
