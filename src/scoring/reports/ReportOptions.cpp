/*
 * Works out, for a report setup, what each option control shows and which setting it keeps, and
 * turns the controls' raw values into the answers reports read. ArrangeOptions starts from the
 * designed controls and reshapes them by report type. It may then turn the results group into a
 * gender filter, and it drops the keys of every control not both shown and enabled. TReportOptions
 * re-arranges after each setup change and forces the raw values of some disabled controls. Its
 * settings links are built from the arrangement current at the first LoadSettings, so the setup
 * must be final before loading.
 */
#include "scoring/reports/ReportOptions.h"

#include "app/settings/SettingsKeys.h"
#include "app/settings/SettingsLinks.h"

namespace K = Settings::ReportOptions;

namespace {

bool IsOneRunOrCombined(TResultType t) {
  return t == rtOneRun || t == rtCombined;
}

// A hidden control keeps no key, so no link is made for it and its stored setting stays untouched.
void Hide(TOptionControlState& s) {
  s.visible = false;
  s.boolKey = nullptr;
  s.intKey = nullptr;
}

// Off and disabled: shown for the look of the dialog, meaning nothing here.
void Disable(TOptionControlState& s) {
  // Unlike Hide, the control stays visible.
  s.enabled = false;
  s.boolKey = nullptr;
  s.intKey = nullptr;
}

// The order of the items gives the radio index the values use; for example Club is 0 and Nation is
// 1.
void Items(TOptionControlState& s, std::initializer_list<TMsg> items) {
  s.items.clear();
  for (TMsg m : items) s.items.append(MsgText(m));
}

}  // namespace

