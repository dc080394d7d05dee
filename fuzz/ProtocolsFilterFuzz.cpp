// One timer model's line filter (FUZZ_MODEL) on any input: no crash, no hang, and every
// output is empty or a timing event line of the model's field lengths whose error text is the
// model's own message.
//
// Input: a flags byte (bit 0 the Master variant, bit 1 dual course, bit 2 the Timer B copy),
// seven channel bytes (start, finish, splits 1..5; a split byte of 200 or more is no split),
// then lines separated by LF, read as 8-bit text, all through one filter object.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/Messages.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/Timers.h"

namespace {

QString ModelName() {
  const QString m = QStringLiteral(FUZZ_MODEL);
  if (m == QLatin1String("comet")) return QStringLiteral("Alge Comet");
  if (m == QLatin1String("s3")) return QStringLiteral("Alge S3");
  if (m == QLatin1String("s4")) return QStringLiteral("Alge S4");
  if (m == QLatin1String("tdc")) return QStringLiteral("Alge TdC8000");
  if (m == QLatin1String("timy")) return QStringLiteral("Alge Timy");
  return QStringLiteral("Microgate");
}

bool IsModelMessage(const QString& text) {
  for (TMsg id :
       {TMsg::InvalidTimeComet, TMsg::InvalidTimeS3, TMsg::InvalidTimeS4, TMsg::InvalidTimeTdC101,
        TMsg::InvalidTimeTdC1, TMsg::InvalidTimeTdC5, TMsg::InvalidTimeTimy, TMsg::InvalidTimeMicrogate})
    if (text == MsgText(id)) return true;
  return false;
}

[[noreturn]] void Fail(const char* what, const QString& line, const QString& out) {
  std::fprintf(stderr, "%s: [%s] -> [%s]\n", what, line.toLatin1().constData(), out.toLatin1().constData());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const bool master = data[0] & 1, dual = data[0] & 2, timerB = data[0] & 4;
  ITimer* timer = nullptr;
  if (master) timer = FindTimer(ModelName() + QStringLiteral(" Master"), false);
  if (!timer) timer = FindTimer(ModelName(), timerB);
  if (!timer) std::abort();
  timer->SetDual(dual, false);

  TTimerChannels channels;
  channels.start = data[1];
  channels.finish = data[2];
  for (int n = 0; n < 5; ++n) channels.split[n] = data[3 + n] >= 200 ? -1 : data[3 + n];
  TTimerFilter filter(*timer, channels);
  const TFieldLengths lengths = filter.FieldLengths();

  const QByteArray input(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(size - 8));
  for (const QByteArray& bytes : input.split('\n')) {
    const QString line = QString::fromLatin1(bytes);
    const QString out = filter.Filter(line);
    if (out.isEmpty()) continue;
    if (!IsTimingEventLine(out, lengths)) Fail("not an event line", line, out);
    const TTimingEvent e = DecodeEventLine(out, lengths);
    if (e.kind == TTimingEventKind::Unknown || e.kind == TTimingEventKind::None)
      Fail("not dispatched", line, out);
    if (e.kind == TTimingEventKind::Error && !IsModelMessage(e.message)) Fail("foreign message", line, out);
    // Only the Master variants number the racers.
    const bool numbered = e.sequence >= 0;
    if (numbered && !timer->GetTimerParameters().trMaster) Fail("number from a plain model", line, out);
  }
  timer->SetDual(false, false);
  return 0;
}
