/*
 * Shows messages and asks questions on the console. Show sends Information text to the output
 * stream and every other type to the error stream. Ask decides in a fixed order: a plain OK
 * question is only printed. Otherwise --yes gives the positive answer, and a missing terminal
 * gives the cautious one. When neither applies, the operator is asked again until a recognised
 * word or the end of input.
 */
#include "app/cli/ConsolePrompt.h"

namespace {

TAnswer PositiveAnswer(TButtons buttons) {
  // OK and OKCancel have OK as their positive answer, and YesNo and YesNoCancel have Yes, so "y"
  // and "ok" both map to the one positive answer the buttons offer.
  return buttons == TButtons::OK || buttons == TButtons::OKCancel ? TAnswer::OK : TAnswer::Yes;
}

bool HasNo(TButtons buttons) {
  return buttons == TButtons::YesNo || buttons == TButtons::YesNoCancel;
}

const char* Choices(TButtons buttons) {
  switch (buttons) {
    case TButtons::OK:
      return "[ok]";
    case TButtons::OKCancel:
      return "[ok/cancel]";
    case TButtons::YesNo:
      return "[yes/no]";
    case TButtons::YesNoCancel:
      return "[yes/no/cancel]";
  }
  return "";
}

}  // namespace

TConsolePrompt::TConsolePrompt(QTextStream& out, QTextStream& err, QTextStream* in, bool assumeYes)
    : fOut(out), fErr(err), fIn(in), fAssumeYes(assumeYes) {}

void TConsolePrompt::Show(TMsgType type, const QString& text) {
  QTextStream& s = type == TMsgType::Information ? fOut : fErr;
  s << text << "\n";
  s.flush();
}

TAnswer TConsolePrompt::Ask(TMsgType, const QString& text, TButtons buttons) {
  fOut << text << "\n";
  if (buttons == TButtons::OK) {
    fOut.flush();
    return TAnswer::OK;
  }
  if (fAssumeYes) {
    fOut << "(--yes: " << (PositiveAnswer(buttons) == TAnswer::OK ? "ok" : "yes") << ")\n";
    fOut.flush();
    return PositiveAnswer(buttons);
  }
  if (!fIn) {
    const TAnswer a = CautiousAnswer(buttons);
    fOut << "(no terminal to answer on: " << (a == TAnswer::No ? "no" : "cancel") << "; --yes answers yes)\n";
    fOut.flush();
    return a;
  }
  for (;;) {
    fOut << Choices(buttons) << " ";
    fOut.flush();
    QString line;
    // When input ends with no usable answer, the question gets the same cautious answer as when no
    // terminal exists.
    if (!fIn->readLineInto(&line)) return CautiousAnswer(buttons);  // end of input
    const QString a = line.trimmed().toLower();
    if (a == QLatin1String("y") || a == QLatin1String("yes") || a == QLatin1String("ok") ||
        a == QLatin1String("o")) {
      return PositiveAnswer(buttons);
    }
    if (HasNo(buttons) && (a == QLatin1String("n") || a == QLatin1String("no"))) return TAnswer::No;
    // Only OKCancel and YesNoCancel reach this check with a Cancel button, because OK returned
    // early. Any unrecognised word, such as "n" for OKCancel, repeats the prompt.
    if (buttons != TButtons::YesNo && (a == QLatin1String("c") || a == QLatin1String("cancel"))) {
      return TAnswer::Cancel;
    }
  }
}
