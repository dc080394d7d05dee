/*
 * Checks the timer model registry and the settings around it. The tests cover each model's
 * parameters against a table, the list of primaries with their Timer B copies, and how the current
 * timers and their precision follow the "Setup Dialog" keys. They also cover channel keys read
 * from each timer's own section, port choice under training mode and dialog overrides, and live
 * filters rereading their channels. Each test that reads settings first builds a
 * TTestSettingsStore and writes through it. Most getters reflect a write at their next call, but a
 * filter keeps its channels until ResetTimerPatterns.
 */
#include <gtest/gtest.h>

#include "TestSettingsStore.h"
#include "eventdata/TimeClass.h"
#include "timing/protocols/TimerFilter.h"
#include "timing/protocols/Timers.h"

namespace {

// One expected row per timer model; ModelTable looks each model up by this name and compares every
// field with what the registry reports.
struct TModelRow {
  const char* name;
  const char* reportName;
  TFilterKind filter;
  int microDigits;
  bool master, netSplits;
  // The order matters, because OfferedBauds returns a list and the comparison is element by
  // element.
  std::vector<int> bauds;  // offered, in order
  int defaultBaud;
  int dataBits, stopBits;
  // Start and finish ranges are first, last and default; ModelTable compares each as a
  // three-element vector, so a mismatch prints all three values.
  int firstStart, lastStart, defStart;
  int firstFinish, lastFinish, defFinish;
  int firstSplit, lastSplit;  // first > last: no splits
  // Channel numbers to set in a TimerChannelSet that must equal trSkipChannels; only the Comet row
  // has any (3, 5, 6, 7).
  std::vector<int> skip;
  // Compared as bytes with GetTermStr: the Microgate rows end lines with CR LF and the others with
  // CR alone.
  const char* term;
};

// Built once as a function-local static and shared by every call; the row order follows
// TimerNames, although ModelTable looks each row up by name.
const std::vector<TModelRow>& ModelRows() {
  // clang-format off
  static const std::vector<TModelRow> rows = {
      // name, report name, filter, micro digits, master, net splits, bauds, default baud, data bits, stop bits,
      // start first/last/default, finish first/last/default, split first/last, skipped, terminator
      {"Alge Comet", "Alge Comet", TFilterKind::Comet, 0, false, false, {2400, 4800}, 2400, 8, 1,
       1, 8, 1,  1, 8, 4,  1, 8, {3, 5, 6, 7}, "\r"},
      {"Alge S3", "Alge S3", TFilterKind::S3, 0, false, false, {2400}, 2400, 7, 2,
       0, 0, 0,  1, 1, 1,  1, 0, {}, "\r"},
      {"Alge S4", "Alge S4", TFilterKind::S4, 0, false, false, {2400, 4800, 9600}, 4800, 8, 1,
       0, 17, 0,  0, 17, 1,  0, 17, {}, "\r"},
      {"Alge TdC8000", "Alge TdC 8000/8001", TFilterKind::TdC, 1, false, false, {1200, 2400, 4800, 9600, 19200}, 9600, 8, 1,
       0, 9, 0,  0, 9, 1,  0, 9, {}, "\r"},
      {"Alge TdC8000 Master", "Alge TdC 8000/8001", TFilterKind::TdC, 1, true, true, {1200, 2400, 4800, 9600, 19200}, 9600, 8, 1,
       0, 0, 0,  1, 1, 1,  2, 9, {}, "\r"},
      {"Alge Timy", "Alge Timy", TFilterKind::Timy, 1, false, false, {2400, 4800, 9600, 19200, 28800, 38400}, 9600, 8, 1,
       0, 8, 0,  0, 8, 1,  0, 9, {}, "\r"},
      {"Microgate", "Microgate", TFilterKind::Microgate, 1, false, false,
       {1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200}, 9600, 8, 1,
       0, 0, 0,  255, 255, 255,  1, 9, {}, "\r\n"},
      {"Microgate Master", "Microgate Master", TFilterKind::Microgate, 1, true, false,
       {1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200}, 9600, 8, 1,
       0, 0, 0,  255, 255, 255,  1, 9, {}, "\r\n"},
  };
  // clang-format on
  return rows;
}

// Fills the baud-rate items through FillEnumItems, keeping only rates that the timer's own port
// config Contains. The result is a list of decimal strings in the order FillEnumItems yields them.
QStringList OfferedBauds(const ITimer& t) {
  QStringList items;
  const TTimerRecord r = t.GetTimerParameters();
  t.FillEnumItems(items, TPortEnum::BaudRate, 2,
                  [&r](int v) { return r.trPortConfig->pcrBaudRates.Contains(v); });
  return items;
}

}  // namespace

