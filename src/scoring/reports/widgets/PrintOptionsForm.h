#pragma once
// "Report Options": the options of one report (TReportOptions), shown once before its first
// pages and again from the preview. The controls are arranged by the options for the kind of
// report; OK keeps what the operator chose, Cancel leaves the options as they were.

#include <functional>

#include "scoring/reports/ReportOptions.h"
#include "ui/CheckDialog.h"

class QCheckBox;
class QPushButton;
class TRadioGroup;

class TPrintOptionsForm : public TCheckDialog {
  Q_OBJECT
 public:
  TPrintOptionsForm(TReportOptions& options, QWidget* parent = nullptr);

  // Help for the report's topic (none by default).
  void SetHelp(std::function<void(QWidget*, int)> showHelp) { fShowHelp = std::move(showHelp); }

  QCheckBox* HeaderCheckBox() const { return fHeader; }
  QCheckBox* OfficialCheckBox() const { return fOfficial; }
  QCheckBox* PenaltyCheckBox() const { return fPenalty; }
  TRadioGroup* ClubNationRadioGroup() const { return fClubNation; }
  TRadioGroup* ResultsRadioGroup() const { return fResults; }
  TRadioGroup* StartBibRadioGroup() const { return fStartBib; }
  QPushButton* OfficialReportBtn() const { return fOfficialReport; }

 protected:
  void InitDialog() override;
  void HelpClicked() override;
  void done(int result) override;

 private:
  void ToControls();
  void FromControls();

  TReportOptions& fOptions;
  TOptionValues fBefore;
  QCheckBox* fHeader;
  QCheckBox* fOfficial;
  QCheckBox* fPenalty;
  TRadioGroup* fClubNation;
  TRadioGroup* fResults;
  TRadioGroup* fStartBib;
  QPushButton* fOfficialReport;
  std::function<void(QWidget*, int)> fShowHelp;
};
