// The "Assign Dialog" and the second-run order frame on the offscreen platform, over real event
// files: the run switch, the captions of scored and unscored races, the field checks, the
// confirmation and the settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "RaceFiles.h"
#include "UiTestApp.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/widgets/AssignDialog.h"
#include "scoring/startorder/widgets/SecondRunOrderFrame.h"
#include "ui/RadioGroup.h"

using namespace race_files;

namespace {

// Each test builds real race files in a temporary folder and drives the dialog on the offscreen
// platform, with prompts answered by a script and settings kept in an ini file in the same folder.
class AssignDialogTest : public TUiTest {
 protected:
  // Set before Race writes any file.
  AssignDialogTest() { TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3)); }
  // The stream is reset before the databases are released, and excluded bibs are cleared so none
  // are carried into the next test.
  ~AssignDialogTest() override {
    fStream.reset();
    TSkiRacerDB::ReleaseAllDBs();
    ClearExcludedBibs();
  }

  // A race of three racers; scored, FIS, in the state given.
  TSkiRacerStream& Race(TRaceState state, bool scored, bool fis = false, TRaceType type = TwoRunGS,
                        TRunOrder order = roReverseByClass) {
    // The previous stream is closed first; each call writes a new numbered file (race1.db3,
    // race2.db3, …), releases the databases and reopens the file read-write for the dialog.
    fStream.reset();
    const QString path = fDir.filePath(QStringLiteral("race%1.db3").arg(++fFiles));
    WriteRaceFile(path, type, state, {{"1", 1, 1, "30.00"}, {"2", 2, 2, "31.00"}, {"3", 3, 3, "32.00"}}, 30,
                  [&](TFISRaceInfoRecord& info) {
                    info.friRaceInfo.riScored = scored;
                    info.friRaceInfo.riRunOrder = order;
                    // Shows up as "12" in the qualifiers field for run 2.
                    info.friRaceInfo.riRun2Count = 12;
                    if (fis) info.friRaceInfo.SetRaceLevel(RaceLevelName(rlNorAm));
                  });
    TSkiRacerDB::ReleaseAllDBs();
    fStream = std::make_unique<TSkiRacerStream>(path, fmOpenReadWrite);
    return *fStream;
  }
  static void Type(QLineEdit* edit, const QString& text) {
    // Focus and select-all make the typed keys replace the field's text; keyClicks sends real key
    // events, so the field's validator and length limit apply.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Needs an editable combo, one that has a line edit.
  static void Type(QComboBox* combo, const QString& text) { Type(combo->lineEdit(), text); }
  // Near the left edge: a check box or radio button takes clicks on its box and its text only.
  static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
  static void Ok(TAssignDialog& d) { Click(d.findChild<QPushButton*>("OKBtn")); }
  static void Cancel(TAssignDialog& d) { Click(d.findChild<QPushButton*>("CancelBtn")); }
  static void ChooseRun(TAssignDialog& d, int run) {
    // Run buttons are numbered from 0, so run 1 is "RunNumberEditItem0".
    Click(d.RunNumberEdit()->findChild<QRadioButton*>(QStringLiteral("RunNumberEditItem%1").arg(run - 1)));
  }
  QStringList Told(TMsgType type) const { return fPrompt.Told(type); }
  // Runs the dialog with script driving it; returns whether it was confirmed.
  bool Run(TAssignDialog& dlg, const std::function<void()>& script) {
    // The script is queued before Execute and must end by closing the dialog.
    auto ran = WhenModal(&dlg, script);
    const bool ok = dlg.Execute();
    EXPECT_TRUE(*ran);
    return ok;
  }

  // Built in this order and destroyed in reverse, so the scopes go before the store and prompt
  // they install.
  QTemporaryDir fDir;
  int fFiles = 0;
  TIniPersistenceServer fStore{fDir.filePath(QStringLiteral("Gatelog.ini"))};
  TScopedPersistenceServer fInstalled{fStore};
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
  std::unique_ptr<TSkiRacerStream> fStream;
};

}  // namespace

