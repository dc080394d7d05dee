#pragma once
// The options of one report, as the report options dialog shows them and the report reads
// them. The dialog's seven controls change meaning with the kind of report, its result type,
// the race's level, whether the race is scored and whether the list is by class; Arrange
// works out each control's caption, hint, items, whether it is shown and enabled and which
// setting it keeps. The values are the controls' raw values (a box checked, an item chosen);
// the answers (ShowHeader, Penalty, FISResults, ...) read them through the arrangement, so a
// control that is hidden or disabled answers off, or the race's own level for the results
// group, whatever its stored setting says (the setting itself stays as it was).
//
// The settings are kept through settings links on this object's properties, section
// "Report Options": loaded before the dialog shows, saved when the report ends. Only shown
// and enabled controls are linked. Logic only; used on the user-interface thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "common/Messages.h"
#include "eventdata/Enums.h"
#include "scoring/ResultRanking.h"

class IPersistenceServer;
class TSettingsLinkList;
struct TBoolSetting;
struct TIntegerSetting;

enum TReportType : uint8_t { rtInit, rtStartList, rtResults, rtSplits, rtTimes, rtTransmittal };

// What a report presets its options with. Start lists give the run as rtRun1 or rtRun2, the
// penalty calculation is rtResults with rtPenalty.
struct TReportSetup {
  TReportType reportType = rtInit;
  TResultType resultType = rtCombined;
  bool ageClassRpt = false;
  TGender gender = Both;  // the race's
  TRaceLevel raceLevel = rlUSSA;
  bool scored = true;
  int helpContext = 0;
};

enum class TOptionControl { Header, Official, Penalty, ClubNation, Results, StartBib, OfficialReport };
constexpr int kOptionControlCount = 7;

struct TOptionControlState {
  bool visible = true;
  bool enabled = true;
  QString caption;
  QString hint;
  QStringList items;                        // radio groups
  const TBoolSetting* boolKey = nullptr;    // check boxes
  const TIntegerSetting* intKey = nullptr;  // radio groups
  bool Active() const { return visible && enabled; }
};

struct TOptionsArrangement {
  std::array<TOptionControlState, kOptionControlCount> controls;
  bool genderFilter = false;  // the results group filters on gender
  const TOptionControlState& operator[](TOptionControl c) const { return controls[static_cast<int>(c)]; }
  TOptionControlState& operator[](TOptionControl c) { return controls[static_cast<int>(c)]; }
};

TOptionsArrangement ArrangeOptions(const TReportSetup& setup);

// The raw values of the controls.
struct TOptionValues {
  bool header = false;
  bool official = false;
  bool penalty = false;
  int clubNation = 1;  // "Nation"
  int results = 0;     // "FIS"
  int startBib = 0;    // "Start #"
  friend bool operator==(const TOptionValues&, const TOptionValues&) = default;
};

class TReportOptions : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool headerChecked READ HeaderChecked WRITE SetHeaderChecked)
  Q_PROPERTY(bool officialChecked READ OfficialChecked WRITE SetOfficialChecked)
  Q_PROPERTY(bool penaltyChecked READ PenaltyChecked WRITE SetPenaltyChecked)
  Q_PROPERTY(int clubNationIndex READ ClubNationIndex WRITE SetClubNationIndex)
  Q_PROPERTY(int resultsIndex READ ResultsIndex WRITE SetResultsIndex)
  Q_PROPERTY(int startBibIndex READ StartBibIndex WRITE SetStartBibIndex)

 public:
  explicit TReportOptions(QObject* parent = nullptr);
  explicit TReportOptions(const TReportSetup& setup, QObject* parent = nullptr);
  ~TReportOptions() override;

  // The presets; each re-arranges the controls.
  void SetSetup(const TReportSetup& setup);
  const TReportSetup& Setup() const { return fSetup; }
  void SetAgeClassRpt(bool v);
  void SetGenderFiltr(TGender v);
  void SetRaceLevel(TRaceLevel v);
  void SetReportType(TReportType v);
  void SetResultType(TResultType v);
  void SetScored(bool v);

  const TOptionsArrangement& Arrangement() const { return fArrangement; }
  const TOptionControlState& State(TOptionControl c) const { return fArrangement[c]; }

  const TOptionValues& Values() const { return fValues; }
  void SetValues(const TOptionValues& values) { fValues = values; }
  bool HeaderChecked() const { return fValues.header; }
  void SetHeaderChecked(bool v) { fValues.header = v; }
  bool OfficialChecked() const { return fValues.official; }
  void SetOfficialChecked(bool v) { fValues.official = v; }
  bool PenaltyChecked() const { return fValues.penalty; }
  void SetPenaltyChecked(bool v) { fValues.penalty = v; }
  int ClubNationIndex() const { return fValues.clubNation; }
  void SetClubNationIndex(int v) { fValues.clubNation = v; }
  int ResultsIndex() const { return fValues.results; }
  void SetResultsIndex(int v) { fValues.results = v; }
  int StartBibIndex() const { return fValues.startBib; }
  void SetStartBibIndex(int v) { fValues.startBib = v; }

  // The settings of the shown and enabled controls: links made on the first load.
  void LoadSettings(IPersistenceServer& store);
  // Writes them back; false when the store failed (the error was shown).
  bool SaveSettings();

  // "Official Report": show the header and, for results, official results and (when it can be
  // chosen) the penalty calculation.
  void OfficialReport();

  // The answers the report reads.
  bool ShowHeader() const;
  bool Official() const;
  bool SortCls1st() const;
  bool Penalty() const;
  bool ShowClub() const;
  bool ShowDNQ() const;
  bool BibOnResult() const;
  bool FISResults() const;
  bool USSAResults() const;
  bool USSASeedPts() const;
  bool ShowRunTime() const;
  bool TimerBTimes() const;
  TGender Gender() const;

 private:
  template <class T>
  void Change(T TReportSetup::*field, T value);
  void Rearrange();
  bool IsResults() const;

  TReportSetup fSetup;
  TOptionsArrangement fArrangement;
  TOptionValues fValues;
  TSettingsLinkList* fLinks = nullptr;
};
