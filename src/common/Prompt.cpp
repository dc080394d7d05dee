/*
 * Holds the process-wide prompt pointer, starting with a prompt that writes to standard error and
 * answers cautiously. TScopedPrompt swaps the pointer and restores the previous one on
 * destruction, so nested scopes must end in reverse order. TScriptedPrompt logs everything it is
 * told and answers from its queue first, then from a set default, then cautiously.
 */
#include "common/Prompt.h"

#include <cstdio>

namespace {

class TStderrPrompt : public IPrompt {
 public:
  void Show(TMsgType, const QString& text) override {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  }
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override {
    Show(type, text);
    return CautiousAnswer(buttons);
  }
};

TStderrPrompt gStderrPrompt;
IPrompt* gPrompt = &gStderrPrompt;

}  // namespace

IPrompt& Prompt() { return *gPrompt; }

TScopedPrompt::TScopedPrompt(IPrompt& prompt) : fPrevious(gPrompt) { gPrompt = &prompt; }
TScopedPrompt::~TScopedPrompt() { gPrompt = fPrevious; }

// The cautious answer is the one that changes nothing: Cancel where offered, otherwise No, and OK
// only when it is the sole button.
TAnswer CautiousAnswer(TButtons buttons) {
  switch (buttons) {
    case TButtons::OK: return TAnswer::OK;
    case TButtons::OKCancel: return TAnswer::Cancel;
    case TButtons::YesNo: return TAnswer::No;
    case TButtons::YesNoCancel: return TAnswer::Cancel;
  }
  return TAnswer::Cancel;
}

QStringList TScriptedPrompt::Told(TMsgType type) const {
  QStringList out;
  for (const TEntry& e : fLog)
    if (e.type == type) out << e.text;
  return out;
}

void TScriptedPrompt::Show(TMsgType type, const QString& text) {
  fLog.push_back({type, text, false});
}

TAnswer TScriptedPrompt::Ask(TMsgType type, const QString& text, TButtons buttons) {
  fLog.push_back({type, text, true});
  if (!fAnswers.empty()) {
    TAnswer a = fAnswers.front();
    fAnswers.pop_front();
    return a;
  }
  return fHasDefault ? fDefault : CautiousAnswer(buttons);
}

TAnswer TScriptedPrompt::AskHelp(TMsgType type, const QString& text, TButtons buttons, int helpContext) {
  const TAnswer a = Ask(type, text, buttons);
  // Ask has just appended this question's entry, so back() is the record that gets the help topic.
  fLog.back().helpContext = helpContext;
  return a;
}