TEST_F(AssignDialogTest, TheRunSwitchShowsTheFieldsOfThatRun) {
  TAssignDialog dlg(Race(rsLoadRun1, true, true));
  // Shown, so that isVisible reports the fields of the chosen run.
  ASSERT_TRUE(ShowActive(&dlg));
  EXPECT_EQ(dlg.windowTitle(), "Assign Dialog");
  EXPECT_EQ(dlg.Run(), 1);
  EXPECT_TRUE(dlg.RunNumberEdit()->isEnabled());
  const auto shown = [&] {
    return std::vector<bool>{dlg.FirstRunGroup()->isVisible(), dlg.FirstBibEdit()->isVisible(),
                             dlg.ExcludeBibsEdit()->isVisible(), dlg.SecondRunOrderFrame()->isVisible(),
                             dlg.Run2CntEdit()->isVisible()};
  };
  // The five fields in order: first-run group, first bib, exclude bibs, second-run order frame,
  // qualifiers.
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false, false}));
  ChooseRun(dlg, 2);
  EXPECT_EQ(dlg.Run(), 2);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, true}));
  // The run switch also changes the race state in Forerunners to that run's load state.
  EXPECT_EQ(dlg.Forerunners().frRaceState, rsLoadRun2);
  ChooseRun(dlg, 1);
  EXPECT_EQ(dlg.Forerunners().frRaceState, rsLoadRun1);
  dlg.close();

  // Past its run-1 load state the race proposes run 2; a one-run race has only run 1.
  TAssignDialog running(Race(rsRun1, true));
  // rsRun1 is past the run-1 load state, so run 2 is proposed.
  EXPECT_EQ(running.Run(), 2);
  TAssignDialog oneRun(Race(rsRun1, true, false, OneRunGS));
  EXPECT_EQ(oneRun.Run(), 1);
  EXPECT_FALSE(oneRun.RunNumberEdit()->isEnabled());
}

TEST_F(AssignDialogTest, ScoredAndUnscoredRacesShowTheirOwnControls) {
  struct TCase {
    bool scored, fis;
    TRunOrder stored;
    const char* randomize;
    const char* randomizeHint;
    const char* byClass;
    QStringList orders;
    TRunOrder shownOrder;
  };
  // An unscored race gets only the first three, without Bibbo.
  const QStringList four = {"As displayed", "Reverse", "Reverse by class", "Bibbo"};
  const TCase cases[] = {
      {true, true, roBibbo, "Randomize, then sort by points", "Randomize and then sort racers by seed points",
       "Randomize top seed:", four, roBibbo},
      {false, false, roBibbo, "Randomize racers", "Randomizes racer order", "Sort by class", four.mid(0, 3),
       roReverseByClass},
  };
  for (const TCase& c : cases) {
    TAssignDialog dlg(Race(rsLoadRun2, c.scored, c.fis, TwoRunGS, c.stored));
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_EQ(dlg.RandomizeBox()->text(), c.randomize);
    EXPECT_EQ(dlg.RandomizeBox()->toolTip(), c.randomizeHint);
    EXPECT_EQ(dlg.SortByClassBox()->text(), c.byClass);
    TSecondRunOrderFrame* frame = dlg.SecondRunOrderFrame();
    EXPECT_EQ(frame->RunOrderEdit()->Items(), c.orders);
    EXPECT_EQ(frame->RunOrderEdit()->title(), "Second Run Order");
    EXPECT_EQ(frame->RunOrder(), c.shownOrder);
    // The Bibbo count only for a scored race, and only while Bibbo is chosen.
    EXPECT_EQ(frame->TopSeedEdit()->isVisible(), c.scored);
    // Enabled only while Bibbo is chosen, which holds for the scored case only.
    EXPECT_EQ(frame->TopSeedEdit()->isEnabled(), c.shownOrder == roBibbo);
    // Qualifiers can be edited in a FIS race only.
    EXPECT_EQ(dlg.Run2CntEdit()->isEnabled(), c.fis);
    EXPECT_EQ(dlg.Run2CntEdit()->text(), "12");
    ChooseRun(dlg, 1);
    EXPECT_EQ(dlg.TopSeedComboBox()->isVisible(), c.scored);
    EXPECT_EQ(dlg.SetupBtn()->isVisible(), !c.scored);
    // The top seed field is disabled until Sort by class is ticked, and then proposes 15.
    EXPECT_FALSE(dlg.TopSeedComboBox()->isEnabled());
    Click(dlg.SortByClassBox());
    EXPECT_TRUE(dlg.TopSeedComboBox()->isEnabled());
    EXPECT_EQ(dlg.TopSeedComboBox()->currentText(), "15");
    // First bib and exclude bibs stay disabled until Assign bibs is ticked.
    EXPECT_FALSE(dlg.FirstBibEdit()->isEnabled());
    Click(dlg.AssignBibBox());
    EXPECT_TRUE(dlg.FirstBibEdit()->isEnabled() && dlg.ExcludeBibsEdit()->isEnabled());
    EXPECT_EQ(dlg.FirstBibEdit()->text(), "1");
    EXPECT_EQ(dlg.SnowSeedEdit()->text(), "6");
    dlg.close();
  }
  // A scored race gets Bibbo back where it was, with its count.
  TSecondRunOrderFrame frame;
  // An unscored frame has three orders; set up again as scored it gets Bibbo back as the last.
  frame.SetControls(false, 30);
  EXPECT_EQ(frame.RunOrderEdit()->Items().size(), 3);
  frame.SetControls(true, 30);
  EXPECT_EQ(frame.RunOrderEdit()->Items().last(), "Bibbo");
}

