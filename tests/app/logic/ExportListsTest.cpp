// The spreadsheet export's column lists: the factory lists in a real settings file, Load, Save,
// Default and choosing a list with the operator's answers, and the edits of the arrangement.
#include <gtest/gtest.h>

#include <QStringList>

#include "../settings/TestSettingsStore.h"
#include "app/logic/ExportColumns.h"
#include "app/logic/ExportLists.h"
#include "app/settings/SettingsKeys.h"
#include "common/Prompt.h"

namespace {

// The eight list names expected in the saved-names setting after first use, in this order; index 1
// is "Results", which the editor selects when a list of that name exists.
const QStringList kFactoryNames = {"Racers",      "Results",     "Run 1",  "Run 2",
                                   "Start Run 1", "Start Run 2", "User 1", "User 2"};
// The factory columns of the "Racers" section; the "Results" columns checked after Load begin with
// these same eleven.
const QStringList kRacers = {"Bib",    "Name", "LastName", "FirstName", "USSANum", "FISNum",
                             "Gender", "YOB",  "AgeClass", "Nation",    "Team"};

// Each test gets a fresh settings store and a scripted prompt, so any question the code under test
// asks takes the next queued answer and is logged for the checks.
class ExportListsTest : public testing::Test {
 protected:
  // Reads a list's section straight from the store, not through an editor, so a test sees what was
  // really written rather than what the editor holds.
  QStringList Section(const QString& list) {
    return ReadSettingList(fStore, TExportListStore::ColumnsSection(list));
  }
  // Puts names into a list's section before an editor is built, to stand for columns a user saved
  // earlier.
  void WriteSection(const QString& list, const QStringList& names) {
    WriteSettingList(fStore, TExportListStore::ColumnsSection(list), names, true);
  }
  // What the operator was told or asked, in order.
  QStringList Said() const {
    QStringList out;
    for (const auto& e : fPrompt.Log()) out << e.text;
    return out;
  }

