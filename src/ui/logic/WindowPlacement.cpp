#include "ui/logic/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

std::optional<QRect> PlacementToApply(const QRect& stored, const QRect& screenBounds) {
  if (stored.width() < kMinPlacementSide || stored.height() < kMinPlacementSide) return std::nullopt;
  if (stored.width() > screenBounds.width() || stored.height() > screenBounds.height())
    return std::nullopt;
  // Every side is corrected in turn; since the rectangle fits, fixing the right or bottom
  // edge can never push the left or top one out again.
  QRect r = stored;
  const int screenRight = screenBounds.x() + screenBounds.width();
  const int screenBottom = screenBounds.y() + screenBounds.height();
  if (r.x() + r.width() > screenRight) r.moveLeft(screenRight - r.width());
  if (r.y() + r.height() > screenBottom) r.moveTop(screenBottom - r.height());
  if (r.x() < screenBounds.x()) r.moveLeft(screenBounds.x());
  if (r.y() < screenBounds.y()) r.moveTop(screenBounds.y());
  return r;
}

TWindowShowState StateToApply(int storedState) {
  return storedState == wsMaximized ? wsMaximized : wsNormal;
}

QRect PlacementToSave(const QRect& normalSize, const QRect& currentBounds, bool normalState,
                      bool movedSinceLoad, const QPoint& monitorOrigin) {
  QRect r = (!normalState || !movedSinceLoad) ? normalSize : currentBounds;
  r.translate(-monitorOrigin);
  if (r.x() < 0) r.moveLeft(0);
  if (r.y() < 0) r.moveTop(0);
  return r;
}

