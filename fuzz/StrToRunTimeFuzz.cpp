// Any text: no crash; a text that is accepted prints back to a text that reads as the same
// value, whatever the number of sub-millisecond digits shown.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "eventdata/TimeClass.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& text, const QString& printed) {
  std::fprintf(stderr, "%s: '%s' printed as '%s'\n", what, text.toUtf8().constData(),
               printed.toUtf8().constData());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks MicroDigits; the rest is the text.
  SetTimeMicroDigits(data[0] % 4);
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  TDateTime t;
  try {
    t = StrToRunTime(text);
  } catch (const ETimeConversion&) {
    if (IsValidRunTime(text)) Fail("refused but valid", text, QString());
    return 0;
  }
  if (!(t >= 0 && t < 1)) Fail("outside the day", text, QString());
  const QString printed = RunTimeToStr(t);
  TDateTime again;
  try {
    again = StrToRunTime(printed);
  } catch (const ETimeConversion&) {
    Fail("printed text refused", text, printed);
  }
  if (again != t) Fail("value changed", text, printed);
  if (RunTimeToStr(again) != printed) Fail("text changed", text, printed);
  // The cut texts read back too, never above the value.
  for (int d = 0; d <= 3; ++d) {
    const QString cut = RunTimeToStrDigits(t, d);
    const TDateTime c = StrToRunTime(d == 0 ? cut + "." : cut);  // "5." since "5" is no time
    if (c > t || TimeToMicros(t) - TimeToMicros(c) >= 1'000'000) Fail("cut text", text, cut);
  }
  if (!IsValidRunTime(text)) Fail("accepted but not valid", text, printed);
  return 0;
}
