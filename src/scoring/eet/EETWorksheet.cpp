/*
 * Computes the worksheet's figures from the text cells, counting in whole units of the last shown
 * decimal. ComputeEETFigures parses each sample's System A and System B times to microseconds and
 * rounds each A − B difference to units. It sums the differences and divides the total by ten for
 * the correction. The correction is applied to the missed System B time to give the replacement
 * time and, when the other time of day is known, the net run time. The remaining functions give
 * the codes, names and time texts used by the sheet and the command line.
 */
#include "scoring/eet/EETWorksheet.h"

#include "common/Assert.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerStream.h"
#include "eventdata/TimeClass.h"

namespace {

constexpr int64_t kHalfDayMicros = kMicrosPerDay / 2;

// Microseconds in one unit of the last shown decimal: 1 000 at p = 0 .. 1 at p = 3.
int64_t UnitMicros(int precision) {
  int64_t unit = 1;
  for (int i = precision; i < kEETMaxPrecision; ++i) unit *= 10;
  return unit;
}

int64_t RoundHalfAway(int64_t value, int64_t unit) {
  const int64_t half = unit / 2;
  // Rounds half away from zero by rounding the magnitude: 150 with a unit of 100 gives 2, and -150
  // gives -2.
  return value >= 0 ? (value + half) / unit : -((-value + half) / unit);
}

// A count of units of the last decimal as "-0.0123".
QString UnitsText(int64_t units, int decimals) {
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // The sign is handled apart from the digits, so -5 units at two decimals reads "-0.05".
  const int64_t magnitude = units < 0 ? -units : units;
  QString text = units < 0 ? QStringLiteral("-") : QString();
  text += QString::number(magnitude / scale);
  text += u'.';
  text += QString::number(magnitude % scale).rightJustified(decimals, u'0');
  return text;
}

// The microseconds of a cell holding a valid time.
std::optional<int64_t> CellMicros(const QString& text) {
  if (!IsValidRunTime(text)) return std::nullopt;
  return TimeToMicros(StrToRunTime(text));
}

}  // namespace

int EETDecimals(int precision) {
  GL_ASSERT(precision >= 0 && precision <= kEETMaxPrecision);
  // One unit is 10^(3 − precision) µs, which is 10^-(precision + 3) s. Showing precision + 3
  // decimals therefore prints units as seconds; at precision 1, a unit is 100 µs, shown as 0.0001.
  return precision + 3;
}

QString EETTimeText(TDateTime tod, int precision) {
  return RunTimeToStrMicroDigits(tod, precision);
}

std::optional<QString> NormalizeEETTime(const QString& text, int precision) {
  const QString trimmed = text.trimmed();
  // An empty cell normalizes to empty text; nullopt is returned only for text that is not a valid
  // time.
  if (trimmed.isEmpty()) return QString();
  if (!IsValidRunTime(trimmed)) return std::nullopt;
  return EETTimeText(StrToRunTime(trimmed), precision);
}

TEETFigures ComputeEETFigures(const TEETSheet& sheet) {
  const int decimals = EETDecimals(sheet.precision);
  const int64_t unit = UnitMicros(sheet.precision);
  TEETFigures f;
  f.complete = true;
  int64_t total = 0;
  for (int i = 0; i < kEETSamples; ++i) {
    const auto a = CellMicros(sheet.samples[i].systemA);
    const auto b = CellMicros(sheet.samples[i].systemB);
    // A row missing either time marks the figures incomplete. The other rows still get their
    // differences and still add to the total.
    if (!a || !b) {
      f.complete = false;
      continue;
    }
    int64_t d = *a - *b;
    // A difference of more than half a day is taken across midnight: A at 00:00:00.1 and B at
    // 23:59:59.9 give +0.2 s, not nearly −24 h.
    if (d > kHalfDayMicros) d -= kMicrosPerDay;
    if (d < -kHalfDayMicros) d += kMicrosPerDay;
    const int64_t units = RoundHalfAway(d, unit);
    total += units;
    f.differences[i] = UnitsText(units, decimals);
  }
  f.total = UnitsText(total, decimals);
  // The correction is the total divided by ten, rounded half away from zero: 37 units give 4, and
  // −35 give −4.
  const int64_t correction = RoundHalfAway(total, 10);
  f.correction = UnitsText(correction, decimals);
  f.netTime = MsgText(TMsg::EETNotAvailable);

  const auto missed = CellMicros(sheet.missedSystemB);
  // A replacement is computed only when all samples are complete and the missed System B cell
  // holds a valid time.
  if (!f.complete || !missed) return f;
  // The correction is converted back to microseconds, then wrapped into a single day.
  int64_t replacement = (*missed + correction * unit) % kMicrosPerDay;
  if (replacement < 0) replacement += kMicrosPerDay;
  const TDateTime replacementToD = MicrosToTime(replacement);
  f.replacement = EETTimeText(replacementToD, sheet.precision);

  if (!(sheet.existing > 0)) return f;
  const bool startMissing = sheet.header.missing == TEETMissing::Start;
  try {
    // When the start is missing, the replacement is the start and the existing time is the finish;
    // otherwise the two are swapped.
    const TDateTime net = startMissing
                              ? CalcRunTime(replacementToD, sheet.existing, MsgText(TMsg::EETNotAvailable),
                                            TNegativeRunReport::Raise)
                              : CalcRunTime(sheet.existing, replacementToD, MsgText(TMsg::EETNotAvailable),
                                            TNegativeRunReport::Raise);
    f.netTime = RunTimeToHundredths(net);
  } catch (const ENegativeRunTime&) {
    // The finish before the start: there is no net time to show.
  }
  return f;
}

QString EETGenderCode(TGender gender) {
  switch (gender) {
    case Women:
      return QStringLiteral("F");
    case Men:
      return QStringLiteral("M");
    // Both, and any other value, give an empty code.
    default:
      return {};
  }
}

QString EETMissingCode(TEETMissing missing) {
  return missing == TEETMissing::Start ? QStringLiteral("S") : QStringLiteral("F");
}

QString EETMissingName(TEETMissing missing) {
  return MsgText(missing == TEETMissing::Start ? TMsg::EETCliEventStart : TMsg::EETCliEventFinish);
}

QString EETChiefName(const QString& officialName) {
  const QString name = officialName.trimmed();
  // A name without a comma goes through StripNameCountry. A name with a comma is rebuilt as its
  // first part followed by its last part.
  if (!name.contains(u',')) return StripNameCountry(name).trimmed();
  const QString first = NameFirstPart(name, false);
  const QString last = NameLastPart(name, false);
  return (first + u' ' + last).trimmed();
}
