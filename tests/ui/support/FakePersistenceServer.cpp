/*
 * Restores and records window placements through the map, counting each call first so tests also
 * see loads that throw and saves that are skipped.
 */
#include "FakePersistenceServer.h"

#include "common/Exception.h"

void TFakePersistenceServer::LoadWindowPosition(IWindowSize& window) {
  ++loads;
  if (failLoad) throw EGatelogError(QStringLiteral("Invalid form size string"));
  auto it = positions.find(window.WindowName());
  // A name with no entry, or a stored state of 3 or more, leaves the window unchanged.
  if (it == positions.end() || it->state >= 3) return;
  window.SetNormalBounds(it->left, it->top, it->right, it->bottom);
  window.SetWindowState(it->state);
}

void TFakePersistenceServer::SaveWindowPosition(IWindowSize& window) {
  ++saves;
  if (!window.StoreState()) return;
  TStoredPlacement p;
  window.GetNormalBounds(p.left, p.top, p.right, p.bottom);
  p.state = window.WindowState();
  positions[window.WindowName()] = p;
}
