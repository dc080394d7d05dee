#pragma once
// The race and racer list's shared helpers: the next free bib with the user's excluded bibs,
// and the name texts of racers and officials that dialogs and reports print.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "common/Exception.h"

// The bib range is exhausted.
GL_EXCEPTION(ENextBib, EGatelogError);

inline constexpr int kMaxBib = 99999;

// ---- excluded bibs and the next bib

// One excluded entry: a bib, or the range First..Last (either order).
struct TExcludedBib {
  int First = 0;
  int Last = 0;
  bool Range = false;
  bool operator==(const TExcludedBib&) const = default;
};

struct TExcludedBibsResult {
  bool Ok = true;
  int Position = 0;  // 1-based position of the first error
  QString Message;
};

// Parses "5, 10-12, 20" into the process-wide excluded list. The list is emptied first; a
// failed parse keeps the entries read before the error and returns its position.
TExcludedBibsResult ParseExcludedBibs(const QString& text);
const std::vector<TExcludedBib>& ExcludedBibs();
void ClearExcludedBibs();

// The "First Bib" setting ("1" until set).
QString FirstBibSetting();
void SetFirstBibSetting(const QString& text);

// The bib after bib, skipping excluded bibs (past the end of a range at once). A bib that is
// not a number gives the "First Bib" setting. ENextBib when the result passes 99999.
QString NextBib(const QString& bib);
// The bib after the highest numeric bib of the list, never below "First Bib".
QString NextBibFromGrid(const QStringList& bibs);

// ---- names ("LAST, First (USA)" or, initial first, "J. Last")

// The 2- or 3-character code between the first "(" and the first ")", without blanks; else "".
QString NameCountryCode(const QString& name);
QString StripNameCountry(const QString& name);
QString NameFirstPart(const QString& name, bool initialFirst);
QString NameLastPart(const QString& name, bool initialFirst);
// The name unchanged when shorter than width; else "Last, First" cut and padded so that the
// country code in parentheses ends at width.
QString FitNameToWidth(const QString& name, bool initialFirst, int width);
QString FitNameToWidthAuto(const QString& name, int width);
// Upper case at the start and after a blank or hyphen, lower case elsewhere.
QString ProperCase(const QString& text);

// An official's field: "Last, First" with the country trailer right-aligned to maxLength; a
// text that already carries its code has it moved to end at maxLength. numberLookup (when
// set) is given the name first.
using TOfficialLookup = std::function<void(const QString& name)>;
QString FormatOfficial(const QString& text, const QString& trailer, int maxLength,
                       const TOfficialLookup& numberLookup = {});
