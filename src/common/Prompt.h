#pragma once
// Messages and questions to the operator. Logic never opens a window: it talks to the
// current prompt, which the window layer replaces with message boxes, the command line
// with its console, and tests with a scripted one.

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

enum class TMsgType { Information, Warning, Error, Confirmation };
enum class TButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class TAnswer { OK, Cancel, Yes, No };

class IPrompt {
 public:
  virtual ~IPrompt() = default;
  // A message with an OK button.
  virtual void Show(TMsgType type, const QString& text) = 0;
  // A question; the answer is one of the buttons offered.
  virtual TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) = 0;
  // A question that also offers help: the help topic helpContext, shown while the question
  // stays open. A prompt without help asks the plain question.
  virtual TAnswer AskHelp(TMsgType type, const QString& text, TButtons buttons, int helpContext) {
    (void)helpContext;
    return Ask(type, text, buttons);
  }
};

// The process-wide prompt (main thread only). Without one installed, messages go to the
// standard error stream and questions get their cautious answer (Cancel or No).
IPrompt& Prompt();

// Installs a prompt for the lifetime of this object and puts the previous one back.
class TScopedPrompt {
 public:
  explicit TScopedPrompt(IPrompt& prompt);
  ~TScopedPrompt();
  TScopedPrompt(const TScopedPrompt&) = delete;
  TScopedPrompt& operator=(const TScopedPrompt&) = delete;

 private:
  IPrompt* fPrevious;
};

// Answers from a script and records everything it was told; for tests and for the command
// line's --yes. When the script runs out it gives the cautious answer.
class TScriptedPrompt : public IPrompt {
 public:
  struct TEntry {
    TMsgType type;
    QString text;
    bool question;
    int helpContext = 0;  // of a question that offered help
  };

  void Show(TMsgType type, const QString& text) override;
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override;
  TAnswer AskHelp(TMsgType type, const QString& text, TButtons buttons, int helpContext) override;

  void QueueAnswer(TAnswer a) { fAnswers.push_back(a); }
  void SetDefaultAnswer(TAnswer a) { fDefault = a; fHasDefault = true; }
  const std::vector<TEntry>& Log() const { return fLog; }
  // The texts told or asked with this type, in order.
  QStringList Told(TMsgType type) const;
  void ClearLog() { fLog.clear(); }

 private:
  std::deque<TAnswer> fAnswers;
  std::vector<TEntry> fLog;
  TAnswer fDefault = TAnswer::Cancel;
  bool fHasDefault = false;
};

// The cautious answer to a question with these buttons.
TAnswer CautiousAnswer(TButtons buttons);
