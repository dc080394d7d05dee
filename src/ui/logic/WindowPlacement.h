#pragma once
// The rules by which a window's placement is stored and restored, and by which sizes follow
// the user's text size. Pure functions: the forms feed them with what the screen reports.

#include <QPoint>
#include <QRect>

#include <optional>

// Window states as the settings store keeps them (3 and above are never restored).
enum TWindowShowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// A stored rectangle smaller than this on either side is ignored.
constexpr int kMinPlacementSide = 100;

// The rectangle to apply for a stored one, or nothing when it is to be ignored (narrower or
// lower than 100, or larger than the screen). An accepted rectangle keeps its size and is
// moved so that it lies within the bounding rectangle of all monitors.
std::optional<QRect> PlacementToApply(const QRect& stored, const QRect& screenBounds);

// The state a window takes for a stored one: only maximised is restored; minimised and
// anything unknown give the normal state.
TWindowShowState StateToApply(int storedState);

// The normal rectangle to store: the remembered normal size when the window is not in the
// normal state or has not been moved since its placement was loaded, else its current
// bounds; made relative to the origin of its monitor, no coordinate below 0.
QRect PlacementToSave(const QRect& normalSize, const QRect& currentBounds, bool normalState,
                      bool movedSinceLoad, const QPoint& monitorOrigin);

// Text-size scaling is the settings store's ScaleToCurrent/ScaleToDesign (WindowPosition.h).