TOptionsArrangement ArrangeOptions(const TReportSetup& setup) {
  using C = TOptionControl;
  TOptionsArrangement a;
  // Every level except rlUSSA counts as FIS here.
  const bool fis = setup.raceLevel != rlUSSA;

  // The controls as designed.
  a[C::Header] = {
      true,           true,   MsgText(TMsg::OptionsShowHeader), MsgText(TMsg::OptionsShowHeaderHint), {},
      &K::ShowHeader, nullptr};
  a[C::Official] = {true,
                    true,
                    MsgText(TMsg::OptionsOfficial),
                    MsgText(TMsg::OptionsOfficialHint),
                    {},
                    &K::OfficialResults,
                    nullptr};
  a[C::Penalty] = {true,
                   true,
                   MsgText(TMsg::OptionsIncludePenalty),
                   MsgText(TMsg::OptionsIncludePenaltyHint),
                   {},
                   &K::PrintPenalty,
                   nullptr};
  a[C::ClubNation] = {true, true, MsgText(TMsg::OptionsClubOrNation), {}, {}, nullptr, &K::NationOrClub};
  Items(a[C::ClubNation], {TMsg::OptionsClub, TMsg::OptionsNation});
  a[C::Results] = {true, true, MsgText(TMsg::OptionsResults), {}, {}, nullptr, &K::USSAFISResults};
  Items(a[C::Results], {TMsg::OptionsFIS, TMsg::OptionsUSSS, TMsg::OptionsBoth});
  a[C::StartBib] = {true, true, MsgText(TMsg::OptionsStartOrBib), {}, {}, nullptr, &K::StartOrBib};
  Items(a[C::StartBib], {TMsg::OptionsStart, TMsg::OptionsBib});
  // Designed disabled and without a setting; only start lists and results can enable it.
  a[C::OfficialReport] = {
      true,    false,  MsgText(TMsg::OptionsOfficialReport), MsgText(TMsg::OptionsOfficialReportHint), {},
      nullptr, nullptr};

  auto& official = a[C::Official];
  auto& penalty = a[C::Penalty];
  auto& clubNation = a[C::ClubNation];
  auto& results = a[C::Results];
  const TReportType kind = setup.reportType;
  // The penalty calculation is a results report with rtPenalty and is handled apart from the other
  // results.
  const bool penaltyReport = kind == rtResults && setup.resultType == rtPenalty;

  switch (kind) {
    case rtInit:
      break;
    case rtStartList:
      // On start lists the Official box asks for the club, and the Penalty box asks for DNQs on
      // second runs only.
      official.caption = MsgText(TMsg::OptionsShowClub);
      official.hint = MsgText(TMsg::OptionsShowClubHint);
      official.boolKey = &K::IncludeClub;
      if (setup.resultType == rtRun2) {
        penalty.caption = MsgText(TMsg::OptionsIncludeDNQs);
        penalty.hint = MsgText(TMsg::OptionsIncludeDNQsHint);
        penalty.boolKey = &K::ShowDNQs;
      } else {
        Hide(penalty);
      }
      // The ClubNation group becomes the seed-points choice (FIS 0, USSS 1), keeps no setting and
      // is enabled only for FIS races.
      clubNation.caption = MsgText(TMsg::OptionsSeedPoints);
      Items(clubNation, {TMsg::OptionsFIS, TMsg::OptionsUSSS});
      clubNation.intKey = nullptr;
      clubNation.enabled = fis;
      // Unscored start lists keep the results group; below it becomes the gender filter.
      if (setup.scored) Hide(results);
      Hide(a[C::StartBib]);
      // For example, a first-run start list not by class enables it, while a second-run list
      // disables it.
      a[C::OfficialReport].enabled = setup.resultType == rtRun1 && !setup.ageClassRpt;
      break;
    case rtResults:
      if (penaltyReport) {
        Hide(official);
        Hide(penalty);
        Hide(clubNation);
        Hide(a[C::StartBib]);
        // Only the header and the results group remain, and the results group is enabled only for
        // FIS races.
        results.enabled = fis;
        break;
      }
      if (setup.ageClassRpt) {
        official.caption = MsgText(TMsg::OptionsAgeClassFirst);
        official.hint = MsgText(TMsg::OptionsAgeClassFirstHint);
        official.boolKey = &K::AgeClassFirst;
      }
      // The penalty box stays only for scored one-run or combined results not listed by class.
      if (!(setup.scored && IsOneRunOrCombined(setup.resultType) && !setup.ageClassRpt)) Hide(penalty);
      results.enabled = fis && IsOneRunOrCombined(setup.resultType);
      a[C::OfficialReport].enabled = IsOneRunOrCombined(setup.resultType) && !setup.ageClassRpt;
      break;
    case rtSplits:
    case rtTimes:
      // Splits reuse the Official box for the run time. Times reuse ClubNation for timer A or B,
      // without a setting.
      Disable(a[C::Header]);
      if (kind == rtSplits) {
        official.caption = MsgText(TMsg::OptionsShowRunTime);
        official.hint = MsgText(TMsg::OptionsShowRunTimeHint);
        official.boolKey = &K::ShowRunTime;
        Hide(clubNation);
      } else {
        Hide(official);
        clubNation.caption = MsgText(TMsg::OptionsTimer);
        clubNation.hint = MsgText(TMsg::OptionsTimerHint);
        Items(clubNation, {TMsg::OptionsTimerA, TMsg::OptionsTimerB});
        clubNation.intKey = nullptr;
      }
      Hide(penalty);
      Hide(a[C::StartBib]);
      break;
    case rtTransmittal:
      // Its page header is its own: the race header does not apply.
      Disable(a[C::Header]);
      Hide(official);
      Hide(penalty);
      Hide(clubNation);
      Hide(results);
      Hide(a[C::StartBib]);
      break;
  }

  // Unscored races, splits and times filter on gender instead of choosing the federation.
  const bool genderFilter =
      results.visible && kind != rtInit && (!setup.scored || kind == rtSplits || kind == rtTimes);
  // For example, an unscored results report shows Ladies, Men and Both, enabled only when the
  // race's gender is Both. Gender() later casts the chosen index to TGender.
  if (genderFilter) {
    results.caption = MsgText(TMsg::OptionsGenderFilter);
    results.hint = MsgText(TMsg::OptionsGenderFilterHint);
    Items(results, {TMsg::OptionsLadies, TMsg::OptionsMen, TMsg::OptionsBoth});
    results.enabled = setup.gender == Both;
    results.intKey = nullptr;
    a.genderFilter = true;
  }
  // Only what the operator can change is kept.
  for (auto& s : a.controls) {
    // This also clears the keys of controls disabled by design or by the cases above, such as the
    // seed points on non-FIS races.
    if (!s.Active()) {
      s.boolKey = nullptr;
      s.intKey = nullptr;
    }
  }
  return a;
}

