/*
 * Tests how timers and TPortSettings turn supported and stored serial-port values into choices on
 * a port settings frame and back. Two fakes stand in for the dialog. TFakeChoice holds a list, a
 * selected index and a visibility flag, and TFakeFrame groups four of them and counts parity
 * height corrections. Stored values come from each test's TTestSettingsStore. A frame installed
 * with SetTimerPortFrame or SetTimerBPortFrame takes precedence for the matching timer until it is
 * cleared, which TFrameScope does when a test ends.
 */
#include <gtest/gtest.h>

#include "TestSettingsStore.h"
#include "timing/protocols/PortSettings.h"
#include "timing/protocols/Timers.h"

namespace {

class TFakeChoice : public IChoiceControl {
 public:
  QStringList Items() const override { return fItems; }
  void SetItems(const QStringList& items) override {
    // Replacing the list clears the selection, so after SetItems nothing is chosen until a test or
    // the code under test selects an index.
    fItems = items;
    fIndex = -1;
  }
  int ItemIndex() const override { return fIndex; }
  void SetItemIndex(int index) override { fIndex = index; }
  bool Visible() const override { return fVisible; }
  void SetVisible(bool visible) override { fVisible = visible; }

  QStringList fItems;
  // -1 means nothing is selected.
  int fIndex = -1;
  bool fVisible = true;
};

class TFakeFrame : public IPortSettingsFrame {
 public:
  IChoiceControl& BaudRateEdit() override { return baud; }
  IChoiceControl& DataBits() override { return data; }
  IChoiceControl& Parity() override { return parity; }
  IChoiceControl& StopBits() override { return stop; }
  // Counted so a test can tell whether the parity group was adjusted: once when the group is shown
  // and not at all when it is hidden.
  void CorrectParityHeight() override { ++parityCorrections; }

  TFakeChoice baud, data, parity, stop;
  int parityCorrections = 0;
};

// Clears the dialog's frames when a test ends.
struct TFrameScope {
  // Without this, a frame owned by a finished test would stay installed and be read by later
  // tests.
  ~TFrameScope() {
    SetTimerPortFrame(nullptr);
    SetTimerBPortFrame(nullptr);
  }
};

}  // namespace

TEST(PortSettings, EnumerationNamesWithoutPrefix) {
  TPortSettings settings(TPortConfigRecord{});
  QStringList items;
  // The third argument is how many leading characters are cut from each name: 2 turns the baud
  // rate names into bare numbers, while 0 leaves the stop-bit names whole, as "sb1" shows.
  settings.FillEnumItems(items, TPortEnum::BaudRate, 2, nullptr);
  EXPECT_EQ(items,
            QStringList({"1200", "2400", "4800", "9600", "19200", "28800", "38400", "57600", "115200"}));
  // The predicate keeps only the values it accepts, here everything but pNone.
  settings.FillEnumItems(items, TPortEnum::Parity, 1, [](int v) { return v != pNone; });
  EXPECT_EQ(items, QStringList({"Even", "Odd"}));
  settings.FillEnumItems(items, TPortEnum::StopBits, 0, nullptr);
  EXPECT_EQ(items, QStringList({"sb1", "sb2"}));
}

TEST(PortSettings, StoredValuesAndDefaults) {
  TTestSettingsStore store;
  const ITimer& s3 = *FindTimer("Alge S3", false);
  EXPECT_EQ(s3.GetBaudRate(false), 2400);
  EXPECT_EQ(s3.GetDataBits(false), 7);
  EXPECT_EQ(s3.GetParity(false), "None");
  EXPECT_EQ(s3.GetStopBits(false), 2);

  store.WriteString("Alge S3", "Baud Rate", "4800");
  store.WriteString("Alge S3", "Data Bits", "8");
  store.WriteString("Alge S3", "Parity", "Even");
  store.WriteString("Alge S3", "Stop Bits", "junk");  // not a number: the default
  EXPECT_EQ(s3.GetBaudRate(false), 4800);
  // Passing true asks for the default, so the stored 4800 is ignored and 2400 comes back.
  EXPECT_EQ(s3.GetBaudRate(true), 2400);
  EXPECT_EQ(s3.GetDataBits(false), 8);
  EXPECT_EQ(s3.GetParity(false), "Even");
  EXPECT_EQ(s3.GetStopBits(false), 2);
  // Timer B keeps its own section.
  EXPECT_EQ(FindTimer("Alge S3", true)->GetBaudRate(false), 2400);
}

TEST(PortSettings, LoadFrameOffersTheSupportedValuesAndSelectsTheStoredOnes) {
  TTestSettingsStore store;
  TFrameScope scope;
  ITimer& comet = *FindTimer("Alge Comet", false);
  TFakeFrame frame;
  // Hidden on purpose, because LoadFrame must show a group the Comet supports.
  frame.baud.fVisible = false;
  SetTimerPortFrame(&frame);  // the dialog shows the frame while it is loaded

  store.WriteString("Alge Comet", "Baud Rate", "4800");
  store.WriteString("Alge Comet", "Parity", "Odd");  // not offered: the default is selected
  comet.LoadFrame(frame);
  EXPECT_TRUE(frame.baud.Visible());
  EXPECT_EQ(frame.baud.Items(), QStringList({"2400", "4800"}));
  EXPECT_EQ(frame.baud.Text(), "4800");
  EXPECT_EQ(frame.data.Items(), QStringList({"8"}));
  EXPECT_EQ(frame.data.Text(), "8");
  EXPECT_EQ(frame.parity.Items(), QStringList({"None"}));
  EXPECT_EQ(frame.parity.Text(), "None");
  EXPECT_EQ(frame.parityCorrections, 1);
  EXPECT_EQ(frame.stop.Text(), "1");

  // With the frame shown, the unsaved choices are what the port is opened with.
  store.WriteString("Alge Comet B", "Baud Rate", "4800");
  // Index 0 is 2400, and with the frame installed that selection wins over the 4800 stored for
  // timer A.
  frame.baud.SetItemIndex(0);
  EXPECT_EQ(comet.GetBaudRate(false), 2400);
  EXPECT_EQ(FindTimer("Alge Comet", true)->GetBaudRate(false), 4800) << "timer A's frame is not Timer B's";
  frame.baud.SetItemIndex(-1);
  EXPECT_EQ(comet.GetBaudRate(false), 2400) << "nothing chosen: the default";
  SetTimerPortFrame(nullptr);
  // Once the frame is gone, the stored value is read again.
  EXPECT_EQ(comet.GetBaudRate(false), 4800);
}

