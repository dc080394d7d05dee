// The main window's "Racer EET" command over a real event file.
#include <QMenu>
#include <QMenuBar>

#include "EETFixture.h"
#include "MainWindowFixture.h"
#include "app/EventFilesDb.h"
#include "scoring/eet/widgets/EETCreatorForm.h"

namespace {

// Before each test, writes a timed event file with the EET fixture. The TEETEvent lives in its own
// scope, so it is gone before a window opens the file.
class EETCommandTest : public MainWindowTest {
 protected:
  EETCommandTest() {
    fFile = fData + "Timed.db3";
    {
      eet_test::TEETEvent e(fFile);
      eet_test::MakeStandardRun(e);
    }
  }
  // The form is destroyed before the databases are released, so the window lets go of its file
  // first.
  ~EETCommandTest() override {
    fForm.reset();
    TSkiRacerDB::ReleaseAllDBs();
  }

  TSkiRacerForm& OpenTimed() {
    TSkiRacerFormOptions options;
    options.splash = false;
    fForm = std::make_unique<TSkiRacerForm>(fDbFiles, options);
    fForm->OpenEventFile(fFile, true);
    return *fForm;
  }

  // The bib the creator came up with (nullopt: it did not come up).
  std::optional<QString> CreatorBib(QAction* action) {
    // The result sits in a shared pointer because the lambda runs later, when the dialog appears
    // during trigger(). Rejecting closes the creator without making anything. If no creator comes
    // up, the value stays nullopt.
    auto bib = std::make_shared<std::optional<QString>>();
    WhenDialog<TEETCreatorForm>([bib](TEETCreatorForm& creator) {
      *bib = creator.Bib();
      creator.reject();
    });
    action->trigger();
    return *bib;
  }

  TDbEventFiles fDbFiles;
  QString fFile;
};

}  // namespace

// The action sits in the Edit menu and is enabled on an open event. With bibs 15 and 16 selected,
// the creator takes the first selected racer.
TEST_F(EETCommandTest, RacerEETOpensTheCreatorForTheFirstSelectedRacer) {
  TSkiRacerForm& f = OpenTimed();
  QAction* eet = f.Action(TMainAction::EditRacerEET);
  ASSERT_NE(eet, nullptr);
  EXPECT_EQ(eet->text(), "Racer &EET ...");
  EXPECT_TRUE(eet->isEnabled());
  QMenu* edit = nullptr;
  for (QAction* m : f.menuBar()->actions())
    if (m->text() == "&Edit") edit = m->menu();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->actions().contains(eet));

  Grid().SelectRows(RowOfBib("15"), RowOfBib("16"));
  EXPECT_EQ(CreatorBib(eet), std::optional<QString>("15"));
  Grid().SelectRows(RowOfBib("3"), RowOfBib("3"));
  EXPECT_EQ(CreatorBib(eet), std::optional<QString>("3"));
  EXPECT_TRUE(ErrorsShown().empty());
  EXPECT_TRUE(f.FileIsOpen());
}

TEST_F(EETCommandTest, WithoutAnOpenEventThereIsNoRacerEET) {
  MakeForm();
  EXPECT_FALSE(Enabled(TMainAction::EditRacerEET));
}