TReportOptions::TReportOptions(QObject* parent) : QObject(parent) {
  // Arranged at once, so a new object already answers for its setup.
  Rearrange();
}

TReportOptions::TReportOptions(const TReportSetup& setup, QObject* parent) : QObject(parent), fSetup(setup) {
  Rearrange();
}

TReportOptions::~TReportOptions() = default;

void TReportOptions::SetSetup(const TReportSetup& setup) {
  fSetup = setup;
  Rearrange();
}

template <class T>
void TReportOptions::Change(T TReportSetup::*field, T value) {
  // Each preset change re-arranges, which can overwrite raw values in Rearrange.
  fSetup.*field = value;
  Rearrange();
}

void TReportOptions::SetAgeClassRpt(bool v) {
  Change(&TReportSetup::ageClassRpt, v);
}
void TReportOptions::SetGenderFiltr(TGender v) {
  Change(&TReportSetup::gender, v);
}
void TReportOptions::SetRaceLevel(TRaceLevel v) {
  Change(&TReportSetup::raceLevel, v);
}
void TReportOptions::SetReportType(TReportType v) {
  Change(&TReportSetup::reportType, v);
}
void TReportOptions::SetResultType(TResultType v) {
  Change(&TReportSetup::resultType, v);
}
void TReportOptions::SetScored(bool v) {
  Change(&TReportSetup::scored, v);
}

void TReportOptions::Rearrange() {
  using C = TOptionControl;
  // The arrangement is rebuilt whole; the values are kept except where a disabled control forces
  // one below.
  fArrangement = ArrangeOptions(fSetup);
  // A disabled control shows what it answers.
  const bool fis = fSetup.raceLevel != rlUSSA;
  if (fArrangement.genderFilter) {
    // The filter shows the race's gender as its index.
    fValues.results = fSetup.gender;
  } else if (fArrangement[C::Results].visible && !fArrangement[C::Results].enabled) {
    // A disabled federation group shows the race's level: 0 (FIS) for FIS races, 1 (USSS)
    // otherwise.
    fValues.results = fis ? 0 : 1;
  }
  // Disabled seed points, as on non-FIS races, show USSS at index 1.
  if (fSetup.reportType == rtStartList && !fArrangement[C::ClubNation].enabled) fValues.clubNation = 1;
  // Times reset the timer choice to A on every re-arrangement.
  if (fSetup.reportType == rtTimes) fValues.clubNation = 0;
  // A disabled header box shows unchecked.
  if (!fArrangement[C::Header].enabled) fValues.header = false;
}

bool TReportOptions::IsResults() const {
  return fSetup.reportType == rtResults && fSetup.resultType != rtPenalty;
}

void TReportOptions::LoadSettings(IPersistenceServer& store) {
  // Links are made only once, so a later setup change does not relink the controls.
  if (!fLinks) {
    fLinks = new TSettingsLinkList(this);
    // These names must match the Q_PROPERTY declarations, since the links reach the values through
    // them. OfficialReport has no property.
    static constexpr struct {
      TOptionControl control;
      const char* property;
    } kProps[] = {
        {TOptionControl::Header, "headerChecked"},   {TOptionControl::Official, "officialChecked"},
        {TOptionControl::Penalty, "penaltyChecked"}, {TOptionControl::ClubNation, "clubNationIndex"},
        {TOptionControl::Results, "resultsIndex"},   {TOptionControl::StartBib, "startBibIndex"}};
    for (const auto& p : kProps) {
      const TOptionControlState& s = State(p.control);
      // The design value of the control is the default of its setting.
      if (s.boolKey) {
        setProperty(p.property, s.boolKey->def);
        fLinks->Add(new TBoolLink(this, p.property, store, s.boolKey->section, s.boolKey->key));
      } else if (s.intKey) {
        setProperty(p.property, s.intKey->def);
        fLinks->Add(new TIntegerLink(this, p.property, store, s.intKey->section, s.intKey->key));
      }
    }
  }
  // Each call reloads every link, not only the first.
  fLinks->Load();
}