  TTestSettingsStore fStore;
  TScriptedPrompt fPrompt;
  // Declared after fPrompt, so it is constructed after the prompt it refers to and destroyed
  // before it.
  TScopedPrompt fScope{fPrompt};
};

// Building the editor on an empty store is what writes the names and the factory sections; "User
// 1" gets no section. "Results" is selected but its columns stay empty until Load.
TEST_F(ExportListsTest, FirstUseWritesTheEightFactoryListsAndSelectsResults) {
  TExportColumnEditor editor(fStore);
  EXPECT_EQ(editor.ListNames(), kFactoryNames);
  EXPECT_EQ(ReadSettingList(fStore, Settings::SavedExportLists), kFactoryNames);
  EXPECT_EQ(Section("Racers"), kRacers);
  EXPECT_EQ(Section("Start Run 2"), QStringList({"StartNum2", "Bib", "LastName", "FirstName"}));
  EXPECT_FALSE(fStore.SectionExists(TExportListStore::ColumnsSection("User 1")));
  // ASSERT rather than EXPECT, because the Load below only yields the Results columns when index 1
  // is selected.
  ASSERT_EQ(editor.SelectedList(), 1);
  EXPECT_TRUE(editor.Columns().isEmpty());
  editor.Load();
  EXPECT_EQ(editor.Columns(), kRacers + QStringList({"StartTime1", "FinishTime1", "RunTime1", "RacerState1",
                                                     "DSQGate1", "DSQRule1", "StartTime2", "FinishTime2",
                                                     "RunTime2", "RacerState2", "DSQGate2", "DSQRule2"}));
  EXPECT_FALSE(editor.Modified());
  // The file on disk holds them for the next start.
  fStore.UpdateFile();
  TIniPersistenceServer reread(fStore.FileName());
  EXPECT_EQ(TExportListStore(reread).ListNames(), kFactoryNames);
  // First use runs without telling or asking the operator anything.
  EXPECT_TRUE(Said().isEmpty());
}

// With only three saved names the eight factory names are written back, but sections already
// present ("Racers", "Run 1") keep their content; only the missing ones, such as "Run 2", get
// factory columns.
TEST_F(ExportListsTest, AnIncompleteListOfNamesRestoresTheFactoryListsButNoExistingSection) {
  WriteSettingList(fStore, Settings::SavedExportLists, {"Racers", "Results", "Mine"});
  WriteSection("Racers", {"Name", "Bib"});
  WriteSection("Run 1", {"Team"});
  TExportColumnEditor editor(fStore);
  EXPECT_EQ(editor.ListNames(), kFactoryNames);
  EXPECT_EQ(Section("Racers"), QStringList({"Name", "Bib"}));
  EXPECT_EQ(Section("Run 1"), QStringList({"Team"}));
  EXPECT_EQ(Section("Run 2"),
            QStringList({"Bib", "AgeClass", "Name", "StartTime2", "FinishTime2", "RunTime2"}));
  // Eight names of the user's own are kept as they are, trimmed.
  WriteSettingList(fStore, Settings::SavedExportLists, {" A ", "B", "C", "D", "E", "F", "G", "H", "I"});
  TExportColumnEditor own(fStore);
  EXPECT_EQ(own.ListNames(), QStringList({"A", "B", "C", "D", "E", "F", "G", "H"}));
  EXPECT_EQ(own.SelectedList(), -1);  // no list is called "Results"
}

// The selection moves whatever the answer. No keeps the old columns and marks them modified; Yes
// loads the chosen list (index 4, "Start Run 1") and clears Modified. Both questions have the same
// text.
TEST_F(ExportListsTest, ChoosingAListAsksWhetherToLoadIt) {
  TExportColumnEditor editor(fStore);
  editor.Load();
  const QStringList results = editor.Columns();

  fPrompt.QueueAnswer(TAnswer::No);
  editor.ChooseList(0);
  EXPECT_EQ(editor.SelectedList(), 0);
  EXPECT_EQ(editor.Columns(), results);
  EXPECT_TRUE(editor.Modified());  // Load and Save are offered

  fPrompt.QueueAnswer(TAnswer::Yes);
  editor.ChooseList(4);
  EXPECT_EQ(editor.Columns(), QStringList({"StartNum1", "Bib", "LastName", "FirstName"}));
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(Said(), QStringList(2, "Do you want to load the columns\nfor this export list?"));
}

// Index 2 is "Run 1", whose six factory columns have AgeClass at position 1. After removing it, No
// leaves six columns stored and Save returns false, while Yes writes the five that remain.
TEST_F(ExportListsTest, SaveWritesTheCurrentListOnlyWithYes) {
  TExportColumnEditor editor(fStore);
  editor.SetSelectedList(2);
  editor.Load();
  ASSERT_TRUE(editor.RemoveColumn(1));  // AgeClass
  fPrompt.QueueAnswer(TAnswer::No);
  EXPECT_FALSE(editor.Save());
  EXPECT_EQ(Section("Run 1").size(), 6);
  fPrompt.QueueAnswer(TAnswer::Yes);
  EXPECT_TRUE(editor.Save());
  EXPECT_EQ(Section("Run 1"), QStringList({"Bib", "Name", "StartTime1", "FinishTime1", "RunTime1"}));
  EXPECT_EQ(Said(), QStringList(2, "Do you want to save the current export\ncolumn list to \"Run 1\"?"));
  // An emptied list is saved empty, not left as it was.
  editor.SetColumns({});
  fPrompt.QueueAnswer(TAnswer::Yes);
  EXPECT_TRUE(editor.Save());
  EXPECT_TRUE(Section("Run 1").isEmpty());
}

// Default goes by position, not by name: the third list, renamed "My Run", still gets the factory
// columns of "Run 1". No leaves both the section and the editor untouched.
TEST_F(ExportListsTest, DefaultRestoresTheFactoryColumnsOfTheListsPosition) {
  // The user renamed the third list and changed its columns.
  WriteSettingList(
      fStore, Settings::SavedExportLists,
      {"Racers", "Results", "My Run", "Run 2", "Start Run 1", "Start Run 2", "User 1", "User 2"});
  WriteSection("My Run", {"Team"});
  TExportColumnEditor editor(fStore);
  editor.SetSelectedList(2);
  editor.Load();
  ASSERT_EQ(editor.Columns(), QStringList({"Team"}));

  fPrompt.QueueAnswer(TAnswer::No);
  editor.Default();
  EXPECT_EQ(Section("My Run"), QStringList({"Team"}));
  EXPECT_EQ(editor.Columns(), QStringList({"Team"}));

  fPrompt.QueueAnswer(TAnswer::Yes);
  editor.Default();
  const QStringList run1 = {"Bib", "AgeClass", "Name", "StartTime1", "FinishTime1", "RunTime1"};
  EXPECT_EQ(Section("My Run"), run1);
  EXPECT_EQ(editor.Columns(), run1);
  // Three entries: the first question (answered No), the second (answered Yes), then the
  // information that the restore was done.
  ASSERT_EQ(fPrompt.Log().size(), 3u);
  EXPECT_EQ(fPrompt.Log()[0].text,
            "Do you want to restore the factory\ndefault for the currently selected\ncolumn list?");
  EXPECT_EQ(fPrompt.Log()[2].type, TMsgType::Information);
  EXPECT_EQ(fPrompt.Log()[2].text, "The factory default for the current\ncolumn list has been restored.");
}

// With no list selected, Default gives a single error that is not a question and changes no
// section; Load then leaves the columns empty and Save returns false.
TEST_F(ExportListsTest, DefaultWithoutASelectedListIsAnError) {
  TExportColumnEditor editor(fStore);
  editor.SetSelectedList(-1);
  const QStringList before = Section("Results");
  editor.Default();
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
  EXPECT_FALSE(fPrompt.Log()[0].question);
  EXPECT_EQ(
      fPrompt.Log()[0].text,
      "There is no factory default for the\ncurrent selection.  Please select a\ndifferent list of columns.");
  EXPECT_EQ(Section("Results"), before);
  // Without a list there is nothing to load or save either.
  editor.Load();
  EXPECT_TRUE(editor.Columns().isEmpty());
  EXPECT_FALSE(editor.Save());
}

// Each case starts from Bib, Name, Nation. Positions outside the list are clamped: insert at -5
// goes first, at 40 goes last; MoveColumn(2, -1) puts Nation first, MoveColumn(0, 99) puts Bib
// last. A name already listed or not a column, a move onto the same index, a source index of 3,
// and removing at -1 return false and leave the list unchanged.
TEST_F(ExportListsTest, EditsOfTheArrangementClampedAndRefused) {
  struct TCase {
    const char* what;
    std::function<bool(TExportColumnEditor&)> edit;
    bool changed;
    QStringList columns;
  };
  const std::vector<TCase> cases = {
      {"insert in the middle",
       [](auto& e) { return e.InsertColumn("Team", 1); },
       true,
       {"Bib", "Team", "Name", "Nation"}},
      {"insert before the first",
       [](auto& e) { return e.InsertColumn("Team", -5); },
       true,
       {"Team", "Bib", "Name", "Nation"}},
      {"insert past the end",
       [](auto& e) { return e.InsertColumn("Team", 40); },
       true,
       {"Bib", "Name", "Nation", "Team"}},
      {"insert a listed column",
       [](auto& e) { return e.InsertColumn("Name", 0); },
       false,
       {"Bib", "Name", "Nation"}},
      {"insert an unknown column",
       [](auto& e) { return e.InsertColumn("Bib; DROP TABLE Racers", 0); },
       false,
       {"Bib", "Name", "Nation"}},
      {"move right", [](auto& e) { return e.MoveColumn(0, 2); }, true, {"Name", "Nation", "Bib"}},
      {"move left past the start",
       [](auto& e) { return e.MoveColumn(2, -1); },
       true,
       {"Nation", "Bib", "Name"}},
      {"move past the end", [](auto& e) { return e.MoveColumn(0, 99); }, true, {"Name", "Nation", "Bib"}},
      {"move onto itself", [](auto& e) { return e.MoveColumn(1, 1); }, false, {"Bib", "Name", "Nation"}},
      {"move what is not listed",
       [](auto& e) { return e.MoveColumn(3, 0); },
       false,
       {"Bib", "Name", "Nation"}},
      {"remove", [](auto& e) { return e.RemoveColumn(1); }, true, {"Bib", "Nation"}},
      {"remove what is not listed",
       [](auto& e) { return e.RemoveColumn(-1); },
       false,
       {"Bib", "Name", "Nation"}},
  };
  // A fresh editor for each case, so one case's edit cannot carry over into the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TExportColumnEditor editor(fStore);
    editor.SetColumns({"Bib", "Name", "Nation"});
    EXPECT_EQ(c.edit(editor), c.changed);
    EXPECT_EQ(editor.Columns(), c.columns);
    // The columns left out are the others, in natural order; the grid shows the list first.
    const QStringList available = editor.AvailableColumns();
    EXPECT_EQ(available.size() + c.columns.size(), kExportColumnCount);
    for (const QString& listed : c.columns) EXPECT_FALSE(available.contains(listed));
    EXPECT_EQ(available.first(), c.columns.contains("RaceID") ? "RacerID" : "RaceID");
    // GridOrder holds column numbers: the first entries name the listed columns in list order, and
    // the entry just after them is the first available column.
    const std::vector<int> order = editor.GridOrder();
    for (qsizetype i = 0; i < c.columns.size(); ++i)
      EXPECT_EQ(ExportColumnName(order[static_cast<size_t>(i)]), c.columns[i]);
    EXPECT_EQ(ExportColumnName(order[static_cast<size_t>(c.columns.size())]), available.first());
  }
}