TEST_F(AssignDialogTest, WrongFieldsKeepTheDialogOpenWithTheirMessage) {
  struct TCase {
    const char* name;
    int run;
    std::function<void(TAssignDialog&)> fill;
    QString message;
  };
  // Assign bibs is ticked first to enable the fields; setText changes them without leaving them,
  // so only OK checks them.
  const auto bibs = [](const char* first, const char* exclude) {
    return [=](TAssignDialog& d) {
      Click(d.AssignBibBox());
      d.ExcludeBibsEdit()->setText(exclude);
      d.FirstBibEdit()->setText(first);
    };
  };
  // The cases rest on the check order: "exclude first" has a first bib of 0 and an excluded bib
  // over 99999, yet only the exclude message appears, so the list is checked first; "first bib
  // excluded" uses 11, inside 10-12.
  const std::vector<TCase> cases = {
      {"exclude", 1, bibs("1", "5 6"), "A comma is expected between each bib or range in the \"Exclude Bibs\" list."},
      {"exclude first", 1, bibs("0", "100000"),
       "Invalid bib present in Exclude Bibs. All \nbib values must be less than or equal to 99999."},
      {"first bib", 1, bibs("0", ""), "First Bib must be an integer \nvalue that is greater than 0."},
      {"first bib excluded", 1, bibs("11", "10-12"), "First Bib can not be one of\nthe bibs that is excluded."},
      {"snow seed", 1,
       [](TAssignDialog& d) {
         Click(d.AssignSnowSeedBox());
         d.SnowSeedEdit()->setText("x");
       },
       "Snow Seed must contain an\ninteger between 0 and 99."},
      {"top seed", 1,
       [](TAssignDialog& d) {
         Click(d.SortByClassBox());
         d.TopSeedComboBox()->setCurrentText("0");
       },
       "Top Seed must contain an\ninteger between 1 and 99."},
      {"qualifiers", 2, [](TAssignDialog& d) { d.Run2CntEdit()->setText("-1"); },
       "Qualifiers for Run 2 must contain\nan integer between 0 and 9999."},
      {"Bibbo 0", 2,
       [](TAssignDialog& d) {
         d.SecondRunOrderFrame()->SetRunOrder(roBibbo);
         d.SecondRunOrderFrame()->SetBibboText("0");
       },
       "Bibbo must contain an\ninteger between 1 and 99."},
      // The field takes two characters: 100 cannot be typed (the command line refuses it).
      {"Bibbo -5", 2,
       [](TAssignDialog& d) {
         d.SecondRunOrderFrame()->SetRunOrder(roBibbo);
         d.SecondRunOrderFrame()->SetBibboText("-5");
       },
       "Bibbo must contain an\ninteger between 1 and 99."},
  };
  for (const TCase& c : cases) {
    // The fields are filled without leaving them: OK checks them all, in its order.
    fPrompt.ClearLog();
    TAssignDialog dlg(Race(c.run == 1 ? rsLoadRun1 : rsLoadRun2, true, true));
    bool stayedOpen = false;
    const bool ok = Run(dlg, [&] {
      ChooseRun(dlg, c.run);
      c.fill(dlg);
      Ok(dlg);
      // Read between OK and Cancel: a failed check must leave the dialog open.
      stayedOpen = dlg.isVisible();
      Cancel(dlg);
    });
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(stayedOpen) << c.name;
    // Exactly one error per case, and no confirmation is asked while a field is wrong.
    EXPECT_EQ(Told(TMsgType::Error), QStringList{c.message}) << c.name;
    EXPECT_TRUE(Told(TMsgType::Confirmation).isEmpty()) << c.name;
  }
}

