#include <gtest/gtest.h>

#include "app/settings/WindowPosition.h"

#include "ui/logic/WindowPlacement.h"

namespace {

const QRect kScreen(0, 0, 1920, 1080);

struct TApplyCase {
  const char* name;
  QRect stored;
  std::optional<QRect> expected;
};

}  // namespace

TEST(WindowPlacement, StoredRectangleToApply) {
  const TApplyCase cases[] = {
      {"fits as it is", QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
      {"50 x 50 ignored", QRect(10, 10, 50, 50), std::nullopt},
      {"99 wide ignored", QRect(10, 10, 99, 400), std::nullopt},
      {"100 x 100 accepted", QRect(10, 10, 100, 100), QRect(10, 10, 100, 100)},
      {"wider than the screen ignored", QRect(0, 0, 1921, 400), std::nullopt},
      {"higher than the screen ignored", QRect(0, 0, 400, 1081), std::nullopt},
      {"screen sized accepted", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
      {"past the right edge moved left by the excess", QRect(1500, 100, 600, 400), QRect(1320, 100, 600, 400)},
      {"past the bottom moved up", QRect(100, 900, 600, 400), QRect(100, 680, 600, 400)},
      {"left of the screen moved right", QRect(-80, 100, 600, 400), QRect(0, 100, 600, 400)},
      {"above the screen moved down", QRect(100, -30, 600, 400), QRect(100, 0, 600, 400)},
      {"past right and bottom both corrected", QRect(1800, 1000, 600, 400), QRect(1320, 680, 600, 400)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlacementToApply(c.stored, kScreen), c.expected);
  }
}

TEST(WindowPlacement, TwoMonitorsSideBySide) {
  const QRect both(0, 0, 3840, 1080);
  // On the second monitor, within the union: kept.
  EXPECT_EQ(PlacementToApply(QRect(2500, 100, 800, 600), both), QRect(2500, 100, 800, 600));
  // Past the right edge of the second one.
  EXPECT_EQ(PlacementToApply(QRect(3500, 100, 800, 600), both), QRect(3040, 100, 800, 600));
  // A monitor left of the primary one: negative coordinates are on screen.
  EXPECT_EQ(PlacementToApply(QRect(-1000, 100, 800, 600), QRect(-1920, 0, 3840, 1080)),
            QRect(-1000, 100, 800, 600));
}

TEST(WindowPlacement, OnlyMaximisedIsRestored) {
  EXPECT_EQ(StateToApply(wsNormal), wsNormal);
  EXPECT_EQ(StateToApply(wsMaximized), wsMaximized);
  EXPECT_EQ(StateToApply(wsMinimized), wsNormal);
  EXPECT_EQ(StateToApply(3), wsNormal);
}

TEST(WindowPlacement, PlacementToSave) {
  const QRect normal(100, 100, 800, 600), current(300, 200, 640, 480);
  // Moved in the normal state: the current bounds.
  EXPECT_EQ(PlacementToSave(normal, current, true, true, QPoint()), current);
  // Not moved since loading, or maximised: the remembered normal size.
  EXPECT_EQ(PlacementToSave(normal, current, true, false, QPoint()), normal);
  EXPECT_EQ(PlacementToSave(normal, QRect(0, 0, 1920, 1080), false, true, QPoint()), normal);
  // Relative to the monitor's origin, never below 0.
  EXPECT_EQ(PlacementToSave(normal, QRect(2000, 50, 640, 480), true, true, QPoint(1920, 0)), QRect(80, 50, 640, 480));
  EXPECT_EQ(PlacementToSave(normal, QRect(-40, -10, 640, 480), true, true, QPoint()), QRect(0, 0, 640, 480));
}

TEST(WindowPlacement, TextScaling) {
  // a -> (now * (a + 1) - 1) div design; back: (design * a) div now.
  struct {
    int a, design, now, toNew, back;
  } cases[] = {
      {0, 16, 24, 0, 0},        // 0 stays 0 both ways
      {100, 16, 16, 100, 100},  // same size: unchanged
      {100, 16, 24, 151, 66},   // 2423 div 16; 1600 div 24
      {35, 13, 16, 44, 28},     // 575 div 13; 455 div 16
      {100, 20, 16, 80, 125},   // smaller text: 1615 div 20; 2000 div 16
      {100, 0, 24, 100, 100},   // unknown design size: unchanged
      {100, 16, 0, 100, 100},   // unknown current size: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.design << "->" << c.now);
    EXPECT_EQ(ScaleToCurrent(c.a, c.design, c.now), c.toNew);
    EXPECT_EQ(ScaleToDesign(c.a, c.design, c.now), c.back);
  }
}