// The stored list has a misspelt name, repeats of Bib and Name, and a string that is no column;
// reading keeps only the first occurrence of each known name, in stored order.
TEST_F(ExportListsTest, UnknownAndRepeatedNamesAreDroppedWhenAListIsRead) {
  const QStringList stored = {"Bib", "Nmae", "Name", "Bib", "Bib; DROP TABLE Racers", "RunTime1", "Name"};
  WriteSection("User 1", stored);
  TExportColumnEditor editor(fStore);
  editor.SetSelectedList(6);
  editor.Load();
  const QStringList clean = {"Bib", "Name", "RunTime1"};
  ASSERT_EQ(editor.Columns(), clean);
  // The grid's positions and the list's agree: the second position is Name, and moving it
  // moves Name.
  const std::vector<int> order = editor.GridOrder();
  // The grid counts positions in the cleaned list: position 1 is Name, although the stored list
  // has "Nmae" at index 1; with three columns listed, position 3 is the first unlisted column.
  EXPECT_EQ(ExportColumnName(order[1]), "Name");
  EXPECT_EQ(ExportColumnName(order[3]), "RaceID");  // the first column not listed
  ASSERT_TRUE(editor.MoveColumn(1, 0));
  EXPECT_EQ(editor.Columns(), QStringList({"Name", "Bib", "RunTime1"}));
  // Nothing after the list's length is listed, so nothing unlisted is shown.
  EXPECT_EQ(editor.AvailableColumns().size(), kExportColumnCount - 3);
  // The settings keep what they hold until the list is saved.
  EXPECT_EQ(Section("User 1"), stored);
  fPrompt.QueueAnswer(TAnswer::Yes);
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(Section("User 1"), QStringList({"Name", "Bib", "RunTime1"}));
}

}  // namespace
