#pragma once
// The operator prompt of gatelog-cli: messages go to the console; questions are answered
// on the terminal, or "yes" for everyone with --yes, or cautiously when nobody can answer.

#include <QTextStream>

#include "common/Prompt.h"

class TConsolePrompt : public IPrompt {
 public:
  // in: where the operator types (nullptr when standard input is no terminal);
  // assumeYes: every question gets its positive answer (Yes or OK).
  TConsolePrompt(QTextStream& out, QTextStream& err, QTextStream* in, bool assumeYes);

  void Show(TMsgType type, const QString& text) override;
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override;

 private:
  QTextStream& fOut;
  QTextStream& fErr;
  QTextStream* fIn;
  bool fAssumeYes;
};