TEST(PortSettings, TimerBReadsTheTimerBFrame) {
  TTestSettingsStore store;
  TFrameScope scope;
  TFakeFrame frameA, frameB;
  // Both frames list the same rates, but A selects index 2 (9600) and B index 0 (2400), so each
  // timer must read its own frame.
  frameA.baud.fItems = {"2400", "4800", "9600"};
  frameA.baud.fIndex = 2;
  frameB.baud.fItems = {"2400", "4800", "9600"};
  frameB.baud.fIndex = 0;
  SetTimerPortFrame(&frameA);
  SetTimerBPortFrame(&frameB);
  EXPECT_EQ(FindTimer("Alge S4", false)->GetBaudRate(false), 9600);
  EXPECT_EQ(FindTimer("Alge S4", true)->GetBaudRate(false), 2400);
}

TEST(PortSettings, GroupsWithoutSupportedValuesAreHidden) {
  TTestSettingsStore store;
  TPortConfigRecord config;
  config.pcrName = "Board";
  // This model has only baud rates and data bits, so the other two groups have no values, are
  // hidden, and parity is not resized.
  config.pcrBaudRates = {br9600, br19200};
  config.pcrDefaultBaudRate = br19200;
  config.pcrDataBits = {db8};
  TPortSettings settings(config);
  TFakeFrame frame;
  settings.LoadFrame(frame);
  EXPECT_EQ(frame.baud.Text(), "19200");
  EXPECT_TRUE(frame.data.Visible());
  EXPECT_FALSE(frame.parity.Visible());
  EXPECT_FALSE(frame.stop.Visible());
  EXPECT_EQ(frame.parityCorrections, 0);

  // Only what the model supports is saved.
  frame.baud.SetItemIndex(0);
  // Index 0 is 9600, and the saved lines hold baud rate and data bits only, in that order.
  settings.SaveFrame(frame);
  EXPECT_EQ(store.ReadSectionValues("Board"), QStringList({"Baud Rate=9600", "Data Bits=8"}));
}

TEST(PortSettings, SaveFrameWritesTextsIntoTheTimersSection) {
  TTestSettingsStore store;
  ITimer& timyB = *FindTimer("Alge Timy", true);
  TFakeFrame frame;
  // Nothing is stored yet, so the frame opens on the Timy's default of 9600.
  timyB.LoadFrame(frame);
  EXPECT_EQ(frame.baud.Text(), "9600");
  frame.baud.SetItemIndex(frame.baud.Items().indexOf("38400"));
  timyB.SaveFrame(frame);
  EXPECT_EQ(store.ReadSectionValues("Alge Timy B"),
            QStringList({"Baud Rate=38400", "Data Bits=8", "Parity=None", "Stop Bits=1"}));
  // Timer B writes only to its own section, the name with " B" appended.
  EXPECT_FALSE(store.SectionExists("Alge Timy"));
  EXPECT_EQ(timyB.GetBaudRate(false), 38400);
}

TEST(PortSettings, SetFrameDefaults) {
  const ITimer& s3 = *FindTimer("Alge S3", false);
  TFakeFrame frame;
  frame.baud.fItems = {"1200", "2400"};
  frame.data.fItems = {"7", "8"};
  frame.parity.fItems = {"Even", "None", "Odd"};
  frame.stop.fItems = {"1", "2"};
  // No store is used, so only the timer's defaults decide the selection among the given items.
  s3.SetFrameDefaults(frame);
  EXPECT_EQ(frame.baud.Text(), "2400");
  EXPECT_EQ(frame.data.Text(), "7");
  EXPECT_EQ(frame.parity.Text(), "None");
  EXPECT_EQ(frame.stop.Text(), "2");
}

TEST(PortSettings, SelectItem) {
  TPortSettings settings(TPortConfigRecord{});
  TFakeChoice c;
  c.fItems = {"a", "b", "c"};
  // The arguments are the wanted text and a fallback: "c" is found at 2; "x" is missing, so "b" at
  // 1 is chosen; with neither present the index becomes -1 but the control stays visible.
  settings.SelectItem(c, "c", "a");
  EXPECT_EQ(c.ItemIndex(), 2);
  settings.SelectItem(c, "x", "b");
  EXPECT_EQ(c.ItemIndex(), 1);
  settings.SelectItem(c, "x", "y");
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_TRUE(c.Visible());
  TFakeChoice empty;
  // A control with no items is hidden instead.
  settings.SelectIntItem(empty, 1, 2);
  EXPECT_FALSE(empty.Visible());
}
