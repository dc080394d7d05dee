/*
 * Tests TFileEvent's handler registry. Handles are 1-based slot numbers. Removing a handler
 * empties its slot and sets the caller's handle to 0; emptied slots are reused, and empty slots at
 * the end are dropped. A duplicate registration returns the existing handle and logs a warning,
 * while an unknown handle throws. Handlers may also remove themselves and later handlers while a
 * post is being delivered. Each TListener writes a code into a shared log, so the tests can read
 * which handlers ran and in what order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/Prompt.h"
#include "eventdata/FileEvent.h"

namespace {

// Logs id * 100 + Index from OnEvent and -id from OnOther, so one vector shows which handler ran,
// in slot order.
struct TListener {
  std::vector<int>* log = nullptr;
  int id = 0;
  void OnEvent(const TFileEventRecord& e) { log->push_back(id * 100 + e.Index); }
  void OnOther(const TFileEventRecord&) { log->push_back(-id); }
};

class FileEventTest : public ::testing::Test {
 protected:
  // Binds listener l with its OnEvent method; the pair of object and method is what counts as one
  // handler.
  TFileEventHandler Handler(TListener& l) { return TFileEventHandler(&l, &TListener::OnEvent); }
  // Posts a record that has only its Index set, which is the only field the listeners read.
  void Post(int index) {
    TFileEventRecord e;
    e.Index = index;
    fEvents.PostEvent(e);
  }

  TFileEvent fEvents;
  std::vector<int> fLog;
  TScriptedPrompt fPrompt;
  // Declared after fPrompt, so it is built after it and destroyed before it. For the test's
  // lifetime, messages raised by TFileEvent go into fPrompt.Log(), which the tests check.
  TScopedPrompt fScope{fPrompt};
};

TEST_F(FileEventTest, SlotsAreReusedAndTrailingEmptySlotsGo) {
  TListener a{&fLog, 1}, b{&fLog, 2}, c{&fLog, 3};
  int ha = fEvents.AddEventHandler(Handler(a));
  int hb = fEvents.AddEventHandler(Handler(b));
  int hc = fEvents.AddEventHandler(Handler(c));
  // Handles are handed out as 1, 2, 3 in the order of registration.
  EXPECT_EQ((std::vector<int>{ha, hb, hc}), (std::vector<int>{1, 2, 3}));
  Post(7);
  EXPECT_EQ(fLog, (std::vector<int>{107, 207, 307}));

  fEvents.RemoveEventHandler(hb);  // a slot in the middle is only emptied
  // RemoveEventHandler takes the handle by reference and writes 0 back into it.
  EXPECT_EQ(hb, 0);
  EXPECT_EQ(fEvents.SlotCount(), 3);
  // The same object with another method is another handler; it takes the empty slot.
  int other = fEvents.AddEventHandler(TFileEventHandler(&a, &TListener::OnOther));
  EXPECT_EQ(other, 2);
  fLog.clear();
  Post(1);
  // Calls follow slot order: a through OnEvent, then a through OnOther in slot 2, then c.
  EXPECT_EQ(fLog, (std::vector<int>{101, -1, 301}));

  fEvents.RemoveEventHandler(other);
  fEvents.RemoveEventHandler(hc);  // the last slot goes, with the empty one before it
  // Removing slot 3 also drops slot 2, which was already empty, leaving only slot 1.
  EXPECT_EQ(fEvents.SlotCount(), 1);
  fEvents.RemoveEventHandler(ha);
  EXPECT_EQ(fEvents.SlotCount(), 0);
  // None of these additions or removals raised a message.
  EXPECT_TRUE(fPrompt.Log().empty());
}

TEST_F(FileEventTest, ADuplicateIsIgnoredWithAWarningAndABadHandleIsRefused) {
  TListener a{&fLog, 1};
  const int h = fEvents.AddEventHandler(Handler(a));
  // The duplicate gets back the first handle and fills no new slot.
  EXPECT_EQ(fEvents.AddEventHandler(Handler(a)), h);
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Warning);
  EXPECT_EQ(fPrompt.Log()[0].text, "INTERNAL ERROR: Attempt to create\nduplicate event handler ignored.");
  Post(1);
  EXPECT_EQ(fLog, (std::vector<int>{101}));  // called once

  // Kept in a variable because removal takes the handle by reference.
  int bad = 5;
  try {
    fEvents.RemoveEventHandler(bad);
    FAIL() << "removed a handle that does not exist";
  } catch (const EFileEvent& e) {
    EXPECT_EQ(e.Message(), "AIndex is out of range in TFileEvent object.");
  }
  int none = 0;
  // Handle 0 is accepted without a throw and removes nothing.
  fEvents.RemoveEventHandler(none);  // nothing registered under 0
  EXPECT_EQ(fEvents.SlotCount(), 1);
}

// A handler that unregisters itself (and another one) while the notification runs.
TEST_F(FileEventTest, HandlersMayUnregisterWhileTheyAreCalled) {
  // On each call, removes its own handle and then the handle that victim points to, while
  // TFileEvent is still delivering the post.
  struct TSelfRemover {
    TFileEvent* events;
    int handle = 0;
    int* victim = nullptr;
    int calls = 0;
    void OnEvent(const TFileEventRecord&) {
      ++calls;
      events->RemoveEventHandler(handle);
      if (victim) events->RemoveEventHandler(*victim);
    }
  };
  TListener last{&fLog, 9};
  TSelfRemover remover{&fEvents};
  remover.handle = fEvents.AddEventHandler(TFileEventHandler(&remover, &TSelfRemover::OnEvent));
  int lastHandle = fEvents.AddEventHandler(Handler(last));
  remover.victim = &lastHandle;
  // The first post runs the remover, which removes both slots, so last is not called even though
  // it was registered after it. The second post finds no handlers.
  Post(1);
  Post(2);
  EXPECT_EQ(remover.calls, 1);
  EXPECT_TRUE(fLog.empty());
  EXPECT_EQ(fEvents.SlotCount(), 0);
}

}  // namespace
