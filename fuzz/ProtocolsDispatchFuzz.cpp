// The event line dispatcher on any line: no crash, no hang; the handlers get what the line
// says (a split number 1..5, a time of the transport's field length, a number only when the
// line has one), and a line of the internal grammar is never "unknown".
//
// Input: one byte choosing the field lengths, then the line as UTF-8.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/Prompt.h"
#include "timing/protocols/EventLine.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& line) {
  std::fprintf(stderr, "%s: [%s]\n", what, line.toUtf8().constData());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const TFieldLengths lengths{12 + (data[0] & 3), (data[0] & 4) ? 11 : 12 + (data[0] & 3)};
  const QString line =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  const TTimingEvent e = DecodeEventLine(line, lengths);
  if (line.isEmpty() != (e.kind == TTimingEventKind::None)) Fail("empty line", line);
  // An event line is always understood; only a DNF without number is dropped.
  if (IsTimingEventLine(line, lengths) &&
      (e.kind == TTimingEventKind::Unknown ||
       (e.kind == TTimingEventKind::Dropped && !line.startsWith(QLatin1String("TA      ")))))
    Fail("event line not dispatched", line);

  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  int raised = 0;
  auto checkTime = [&](const QString& time, int length) {
    if (time != line.right(length)) Fail("time", line);
  };
  auto checkSeq = [&](int seq) {
    if (seq < -1) Fail("sequence", line);
  };
  auto checkSplit = [&](int n) {
    if (n < 1 || n > 5) Fail("split number", line);
  };
  TTimingEventHandlers h;
  h.OnSerialStart = [&](const QString& t, int s) { ++raised, checkTime(t, lengths.time), checkSeq(s); };
  h.OnSerialFinish = [&](const QString& t, int s) { ++raised, checkTime(t, lengths.time), checkSeq(s); };
  h.OnSerialSplit = [&](const QString& t, int n, int s) {
    ++raised, checkTime(t, lengths.split), checkSplit(n), checkSeq(s);
  };
  auto numbered = [&](int s) {
    ++raised;
    if (s < 0) Fail("event without number", line);
  };
  h.OnSerialDNF = numbered;
  h.OnSerialFalseStart = numbered;
  h.OnSerialFalseFinish = numbered;
  h.OnSerialFalseSplit = [&](const QString& t, int n, int s) {
    if (!t.isEmpty()) Fail("false split with a time", line);
    checkSplit(n), numbered(s);
  };
  QStringList starts, finishes;
  DispatchEventLine(line, lengths, h, &starts, &finishes);
  const int shown = static_cast<int>(prompt.Log().size());
  if (raised + shown > 1) Fail("more than one event", line);
  if (starts.size() + finishes.size() > raised) Fail("time list without event", line);
  return 0;
}
