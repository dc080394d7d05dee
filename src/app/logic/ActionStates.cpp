/*
 * Derives each main-window command's enabled flag from one TActionInputs snapshot and reads no
 * other state.
 */
#include "app/logic/ActionStates.h"

TActionStates UpdateActionStates(const TActionInputs& in) {
  using A = TMainAction;
  const bool O = in.fileOpen;
  const bool L = in.timerOnLine;
  // A timer on line counts as timing, so with a timer connected the file and race commands lock
  // even before a run starts. FileExit alone looks at timing only.
  const bool T = in.timing || in.timerOnLine;
  const bool C = in.liveConnected;
  const int N = in.racerCount;
  const int V = static_cast<int>(in.fileVersion);
  const bool run2Shown = in.raceRun == 2;
  // Results need run 2 to be shown, or a race type with one run.
  const bool resultsReady = run2Shown || in.raceRuns == 1;

  TActionStates s;
  for (A a : {A::FileNew, A::FileOpen, A::RecentFiles, A::RaceSetupTimer, A::StyleMenu}) s[a] = !T;
  for (A a : {A::FileSave, A::EditAddRacer, A::EditAddOldRacer}) s[a] = O && !L;
  for (A a : {A::FileSaveAs, A::FileSaveResults, A::FileImport, A::FileExport, A::EditUndeleteRacer,
              A::EditPurgeRacers, A::RaceInformation})
    s[a] = O && !T;
  for (A a : {A::FileExportExcel, A::RaceAdd, A::RaceCopy, A::RaceReloadPts, A::RaceSelector})
    s[a] = O && !T && V >= sfv2s00;
  // More than one race is required, so the last race cannot be deleted.
  s[A::RaceDelete] = O && !T && V >= sfv2s00 && in.raceCount > 1;
  for (A a : {A::EditDeleteRacer, A::RaceAssign, A::RaceAssignStart}) s[a] = !T && O && N > 0;
  for (A a : {A::EditNewRacer, A::EditRacer, A::EditRacerEET}) s[a] = O && N > 0 && !L;
  s[A::RaceMarkLosers] = !T && O && N > 1 && in.raceRuns == 2;
  s[A::RaceTimeRun] = O && !T && !C;
  // This needs a version strictly newer than sfv2s00, unlike the >= checks above.
  s[A::RacePodex] = O && !T && V > sfv2s00 && !C;
  s[A::FileExit] = !in.timing;
  s[A::EditMove] = O && N > 1 && !in.moveMode;
  s[A::ReportRun1] = O && N > 0;
  s[A::ReportTransmittal] = O;
  s[A::ReportCustom] = O;
  s[A::ReportRun2] = O && N > 0 && run2Shown;
  s[A::ReportResults] = O && N > 0 && resultsReady;
  s[A::ReportPenalty] = in.scored;
  s[A::SortFile] = O;
  s[A::SortRun2] = O && run2Shown;
  s[A::SortRacePoints] = O && resultsReady;
  return s;
}
