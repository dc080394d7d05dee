#include "eventdata/FileEvent.h"

#include "common/Assert.h"
#include "common/Prompt.h"

int TFileEvent::AddEventHandler(const TFileEventHandler& handler) {
  GL_ASSERT(!handler.IsEmpty());
  for (size_t i = 0; i < fSlots.size(); ++i) {
    if (fSlots[i].SameAs(handler)) {
      Prompt().Show(TMsgType::Warning, MsgText(TMsg::FileEventDuplicateHandler));
      return static_cast<int>(i) + 1;
    }
  }
  for (size_t i = 0; i < fSlots.size(); ++i) {
    if (fSlots[i].IsEmpty()) {
      fSlots[i] = handler;
      return static_cast<int>(i) + 1;
    }
  }
  fSlots.push_back(handler);
  return static_cast<int>(fSlots.size());
}

void TFileEvent::RemoveEventHandler(int& handle) {
  if (handle == 0) return;
  const int index = handle - 1;
  if (index < 0 || index >= static_cast<int>(fSlots.size())) throw EFileEvent(TMsg::FileEventIndexRange);
  if (index == static_cast<int>(fSlots.size()) - 1) {
    // The last slot goes, and with it the empty slots before it.
    fSlots.pop_back();
    while (!fSlots.empty() && fSlots.back().IsEmpty()) fSlots.pop_back();
  } else {
    fSlots[index] = TFileEventHandler();
  }
  handle = 0;
}

void TFileEvent::PostEvent(const TFileEventRecord& event) {
  // Index by index: a handler may change the list while it runs, so it is called through a
  // copy of its slot.
  for (size_t i = 0; i < fSlots.size(); ++i) {
    if (fSlots[i].IsEmpty()) continue;
    const TFileEventHandler handler = fSlots[i];
    handler(event);
  }
}

IFileEvent& FileEvent() {
  static TFileEvent notifier;
  return notifier;
}