TEST(Timers, ModelTable) {
  for (const TModelRow& row : ModelRows()) {
    SCOPED_TRACE(row.name);
    // ASSERT_NE returns from the whole test body, so a missing model also skips the rows after it.
    const ITimer* t = FindTimer(QString::fromLatin1(row.name), false);
    ASSERT_NE(t, nullptr);
    const TTimerRecord r = t->GetTimerParameters();
    EXPECT_EQ(t->GetName(), row.name);
    EXPECT_EQ(t->GetReportName(), row.reportName);
    EXPECT_EQ(t->GetSerialFilter(), row.filter);
    EXPECT_EQ(t->GetMicroDigits(), row.microDigits);
    EXPECT_EQ(r.trMaster, row.master);
    EXPECT_EQ(t->GetNetSplits(), row.netSplits);
    QStringList bauds;
    for (int b : row.bauds) bauds.append(QString::number(b));
    EXPECT_EQ(OfferedBauds(*t), bauds);
    // The true argument asks for the model's default rather than a stored setting, as
    // GetFinishChannel(true) shows in the channel test.
    EXPECT_EQ(t->GetBaudRate(true), row.defaultBaud);
    EXPECT_EQ(t->GetDataBits(true), row.dataBits);
    // Parity is "None" for every model, so the table has no column for it.
    EXPECT_EQ(t->GetParity(true), "None");
    EXPECT_EQ(t->GetStopBits(true), row.stopBits);
    EXPECT_EQ(std::vector<int>({r.trFirstStartCh, r.trLastStartCh, r.trDefaultStartCh}),
              std::vector<int>({row.firstStart, row.lastStart, row.defStart}));
    EXPECT_EQ(std::vector<int>({r.trFirstFinishCh, r.trLastFinishCh, r.trDefaultFinishCh}),
              std::vector<int>({row.firstFinish, row.lastFinish, row.defFinish}));
    EXPECT_EQ(r.trFirstSplitCh, row.firstSplit);
    EXPECT_EQ(r.trLastSplitCh, row.lastSplit);
    TimerChannelSet skip;
    for (int ch : row.skip) skip.set(ch);
    EXPECT_EQ(r.trSkipChannels, skip);
    EXPECT_EQ(t->GetTermStr(), QByteArray(row.term));
    // The record must point at the very config object the class holds. The static_cast assumes
    // that every ITimer returned by FindTimer is a TTimerClass.
    EXPECT_EQ(r.trPortConfig, &static_cast<const TTimerClass*>(t)->PortConfig());
    // The default getters must agree with the record's default channels: Comet gives start 1 and
    // finish 4.
    EXPECT_EQ(t->GetStartChannel(true), row.defStart);
    EXPECT_EQ(t->GetFinishChannel(true), row.defFinish);
  }
}

TEST(Timers, ListOrderAndTimerBCopies) {
  const QStringList primaries = {"Alge Comet",          "Alge S3",   "Alge S4",   "Alge TdC8000",
                                 "Alge TdC8000 Master", "Alge Timy", "Microgate", "Microgate Master"};
  EXPECT_EQ(TimerNames(), primaries);
  const QStringList secondaries = {"Alge Comet",   "Alge S3",   "Alge S4",
                                   "Alge TdC8000", "Alge Timy", "Microgate"};
  EXPECT_EQ(TimerBNames(), secondaries);
  // Fourteen entries: eight primaries plus the six Timer B copies, since neither Master variant
  // has a copy.
  ASSERT_EQ(TimerList().size(), 14u);
  // Each primary is followed by its Timer B copy.
  EXPECT_EQ(TimerList()[0]->GetName(), "Alge Comet");
  EXPECT_FALSE(TimerList()[0]->IsSecondary());
  EXPECT_EQ(TimerList()[1]->GetName(), "Alge Comet");
  EXPECT_TRUE(TimerList()[1]->IsSecondary());

  // Each copy is a separate object whose section name adds " B", so its settings are kept apart
  // from timer A's; micro digits are shared.
  for (const QString& name : secondaries) {
    const ITimer* a = FindTimer(name, false);
    const ITimer* b = FindTimer(name, true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetSectionName(), name);
    EXPECT_EQ(b->GetSectionName(), name + " B");
    EXPECT_EQ(a->GetTimerParameters().trMicroDigits, b->GetTimerParameters().trMicroDigits);
  }
  // Asking for the B copy of a Master variant gives nullptr.
  EXPECT_EQ(FindTimer("Alge TdC8000 Master", true), nullptr);
  EXPECT_EQ(FindTimer("Microgate Master", true), nullptr);
}

