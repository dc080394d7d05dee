/*
 * Table test of UpdateActionStates: each case starts from the OpenFile inputs, changes some of
 * them in setup, and then checks every one of the kMainActionCount actions against the case's set
 * of enabled commands. Most sets are derived from the two baselines kNoFile and kOpenRun1 with
 * With. All mismatches of a case are gathered into one failure message, using kNames to turn an
 * enum index into a readable name.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <set>

#include "app/logic/ActionStates.h"

namespace {

using A = TMainAction;

// Read by enum index through static_cast, so the order must follow TMainAction. The static_assert
// below checks only the count, not the order.
const char* const kNames[] = {
    "FileNew",         "FileOpen",          "RecentFiles",       "FileSave",        "FileSaveAs",
    "FileSaveResults", "FileImport",        "FileExport",        "FileExportExcel", "FileExit",
    "EditMove",        "EditNewRacer",      "EditRacer",         "EditRacerEET",    "EditAddRacer",
    "EditAddOldRacer", "EditDeleteRacer",   "EditUndeleteRacer", "EditPurgeRacers", "StyleMenu",
    "RaceAdd",         "RaceCopy",          "RaceDelete",        "RaceAssign",      "RaceAssignStart",
    "RaceInformation", "RaceMarkLosers",    "RaceReloadPts",     "RaceTimeRun",     "RaceSetupTimer",
    "RacePodex",       "RaceSelector",      "ReportRun1",        "ReportRun2",      "ReportResults",
    "ReportPenalty",   "ReportTransmittal", "ReportCustom",      "SortFile",        "SortRun2",
    "SortRacePoints",
};
static_assert(std::size(kNames) == kMainActionCount);

// An open current file of 20 racers, two-run race shown in run 1, two races, nothing timed.
TActionInputs OpenFile() {
  TActionInputs in;
  in.fileOpen = true;
  in.racerCount = 20;
  in.fileVersion = sfv3s20;
  in.raceCount = 2;
  return in;
}

// With no file open, only these six commands are on.
const std::set<A> kNoFile = {A::FileNew,        A::FileOpen,  A::RecentFiles,
                             A::RaceSetupTimer, A::StyleMenu, A::FileExit};

const std::set<A> kOpenRun1 = {
    A::FileNew,         A::FileOpen,        A::RecentFiles,     A::RaceSetupTimer,    A::StyleMenu,
    A::FileExit,        A::FileSave,        A::EditAddRacer,    A::EditAddOldRacer,   A::FileSaveAs,
    A::FileSaveResults, A::FileImport,      A::FileExport,      A::EditUndeleteRacer, A::EditPurgeRacers,
    A::RaceInformation, A::FileExportExcel, A::RaceAdd,         A::RaceCopy,          A::RaceReloadPts,
    A::RaceSelector,    A::RaceDelete,      A::EditDeleteRacer, A::RaceAssign,        A::RaceAssignStart,
    A::EditNewRacer,    A::EditRacer,       A::EditRacerEET,    A::RaceMarkLosers,    A::RaceTimeRun,
    A::RacePodex,       A::EditMove,        A::ReportRun1,      A::ReportTransmittal, A::ReportCustom,
    A::SortFile,
};

// Takes the set by value and returns the changed copy. Removals run after additions, so an action
// in both lists ends up off.
std::set<A> With(std::set<A> s, std::initializer_list<A> add, std::initializer_list<A> remove = {}) {
  for (A a : add) s.insert(a);
  for (A a : remove) s.erase(a);
  return s;
}

struct TCase {
  const char* name;
  std::function<void(TActionInputs&)> setup;
  std::set<A> enabled;
};

class ActionStatesTable : public testing::TestWithParam<TCase> {};

// The message names each command with its actual state: if RaceDelete should be on but is not, it
// reads "RaceDelete off".
TEST_P(ActionStatesTable, EnablesExactlyTheListedCommands) {
  const TCase& c = GetParam();
  TActionInputs in = OpenFile();
  c.setup(in);
  const TActionStates s = UpdateActionStates(in);
  QStringList wrong;
  for (std::size_t i = 0; i < kMainActionCount; ++i) {
    const A a = static_cast<A>(i);
    const bool expected = c.enabled.count(a) > 0;
    if (s[a] != expected)
      wrong << QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[i]), expected ? "off" : "on");
  }
  EXPECT_TRUE(wrong.isEmpty()) << c.name << ": " << wrong.join(QStringLiteral(", ")).toStdString();
}

const TCase kCases[] = {
    {"no file", [](TActionInputs& in) { in = TActionInputs{}; }, kNoFile},
    {"no file, scored flag left over",
     [](TActionInputs& in) {
       in = TActionInputs{};
       // The scored flag alone enables ReportPenalty, even with no file.
       in.scored = true;
     },
     With(kNoFile, {A::ReportPenalty})},
    {"open, run 1 of a two-run race", [](TActionInputs&) {}, kOpenRun1},
    {"only one race: no delete race", [](TActionInputs& in) { in.raceCount = 1; },
     With(kOpenRun1, {}, {A::RaceDelete})},
    {"run 2 shown", [](TActionInputs& in) { in.raceRun = 2; },
     With(kOpenRun1, {A::ReportRun2, A::ReportResults, A::SortRun2, A::SortRacePoints})},
    {"one-run race", [](TActionInputs& in) { in.raceRuns = 1; },
     With(kOpenRun1, {A::ReportResults, A::SortRacePoints}, {A::RaceMarkLosers})},
    {"scored race", [](TActionInputs& in) { in.scored = true; }, With(kOpenRun1, {A::ReportPenalty})},
    {"no racers", [](TActionInputs& in) { in.racerCount = 0; },
     With(kOpenRun1, {},
          {A::EditDeleteRacer, A::RaceAssign, A::RaceAssignStart, A::EditNewRacer, A::EditRacer,
           A::EditRacerEET, A::RaceMarkLosers, A::EditMove, A::ReportRun1})},
    {"one racer", [](TActionInputs& in) { in.racerCount = 1; },
     With(kOpenRun1, {}, {A::RaceMarkLosers, A::EditMove})},
    {"move mode", [](TActionInputs& in) { in.moveMode = true; }, With(kOpenRun1, {}, {A::EditMove})},
    {"live results connected", [](TActionInputs& in) { in.liveConnected = true; },
     With(kOpenRun1, {}, {A::RaceTimeRun, A::RacePodex})},
    {"format 2.10: everything", [](TActionInputs& in) { in.fileVersion = sfv2s10; }, kOpenRun1},
    {"format 2.00: no live results", [](TActionInputs& in) { in.fileVersion = sfv2s00; },
     With(kOpenRun1, {}, {A::RacePodex})},
    {"format 1.00: no race commands", [](TActionInputs& in) { in.fileVersion = sfv1s00; },
     With(kOpenRun1, {},
          {A::RacePodex, A::FileExportExcel, A::RaceAdd, A::RaceCopy, A::RaceReloadPts, A::RaceSelector,
           A::RaceDelete})},
    {"run timed",
     [](TActionInputs& in) { in.timing = true; },
     {A::FileSave, A::EditAddRacer, A::EditAddOldRacer, A::EditNewRacer, A::EditRacer, A::EditRacerEET,
      A::EditMove, A::ReportRun1, A::ReportTransmittal, A::ReportCustom, A::SortFile}},
    {"timer on line, no run timed",
     [](TActionInputs& in) { in.timerOnLine = true; },
     {A::FileExit, A::EditMove, A::ReportRun1, A::ReportTransmittal, A::ReportCustom, A::SortFile}},
    {"timing without a file",
     [](TActionInputs& in) {
       in = TActionInputs{};
       // Timing with no file leaves nothing enabled, not even FileNew or FileExit.
       in.timing = true;
     },
     {}},
};

// gtest parameter names may hold only letters, digits and underscores, so cases are named case0,
// case1 and so on. The readable name appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(Commands, ActionStatesTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