bool TReportOptions::SaveSettings() {
  // Without links, because nothing was loaded, there is nothing to save and the call succeeds.
  return !fLinks || fLinks->Save();
}

void TReportOptions::OfficialReport() {
  using C = TOptionControl;
  // Only active controls are set, so hidden or disabled ones keep their raw values.
  if (State(C::Header).Active()) fValues.header = true;
  if (IsResults()) {
    // By-class results use the Official box for class-first sorting, which Official Report leaves
    // alone.
    if (State(C::Official).Active() && !fSetup.ageClassRpt) fValues.official = true;
    if (State(C::Penalty).Active()) fValues.penalty = true;
  }
}

bool TReportOptions::ShowHeader() const {
  return State(TOptionControl::Header).Active() && fValues.header;
}

bool TReportOptions::Official() const {
  // Official and SortCls1st read the same box; ageClassRpt picks which of them can answer true.
  return IsResults() && !fSetup.ageClassRpt && State(TOptionControl::Official).Active() && fValues.official;
}

bool TReportOptions::SortCls1st() const {
  return IsResults() && fSetup.ageClassRpt && State(TOptionControl::Official).Active() && fValues.official;
}

bool TReportOptions::Penalty() const {
  return IsResults() && State(TOptionControl::Penalty).Active() && fValues.penalty;
}

bool TReportOptions::ShowClub() const {
  // Start lists read the club from the Official box; results read it from the ClubNation group,
  // where index 0 is Club.
  if (fSetup.reportType == rtStartList) return State(TOptionControl::Official).Active() && fValues.official;
  if (IsResults()) return State(TOptionControl::ClubNation).Active() && fValues.clubNation == 0;
  return false;
}

bool TReportOptions::ShowDNQ() const {
  return fSetup.reportType == rtStartList && State(TOptionControl::Penalty).Active() && fValues.penalty;
}

bool TReportOptions::BibOnResult() const {
  return IsResults() && State(TOptionControl::StartBib).Active() && fValues.startBib == 1;
}

bool TReportOptions::FISResults() const {
  const auto& s = State(TOptionControl::Results);
  // An active federation group gives 0 FIS, 1 USSS and 2 both; otherwise the race level decides.
  // For example, at rlUSSA with the group hidden, FISResults is false and USSAResults is true.
  if (s.Active() && !fArrangement.genderFilter) return fValues.results == 0 || fValues.results == 2;
  return fSetup.raceLevel != rlUSSA;
}

bool TReportOptions::USSAResults() const {
  const auto& s = State(TOptionControl::Results);
  if (s.Active() && !fArrangement.genderFilter) return fValues.results == 1 || fValues.results == 2;
  return fSetup.raceLevel == rlUSSA;
}

bool TReportOptions::USSASeedPts() const {
  if (fSetup.reportType != rtStartList) return false;
  // Index 1 is USSS in the seed-points items.
  if (State(TOptionControl::ClubNation).Active()) return fValues.clubNation == 1;
  return fSetup.raceLevel == rlUSSA;
}

bool TReportOptions::ShowRunTime() const {
  return fSetup.reportType == rtSplits && State(TOptionControl::Official).Active() && fValues.official;
}

bool TReportOptions::TimerBTimes() const {
  // Index 1 is timer B.
  return fSetup.reportType == rtTimes && State(TOptionControl::ClubNation).Active() &&
         fValues.clubNation == 1;
}

TGender TReportOptions::Gender() const {
  const auto& s = State(TOptionControl::Results);
  // Without the filter the report gets Both, meaning no filtering.
  if (!fArrangement.genderFilter || !s.visible) return Both;
  // The filter is disabled only when the race's gender is not Both, and then that gender applies.
  if (!s.enabled) return fSetup.gender;
  // Indexes outside 0..2 fall back to Both.
  return fValues.results >= 0 && fValues.results <= 2 ? static_cast<TGender>(fValues.results) : Both;
}
