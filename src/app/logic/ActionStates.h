#pragma once
// Which command of the main window is available when: one pure function of the window's
// state, so the whole table can be checked without a window.

#include <array>
#include <cstddef>

#include "eventdata/Enums.h"

enum class TMainAction {
  FileNew,
  FileOpen,
  RecentFiles,
  FileSave,
  FileSaveAs,
  FileSaveResults,
  FileImport,
  FileExport,
  FileExportExcel,
  FileExit,
  EditMove,
  EditNewRacer,
  EditRacer,
  EditRacerEET,
  EditAddRacer,
  EditAddOldRacer,
  EditDeleteRacer,
  EditUndeleteRacer,
  EditPurgeRacers,
  StyleMenu,
  RaceAdd,
  RaceCopy,
  RaceDelete,
  RaceAssign,
  RaceAssignStart,
  RaceInformation,
  RaceMarkLosers,
  RaceReloadPts,
  RaceTimeRun,
  RaceSetupTimer,
  RacePodex,
  RaceSelector,
  ReportRun1,
  ReportRun2,
  ReportResults,
  ReportPenalty,
  ReportTransmittal,
  ReportCustom,
  SortFile,        // the sorts that need only an open file (start order, name, run 1, bracket, ...)
  SortRun2,        // Combined, Run 2
  SortRacePoints,  // Race Points
  Count
};
inline constexpr std::size_t kMainActionCount = static_cast<std::size_t>(TMainAction::Count);

struct TActionInputs {
  bool fileOpen = false;     // an event file is open
  bool timing = false;       // a run is timed (the window's Timing property)
  bool timerOnLine = false;  // a timer connection is on line
  int racerCount = 0;        // racers shown in the grid
  TSkiFileVersion fileVersion = sfvInvalid;
  int raceCount = 0;           // races in the open file
  bool liveConnected = false;  // the timing window is connected to the live-results service
  bool moveMode = false;
  int raceRun = 1;   // run shown in the grid
  int raceRuns = 2;  // runs of the race type
  bool scored = false;
};

class TActionStates {
 public:
  bool operator[](TMainAction a) const { return fEnabled[static_cast<std::size_t>(a)]; }
  bool& operator[](TMainAction a) { return fEnabled[static_cast<std::size_t>(a)]; }

 private:
  std::array<bool, kMainActionCount> fEnabled{};
};

TActionStates UpdateActionStates(const TActionInputs& in);
