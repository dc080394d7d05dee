/*
 * Checks the offer to export race data to a national file, made before switching races and before
 * exiting. The fixture subclass sets race 1's auto-export flag and link in the fake cup through
 * SetExport, and Questions filters the prompt log down to the questions asked. Each test then
 * checks which questions came, what fFiles.exports recorded, and that the switch or exit went on
 * regardless of the answer or a failed export.
 */
#include "MainWindowFixture.h"

namespace {

class NationalExportTest : public MainWindowTest {
 protected:
  // Race 1 exports automatically to link.
  void SetExport(bool autoExport, const QString& link) {
    TFISRaceInfoRecord& info = Cup().Race(1).info;
    info.friAutoUSSAExport = autoExport;
    info.SetSSLink(link);
  }
  // Only entries flagged as questions are kept, so errors logged in the same run don't disturb the
  // compare.
  std::vector<QString> Questions() {
    std::vector<QString> out;
    for (const auto& e : fPrompt.Log()) {
      if (e.question) out.push_back(e.text);
    }
    return out;
  }
};

const QString kSwitching = "Do you want to exort race data to\nNational FIS prior to switching races?";
const QString kExiting = "Do you want to exort race data to\nNational FIS prior to exiting the program?";

TEST_F(NationalExportTest, SwitchingRacesOffersTheExportOnlyWithTheFlagAndALink) {
  struct TCase {
    bool autoExport;
    QString link;
    TAnswer answer;
    bool asked;
    QStringList exports;
  };
  // An export happens only when the flag is set, the link is not blank (spaces alone count as
  // none) and the answer is Yes. fFiles.exports records it as "raceID: link".
  const TCase cases[] = {
      {true, "/races/spring.xml", TAnswer::Yes, true, {"1: /races/spring.xml"}},
      {true, "/races/spring.xml", TAnswer::No, true, {}},
      {false, "/races/spring.xml", TAnswer::Yes, false, {}},
      {true, "  ", TAnswer::Yes, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.link.toStdString() + (c.autoExport ? " auto" : ""));
    // The fixture persists across the loop, so the log and the exports are cleared per case.
    // currentRaceID is reset to 1 so that RaceSelected(1) is a real switch each time.
    fFiles.exports.clear();
    fPrompt.ClearLog();
    SetExport(c.autoExport, c.link);
    Cup().currentRaceID = 1;
    TSkiRacerForm& f = OpenCup();
    fPrompt.QueueAnswer(c.answer);
    f.RaceSelected(1);
    EXPECT_EQ(Questions(), c.asked ? std::vector<QString>{kSwitching} : std::vector<QString>{});
    EXPECT_EQ(fFiles.exports, c.exports);
    EXPECT_EQ(Cup().currentRaceID, 2);  // the switch goes on either way
  }
}

// The fake's failure text is shown as the error unchanged, and the form stays open on race 2.
TEST_F(NationalExportTest, AFailedExportIsShownAndTheSwitchGoesOn) {
  SetExport(true, "/races/spring.xml");
  fFiles.failExport = "NatFIS file \"/races/spring.xml\"\ncannot be written: Permission denied";
  TSkiRacerForm& f = OpenCup();
  fPrompt.QueueAnswer(TAnswer::Yes);
  f.RaceSelected(1);
  EXPECT_EQ(ErrorsShown(), std::vector<QString>{fFiles.failExport});
  EXPECT_EQ(Cup().currentRaceID, 2);
  EXPECT_TRUE(f.FileIsOpen());
}

// The two queued answers are consumed in order: OK to "Exit Gatelog?" first, then Yes to the
// export. After Cancel, the export is never offered.
TEST_F(NationalExportTest, ClosingOffersTheExportAfterTheExitQuestion) {
  SetExport(true, "/races/spring.xml");
  TSkiRacerForm& f = ShowForm({.commandLineFile = fCup});
  fPrompt.ClearLog();
  fPrompt.QueueAnswer(TAnswer::OK);   // exit
  fPrompt.QueueAnswer(TAnswer::Yes);  // export
  f.FileExit();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(Questions(), (std::vector<QString>{"Exit Gatelog?", kExiting}));
  EXPECT_EQ(fFiles.exports, QStringList({"1: /races/spring.xml"}));

  // Cancelled exit: nothing offered.
  TSkiRacerForm& g = ShowForm({.commandLineFile = fCup});
  fPrompt.ClearLog();
  fFiles.exports.clear();
  fPrompt.QueueAnswer(TAnswer::Cancel);
  g.FileExit();
  EXPECT_TRUE(g.isVisible());
  EXPECT_EQ(Questions(), std::vector<QString>{"Exit Gatelog?"});
  EXPECT_TRUE(fFiles.exports.isEmpty());
}

}  // namespace
