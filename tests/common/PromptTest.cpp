/*
 * Tests the scripted prompt: queued answers come out first, then each question gets the cautious
 * answer, and every message is logged with whether it was a question.
 */
#include <gtest/gtest.h>

#include "common/Prompt.h"

TEST(Prompt, ScriptedAnswersThenCautiousOnes) {
  TScriptedPrompt p;
  TScopedPrompt scope(p);
  p.QueueAnswer(TAnswer::Yes);
  EXPECT_EQ(Prompt().Ask(TMsgType::Confirmation, "Overwrite?", TButtons::YesNo), TAnswer::Yes);
  // The queue is empty now: Yes/No gives No and OK/Cancel gives Cancel.
  EXPECT_EQ(Prompt().Ask(TMsgType::Confirmation, "Again?", TButtons::YesNo), TAnswer::No);
  EXPECT_EQ(Prompt().Ask(TMsgType::Confirmation, "Go?", TButtons::OKCancel), TAnswer::Cancel);
  Prompt().Show(TMsgType::Error, "Bad");
  ASSERT_EQ(p.Log().size(), 4u);
  EXPECT_EQ(p.Log()[3].text, "Bad");
  EXPECT_FALSE(p.Log()[3].question);
}

// Ending a TScopedPrompt reinstalls the prompt that was active before it.
TEST(Prompt, ScopeRestoresThePrevious) {
  TScriptedPrompt outer, inner;
  TScopedPrompt a(outer);
  {
    TScopedPrompt b(inner);
    Prompt().Show(TMsgType::Information, "inner");
  }
  Prompt().Show(TMsgType::Information, "outer");
  EXPECT_EQ(inner.Log().size(), 1u);
  ASSERT_EQ(outer.Log().size(), 1u);
  EXPECT_EQ(outer.Log()[0].text, "outer");
}
