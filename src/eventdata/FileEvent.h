#pragma once
// The change notifier: one per process, shared by every event database object. It tells the
// main window, the timing console, the racer editor and the live-results sender that a racer
// or the race information changed.
//
// Main thread only (the handlers are windows).

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

#include "common/Exception.h"
#include "eventdata/Records.h"

GL_EXCEPTION(EFileEvent, EGatelogError);

enum TFileEventKind : uint8_t {
  fekRaceInfo = 0,  // the race information of the current race was saved
  fekRacer = 1,     // a racer or a forerunner changed
};

// What happened to the racer; also the write mode of a racer write.
enum TRacerChange : uint8_t {
  rcAdded = 0,
  rcDeleteCommit = 1,  // deletions committed; the racer is empty
  rcForerunner = 2,
  rcQuiet = 3,  // a write that announces nothing (deletions until their commit)
  rcStartNumber = 4,
  rcUndeleted = 5,
  rcUpdated = 6,
};

// One notification. For a racer, Racer is a copy whose srRunTime points to a copy of the run
// times that lives only while the handlers run: a handler that keeps the record copies them.
struct TFileEventRecord {
  TFileEventKind Kind = fekRacer;
  TSkiRacerRecord Racer;  // fekRacer: forerunner: srIsDeleted False, srIsHidden True
  int32_t Index = 0;      // fekRacer: RacerID, or the forerunner slot
  TRacerChange Change = rcAdded;
  TSkiRaceInfoRecord RaceInfo;  // fekRaceInfo: the race as saved
  int32_t FValue = 0;           // fekRaceInfo
};

// A handler: a method of an object. Two handlers are the same when object and method are.
class TFileEventHandler {
 public:
  TFileEventHandler() = default;
  template <class T>
  TFileEventHandler(T* object, void (T::*method)(const TFileEventRecord&))
      : fObject(object),
        fType(&typeid(method)),
        fCall([object, method](const TFileEventRecord& e) { (object->*method)(e); }) {
    static_assert(sizeof(method) <= sizeof(fMethod));
    std::memcpy(fMethod.data(), &method, sizeof(method));
  }

  bool IsEmpty() const { return fObject == nullptr; }
  bool SameAs(const TFileEventHandler& other) const {
    return fObject == other.fObject && fType == other.fType && fMethod == other.fMethod;
  }
  void operator()(const TFileEventRecord& e) const { fCall(e); }

 private:
  const void* fObject = nullptr;
  const std::type_info* fType = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> fMethod{};
  std::function<void(const TFileEventRecord&)> fCall;
};

class IFileEvent {
 public:
  virtual ~IFileEvent() = default;
  // Registers a handler; the handle is its slot index + 1. A handler that is already
  // registered gets a warning and its existing handle.
  virtual int AddEventHandler(const TFileEventHandler& handler) = 0;
  // Removes the handler and sets the handle to 0; a handle of 0 is nothing to remove.
  // EFileEvent for a handle outside the list.
  virtual void RemoveEventHandler(int& handle) = 0;
  // Calls every handler in slot order. Handlers may add or remove handlers meanwhile.
  virtual void PostEvent(const TFileEventRecord& event) = 0;
};

class TFileEvent : public IFileEvent {
 public:
  int AddEventHandler(const TFileEventHandler& handler) override;
  void RemoveEventHandler(int& handle) override;
  void PostEvent(const TFileEventRecord& event) override;

  // Slots in use and empty ones (for tests and diagnostics).
  int SlotCount() const { return static_cast<int>(fSlots.size()); }

 private:
  std::vector<TFileEventHandler> fSlots;
};

// The process-wide notifier, made on first use.
IFileEvent& FileEvent();
