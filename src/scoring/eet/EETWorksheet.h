#pragma once
// The equivalent electronic time (EET) worksheet. When System A (timer "A") missed a racer's
// start or finish, the replacement time of day is System B's time of that impulse plus the
// average difference A - B of ten sample racers timed by both systems. This unit holds the
// sheet's cells as the texts the window and the printed sheet show, and works out everything
// that follows from them.
//
// The figures are exact integers: times of day as whole microseconds; each difference taken
// within +-12 h (so a pair on both sides of midnight is seconds apart, not a day) and rounded
// half away from zero to p + 3 decimals, p being the precision index 0..3; the total is the sum
// of the differences as shown, so the printed sheet adds up; the correction is the total / 10
// rounded the same way; the replacement is System B + correction, wrapped into the day; the net
// time comes from the run-time rule (midnight window, truncated to hundredths).
//
// Time texts show at least p digits beyond thousandths. The program-wide precision of time
// texts (TimeMicroDigits) is never changed here: other windows keep theirs.
//
// Logic only; no state is shared.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "common/Exception.h"
#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"

GL_EXCEPTION(EEET, EGatelogError);

enum class TEETMissing { Start, Finish };

inline constexpr int kEETSamples = 10;
inline constexpr int kEETMaxPrecision = 3;

// One sample row: the racer's bib and both systems' times of day as texts.
struct TEETRow {
  QString bib;
  QString systemA;
  QString systemB;
  bool operator==(const TEETRow&) const = default;
};

// The sheet's header fields.
struct TEETHeader {
  TDateTime date = NoTime;  // the race date
  QString event;            // the race type's code, a blank and the race code
  TGender gender = Both;    // Both: not known
  int run = 1;
  QString chiefTC;  // "First Last"
  TEETMissing missing = TEETMissing::Finish;
};

// Everything the sheet holds.
struct TEETSheet {
  TEETHeader header;
  int precision = 1;  // 0..3: 3..6 decimals
  std::array<TEETRow, kEETSamples> samples;
  QString missedBib;
  QString missedSystemB;   // the System B time of the missed impulse
  TDateTime existing = 0;  // the racer's other impulse (finish for a missing start); <= 0: none
};

// What follows from the cells, as texts.
struct TEETFigures {
  std::array<QString, kEETSamples> differences;  // empty where a row lacks a valid time
  QString total;
  bool complete = false;  // ten differences
  QString correction;
  QString replacement;  // empty unless complete and the missed impulse has a System B time
  QString netTime;      // "N/A" unless a replacement and an existing time
};

TEETFigures ComputeEETFigures(const TEETSheet& sheet);

// Decimals of differences and of the correction: p + 3.
int EETDecimals(int precision);
// A time of day as the sheet shows it: full precision with at least p sub-millisecond digits.
QString EETTimeText(TDateTime tod, int precision);
// A cell's text trimmed and, when it is a time, written as the sheet shows it; an empty text
// stays empty; nullopt when the text is not a time.
std::optional<QString> NormalizeEETTime(const QString& text, int precision);

// The printed sheet's codes: "F" for women, "M" for men, empty otherwise; "S" or "F".
QString EETGenderCode(TGender gender);
QString EETMissingCode(TEETMissing missing);
// Lower-case names of the event ("start", "finish"), as the command line takes them.
QString EETMissingName(TEETMissing missing);

// "First Last" of an official's "LAST, First (USA)"; a name without a comma as it stands.
QString EETChiefName(const QString& officialName);
