/*
 * Converts a window's stored position text to and from TFormPosition, and scales its width and
 * height between the design and the current text height. ParseFormPosition and PositionToCurrent
 * serve reading; PositionToDesign and FormatFormPosition serve writing. The scaling is done in
 * long long through Wide and brought back into int range by Clamped, so stored values far outside
 * screen sizes cannot overflow.
 */
#include "app/settings/WindowPosition.h"

#include <QStringList>

#include <algorithm>
#include <climits>

#include "common/Format.h"

namespace {

bool Scales(int designHeight, int currentHeight) {
  return designHeight > 0 && currentHeight > 0 && designHeight != currentHeight;
}

int Clamped(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

long long Wide(int v) {
  return v;
}

}  // namespace

QString FormPositionsSection(int screenWidth, int screenHeight) {
  return FormatText(QStringLiteral("Form Positions - %d x %d"), {screenWidth, screenHeight});
}

QString FormatFormPosition(const TFormPosition& p) {
  return FormatText(QStringLiteral("%d %d %d %d %d"), {p.left, p.top, p.right, p.bottom, p.state});
}

TFormPosition ParseFormPosition(const QString& text) {
  // Runs of blanks count as one separator, so "10  20 300 400 0" still gives five parts.
  const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 5) throw EWindowPosition(TMsg::SettingsInvalidFormSize);
  int v[5];
  for (int i = 0; i < 5; ++i) {
    const auto n = ParseInt(parts[i]);
    // ParseInt yields 64 bits, so a number that fits int64 but not int is rejected here rather
    // than truncated.
    if (!n || *n < INT_MIN || *n > INT_MAX) throw EWindowPosition(TMsg::SettingsInvalidFormSize);
    v[i] = static_cast<int>(*n);
  }
  return {v[0], v[1], v[2], v[3], v[4]};
}

int ScaleToCurrent(int a, int designHeight, int currentHeight) {
  if (!Scales(designHeight, currentHeight) || a == 0) return a;
  // Rounds up unless the product divides evenly: design 96, current 120, a = 200 gives (120 × 201
  // − 1) div 96 = 24119 div 96 = 251.
  return Clamped((Wide(currentHeight) * (a + 1LL) - 1) / designHeight);
}

int ScaleToDesign(int a, int designHeight, int currentHeight) {
  if (!Scales(designHeight, currentHeight) || a == 0) return a;
  // Truncates, so the example's 251 comes back as 96 × 251 div 120 = 24096 div 120 = 200, the
  // original length.
  return Clamped(Wide(designHeight) * a / currentHeight);
}

// end moved so that end − start is scaled; done wide because stored values are outside input.
template <class TScale>
int ScaledEnd(int start, int end, TScale scale) {
  // The span end − start is clamped to int before scaling, then added back to start. Example: left
  // 100, right 300, design 96, current 120 gives span 200, scaled 251, right 351.
  return Clamped(Wide(start) + scale(Clamped(Wide(end) - start)));
}

TFormPosition PositionToCurrent(const TFormPosition& stored, int designHeight, int currentHeight) {
  auto scale = [&](int a) { return ScaleToCurrent(a, designHeight, currentHeight); };
  // The copy keeps left, top and state as stored; only right and bottom are recomputed.
  TFormPosition p = stored;
  p.right = ScaledEnd(stored.left, stored.right, scale);
  p.bottom = ScaledEnd(stored.top, stored.bottom, scale);
  return p;
}

TFormPosition PositionToDesign(const TFormPosition& current, int designHeight, int currentHeight) {
  auto scale = [&](int a) { return ScaleToDesign(a, designHeight, currentHeight); };
  TFormPosition p = current;
  p.right = ScaledEnd(current.left, current.right, scale);
  p.bottom = ScaledEnd(current.top, current.bottom, scale);
  return p;
}
