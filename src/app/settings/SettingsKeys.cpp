/*
 * Defines every settings key with its section and default, plus typed read and write helpers that
 * hand them to an IPersistenceServer. Integer reads are range-checked against the setting's
 * bounds, and lists are stored as whole sections. Fixed keys are global constants grouped by
 * section namespace. Keys that depend on a model, a section or an index are built by small
 * functions that return a fresh setting each call.
 */
#include "app/settings/SettingsKeys.h"

#include <QSet>

#include "app/settings/PersistenceServer.h"
#include "common/Assert.h"
#include "common/Format.h"

bool ReadSetting(IPersistenceServer& store, const TBoolSetting& s) {
  return store.ReadBool(s.section, s.key, s.def);
}

int ReadSetting(IPersistenceServer& store, const TIntegerSetting& s) {
  const int v = store.ReadInteger(s.section, s.key, s.def);
  // The store already falls back to s.def for a non-number. This adds the range check: DisplayTime
  // stored as 200 lies outside 0..120 and reads as 10. A setting left at the INT_MIN..INT_MAX
  // bounds passes every stored integer through.
  return v < s.low || v > s.high ? s.def : v;
}

QString ReadSetting(IPersistenceServer& store, const TStringSetting& s) {
  return store.ReadString(s.section, s.key, s.def);
}

// The s.def carried by the setting is ignored here; only the caller's def is used when the key is
// absent.
QString ReadSetting(IPersistenceServer& store, const TStringSetting& s, const QString& def) {
  return store.ReadString(s.section, s.key, def);
}

void WriteSetting(IPersistenceServer& store, const TBoolSetting& s, bool value) {
  store.WriteBool(s.section, s.key, value);
}

void WriteSetting(IPersistenceServer& store, const TIntegerSetting& s, int value) {
  store.WriteInteger(s.section, s.key, value);
}

void WriteSetting(IPersistenceServer& store, const TStringSetting& s, const QString& value) {
  store.WriteString(s.section, s.key, value);
}

QStringList ReadSettingList(IPersistenceServer& store, const QString& section) {
  // Key names go into a set first so that each index lookup below is a membership test rather than
  // a scan of the list.
  QSet<QString> keys;
  for (const QString& k : store.ReadSection(section)) keys.insert(k);
  QStringList items;
  // Reading stops at the first missing index. With keys "0", "1" and "3" only two items come back
  // and "3" is ignored. A key spelt "01" never matches, because QString::number gives "1".
  for (int i = 0; keys.contains(QString::number(i)); ++i)
    items.append(store.ReadString(section, QString::number(i), {}).trimmed());
  return items;
}

void WriteSettingList(IPersistenceServer& store, const QString& section, const QStringList& items,
                      bool keepBlanks) {
  // The section is erased first so that higher keys left by an earlier, longer list cannot survive
  // and be read back. An empty list leaves no keys at all.
  store.EraseSection(section);
  int n = 0;
  for (const QString& item : items) {
    if (!keepBlanks && item.trimmed().isEmpty()) continue;
    // The index advances only for written items, so the keys stay consecutive. With {"a", " ",
    // "b"} and keepBlanks false the result is "0"=a and "1"=b. Items are written untrimmed but
    // read back trimmed.
    store.WriteString(section, QString::number(n++), item);
  }
}

