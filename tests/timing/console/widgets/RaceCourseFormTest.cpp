// The timing window on the offscreen platform: its panels and grid follow the console, its
// menu takes the timer on and off line, and closing is refused while anybody is on course or
// in the finish area.

#include <QAction>
#include <QLabel>

#include "ConsoleFixture.h"
#include "UiTestApp.h"
#include "common/Messages.h"
#include "timing/console/widgets/RaceCourseForm.h"
#include "ui/SkiRacer.h"
#include "ui/StringRowGrid.h"

namespace {

// UiApp is set up before the console fixture, and the form is made after it; the transport factory
// keeps a raw pointer to the A or B fake transport while the course owns it.
class RaceCourseFormTest : public ConsoleTest {
 protected:
  void SetUp() override {
    UiApp();
    ConsoleTest::SetUp();
    fForm = std::make_unique<TRaceCourseForm>();
    fForm->OnTiming = [this](bool timing) { fTiming = timing; };
    TRaceCourse& c = fForm->Course();
    c.SetIgnoreWindowMs(0);
    // The third argument chooses timer B; ownership passes to the returned pointer, so fA and fB
    // are only valid while the course keeps the transport.
    c.SetTransportFactory([this](QStringList* starts, QStringList* finishes, bool b) {
      auto t = std::make_unique<TFakeTransport>(starts, finishes, b);
      (b ? fB : fA) = t.get();
      return std::unique_ptr<TBaseSerial>(std::move(t));
    });
    // ShowForRun must succeed before SetupForRun sets the course up for timing.
    ASSERT_TRUE(fForm->ShowForRun(fPath));
    c.SetupForRun(true, false, false, false, false, 0);
  }
  // The form is destroyed before the console fixture tears down the data it shows.
  void TearDown() override {
    fForm.reset();
    ConsoleTest::TearDown();
  }
  TRaceCourse& Course() { return fForm->Course(); }
  const TStringRowGrid& Grid() const { return *fForm->FinishedGrid(); }

  std::unique_ptr<TRaceCourseForm> fForm;
  bool fTiming = false;
};

}  // namespace

// Seed 16 is at the gate and 11 next; a start at 10:00:00 and a finish at 10:01:00.25 give
// "1:00.25", and posting moves racer 16 from the finish area into the grid.
TEST_F(RaceCourseFormTest, PanelsFollowAStartAndAFinishAndTheGridGainsARow) {
  EXPECT_TRUE(fTiming);
  EXPECT_EQ(fForm->windowTitle(), "Time Run:   Timing Run 1");
  EXPECT_EQ(fForm->GatePanel()->Bib(), "16");
  EXPECT_EQ(fForm->NextPanel()->Bib(), "11");
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().Cell(1, 0), "");

  Course().TimerStart("10:00:00.0000", -1);
  TSkiRacer* panel = fForm->PanelOf("16");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), fForm->CourseArea());
  EXPECT_TRUE(panel->isVisibleTo(fForm.get()));
  EXPECT_EQ(panel->RacerTime(), "0.00");
  EXPECT_EQ(fForm->GatePanel()->Bib(), "11");

  Course().TimerFinish("10:01:00.2500", -1);
  panel = fForm->PanelOf("16");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), fForm->FinishArea());
  EXPECT_EQ(panel->RacerTime(), "1:00.25");

  Course().PostRacer(0);
  EXPECT_EQ(fForm->PanelOf("16"), nullptr);
  ASSERT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().Row(0), (QStringList{"6", "16", "RACER, Number 16", "1:00.25", ""}));
  EXPECT_EQ(fForm->StatusPanel(0)->text(), "1 of 6 racers through course");
  EXPECT_EQ(fForm->StatusPanel(2)->text(), "Timer on-line");
  EXPECT_EQ(fForm->StatusPanel(3)->text(), "Timing snow seeds");  // the seed 16 started first

  // Once the seed has run, a second start switches the status to timing racers, and posting it
  // adds a second grid row with bib 11.
  Course().TimerStart("10:02:00.0000", -1);
  EXPECT_EQ(fForm->StatusPanel(3)->text(), "Timing racers");
  Course().TimerFinish("10:03:00.0000", -1);
  Course().PostRacer(0);
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(1, 1), "11");
}

TEST_F(RaceCourseFormTest, TheMenuTakesTheTimerOffAndOnLine) {
  QAction* onLine = fForm->OnLineAction();
  EXPECT_TRUE(onLine->isChecked());
  // Each trigger toggles the course's on-line state and the checked mark together.
  onLine->trigger();
  EXPECT_FALSE(Course().OnLine());
  EXPECT_FALSE(onLine->isChecked());
  EXPECT_EQ(fForm->windowTitle(), "Time Run:   Off-line");
  EXPECT_EQ(fForm->StatusPanel(2)->text(), "Timer off-line");
  onLine->trigger();
  EXPECT_TRUE(Course().OnLine());
  EXPECT_TRUE(onLine->isChecked());
  // No timer B is set up: its command is not offered.
  EXPECT_FALSE(fForm->TimerBAction()->isEnabled());
}

// A finished but unposted racer blocks closing: one refusal message, the form stays shown and
// timing stays on.
TEST_F(RaceCourseFormTest, ClosingIsRefusedWithAnyoneInTheFinishArea) {
  Course().TimerStart("10:00:00.0000", -1);
  Course().TimerFinish("10:01:00.0000", -1);
  fPrompt.ClearLog();
  EXPECT_FALSE(fForm->close());
  EXPECT_TRUE(fForm->isVisible());
  EXPECT_EQ(Told(), QStringList{MsgText(TMsg::ConsoleCloseRefused)});
  EXPECT_TRUE(Course().OnLine());
  EXPECT_TRUE(fTiming);

  // After posting, the queued Yes lets the close take the timer off line, unload the form and
  // report the end of timing; the grid goes back to its single empty row.
  Course().PostRacer(0);
  fPrompt.QueueAnswer(TAnswer::Yes);  // take the timer off line and end timing run 1
  EXPECT_TRUE(fForm->close());
  EXPECT_FALSE(fForm->isVisible());
  EXPECT_FALSE(Course().OnLine());
  EXPECT_FALSE(Course().FormLoaded());
  EXPECT_FALSE(fTiming);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().Cell(1, 0), "");
}
