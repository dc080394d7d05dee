/*
 * Tests TReportOptions, the model behind the report options dialog. For each kind of report, the
 * tests check which controls show and are enabled, their captions and item lists, and what the
 * report reads back from them. Other tests cover OfficialReport and loading and saving through an
 * ini store. Shown and Answers turn the state into short strings, so that each table row compares
 * in one line and a failure shows the whole arrangement at once.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "scoring/reports/ReportOptions.h"

namespace {

using C = TOptionControl;
// The order here gives each control its position in the string that Shown builds.
constexpr C kControls[] = {C::Header,  C::Official, C::Penalty,       C::ClubNation,
                           C::Results, C::StartBib, C::OfficialReport};

// The controls in the order above: "-" hidden, "d" shown but disabled, "e" shown and enabled.
std::string Shown(const TReportOptions& o) {
  std::string s;
  // Hidden takes precedence, so a hidden control gives '-' whatever its enabled flag says.
  for (C c : kControls) s += !o.State(c).visible ? '-' : o.State(c).enabled ? 'e' : 'd';
  return s;
}

// The answers, as letters for the ones that are on.
std::string Answers(const TReportOptions& o) {
  std::string s;
  if (o.ShowHeader()) s += "H";
  if (o.Official()) s += "O";
  // "A" stands for age class sorted first, the meaning the middle box has in a results report by
  // class.
  if (o.SortCls1st()) s += "A";
  if (o.Penalty()) s += "P";
  if (o.ShowClub()) s += "C";
  if (o.ShowDNQ()) s += "Q";
  if (o.BibOnResult()) s += "B";
  if (o.FISResults()) s += "F";
  if (o.USSAResults()) s += "U";
  if (o.USSASeedPts()) s += "S";
  if (o.ShowRunTime()) s += "R";
  if (o.TimerBTimes()) s += "T";
  s += "/";
  // Gender indexes the three letters, so 0 gives W, 1 gives M and 2 gives B.
  s += "WMB"[o.Gender()];
  return s;
}

// One expected case: the setup, the values put in, and the shown string, three captions and
// answers that must follow from them.
struct TRow {
  const char* what;
  TReportSetup setup;
  TOptionValues values;  // what the operator (or the stored settings) set
  const char* shown;
  const char* official;  // caption of the check box in the middle
  const char* clubNation;
  const char* results;
  const char* answers;
};

// All three flags are on, and the three numbers are fixed choices. Rows that need other choices
// spell out their own values.
constexpr TOptionValues kAllOn{true, true, true, 0, 2, 1};

}  // namespace

// Every kind of report, USSA and FIS, scored or not, by class or not: which controls show, what
// they are called and what the report reads from them with every box ticked. A control that is
// hidden or disabled answers off, and the results group the race's own level.
TEST(ReportOptions, ArrangementAndAnswersByReport) {
  // Example, first row: "ee-d--e" means Header and the middle box are shown and enabled, Penalty
  // is hidden, ClubNation is shown but disabled, Results and StartBib are hidden, and
  // OfficialReport is enabled. With every box ticked, the answers "HCUS/B" read the middle box as
  // "C" (show club) and give no "P", because the hidden penalty answers off.
  const TRow rows[] = {
      {"start list run 1, USSA",
       {rtStartList, rtRun1, false, Women, rlUSSA, true},
       kAllOn,
       "ee-d--e",
       "Show club",
       "USSS or FIS",
       "USSS / FIS",
       "HCUS/B"},
      {"start list run 1, FIS, by class",
       {rtStartList, rtRun1, true, Men, rlNorAm, true},
       kAllOn,
       "ee-e--d",
       "Show club",
       "USSS or FIS",
       "USSS / FIS",
       "HCF/B"},
      {"start list run 2, FIS",
       {rtStartList, rtRun2, false, Both, rlWorldCup, true},
       {true, true, true, 1, 2, 1},
       "eeee--d",
       "Show club",
       "USSS or FIS",
       "USSS / FIS",
       "HCQFS/B"},
      {"start list run 1, unscored, race for women",
       {rtStartList, rtRun1, false, Women, rlUSSA, false},
       kAllOn,
       "ee-dd-e",
       "Show club",
       "USSS or FIS",
       "Gender Filter",
       "HCUS/W"},
      {"start list run 1, unscored, both genders",
       {rtStartList, rtRun1, false, Both, rlUSSA, false},
       {true, true, true, 0, 1, 1},
       "ee-de-e",
       "Show club",
       "USSS or FIS",
       "Gender Filter",
       "HCUS/M"},
      {"combined results, FIS",
       {rtResults, rtCombined, false, Men, rlNorAm, true},
       kAllOn,
       "eeeeeee",
       "Official",
       "Club or Nation",
       "USSS / FIS",
       "HOPCBFU/B"},
      {"combined results, FIS, by class",
       {rtResults, rtCombined, true, Men, rlNorAm, true},
       kAllOn,
       "ee-eeed",
       "Age Class\nSorted First",
       "Club or Nation",
       "USSS / FIS",
       "HACBFU/B"},
      {"run 1 results, FIS: the federation group is fixed",
       {rtResults, rtRun1, false, Men, rlNorAm, true},
       kAllOn,
       "ee-ede"
       "d",
       "Official",
       "Club or Nation",
       "USSS / FIS",
       "HOCBF/B"},
      {"one-run results, USSA",
       {rtResults, rtOneRun, false, Women, rlUSSA, true},
       {true, false, true, 1, 0, 0},
       "eeeedee",
       "Official",
       "Club or Nation",
       "USSS / FIS",
       "HPU/B"},
      {"combined results, unscored, both genders",
       {rtResults, rtCombined, false, Both, rlUSSA, false},
       {false, true, true, 1, 0, 0},
       "ee-eeee",
       "Official",
       "Club or Nation",
       "Gender Filter",
       "OU/W"},
      {"penalty, FIS",
       {rtResults, rtPenalty, false, Men, rlNorAm, true},
       kAllOn,
       "e---e-d",
       "Official",
       "Club or Nation",
       "USSS / FIS",
       "HFU/B"},
      {"penalty, USSA",
       {rtResults, rtPenalty, false, Men, rlUSSA, true},
       kAllOn,
       "e---d-d",
       "Official",
       "Club or Nation",
       "USSS / FIS",
       "HU/B"},
      {"splits, both genders",
       {rtSplits, rtRun1, false, Both, rlUSSA, true},
       {true, true, true, 0, 1, 1},
       "de--e-d",
       "Show run time",
       "Club or Nation",
       "Gender Filter",
       "UR/M"},
      {"times, race for men",
       {rtTimes, rtRun2, false, Men, rlNorAm, true},
       {true, true, true, 1, 0, 1},
       "d--ed-d",
       "Official",
       "Timer",
       "Gender Filter",
       "FT/M"},
      {"transmittal",
       {rtTransmittal, rtCombined, false, Both, rlUSSA, true},
       kAllOn,
       "d-----d",
       "Official",
       "Club or Nation",
       "USSS / FIS",
       "U/B"},
  };
  // Values are set after construction, so the answers show how the setup filters them.
  // SCOPED_TRACE names the failing row.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.what);
    TReportOptions options(row.setup);
    options.SetValues(row.values);
    EXPECT_EQ(Shown(options), row.shown);
    EXPECT_EQ(options.State(C::Official).caption, QString::fromUtf8(row.official));
    EXPECT_EQ(options.State(C::ClubNation).caption, QString::fromUtf8(row.clubNation));
    EXPECT_EQ(options.State(C::Results).caption, QString::fromUtf8(row.results));
    EXPECT_EQ(Answers(options), row.answers);
  }
}

// The same group holds different items by report: timers in a times report, federations in a start
// list.
TEST(ReportOptions, GroupsListTheirItemsByMeaning) {
  TReportOptions times({rtTimes, rtRun1, false, Both, rlUSSA, true});
  EXPECT_EQ(times.State(C::ClubNation).items, (QStringList{"Timer A", "Timer B"}));
  EXPECT_EQ(times.State(C::ClubNation).hint, QStringLiteral("Select either Timer A or Timer B"));
  EXPECT_EQ(times.State(C::Results).items, (QStringList{"Ladies", "Men", "Both"}));
  EXPECT_EQ(times.ClubNationIndex(), 0);  // timer A unless chosen
  TReportOptions start({rtStartList, rtRun1, false, Men, rlUSSA, true});
  EXPECT_EQ(start.State(C::ClubNation).items, (QStringList{"FIS", "USSS"}));
  EXPECT_EQ(start.ClubNationIndex(), 1);  // a USSA race shows USSS, fixed
  TReportOptions results({rtResults, rtRun1, false, Men, rlNorAm, true});
  EXPECT_EQ(results.State(C::Results).items, (QStringList{"FIS", "USSS", "Both"}));
  EXPECT_EQ(results.ResultsIndex(), 0);  // the disabled group shows the race's level
  EXPECT_EQ(results.State(C::StartBib).items, (QStringList{"Start #", "Bib"}));
}

// OfficialReport ticks only the boxes that are shown and mean part of an official report. A hidden
// penalty box is left alone, and in a start list the middle box means "Show club", so it stays
// off.
TEST(ReportOptions, OfficialReportTicksWhatCanBeTicked) {
  TReportOptions combined({rtResults, rtCombined, false, Men, rlNorAm, true});
  combined.OfficialReport();
  EXPECT_TRUE(combined.ShowHeader() && combined.Official() && combined.Penalty());
  TReportOptions oneRunUnscored({rtResults, rtOneRun, false, Men, rlUSSA, false});
  oneRunUnscored.OfficialReport();
  EXPECT_TRUE(oneRunUnscored.ShowHeader() && oneRunUnscored.Official());
  EXPECT_FALSE(oneRunUnscored.PenaltyChecked());  // hidden: left alone
  TReportOptions start({rtStartList, rtRun1, false, Men, rlUSSA, true});
  start.OfficialReport();
  EXPECT_TRUE(start.ShowHeader());
  EXPECT_FALSE(start.OfficialChecked());  // "Show club" is not part of it
}

class ReportOptionsSettingsTest : public testing::Test {
 protected:
  // Each test gets a fresh, empty store in its own temporary directory.
  QTemporaryDir fDir;
  TIniPersistenceServer fStore{fDir.filePath(QStringLiteral("Gatelog.ini"))};
};

// Loading from an empty store replaces every value set before with the defaults, not only the ones
// that were unset.
TEST_F(ReportOptionsSettingsTest, DefaultsWhenNothingIsStored) {
  TReportOptions options({rtResults, rtCombined, false, Men, rlNorAm, true});
  options.SetValues({true, true, true, 0, 2, 1});
  options.LoadSettings(fStore);
  EXPECT_EQ(options.Values(), (TOptionValues{false, false, false, 1, 0, 0}));
}

// The results of a FIS race by class: the stored penalty and federation choices are not used
// (the controls are hidden or disabled) and stay stored as they were; what was shown is saved.
TEST_F(ReportOptionsSettingsTest, HiddenAndDisabledControlsKeepTheirStoredSettings) {
  namespace K = Settings::ReportOptions;
  // Values are stored before loading, so the test can tell a value that was read from one that was
  // kept.
  WriteSetting(fStore, K::PrintPenalty, true);
  WriteSetting(fStore, K::USSAFISResults, 1);
  WriteSetting(fStore, K::AgeClassFirst, true);
  WriteSetting(fStore, K::NationOrClub, 0);

  // A FIS race by class, run 1. The penalty box is hidden, and the results group is disabled and
  // shows the race's level, so the stored penalty and the stored federation choice do not reach
  // the answers.
  TReportOptions byClass({rtResults, rtRun1, true, Men, rlNorAm, true});
  byClass.LoadSettings(fStore);
  EXPECT_TRUE(byClass.SortCls1st());
  EXPECT_TRUE(byClass.ShowClub());
  EXPECT_FALSE(byClass.Penalty());
  EXPECT_TRUE(byClass.FISResults());
  EXPECT_FALSE(byClass.USSAResults());
  // Changes a shown control, the hidden penalty box and the disabled results group. Only the shown
  // control's choice may reach the store.
  byClass.SetClubNationIndex(1);
  byClass.SetPenaltyChecked(false);
  byClass.SetResultsIndex(2);
  ASSERT_TRUE(byClass.SaveSettings());

  EXPECT_EQ(ReadSetting(fStore, K::NationOrClub), 1);
  EXPECT_TRUE(ReadSetting(fStore, K::PrintPenalty));
  EXPECT_EQ(ReadSetting(fStore, K::USSAFISResults), 1);
  EXPECT_TRUE(ReadSetting(fStore, K::AgeClassFirst));
  // Here the middle box means age class first, so the official-results key is never written and
  // reads as its default.
  EXPECT_FALSE(ReadSetting(fStore, K::OfficialResults));
}

// The middle check box keeps a different setting for each kind of report.
TEST_F(ReportOptionsSettingsTest, TheMiddleCheckBoxKeepsTheSettingOfItsMeaning) {
  namespace K = Settings::ReportOptions;
  // Each kind of report maps the middle check box to its own key.
  const struct {
    TReportSetup setup;
    const TBoolSetting* key;
  } cases[] = {{{rtStartList, rtRun1, false, Men, rlUSSA, true}, &K::IncludeClub},
               {{rtResults, rtCombined, false, Men, rlUSSA, true}, &K::OfficialResults},
               {{rtResults, rtCombined, true, Men, rlUSSA, true}, &K::AgeClassFirst},
               {{rtSplits, rtRun1, false, Men, rlUSSA, true}, &K::ShowRunTime}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key->key.toStdString());
    // The section is erased on every pass, so a key left by the previous case cannot make this one
    // pass.
    fStore.EraseSection(K::Section);
    TReportOptions options(c.setup);
    options.LoadSettings(fStore);
    options.SetOfficialChecked(true);
    ASSERT_TRUE(options.SaveSettings());
    // A splits report, whose header box is disabled, saves no header key. The other reports save
    // exactly one.
    EXPECT_EQ(
        fStore.ReadSection(K::Section).filter(QStringLiteral("Show Header"), Qt::CaseInsensitive).size(),
        c.setup.reportType == rtSplits ? 0 : 1);
    // The ticked middle box is written under the key of its meaning and is read back ticked by a
    // fresh object.
    EXPECT_TRUE(ReadSetting(fStore, *c.key));
    TReportOptions again(c.setup);
    again.LoadSettings(fStore);
    EXPECT_TRUE(again.OfficialChecked());
  }
}
