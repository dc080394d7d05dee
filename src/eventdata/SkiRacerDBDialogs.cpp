// The event database: the records of the race-information and forerunner dialogs.
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDBInternal.h"
#include "eventdata/ManageDialog.h"

namespace {

// The slots as a dialog gets them: no run times, so that a later save keeps each slot's own.
void WithoutRunTimes(TForerunnerArray& entries) {
  for (TSkiRacerRecord& e : entries) e.srRunTime = nullptr;
}

}  // namespace

// Gathers the current race's run settings. frIsFIS is true for every race that is not a USSA race,
// and the forerunner slots are left as constructed.
TForerunnersRecord TSkiRacerDB::RunSettings() {
  TForerunnersRecord fr;
  fr.frRaceState = RaceState();
  fr.frRunOrder = RunOrder();
  fr.frScored = Scored();
  fr.frIsFIS = !IsUSSARace();
  fr.frRun2Count = static_cast<SkierRange>(Run2Count());
  fr.frBibboSeed = static_cast<TopSeedRange>(BibboSeed());
  fr.frTopSeed = static_cast<TopSeedRange>(TopSeed());
  return fr;
}

// Only run order, second-run count, bibbo seed, top seed and the given state come from settings;
// the rest of the race info is kept as in fInfo.
void TSkiRacerDB::SaveRunSettings(const TForerunnersRecord& settings, TRaceState state) {
  TFISRaceInfoRecord info = fInfo;
  info.friRaceInfo.riRunOrder = settings.frRunOrder;
  info.friRaceInfo.riRun2Count = settings.frRun2Count;
  info.friRaceInfo.riBibboSeed = settings.frBibboSeed;
  info.friTopSeed = settings.frTopSeed;
  info.friRaceInfo.riRaceState = state;
  SetRaceInfo(0, info);
}

// Only the forerunners of the run that RunNumber selects now are loaded.
void TSkiRacerDB::LoadForerunners(IManageDialog& form) {
  TForerunnersRecord fr = RunSettings();
  ReadRunForerunners(fr.frForerunners);
  WithoutRunTimes(fr.frForerunners);
  form.CopyToDialog(fr);
}

void TSkiRacerDB::SaveForerunners(IManageDialog& form, bool saveForerunners) {
  TForerunnersRecord fr;
  form.CopyFromDialog(fr);
  // The stored state comes from RunRaceState, given the dialog's state and the count of racers not
  // DNS. Slots are written only when saveForerunners is set.
  SaveRunSettings(fr, RunRaceState(fr.frRaceState, GetNonDNSRacerCnt()));
  if (saveForerunners) SaveRunForerunners(fr.frForerunners);
}

void TSkiRacerDB::LoadDialogRecord(IManageDialog& form) {
  TFISWithForerunners r;
  r.fwfFISRaceInfo = fInfo;
  // A start time below zero is unset; it is shown as a fraction of a day, so 10/24 is 10:00 for
  // run 1 and 13/24 is 13:00 for run 2.
  if (r.fwfFISRaceInfo.friRunData[0].rrdStartTime < 0) r.fwfFISRaceInfo.friRunData[0].rrdStartTime = 10.0 / 24.0;
  if (r.fwfFISRaceInfo.friRunData[1].rrdStartTime < 0) r.fwfFISRaceInfo.friRunData[1].rrdStartTime = 13.0 / 24.0;
  const TRaceState state = RaceState();
  // The temporary state is restored on both paths, so a failed read leaves the race state as it
  // was.
  try {
    SetTempRaceState(rsLoadRun1);
    ReadRunForerunners(r.fwfForerunners1);
    SetTempRaceState(rsLoadRun2);
    ReadRunForerunners(r.fwfForerunners2);
  } catch (...) {
    SetTempRaceState(state);
    throw;
  }
  SetTempRaceState(state);
  WithoutRunTimes(r.fwfForerunners1);
  WithoutRunTimes(r.fwfForerunners2);
  form.CopyToDialog(r);
}

void TSkiRacerDB::SaveDialogRecord(IManageDialog& form) {
  TFISWithForerunners r;
  form.CopyFromDialog(r);
  const TFISRaceInfoRecord before = fInfo;
  TFISRaceInfoRecord info = r.fwfFISRaceInfo;
  info.friRaceInfo.riRaceState = before.friRaceInfo.riRaceState;  // not the dialog's to change
  try {
    // fInfo takes the new values before the forerunners are written, and SetRaceInfo writes them
    // last, after the state is restored.
    fInfo = info;
    SetTempRaceState(rsLoadRun1);
    SaveRunForerunners(r.fwfForerunners1);
    SetTempRaceState(rsLoadRun2);
    SaveRunForerunners(r.fwfForerunners2);
    SetTempRaceState(before.friRaceInfo.riRaceState);
    SetRaceInfo(0, info);
  } catch (...) {
    // Memory keeps what the file has.
    fInfo = before;
    throw;
  }
}