TEST_F(AssignDialogTest, TheConfirmationSaysWhatTheChoicesDo) {
  struct TCase {
    const char* name;
    TRaceState state;
    bool scored, fis;
    int run;
    std::function<void(TAssignDialog&)> choose;
    QString lines;
  };
  // The lines follow the race: a scored race randomizes then sorts by seed points, an unscored one
  // sorts by class and gender; going from run 2 back to run 1 adds the rollback, a snow seed of 0
  // clears the seeds, and 12 qualifiers in FIS run 2 add the DNQ line, which 0 qualifiers drop.
  const std::vector<TCase> cases = {
      {"scored run 1", rsLoadRun1, true, false, 1,
       [](TAssignDialog& d) {
         Click(d.RandomizeBox());
         Click(d.SortByClassBox());
         Click(d.AssignBibBox());
         Click(d.AssignSnowSeedBox());
       },
       " - Randomize all racers and\n   then sort racers by seed points\n - Randomize racers in top seed\n"
       " - Reassign the start order\n - Reassign the bibs\n - Assign snow seeds\n"},
      {"unscored run 1 back from run 2", rsRun2, false, false, 1,
       [](TAssignDialog& d) {
         Click(d.RandomizeBox());
         Click(d.SortByClassBox());
       },
       " - Rollback the race to run 1\n - Randomize the racers\n - Sort racers by class and gender\n"
       " - Reassign the start order\n - Clear snow seeds\n"},
      {"snow seed 0", rsLoadRun1, false, false, 1,
       [](TAssignDialog& d) {
         Click(d.AssignSnowSeedBox());
         Type(d.SnowSeedEdit(), "0");
       },
       " - Reassign the start order\n - Clear snow seeds\n"},
      {"FIS run 2", rsRun1, true, true, 2, [](TAssignDialog&) {},
       " - Advance the race to run 2\n - Reassign the start order\n   based on \"Second Run Order\" settings\n"
       " - Set non-qualifiers to DNQ status\n"},
      {"no qualifiers", rsLoadRun2, true, true, 2, [](TAssignDialog& d) { Type(d.Run2CntEdit(), "0"); },
       " - Reassign the start order\n   based on \"Second Run Order\" settings\n"},
  };
  for (const TCase& c : cases) {
    fPrompt.ClearLog();
    TAssignDialog dlg(Race(c.state, c.scored, c.fis));
    // Queued in order: the first OK is answered No, the second Yes.
    fPrompt.QueueAnswer(TAnswer::No);
    fPrompt.QueueAnswer(TAnswer::Yes);
    bool openAfterNo = false;
    const bool ok = Run(dlg, [&] {
      ChooseRun(dlg, c.run);
      c.choose(dlg);
      Ok(dlg);  // No: stays open
      openAfterNo = dlg.isVisible();
      Ok(dlg);  // Yes
    });
    EXPECT_TRUE(ok) << c.name;
    EXPECT_TRUE(openAfterNo) << c.name;
    // Every confirmation wraps the case's lines the same way; it is asked twice with the same
    // text, which ConfirmMsg also keeps.
    const QString text = "Continuing will\n" + c.lines + "Do you want to proceed?";
    EXPECT_EQ(Told(TMsgType::Confirmation), (QStringList{text, text})) << c.name;
    EXPECT_EQ(dlg.ConfirmMsg(), text) << c.name;
    EXPECT_EQ(dlg.Choices().run, c.run) << c.name;
  }
}

