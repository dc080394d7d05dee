/*
 * Tests TSkiRacer, a widget showing a racer's bib, name and time, for mouse handling, enter and
 * leave events, painting and drag capture. Mouse events go straight to the widget through
 * sendEvent. A press followed by a move that reaches the threshold starts a drag and fills a drag
 * object with the racer, the hot spot and an image; the release then drops it. A press and release
 * without reaching the threshold counts as a click.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "UiTestApp.h"
#include "ui/SkiRacer.h"

namespace {

class SkiRacerTest : public TUiTest {
 protected:
  void SetUp() override {
    UiApp();
    window.resize(400, 300);
    // CreatePos places the racer at (20, 30) inside window.
    racer = TSkiRacer::CreatePos(&window, 20, 30);
    racer->SetBib("17");
    racer->SetRacerName("Moser Urs");
    racer->SetRacerTime("1:02.35");
    ASSERT_TRUE(ShowActive(&window));
  }
  void Send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    // The global position comes from mapToGlobal; LeftButton is the button that triggered the
    // event and buttons is the set held down.
    QMouseEvent e(type, pos, racer->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(racer, &e);
  }
  QWidget window;
  TSkiRacer* racer = nullptr;
};

}  // namespace

TEST_F(SkiRacerTest, DragStartsOnlyAfterTheThreshold) {
  racer->SetThreshold(10);
  QSignalSpy started(racer, &TSkiRacer::DragStarted);
  QSignalSpy dropped(racer, &TSkiRacer::DragDropped);
  QSignalSpy clicked(racer, &TSkiRacer::Clicked);
  Send(QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton);
  // The distance is |dx| + |dy|: 4 + 4 = 8, below the threshold of 10.
  Send(QEvent::MouseMove, QPoint(34, 34), Qt::LeftButton);  // 8 pixels
  EXPECT_FALSE(racer->IsDragging());
  EXPECT_EQ(racer->FetchDragObject(), nullptr);
  // 5 + 5 = 10 equals the threshold, and reaching it starts the drag.
  Send(QEvent::MouseMove, QPoint(35, 35), Qt::LeftButton);  // 10 pixels
  EXPECT_TRUE(racer->IsDragging());
  ASSERT_EQ(started.count(), 1);
  const TRacerDragObject* drag = racer->FetchDragObject();
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Racer, racer);
  // The hot spot is the press point, not the point where the threshold was crossed.
  EXPECT_EQ(drag->HotSpot, QPoint(30, 30));
  EXPECT_EQ(drag->DragImage.deviceIndependentSize().toSize(), racer->size());
  Send(QEvent::MouseMove, QPoint(120, 80), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, QPoint(120, 80), Qt::NoButton);
  EXPECT_FALSE(racer->IsDragging());
  ASSERT_EQ(dropped.count(), 1);
  // The second signal argument is the drop point in global coordinates.
  EXPECT_EQ(dropped[0][1].toPoint(), racer->mapToGlobal(QPoint(120, 80)));
  EXPECT_EQ(clicked.count(), 0);
}

TEST_F(SkiRacerTest, PressAndReleaseWithoutMovingIsAClick) {
  QSignalSpy clicked(racer, &TSkiRacer::Clicked);
  QSignalSpy started(racer, &TSkiRacer::DragStarted);
  Send(QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton);
  // A one-pixel move does not start a drag here, so the release counts as a click.
  Send(QEvent::MouseMove, QPoint(31, 30), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, QPoint(31, 30), Qt::NoButton);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(started.count(), 0);
  // Moving without the button does not drag.
  Send(QEvent::MouseMove, QPoint(90, 50), Qt::NoButton);
  EXPECT_FALSE(racer->IsDragging());
}

TEST_F(SkiRacerTest, EnterAndLeaveRaiseTheirEvents) {
  QSignalSpy entered(racer, &TSkiRacer::MouseEntered);
  QSignalSpy left(racer, &TSkiRacer::MouseLeft);
  // Local (5, 5) plus the racer's offset (20, 30) gives the window position (25, 35).
  QEnterEvent enter(QPointF(5, 5), QPointF(25, 35), racer->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(racer, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(racer, &leave);
  EXPECT_EQ(entered.count(), 1);
  EXPECT_EQ(left.count(), 1);
}

TEST_F(SkiRacerTest, PaintsTheSkierAndALargerBib) {
  const QImage normal = racer->grab().toImage();
  racer->SetLargeBib(true);
  const QImage large = racer->grab().toImage();
  EXPECT_NE(normal, large);
  // The skier's suit colour shows in the picture area.
  bool suit = false;
  for (int y = 0; y < normal.height() && !suit; ++y)
    for (int x = 0; x < normal.height() * 2 / 3 && !suit; ++x) suit = normal.pixelColor(x, y) == QColor(0x1f, 0x4e, 0x9c);
  EXPECT_TRUE(suit);
  QPixmap drag;
  QBitmap mask;
  // Fills the pixmap and mask passed by reference.
  racer->CaptureDragBitmaps(drag, mask);
  EXPECT_FALSE(mask.isNull());
}