TEST(Timers, CurrentTimersFollowTheSetupSettings) {
  TTestSettingsStore store;
  // With an empty store, timer A defaults to Alge S4 and there is no Timer B; S4's micro digits
  // are 0, as in its table row.
  ASSERT_NE(CurrentTimer(), nullptr);
  EXPECT_EQ(CurrentTimer()->GetName(), "Alge S4");
  EXPECT_FALSE(CurrentTimer()->IsSecondary());
  EXPECT_EQ(CurrentTimerB(), nullptr);
  EXPECT_EQ(TimerAMicroDigits(), 0);

  store.WriteString("Setup Dialog", "Timer", "Alge Timy");
  store.WriteString("Setup Dialog", "Timer B", "Alge S4");
  // After the writes, CurrentTimer and CurrentTimerB return the registry's own objects; Timer B
  // resolves to the secondary copy.
  EXPECT_EQ(CurrentTimer(), FindTimer("Alge Timy", false));
  EXPECT_EQ(CurrentTimerB(), FindTimer("Alge S4", true));
  EXPECT_EQ(TimerAMicroDigits(), 1);
  // TimeMicroDigits is global state that ApplyTimerMicroDigits changes, so the old value is saved
  // and restored for later tests.
  const int before = TimeMicroDigits();
  ApplyTimerMicroDigits();
  EXPECT_EQ(TimeMicroDigits(), 1);
  SetTimeMicroDigits(before);

  // Exact names only; a Master variant is never Timer B.
  store.WriteString("Setup Dialog", "Timer", "alge timy");
  store.WriteString("Setup Dialog", "Timer B", "Microgate Master");
  // Both lookups fail, and TimerAMicroDigits falls back to 0 when there is no timer A.
  EXPECT_EQ(CurrentTimer(), nullptr);
  EXPECT_EQ(CurrentTimerB(), nullptr);
  EXPECT_EQ(TimerAMicroDigits(), 0);
}

// The result is the larger precision of timers A and B. An unknown or empty name counts as 0: "no
// such timer" with Microgate gives max(0, 1) = 1.
TEST(Timers, TheConfiguredTimersPrecisionIsTheLargerOfBoth) {
  TTestSettingsStore store;
  const struct {
    const char* timerA;
    const char* timerB;
    int digits;
  } cases[] = {
      {"Alge S4", "", 0},          {"Alge Timy", "", 1},         {"Alge S4", "Alge Timy", 1},
      {"Alge Timy", "Alge S4", 1}, {"Alge S4", "Alge Comet", 0}, {"no such timer", "Microgate", 1},
      {"no such timer", "", 0},
  };
  for (const auto& c : cases) {
    store.WriteString("Setup Dialog", "Timer", c.timerA);
    store.WriteString("Setup Dialog", "Timer B", c.timerB);
    // Streaming both names identifies which case failed.
    EXPECT_EQ(ConfiguredTimersMicroDigits(), c.digits) << c.timerA << " / " << c.timerB;
  }
}