TEST_F(AssignDialogTest, TheSettingsAreSavedOnlyWhenConfirmedAndOnlyForRunOne) {
  const auto firstBib = [&] { return ReadSetting(fStore, Settings::AssignDialog::FirstBib); };
  const auto excluded = [&] { return ReadSetting(fStore, Settings::AssignDialog::ExcludedBibs); };
  const auto typeBibs = [](TAssignDialog& d) {
    Click(d.AssignBibBox());
    Type(d.FirstBibEdit(), "7");
    Type(d.ExcludeBibsEdit(), "3, 9-11");
  };
  {
    TAssignDialog dlg(Race(rsLoadRun1, true));
    EXPECT_FALSE(Run(dlg, [&] {
      typeBibs(dlg);
      Cancel(dlg);
    }));
    // Cancel leaves the stored defaults: first bib 1 and no excluded bibs.
    EXPECT_EQ(firstBib(), "1");
    EXPECT_EQ(excluded(), "");
  }
  {
    TAssignDialog dlg(Race(rsLoadRun1, true));
    fPrompt.QueueAnswer(TAnswer::Yes);
    EXPECT_TRUE(Run(dlg, [&] {
      typeBibs(dlg);
      Ok(dlg);
    }));
    EXPECT_EQ(firstBib(), "7");
    // The typed "3, 9-11" is stored and passed on without its blank.
    EXPECT_EQ(excluded(), "3,9-11");
    EXPECT_EQ(dlg.Choices().firstBib, 7);
    EXPECT_EQ(dlg.Choices().excludeBibs, "3,9-11");
    EXPECT_EQ(FirstBibSetting(), "7");
  }
  {
    // Run 2: what was typed for run 1 is put back, so the settings stay; the top seed too.
    TAssignDialog dlg(Race(rsLoadRun1, true));
    fPrompt.QueueAnswer(TAnswer::Yes);
    EXPECT_TRUE(Run(dlg, [&] {
      Click(dlg.AssignBibBox());
      Type(dlg.FirstBibEdit(), "40");
      Click(dlg.SortByClassBox());
      Type(dlg.TopSeedComboBox(), "22");
      // Switching to run 2 after typing puts back the run-1 fields, so confirming keeps first bib
      // 7 and top seed 15, not 40 and 22.
      ChooseRun(dlg, 2);
      Ok(dlg);
    }));
    EXPECT_EQ(firstBib(), "7");
    EXPECT_EQ(dlg.FirstBibEdit()->text(), "7");
    EXPECT_EQ(dlg.Forerunners().frTopSeed, 15);
    EXPECT_EQ(dlg.Forerunners().frRaceState, rsLoadRun2);
  }
}

TEST_F(AssignDialogTest, AWrongBibboCountGoesBackToTheCountTheFrameWasGiven) {
  // In the assign dialog (no status bar): the message, then the count the race had.
  {
    // OK flags the Bibbo error and puts back 30 in place of the 0 typed.
    TAssignDialog dlg(Race(rsLoadRun2, true));
    Run(dlg, [&] {
      TSecondRunOrderFrame* frame = dlg.SecondRunOrderFrame();
      frame->SetRunOrder(roBibbo);
      frame->SetBibboText("0");
      Ok(dlg);
      EXPECT_TRUE(frame->FoundError());
      EXPECT_EQ(frame->BibboText(), "30");
      Cancel(dlg);
    });
  }
  // In a dialog that checks nothing: a message box when the count is left, unless for Cancel.
  fPrompt.ClearLog();
  QDialog plain;
  auto* layout = new QVBoxLayout(&plain);
  auto* frame = new TSecondRunOrderFrame(&plain);
  auto* other = new QLineEdit(&plain);
  auto* cancel = new QPushButton("Cancel", &plain);
  // Named CancelBtn as in the dialogs; focus moving to it raises no message below.
  cancel->setObjectName("CancelBtn");
  for (QWidget* w : std::initializer_list<QWidget*>{frame, other, cancel}) layout->addWidget(w);
  // Scored, with 15 as the count a wrong value returns to.
  frame->SetControls(true, 15);
  frame->SetRunOrder(roBibbo);
  ASSERT_TRUE(ShowActive(&plain));
  Type(frame->TopSeedEdit(), "0");
  cancel->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(fPrompt.Log().empty());
  // Typed again so the check on leaving sees 0, whatever the first attempt left in the field.
  Type(frame->TopSeedEdit(), "0");
  other->setFocus(Qt::OtherFocusReason);
  // Leaving for any other widget checks the field: the message, the field back to 15 and
  // FoundError set.
  EXPECT_EQ(Told(TMsgType::Error), QStringList{"Bibbo must contain an\ninteger between 1 and 99."});
  EXPECT_EQ(frame->BibboText(), "15");
  EXPECT_TRUE(frame->FoundError());
}
