/*
 * Tests for the serial port settings frame. A device object fills the frame through LoadFrame
 * without raising OnChange, using its own lists and any stored choices. A user's edit raises
 * OnChange and is read back at once through GetBaudRate(false) while the frame is registered, and
 * SaveFrame writes it to the settings store. The tests also cover scoreboard defaults, the port
 * list and the hiding of serial fields for USB devices. Each test shows the frame and registers it
 * before loading a device into it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "QtPrinters.h"
#include "TestSettingsStore.h"
#include "UiTestApp.h"
#include "timing/protocols/Timers.h"
#include "timing/scoreboard/Scoreboards.h"
#include "timing/transport/widgets/PortSettingsFrame.h"

namespace {

class PortSettingsFrameTest : public TUiTest {
 protected:
  // The destructor body runs before the members are destroyed, so both registrations are cleared
  // while frame still exists and none outlives it.
  ~PortSettingsFrameTest() override {
    SetTimerPortFrame(nullptr);
    SetScoreboardPortFrame(nullptr);
  }

  // Radio buttons are found by group name plus index, so Radio("DataBits", 0) looks up the child
  // named "DataBits0".
  QRadioButton* Radio(const char* group, int i) {
    return frame.findChild<QRadioButton*>(QLatin1String(group) + QString::number(i));
  }
  QWidget* Child(const char* name) { return frame.findChild<QWidget*>(QLatin1String(name)); }

  // Declared before frame, so frame is destroyed first and store outlives it.
  TTestSettingsStore store;
  TPortSettingsFrame frame;
};

}  // namespace

TEST_F(PortSettingsFrameTest, ADeviceFillsTheFrameWithItsValues) {
  ASSERT_TRUE(ShowActive(&frame));
  // The spy is attached before LoadFrame so that any signal sent while filling the frame would be
  // counted.
  QSignalSpy changes(&frame, &TPortSettingsFrame::OnChange);
  ITimer& s3 = *FindTimer("Alge S3", false);
  SetTimerPortFrame(&frame);
  s3.LoadFrame(frame);
  EXPECT_EQ(changes.count(), 0) << "filling the frame is no change by the user";

  // This device offers one baud rate, so the list holds a single item, which is also the text.
  EXPECT_EQ(frame.BaudRateEdit().Items(), QStringList{"2400"});
  EXPECT_EQ(frame.BaudRateEdit().Text(), "2400");
  EXPECT_EQ(frame.DataBits().Items(), QStringList{"7"});
  // With a single data bits value, the first radio in the group is the checked one.
  EXPECT_TRUE(Radio("DataBits", 0)->isChecked());
  EXPECT_EQ(frame.StopBits().Text(), "2");
  EXPECT_EQ(frame.Parity().Text(), "None");
  EXPECT_TRUE(Child("Parity")->isVisible());
  // Kept as tall as the two groups beside it.
  EXPECT_GE(Child("Parity")->height(),
            Child("DataBits")->sizeHint().height() + Child("StopBits")->sizeHint().height());

  // The Timy offers more: the same frame takes its lists and the stored choices.
  store.WriteString("Alge Timy", "Baud Rate", "19200");
  // The baud rate is written to the store before this device is looked up and loaded, so LoadFrame
  // shows 19200 instead of a default.
  ITimer& timy = *FindTimer("Alge Timy", false);
  timy.LoadFrame(frame);
  EXPECT_EQ(frame.BaudRateEdit().Items(), QStringList({"2400", "4800", "9600", "19200", "28800", "38400"}));
  EXPECT_EQ(frame.BaudRateEdit().Text(), "19200");
  // Nothing was stored for data bits, so the 8 comes from the device itself.
  EXPECT_EQ(frame.DataBits().Text(), "8");
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(PortSettingsFrameTest, TheUsersChoicesAreReadWhileShownAndSaved) {
  ASSERT_TRUE(ShowActive(&frame));
  ITimer& timy = *FindTimer("Alge Timy", false);
  SetTimerPortFrame(&frame);
  timy.LoadFrame(frame);
  QSignalSpy changes(&frame, &TPortSettingsFrame::OnChange);

  auto* baud = frame.findChild<QComboBox*>("BaudRateEdit");
  ASSERT_NE(baud, nullptr);
  baud->setFocus();
  QTest::keyClick(baud, Qt::Key_Down);  // 9600 -> 19200
  EXPECT_EQ(changes.count(), 1);
  // Nothing is saved yet, so the 19200 can only come from the frame, which is still registered.
  EXPECT_EQ(timy.GetBaudRate(false), 19200) << "an unsaved choice is what a port test opens with";
  EXPECT_EQ(store.ReadString("Alge Timy", "Baud Rate", "-"), "-");

  // The first stop bits radio stands for "1", which SaveFrame writes below; this is the second
  // user change.
  Radio("StopBits", 0)->click();
  EXPECT_EQ(changes.count(), 2);
  timy.SaveFrame(frame);
  EXPECT_EQ(store.ReadString("Alge Timy", "Baud Rate", "-"), "19200");
  EXPECT_EQ(store.ReadString("Alge Timy", "Data Bits", "-"), "8");
  EXPECT_EQ(store.ReadString("Alge Timy", "Parity", "-"), "None");
  EXPECT_EQ(store.ReadString("Alge Timy", "Stop Bits", "-"), "1");

  SetTimerPortFrame(nullptr);
  // With the frame unregistered, the 19200 saved above is still what is returned.
  EXPECT_EQ(timy.GetBaudRate(false), 19200);
}

TEST_F(PortSettingsFrameTest, DefaultsAndScoreboardModels) {
  ASSERT_TRUE(ShowActive(&frame));
  IScoreBoard& dline = *FindScoreboard("Alge D-Line");
  SetScoreboardPortFrame(&frame);
  store.WriteString("Alge D-Line", "Baud Rate", "9600");
  dline.LoadFrame(frame);
  EXPECT_EQ(frame.BaudRateEdit().Text(), "9600");
  EXPECT_EQ(dline.GetBaudRate(false), 9600);
  // The model's default, 2400, replaces the loaded 9600, and GetBaudRate follows the frame.
  dline.SetFrameDefaults(frame);
  EXPECT_EQ(frame.BaudRateEdit().Text(), "2400");
  EXPECT_EQ(dline.GetBaudRate(false), 2400);
}

TEST_F(PortSettingsFrameTest, PortsAndUsbDevices) {
  ASSERT_TRUE(ShowActive(&frame));
  // The second argument picks the current port; here it is one of the listed entries.
  frame.SetPorts({"/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyUSB0");
  EXPECT_EQ(frame.Port(), "/dev/ttyUSB0");
  // A current port that is not in the list is kept as text, so the combo ends with ttyS0 plus the
  // typed path: 2 entries.
  frame.SetPorts({"/dev/ttyS0"}, "/tmp/pty/ttyA");
  EXPECT_EQ(frame.Port(), "/tmp/pty/ttyA") << "a typed path stays";
  EXPECT_EQ(frame.PortEdit()->count(), 2);

  QSignalSpy changes(&frame, &TPortSettingsFrame::OnChange);
  // Select all first, so the typed path replaces the old text instead of being added to it.
  frame.PortEdit()->lineEdit()->selectAll();
  QTest::keyClicks(frame.PortEdit()->lineEdit(), "/dev/ttyACM0");
  EXPECT_EQ(frame.Port(), "/dev/ttyACM0");
  // Typing sends one key at a time, so only a nonzero count is required, not an exact one.
  EXPECT_GT(changes.count(), 0);

  // Loading a device first makes the serial fields visible before the USB switch is checked.
  FindTimer("Alge Timy", false)->LoadFrame(frame);
  frame.SetUsbDevice(true);
  EXPECT_TRUE(frame.PortEdit()->isVisible());
  for (const char* name : {"BaudRateEdit", "DataBits", "StopBits", "Parity"})
    EXPECT_FALSE(Child(name)->isVisible()) << name;
  frame.SetUsbDevice(false);
  for (const char* name : {"BaudRateEdit", "DataBits", "StopBits", "Parity"})
    EXPECT_TRUE(Child(name)->isVisible()) << name;
}
