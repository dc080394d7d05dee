/*
 * Drives the print-options dialog on the offscreen test application: each test arms a script with
 * WhenModal, then calls Execute, and the script inspects the controls, clicks them as an operator
 * would and ends by pressing OK or Cancel. Afterwards the TReportOptions the form was built on is
 * read back, option by option or through Answers, which packs every option into one short string
 * so a whole table row compares at once. The same accessor stands for different options in
 * different reports, so the table pins the captions as well as the results.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "UiTestApp.h"
#include "scoring/reports/widgets/PrintOptionsForm.h"
#include "ui/RadioGroup.h"

namespace {

// The answers the report reads, as letters for those that are on.
std::string Answers(const TReportOptions& o) {
  // Letters are appended in the fixed order of the array, so an expected string lists them in that
  // order; after the slash the gender indexes "WMB", so a women's race gives 'W', as in the splits
  // row "FR/W".
  std::string s;
  const std::pair<bool, char> answers[] = {
      {o.ShowHeader(), 'H'},  {o.Official(), 'O'},    {o.SortCls1st(), 'A'},  {o.Penalty(), 'P'},
      {o.ShowClub(), 'C'},    {o.ShowDNQ(), 'Q'},     {o.BibOnResult(), 'B'}, {o.FISResults(), 'F'},
      {o.USSAResults(), 'U'}, {o.USSASeedPts(), 'S'}, {o.ShowRunTime(), 'R'}, {o.TimerBTimes(), 'T'}};
  for (const auto& [on, letter] : answers)
    if (on) s += letter;
  return s + "/" + "WMB"[o.Gender()];
}

class PrintOptionsFormTest : public TUiTest {
 protected:
  // Opens the dialog for real and runs script inside it; the script closes it.
  static bool Run(TPrintOptionsForm& form, std::function<void()> script) {
    // The script is queued before Execute because the dialog runs modally inside it; *ran stays
    // false if the dialog never became modal and the script never ran.
    auto ran = WhenModal(&form, std::move(script));
    const bool ok = form.Execute();
    EXPECT_TRUE(*ran) << "the dialog did not come up";
    return ok;
  }
  // On the left of the button, where a radio button's mark is.
  static void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  // Both buttons are found by object name; renaming them in the form makes these return null.
  static QAbstractButton* OK(TPrintOptionsForm& form) {
    return form.findChild<QPushButton*>(QStringLiteral("OKBtn"));
  }
  static QAbstractButton* Cancel(TPrintOptionsForm& form) {
    return form.findChild<QPushButton*>(QStringLiteral("CancelBtn"));
  }
};

}  // namespace

// Each kind of report as the operator sees it: which controls are there (hidden "-",
// disabled "d", enabled "e"), their captions, and what the report reads after ticking every
// box that can be ticked and choosing the last item of every group that can be changed.
TEST_F(PrintOptionsFormTest, ControlsAndAnswersByReport) {
  const struct {
    const char* what;
    TReportSetup setup;
    // One character per control, in the order of the controls array below: in "ee-d--e" the header
    // and official boxes are enabled, penalty is hidden, the club/nation group is shown but
    // disabled, results and start/bib are hidden and the official report button is enabled.
    const char* shown;  // header, official, penalty, club/nation, results, start/bib, official report
    const char* captions;
    // Includes options that are on without any click: in the transmittal row only the header box
    // is shown, and it is disabled, yet U is set.
    const char* answers;
  } rows[] = {
      {"start list run 1, USSA",
       {rtStartList, rtRun1, false, Men, rlUSSA, true},
       "ee-d--e",
       "Show Header|Show club|USSS or FIS",
       "HCUS/B"},
      {"combined results, FIS",
       {rtResults, rtCombined, false, Men, rlNorAm, true},
       "eeeeeee",
       "Show Header|Official|Include penalty|Club or Nation|USSS / FIS|Start or Bib",
       "HOPBFU/B"},
      {"combined results, FIS, by class",
       {rtResults, rtCombined, true, Men, rlNorAm, true},
       "ee-eeed",
       "Show Header|Age Class\nSorted First|Club or Nation|USSS / FIS|Start or Bib",
       "HABFU/B"},
      {"run 1 results, FIS",
       {rtResults, rtRun1, false, Men, rlNorAm, true},
       "ee-eded",
       "Show Header|Official|Club or Nation|USSS / FIS|Start or Bib",
       "HOBF/B"},
      {"combined results, unscored",
       {rtResults, rtCombined, false, Both, rlUSSA, false},
       "ee-eeee",
       "Show Header|Official|Club or Nation|Gender Filter|Start or Bib",
       "HOBU/B"},
      {"splits, race for women",
       {rtSplits, rtRun1, false, Women, rlNorAm, true},
       "de--d-d",
       "Show Header|Show run time|Gender Filter",
       "FR/W"},
      {"times, both genders",
       {rtTimes, rtRun1, false, Both, rlUSSA, true},
       "d--ee-d",
       "Show Header|Timer|Gender Filter",
       "UT/B"},
      {"penalty, FIS",
       {rtResults, rtPenalty, false, Men, rlNorAm, true},
       "e---e-d",
       "Show Header|USSS / FIS",
       "HFU/B"},
      {"transmittal",
       {rtTransmittal, rtCombined, false, Both, rlUSSA, true},
       "d-----d",
       "Show Header",
       "U/B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TReportOptions options(row.setup);
    TPrintOptionsForm form(options);
    std::string shown;
    QStringList captions;
    const bool ok = Run(form, [&] {
      // The accessors keep their names whatever the report: in the start-list row the second box
      // is captioned "Show club", and ticking it sets ShowClub ('C'), not Official.
      QWidget* controls[] = {form.HeaderCheckBox(),       form.OfficialCheckBox(),  form.PenaltyCheckBox(),
                             form.ClubNationRadioGroup(), form.ResultsRadioGroup(), form.StartBibRadioGroup(),
                             form.OfficialReportBtn()};
      for (QWidget* w : controls) {
        shown += !w->isVisible() ? '-' : w->isEnabled() ? 'e' : 'd';
        // The official report button is left out of the captions and never clicked, because
        // clicking it ticks other boxes itself, as the next test shows.
        if (!w->isVisible() || w == form.OfficialReportBtn()) continue;
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
          captions.append(box->text());
          // Captions are taken from disabled controls too; only enabled ones are changed.
          if (box->isEnabled()) box->setChecked(true);
        } else if (auto* group = qobject_cast<TRadioGroup*>(w)) {
          captions.append(group->title());
          if (group->isEnabled())
            Click(group->findChild<QAbstractButton*>(group->objectName() + "Item" +
                                                     QString::number(group->Items().size() - 1)));
        }
      }
      Click(OK(form));
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(captions.join(QLatin1Char('|')), QString::fromUtf8(row.captions));
    EXPECT_EQ(Answers(options), row.answers);
  }
}

TEST_F(PrintOptionsFormTest, OfficialReportAndGenderPreset) {
  // An unscored women's race, where the results group becomes a gender filter.
  TReportOptions options({rtResults, rtOneRun, false, Women, rlNorAm, false});
  TPrintOptionsForm form(options);
  Run(form, [&] {
    EXPECT_EQ(form.OfficialReportBtn()->text(), QStringLiteral("Official Report"));
    EXPECT_EQ(form.OfficialReportBtn()->toolTip(), QStringLiteral("Select settings for official report"));
    // An unscored race filters on its gender, fixed for a race of one gender.
    EXPECT_EQ(form.ResultsRadioGroup()->Items(), (QStringList{"Ladies", "Men", "Both"}));
    // Index 0 is "Ladies", the race's own gender, and the group is disabled so it cannot be
    // changed.
    EXPECT_EQ(form.ResultsRadioGroup()->ItemIndex(), 0);
    EXPECT_FALSE(form.ResultsRadioGroup()->isEnabled());
    Click(form.OfficialReportBtn());
    EXPECT_TRUE(form.HeaderCheckBox()->isChecked());
    EXPECT_TRUE(form.OfficialCheckBox()->isChecked());
    Click(OK(form));
  });
  EXPECT_TRUE(options.ShowHeader());
  EXPECT_TRUE(options.Official());
  // The button did not turn Penalty on, as its box is hidden for this race.
  EXPECT_FALSE(options.Penalty());  // not shown for an unscored race
  EXPECT_EQ(options.Gender(), Women);
}

TEST_F(PrintOptionsFormTest, CancelKeepsTheOptions) {
  TReportOptions options({rtResults, rtCombined, false, Men, rlNorAm, true});
  // Values other than the defaults, so the check after Cancel would notice a reset as well as a
  // change.
  options.SetValues({false, true, false, 1, 0, 0});
  const TOptionValues before = options.Values();
  TPrintOptionsForm form(options);
  const bool ok = Run(form, [&] {
    Click(form.OfficialReportBtn());
    form.HeaderCheckBox()->setChecked(true);
    Click(form.StartBibRadioGroup()->findChild<QAbstractButton*>(QStringLiteral("StartBibRadioGroupItem1")));
    // Cancel comes after changing a box, a radio group and the official preset; none of these may
    // reach the options.
    Click(Cancel(form));
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(options.Values(), before);
}
