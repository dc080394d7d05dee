#include "eventdata/TransactionGate.h"

#include "common/Assert.h"

bool TTransactionGate::Acquire(const void* connection, const TGateWaitHook& whileWaiting) {
  GL_ASSERT(connection != nullptr);
  std::unique_lock lock(fLock);
  if (fHolder == connection) return false;
  if (fHolder == nullptr && fWaiting.empty()) {
    fHolder = connection;
    return true;
  }
  // First come, first served: a connection that gives the gate back and asks again at once
  // must not keep the other one waiting for ever.
  fWaiting.push_back(connection);
  struct TLeaveQueue {
    std::deque<const void*>& queue;
    const void* connection;
    ~TLeaveQueue() {
      for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (*it == connection) {
          queue.erase(it);
          break;
        }
      }
    }
  } leave{fWaiting, connection};
  const auto myTurn = [&] { return fHolder == nullptr && fWaiting.front() == connection; };
  while (!myTurn()) {
    if (whileWaiting) {
      lock.unlock();
      whileWaiting();
      lock.lock();
      if (myTurn()) break;
    }
    // Woken at once when the gate is given back; otherwise the next try after the interval.
    fReleased.wait_for(lock, kRetryInterval, myTurn);
  }
  fHolder = connection;
  return true;
}

void TTransactionGate::Release(const void* connection) {
  {
    std::lock_guard lock(fLock);
    if (fHolder != connection) return;
    fHolder = nullptr;
  }
  fReleased.notify_all();
}

bool TTransactionGate::IsHeldBy(const void* connection) const {
  std::lock_guard lock(fLock);
  return fHolder == connection;
}

bool TTransactionGate::IsFree() const {
  std::lock_guard lock(fLock);
  return fHolder == nullptr;
}

TTransactionGate& TransactionGate() {
  static TTransactionGate gate;
  return gate;
}