TEST(Timers, ChannelSettingsComeFromTheTimersOwnSection) {
  TTestSettingsStore store;
  // Copy A reads the "Alge Timy" section and copy B reads "Alge Timy B"; the writes below show the
  // two never mix.
  const ITimer& a = *FindTimer("Alge Timy", false);
  const ITimer& b = *FindTimer("Alge Timy", true);
  // With nothing stored, the getters give Timy's defaults (start 0, finish 1), and every split
  // number from 0 to 6 gives -1, meaning unset.
  EXPECT_EQ(a.GetStartChannel(false), 0);
  EXPECT_EQ(a.GetFinishChannel(false), 1);
  for (int n = 0; n <= 6; ++n) EXPECT_EQ(a.GetSplitChannel(n), -1) << n;

  store.WriteInteger("Alge Timy", "Start Channel", 3);
  store.WriteInteger("Alge Timy", "Finish Channel", 4);
  store.WriteInteger("Alge Timy", "Split Channel 5", 6);
  store.WriteInteger("Alge Timy B", "Finish Channel", 7);
  store.WriteInteger("Alge Timy B", "Split Channel 1", 2);
  store.WriteInteger("Alge Timy", "Split Channel 6", 8);  // not a split the program has

  TTimerChannels expectA;
  expectA.start = 3;
  expectA.finish = 4;
  // The split array has five entries and the keys count from 1, so "Split Channel 5" fills index
  // 4. Key 6 has no slot and is ignored.
  expectA.split = {-1, -1, -1, -1, 6};
  EXPECT_EQ(ReadTimerChannels(a), expectA);
  EXPECT_EQ(a.GetSplitChannel(6), -1);
  // A stored finish of 4 does not change the default that the true argument returns.
  EXPECT_EQ(a.GetFinishChannel(true), 1);

  TTimerChannels expectB;
  // B keeps the default start 0 because only its finish and split 1 are stored; its split 1 lands
  // at index 0.
  expectB.start = 0;
  expectB.finish = 7;
  expectB.split = {2, -1, -1, -1, -1};
  EXPECT_EQ(ReadTimerChannels(b), expectB);
}

TEST(Timers, TimerPorts) {
  TTestSettingsStore store;
  // The argument is the fallback used when no port is stored.
  EXPECT_EQ(GetTimerPort("COM1"), "COM1");
  EXPECT_EQ(GetTimerBPort("None"), "None");
  store.WriteString("Setup Dialog", "Timer Port", "  COM3 ");
  store.WriteString("Setup Dialog", "Timer B Port", " COM4");
  // Stored ports are trimmed: "  COM3 " becomes "COM3".
  EXPECT_EQ(GetTimerPort("COM1"), "COM3");
  EXPECT_EQ(GetTimerBPort("None"), "COM4");

  // Training mode replaces only timer A's port, with "Training".
  SetTimerTrainingMode(true);
  EXPECT_EQ(GetTimerPort("COM1"), "Training");
  EXPECT_EQ(GetTimerBPort("None"), "COM4");  // training replaces timer A only
  // Overrides are trimmed too, and an empty string clears one; the three calls below undo all of
  // them, leaving the stored COM3 in effect.
  SetTimerPortOverride(" COM7 ");
  SetTimerBPortOverride("COM8");
  EXPECT_EQ(GetTimerPort("COM1"), "COM7");  // the dialog's override wins over training
  EXPECT_EQ(GetTimerBPort("None"), "COM8");
  SetTimerPortOverride("");
  SetTimerBPortOverride("");
  SetTimerTrainingMode(false);
  EXPECT_EQ(GetTimerPort("COM1"), "COM3");
}

TEST(Timers, ResetTimerPatternsRereadsTheChannelsOfLiveFilters) {
  TTestSettingsStore store;
  const ITimer& timy = *FindTimer("Alge Timy", false);
  // The filter takes Timy's channels when it is created: start 0, so a line on channel C3 is not a
  // start and filters to an empty string.
  auto filter = CreateTimerFilter(timy);
  const QString c3 = " 0012 C3  10:00:01.2340 000001";
  EXPECT_EQ(filter->Filter(c3), "");
  store.WriteInteger("Alge Timy", "Start Channel", 3);
  // A settings write alone leaves the live filter's channels unchanged.
  EXPECT_EQ(filter->Filter(c3), "") << "settings are read on the main thread, not per line";
  // ResetTimerPatterns makes each live filter reread its channels. After it, start is 3, and the
  // same C3 line produces a start output that carries its time.
  ResetTimerPatterns();
  EXPECT_EQ(filter->Channels().start, 3);
  EXPECT_EQ(filter->Filter(c3), "SZ       10:00:01.2340");
}