namespace Settings {

namespace Gatelog {
// XmlResults has an empty default because callers pass the event folder through the ReadSetting
// overload that takes a def.
const QString Section = QStringLiteral("Gatelog");
const TBoolSetting HideOldMenuItems{Section, QStringLiteral("Hide Old Menu Items"), true};
const TStringSetting Style{Section, QStringLiteral("Style"), QStringLiteral("AquaLightSlate1")};
const TStringSetting XmlResults{Section, QStringLiteral("XML Results"), {}};
}  // namespace Gatelog

// A list section, read and written with ReadSettingList and WriteSettingList rather than
// ReadSetting.
const QString RecentFiles = QStringLiteral("Recent Files");

namespace SetupDialog {
const QString Section = QStringLiteral("Setup Dialog");
const QString NoPort = QStringLiteral("None");
const QString TrainingPort = QStringLiteral("Training");
// The default address is the local loopback one.
const TStringSetting TrainingPeer{Section, QStringLiteral("Training Peer"), QStringLiteral("127.0.0.1")};
const TStringSetting Timer{Section, QStringLiteral("Timer"), QStringLiteral("Alge S4")};
const TStringSetting TimerB{Section, QStringLiteral("Timer B"), {}};
const TStringSetting TimerPort{Section, QStringLiteral("Timer Port"), {}};
// Both ports of optional devices default to NoPort, so an absent key reads as not connected.
// TimerPort has no fixed default because the caller supplies the first port.
const TStringSetting TimerBPort{Section, QStringLiteral("Timer B Port"), NoPort};
const TStringSetting Scoreboard{Section, QStringLiteral("Scoreboard"), QStringLiteral("Alge GAZ")};
const TStringSetting ScoreboardPort{Section, QStringLiteral("Scoreboard Port"), NoPort};
// All three display times accept 0..120. A stored -5 or 500 reads as the default 10.
const TIntegerSetting DisplayTime{Section, QStringLiteral("Display Time"), 10, 0, 120};
const TIntegerSetting DisplaySplitTime{Section, QStringLiteral("Display Split Time"), 10, 0, 120};
const TIntegerSetting DisplayTotalTime{Section, QStringLiteral("Display Total Time"), 10, 0, 120};
const TBoolSetting DisplayRunningTime{Section, QStringLiteral("Display Running Time"), false};
const TBoolSetting DisplayRank{Section, QStringLiteral("Display Rank"), false};
const TBoolSetting DisplayForerunnerTime{Section, QStringLiteral("Display Forerunner Time"), false};
const TBoolSetting OneScoreboard{Section, QStringLiteral("One Scoreboard"), false};
}  // namespace SetupDialog

namespace Device {
// These are bare key names, not settings, because both their section (the model name) and their
// defaults come from the device model.
const QString BaudRate = QStringLiteral("Baud Rate");
const QString DataBits = QStringLiteral("Data Bits");
const QString Parity = QStringLiteral("Parity");
const QString StopBits = QStringLiteral("Stop Bits");
const QString StartChannel = QStringLiteral("Start Channel");
const QString FinishChannel = QStringLiteral("Finish Channel");

// For a model named "X" this gives "X B", so the same model used as timer and as timer B keeps two
// separate sets of serial settings.
QString TimerBSection(const QString& modelName) {
  return modelName + QStringLiteral(" B");
}

TIntegerSetting SplitChannel(const QString& timerSection, int n) {
  GL_ASSERT(n >= 1 && n <= SplitCount);
  // For n = 3 this gives key "Split Channel 3" in the timer's section with default -1 and
  // unbounded range. An n outside 1..SplitCount trips the assert.
  return {timerSection, FormatText(QStringLiteral("Split Channel %d"), {n}), -1};
}
}  // namespace Device

namespace RaceInformation {
const QString Section = QStringLiteral("Race Information");
const TBoolSetting CrossCountry{Section, QStringLiteral("Cross Country"), true};
const TStringSetting GoverningBody{Section, QStringLiteral("Governing Body"), {}};
const TStringSetting GoverningBodyAbbreviation{Section, QStringLiteral("Governing Body Abbreviation"), {}};
const TStringSetting Country{Section, QStringLiteral("Country"), {}};
const TStringSetting State{Section, QStringLiteral("State"), {}};
const TStringSetting Division{Section, QStringLiteral("Division"), {}};
const TStringSetting SkiArea{Section, QStringLiteral("Ski Area"), {}};
const TStringSetting FISPointsList{Section, QStringLiteral("FIS Points List"), {}};
const TStringSetting OfficialsList{Section, QStringLiteral("Officials List"), {}};
const TStringSetting USSAPointsList{Section, QStringLiteral("USSA Points List"), {}};
const TStringSetting USSAFileDirectory{Section, QStringLiteral("USSA File Directory"), {}};
}  // namespace RaceInformation

// A list section like RecentFiles.
const QString SkiAreas = QStringLiteral("Ski Areas");

namespace ForerunnerWizard {
const QString Section = QStringLiteral("Forerunner Wizard");
const TBoolSetting EnableTiming{Section, QStringLiteral("Enable Timing"), false};
const TBoolSetting EnableSecondaryTiming{Section, QStringLiteral("Enable Secondary Timing"), false};
const TBoolSetting QueueForerunners{Section, QStringLiteral("Queue Forerunners"), false};
const TBoolSetting EnablePushBibs{Section, QStringLiteral("Enable Push Bibs"), false};
const TBoolSetting EnableRacePodex{Section, QStringLiteral("Enable Race Podex"), false};
// The range 0..9 makes a stored 12 read as 0.
const TIntegerSetting FinishQueueMax{Section, QStringLiteral("Finish Queue Max"), 0, 0, 9};
}  // namespace ForerunnerWizard

namespace AssignDialog {
const QString Section = QStringLiteral("Assign Dialog");
// The first bib is kept as text, default "1", and is not range-checked.
const TStringSetting FirstBib{Section, QStringLiteral("First Bib"), QStringLiteral("1")};
const TStringSetting ExcludedBibs{Section, QStringLiteral("Excluded Bibs"), {}};
}  // namespace AssignDialog

namespace RaceOrderDialog {
const QString Section = QStringLiteral("Race Order Dialog");

// Only class indices 0..6 are accepted.
TIntegerSetting ClassIndex(int classIndex, bool men) {
  GL_ASSERT(classIndex >= 0 && classIndex <= 6);
  const QString key =
      FormatText(men ? QStringLiteral("J%d Men Index") : QStringLiteral("J%d Women Index"), {classIndex + 1});
  // Tracing classIndex 2 gives "J3 Men Index" with default 11, or "J3 Women Index" with default 4.
  // Class 6 for women defaults to 0. Any stored value outside 0..13 reads as that default.
  return {Section, key, (men ? 13 : 6) - classIndex, 0, 13};
}
}  // namespace RaceOrderDialog

namespace ReportOptions {
const QString Section = QStringLiteral("Report Options");
const TBoolSetting ShowHeader{Section, QStringLiteral("Show Header"), false};
const TBoolSetting IncludeClub{Section, QStringLiteral("Include Club"), false};
const TBoolSetting ShowDNQs{Section, QStringLiteral("Show DNQs"), false};
const TBoolSetting OfficialResults{Section, QStringLiteral("Official Results"), false};
const TBoolSetting AgeClassFirst{Section, QStringLiteral("Age Class First"), false};
const TBoolSetting PrintPenalty{Section, QStringLiteral("Print Penalty"), false};
const TBoolSetting ShowRunTime{Section, QStringLiteral("Show Run Time"), false};
// These integer choices carry no range, so any stored integer is returned as it is.
const TIntegerSetting NationOrClub{Section, QStringLiteral("Nation or Club"), 1};
const TIntegerSetting StartOrBib{Section, QStringLiteral("Start or Bib"), 0};
const TIntegerSetting USSAFISResults{Section, QStringLiteral("USSA FIS Results"), 0};
}  // namespace ReportOptions

namespace ReportPreview {
const QString Section = QStringLiteral("Report Preview");
// Unbounded as well: the preview gets whatever integer is stored.
const TIntegerSetting ZoomIndex{Section, QStringLiteral("Zoom Index"), 7};
const TIntegerSetting PaperSize{Section, QStringLiteral("Paper Size"), 1};
const TBoolSetting ShowMargins{Section, QStringLiteral("Show Margins"), false};
const TStringSetting TextFileDirectory{Section, QStringLiteral("Text File Directory"), {}};
}  // namespace ReportPreview

namespace TimingFiles {
const QString ImportSection = QStringLiteral("Timing Import Dialog");
const QString ExportSection = QStringLiteral("Timing Export Dialog");

// Both functions take the section so the same key name can be built for either ImportSection or
// ExportSection, for example WomensImportFile(ImportSection).
TStringSetting WomensImportFile(const QString& section) {
  return {section, QStringLiteral("Womens Import File"), {}};
}

TStringSetting MensImportFile(const QString& section) {
  return {section, QStringLiteral("Mens Import File"), {}};
}
}  // namespace TimingFiles

namespace ExportDialog {
const QString Section = QStringLiteral("Export Dialog");
// The default -1 is outside any list position, and the value is unbounded.
const TIntegerSetting ExportSelect{Section, QStringLiteral("Export Select"), -1};
const TBoolSetting LaunchSpreadsheet{Section, QStringLiteral("Launch Spreadsheet"), false};
const TStringSetting ExportDirectory{Section, QStringLiteral("Export Directory"), {}};
}  // namespace ExportDialog

// A list section like RecentFiles.
const QString SavedExportLists = QStringLiteral("Saved Export Lists");

namespace Reports {
const QString Section = QStringLiteral("Reports");
const TStringSetting ReportExportDirectory{Section, QStringLiteral("Report Export Directory"), {}};
const TStringSetting ReportImportDirectory{Section, QStringLiteral("Report Import Directory"), {}};
}  // namespace Reports

// A list section like RecentFiles.
const QString CustomReportList = QStringLiteral("Custom Report List");

namespace RemoteSite {
const QString Section = QStringLiteral("Remote Site Configuration");
const TStringSetting Server{Section, QStringLiteral("Server"), QStringLiteral("racepodex.com")};
// A stored 0 or 70000 falls outside 1..65535 and reads as 5432.
const TIntegerSetting Port{Section, QStringLiteral("Port"), 5432, 1, 65535};
const TStringSetting Database{Section, QStringLiteral("Database"), QStringLiteral("racepodex")};
const TStringSetting User{Section, QStringLiteral("User"), QStringLiteral("gatelog")};
const TStringSetting CAFile{Section, QStringLiteral("CA File"), {}};
const TStringSetting LocalServer{Section, QStringLiteral("Local Server"), {}};
}  // namespace RemoteSite

namespace PointsDownload {
const QString Section = QStringLiteral("Points Download");
// The server defaults to empty.
const TStringSetting Server{Section, QStringLiteral("Server"), {}};
const TStringSetting Directory{Section, QStringLiteral("Directory"),
                               QStringLiteral("/CompServices/Points/Alpine")};
// Checked against the same 1..65535 range as the remote site port.
const TIntegerSetting Port{Section, QStringLiteral("Port"), 7994, 1, 65535};
const TStringSetting User{Section, QStringLiteral("User"), QStringLiteral("anonymous")};
const TStringSetting Password{Section, QStringLiteral("Password"), {}};
const TStringSetting SupportAddress{Section, QStringLiteral("Support Address"), {}};
}  // namespace PointsDownload

namespace RaceCopyOptions {
const QString Section = QStringLiteral("Race Copy Options");
// Racers and forerunners are copied by default; deleted racers and racer times are not.
const TBoolSetting CopyRacers{Section, QStringLiteral("Copy Racers"), true};
const TBoolSetting CopyForerunners{Section, QStringLiteral("Copy Forerunners"), true};
const TBoolSetting CopyDeletedRacers{Section, QStringLiteral("Copy Deleted Racers"), false};
const TBoolSetting CopyRacerTimes{Section, QStringLiteral("Copy Racer Times"), false};
}  // namespace RaceCopyOptions

namespace RaceCourse {
const QString Section = QStringLiteral("Race Course");
// All four menu options start unchecked.
const TBoolSetting StartFilter{Section, QStringLiteral("Start Filter"), false};
const TBoolSetting DualCourse{Section, QStringLiteral("Dual Course"), false};
const TBoolSetting SingleRun{Section, QStringLiteral("Single Run"), false};
const TBoolSetting PromptMode{Section, QStringLiteral("Prompt Mode"), false};
}  // namespace RaceCourse

}  // namespace Settings
