/*
 * Tests the ini-file settings store: typed reads with defaults for bad values, when changes reach
 * the disk, handing the file to another component and taking it back, the process-wide store,
 * preparing the user's settings folder, and saving and restoring window positions per screen size.
 * Most tests run in a fresh temporary folder with a scripted prompt installed, so error boxes are
 * logged for checking rather than shown. The window tests use a fake window that counts how often
 * its bounds are applied, so "left alone" can be checked exactly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QVariant>

#include <climits>
#include <optional>
#include <stdexcept>

#include "IniTestFiles.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/WindowPosition.h"
#include "common/Assert.h"
#include "common/Prompt.h"

namespace {

// Members are built in order: folder, then prompt, then the scope that installs the prompt, which
// is torn down first.
class Store : public testing::Test {
 protected:
  // Stops the test at once if the temporary folder could not be made, since every path below lies
  // in it.
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path() const { return fDir.filePath("Gatelog.ini"); }

  QTemporaryDir fDir;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

TEST_F(Store, IntegersThatAreNotNumbersReadAsTheDefault) {
  // "b" shows that spaces around a number are trimmed, "e" exceeds the int range, "g" is a
  // fraction, and "h" is the largest value still accepted.
  WriteAll(Path(), "[N]\na=12\nb= -7 \nc=abc\nd=12abc\ne=99999999999\nf=\ng=3.5\nh=2147483647\n");
  TIniPersistenceServer store(Path());
  struct {
    const char* key;
    int expected;
  } cases[] = {{"a", 12}, {"b", -7}, {"c", 42},      {"d", 42},      {"e", 42},
               {"f", 42}, {"g", 42}, {"h", INT_MAX}, {"missing", 42}};
  // Streaming the key into the failure message makes a failing case name itself.
  for (const auto& c : cases) EXPECT_EQ(store.ReadInteger("N", c.key, 42), c.expected) << c.key;
}

TEST_F(Store, TypedValuesAsWrittenToTheFile) {
  {
    // The store lives only in this block, so its destructor has written the file before the bytes
    // are compared below.
    TIniPersistenceServer store(Path());
    store.WriteBool("T", "Yes", true);
    store.WriteBool("T", "No", false);
    store.WriteInteger("T", "Int", -15);
    store.WriteDate("T", "Date", QDate(2027, 3, 7));
    store.WriteTime("T", "Time", QTime(13, 5, 9, 250));
    store.WriteString("T", "Text", "Alge S4");
  }  // released: written
  // Booleans are written as 1 and 0, dates as zero-padded month/day/year, times with milliseconds,
  // and keys keep the order they were written in.
  EXPECT_EQ(ReadAll(Path()),
            QByteArray("[T]\nYes=1\nNo=0\nInt=-15\nDate=03/07/2027\nTime=13:05:09.250\nText=Alge S4\n"));
  TIniPersistenceServer store(Path());
  EXPECT_TRUE(store.ReadBool("T", "Yes", false));
  EXPECT_FALSE(store.ReadBool("T", "No", true));
  EXPECT_TRUE(store.ReadBool("T", "Text", true));  // not a Boolean: default
  EXPECT_EQ(store.ReadDate("T", "Date", {}), QDate(2027, 3, 7));
  EXPECT_EQ(store.ReadTime("T", "Time", {}), QTime(13, 5, 9, 250));
  // "Alge S4" is neither a date nor a time, so both reads return the given default.
  EXPECT_EQ(store.ReadDate("T", "Text", QDate(2000, 1, 1)), QDate(2000, 1, 1));
  EXPECT_EQ(store.ReadTime("T", "Text", QTime(1, 2)), QTime(1, 2));
  // ReadSection lists the keys in file order, while ReadSectionValues gives whole "key=value"
  // lines.
  EXPECT_EQ(store.ReadSection("T"), QStringList({"Yes", "No", "Int", "Date", "Time", "Text"}));
  EXPECT_EQ(store.ReadSectionValues("T").first(), "Yes=1");
}

// Dates may drop the zero padding or use the year-month-day form; 13 in the first place is
// invalid, which shows the month comes first.
TEST(IniDates, ReadLeniently) {
  EXPECT_EQ(ParseIniDate("3/7/2027"), QDate(2027, 3, 7));
  EXPECT_EQ(ParseIniDate("2027-03-07"), QDate(2027, 3, 7));
  EXPECT_FALSE(ParseIniDate("13/01/2027").isValid());
  EXPECT_EQ(ParseIniTime("7:05"), QTime(7, 5));
  EXPECT_EQ(ParseIniTime("7:05:30"), QTime(7, 5, 30));
  EXPECT_FALSE(ParseIniTime("25:00").isValid());
}

// Writes stay in memory until UpdateFile or release; the missing file proves nothing was written
// early, and EraseSection drops the saved section before the final write.
TEST_F(Store, ChangesReachTheDiskOnUpdateFileAndOnRelease) {
  auto store = std::make_unique<TIniPersistenceServer>(Path());
  store->WriteString("Gatelog", "Style", "Sky1");
  EXPECT_FALSE(QFile::exists(Path()));
  store->UpdateFile();
  EXPECT_EQ(ReadAll(Path()), QByteArray("[Gatelog]\nStyle=Sky1\n"));
  store->EraseSection("Gatelog");
  store->WriteString("Ski Areas", "0", "Mammoth");
  // Destroying the store writes its pending change; the empty prompt log shows no error box was
  // raised on the way.
  store.reset();
  EXPECT_EQ(ReadAll(Path()), QByteArray("[Ski Areas]\n0=Mammoth\n"));
  EXPECT_TRUE(fPrompt.Log().empty());
}

// Removing the folder after the store is made lets the destructor's write fail; the failure must
// appear as exactly one error box rather than an exception leaving a destructor.
TEST_F(Store, AFailedWriteOnReleaseIsShownNotThrown) {
  QDir(fDir.path()).mkdir("sub");
  auto store = std::make_unique<TIniPersistenceServer>(fDir.filePath("sub/Gatelog.ini"));
  store->WriteString("A", "k", "v");
  QDir(fDir.filePath("sub")).removeRecursively();
  store.reset();
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
  EXPECT_TRUE(fPrompt.Log()[0].text.startsWith("Unable to save the settings file"))
      << fPrompt.Log()[0].text.toStdString();
}

// ReleaseFileFor writes the file, gives the component the absolute path through the named property
// and the section through "Section", runs the procedure, then reads the file back. Writes made to
// the store meanwhile are kept and added after the component's sections, and the merged result is
// on disk, so Modified is false afterwards.
TEST_F(Store, ReleaseFileForHandsTheFileOverAndTakesItBack) {
  TIniPersistenceServer store(Path());
  store.WriteString("Gatelog", "Style", "Sky1");
  QObject report;
  bool ran = false;
  store.ReleaseFileFor(&report, "IniFile", "Report Designer", [&] {
    ran = true;
    // The file is complete on disk and the component knows where and which section.
    EXPECT_EQ(ReadAll(Path()), QByteArray("[Gatelog]\nStyle=Sky1\n"));
    EXPECT_EQ(report.property("IniFile").toString(), QFileInfo(Path()).absoluteFilePath());
    EXPECT_EQ(report.property("Section").toString(), "Report Designer");
    // The component writes its section; a window closing meanwhile stores its position.
    WriteAll(Path(), "[Gatelog]\nStyle=Sky1\n[Report Designer]\nZoom=3\n");
    store.WriteString("Form Positions - 800 x 600", "PreviewForm", "1 2 3 4 0");
    store.UpdateFile();  // waits for the file to come back
  });
  EXPECT_TRUE(ran);
  // The component's own section, written straight to the file, is visible to the store after the
  // hand-over.
  EXPECT_EQ(store.ReadString("Report Designer", "Zoom", {}), "3");
  EXPECT_EQ(store.ReadString("Form Positions - 800 x 600", "PreviewForm", {}), "1 2 3 4 0");
  EXPECT_FALSE(store.Modified());
  EXPECT_EQ(ReadAll(Path()), QByteArray("[Gatelog]\nStyle=Sky1\n\n[Report Designer]\nZoom=3\n\n"
                                        "[Form Positions - 800 x 600]\nPreviewForm=1 2 3 4 0\n"));
}

// When the procedure throws, the exception still reaches the caller, but the file is read back
// first (so "x" is visible) and the hand-over ends, letting a second call succeed.
TEST_F(Store, ReleaseFileForTakesTheFileBackWhenTheProcedureFails) {
  TIniPersistenceServer store(Path());
  QObject report;
  EXPECT_THROW(store.ReleaseFileFor(&report, "IniFile", "R",
                                    [&] {
                                      WriteAll(Path(), "[R]\nx=1\n");
                                      throw std::runtime_error("report failed");
                                    }),
               std::runtime_error);
  EXPECT_EQ(store.ReadString("R", "x", {}), "1");
  // Not handed over any more: a second hand-over works.
  store.ReleaseFileFor(&report, "IniFile", "R", [] {});
}

// Without StartSettingsStore, PersistenceServer() is an assertion failure. The returned object
// installs itself as the process-wide store, its file is "Gatelog.ini" in the given folder, and
// destroying it removes it again.
TEST(ProcessWideStore, InstalledByStartUpAndRemovedWithIt) {
  QTemporaryDir dir;
  EXPECT_FALSE(HasPersistenceServer());
  EXPECT_THROW(PersistenceServer(), EAssertionFailed);
  {
    auto store = StartSettingsStore(dir.filePath("cfg/Gatelog"), {});
    ASSERT_TRUE(HasPersistenceServer());
    EXPECT_EQ(&PersistenceServer(), store.get());
    EXPECT_EQ(store->FileName(), dir.filePath("cfg/Gatelog/Gatelog.ini"));
  }
  EXPECT_FALSE(HasPersistenceServer());
}

// The program folder exists for every test; the user folder is only a path under the temporary
// folder until PrepareSettingsFiles makes it.
class StartUp : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    QDir(fDir.path()).mkdir("program");
  }
  QString ProgramFolder() const { return fDir.filePath("program"); }
  QString UserFolder() const { return fDir.filePath("home/.config/Gatelog"); }

  QTemporaryDir fDir;
};

// The first preparation copies both files from the program folder byte for byte (the CRLF line
// ends survive); later runs leave an existing user file untouched, so values written through the
// store survive a changed program-folder copy.
TEST_F(StartUp, FirstStartCopiesTheProgramFoldersFileOnce) {
  WriteAll(ProgramFolder() + "/Gatelog.ini", "[Setup Dialog]\r\nTimer=Alge Timy\r\n");
  WriteAll(ProgramFolder() + "/Report.ini", "[Preview]\nZoom=2\n");
  {
    const TSettingsFiles files = PrepareSettingsFiles(UserFolder(), ProgramFolder());
    EXPECT_EQ(files.settingsFile, UserFolder() + "/Gatelog.ini");
    EXPECT_EQ(files.reportSettingsFile, UserFolder() + "/Report.ini");
    EXPECT_EQ(ReadAll(files.settingsFile), QByteArray("[Setup Dialog]\r\nTimer=Alge Timy\r\n"));  // byte copy
    EXPECT_EQ(ReadAll(files.reportSettingsFile), QByteArray("[Preview]\nZoom=2\n"));
    TIniPersistenceServer store(files.settingsFile);
    EXPECT_EQ(store.ReadString("Setup Dialog", "Timer", "Alge S4"), "Alge Timy");
    // Reaches the disk when the store's block ends, before the second preparation below.
    store.WriteString("Setup Dialog", "Timer Port", "/dev/ttyS0");
  }
  // A changed copy in the program folder does not replace the user's file.
  WriteAll(ProgramFolder() + "/Gatelog.ini", "[Setup Dialog]\nTimer=Alge Comet\n");
  const TSettingsFiles files = PrepareSettingsFiles(UserFolder(), ProgramFolder());
  TIniPersistenceServer store(files.settingsFile);
  EXPECT_EQ(store.ReadString("Setup Dialog", "Timer", "Alge S4"), "Alge Timy");
  EXPECT_EQ(store.ReadString("Setup Dialog", "Timer Port", {}), "/dev/ttyS0");
}

// With nothing to copy, the user folder is still created and neither file is made.
TEST_F(StartUp, WithoutAProgramFolderFileTheFolderIsMadeAndTheFileWaits) {
  const TSettingsFiles files = PrepareSettingsFiles(UserFolder(), ProgramFolder());
  EXPECT_TRUE(QFileInfo(UserFolder()).isDir());
  EXPECT_FALSE(QFile::exists(files.settingsFile));
  EXPECT_FALSE(QFile::exists(files.reportSettingsFile));
}

// A plain file where a parent folder should be makes the folder impossible to create;
// PrepareSettingsFiles throws EIniFileError with the folder in native separators.
TEST_F(StartUp, AFolderThatCannotBeMadeStopsStartUp) {
  WriteAll(fDir.filePath("blocker"), "a file, not a folder");
  const QString folder = fDir.filePath("blocker/Gatelog");
  try {
    PrepareSettingsFiles(folder, ProgramFolder());
    FAIL() << "no error";
  } catch (const EIniFileError& e) {
    EXPECT_EQ(e.Message(),
              "FATAL ERROR: Unable to create directory\n\"" + QDir::toNativeSeparators(folder) + "\".");
  }
}

// An absolute XDG_CONFIG_HOME is used with its trailing slash dropped, while a relative or unset
// one falls back to the home folder's ".config". The variable is restored at the end only if it
// was set before; otherwise it stays unset.
TEST(SettingsFolder, FollowsXdgConfigHome) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/srv/cfg/");
  EXPECT_EQ(DefaultSettingsFolder(), "/srv/cfg/Gatelog");
  qputenv("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
  EXPECT_EQ(DefaultSettingsFolder(), QDir::homePath() + "/.config/Gatelog");
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultSettingsFolder(), QDir::homePath() + "/.config/Gatelog");
  if (had) qputenv("XDG_CONFIG_HOME", saved);
}

// A window as the store sees it.
class TFakeWindow : public IWindowSize {
 public:
  QString name = "RaceCourseForm";
  // Bounds are left, top, right, bottom and window state, in that order.
  TFormPosition bounds{100, 50, 500, 350, 0};
  bool store = true;
  // Design and current text heights; a design height of 0 turns scaling off, so by default sizes
  // pass through unchanged.
  int design = 0, current = 0;
  // The screen size chooses the "Form Positions - W x H" section a position goes to.
  int screenW = 1920, screenH = 1080;
  int applied = 0;  // SetNormalBounds calls

  QString WindowName() const override { return name; }
  void GetNormalBounds(int& l, int& t, int& r, int& b) const override {
    l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
  }
  void SetNormalBounds(int l, int t, int r, int b) override {
    bounds.left = l, bounds.top = t, bounds.right = r, bounds.bottom = b;
    ++applied;
  }
  int WindowState() const override { return bounds.state; }
  void SetWindowState(int s) override { bounds.state = s; }
  bool StoreState() const override { return store; }
  int DesignTextHeight() const override { return design; }
  int CurrentTextHeight() const override { return current; }
  int ScreenWidth() const override { return screenW; }
  int ScreenHeight() const override { return screenH; }
};

// Each save goes to the section of the window's current screen size, keyed by window name, as
// "left top right bottom state". Loading for a size that has no section applies nothing, so the
// window keeps its design bounds.
TEST_F(Store, EachScreenSizeKeepsItsOwnPosition) {
  TIniPersistenceServer store(Path());
  TFakeWindow w;
  w.bounds = {10, 20, 810, 620, 0};
  store.SaveWindowPosition(w);
  w.screenW = 1280, w.screenH = 1024;
  w.bounds = {5, 5, 405, 305, 2};
  store.SaveWindowPosition(w);
  EXPECT_EQ(ReadAll(Path()), QByteArray("[Form Positions - 1920 x 1080]\nRaceCourseForm=10 20 810 620 0\n\n"
                                        "[Form Positions - 1280 x 1024]\nRaceCourseForm=5 5 405 305 2\n"));

  TFakeWindow big;
  store.LoadWindowPosition(big);
  EXPECT_EQ(big.bounds, (TFormPosition{10, 20, 810, 620, 0}));
  TFakeWindow small;
  small.screenW = 1280, small.screenH = 1024;
  store.LoadWindowPosition(small);
  EXPECT_EQ(small.bounds, (TFormPosition{5, 5, 405, 305, 2}));
  TFakeWindow other;  // a resolution never used: design position kept
  other.screenW = 1024, other.screenH = 768;
  store.LoadWindowPosition(other);
  EXPECT_EQ(other.applied, 0);
}

// A stored position must be exactly five space-separated decimal integers; every text here breaks
// that rule, and each must throw EWindowPosition before any bounds are applied.
TEST_F(Store, ACorruptPositionRaisesAndLeavesTheWindowAlone) {
  TIniPersistenceServer store(Path());
  for (const char* text :
       {"", "1 2 3 4", "1 2 3 4 5 6", "1 2 3 x 5", "1.5 2 3 4 5", "1,2,3,4,5", "1 2 3 4 0x1"}) {
    store.WriteString("Form Positions - 1920 x 1080", "RaceCourseForm", text);
    TFakeWindow w;
    try {
      store.LoadWindowPosition(w);
      ADD_FAILURE() << "accepted \"" << text << '"';
    } catch (const EWindowPosition& e) {
      EXPECT_EQ(e.Message(), "Invalid form size string");
    }
    EXPECT_EQ(w.applied, 0) << text;
  }
}

// Only states 0, 1 and 2 are restored; any other state leaves the window untouched, without
// throwing.
TEST_F(Store, OnlyNormalMinimisedAndMaximisedStatesAreRestored) {
  TIniPersistenceServer store(Path());
  struct {
    const char* text;
    bool restored;
  } cases[] = {{"1 2 300 400 0", true},  {"1 2 300 400 1", true},  {"1 2 300 400 2", true},
               {"1 2 300 400 3", false}, {"1 2 300 400 7", false}, {"1 2 300 400 -1", false}};
  for (const auto& c : cases) {
    store.WriteString("Form Positions - 1920 x 1080", "RaceCourseForm", c.text);
    TFakeWindow w;
    store.LoadWindowPosition(w);
    EXPECT_EQ(w.applied, c.restored ? 1 : 0) << c.text;
  }
}

TEST_F(Store, SizesAreStoredAtTheDesignTextHeight) {
  TIniPersistenceServer store(Path());
  store.WriteString("Form Positions - 1920 x 1080", "RaceCourseForm", "100 50 400 250 0");
  TFakeWindow w;
  w.design = 13, w.current = 16;  // larger text: the window grows, its corner stays
  store.LoadWindowPosition(w);
  EXPECT_EQ(w.bounds, (TFormPosition{100, 50, 470, 297, 0}));  // 300 → 370, 200 → 247
  store.SaveWindowPosition(w);
  EXPECT_EQ(store.ReadString("Form Positions - 1920 x 1080", "RaceCourseForm", {}), "100 50 400 250 0");
}

// Zero stays zero, an unknown or equal design height leaves values as they are, and scaling
// towards the design height rounds down, 300 × 16 / 13 ≈ 369.2 giving 369.
TEST(WindowScaling, RulesOfTheTextHeight) {
  EXPECT_EQ(ScaleToCurrent(300, 13, 16), 370);
  EXPECT_EQ(ScaleToDesign(370, 13, 16), 300);
  EXPECT_EQ(ScaleToCurrent(0, 13, 16), 0);
  EXPECT_EQ(ScaleToCurrent(300, 0, 16), 300);  // unknown design height: unchanged
  EXPECT_EQ(ScaleToCurrent(300, 16, 16), 300);
  EXPECT_EQ(ScaleToDesign(300, 16, 13), 369);
  // Outside values do not overflow.
  const TFormPosition far = PositionToCurrent({0, 0, INT_MAX, 10, 0}, 13, 16);
  EXPECT_EQ(far.right, INT_MAX);
  EXPECT_EQ(far.bottom, 13);
}

// A window whose StoreState is false adds no section and causes no file to be written.
TEST_F(Store, AWindowThatIsNotToBeStoredWritesNothing) {
  TIniPersistenceServer store(Path());
  TFakeWindow w;
  w.store = false;
  store.SaveWindowPosition(w);
  EXPECT_FALSE(store.SectionExists("Form Positions - 1920 x 1080"));
  EXPECT_FALSE(QFile::exists(Path()));
}

// With the folder removed, the write inside SaveWindowPosition fails; it is caught there and shown
// as an error box, so the call itself does not throw.
TEST_F(Store, AnIniErrorWhileStoringAPositionIsAnErrorBox) {
  QDir(fDir.path()).mkdir("sub");
  TIniPersistenceServer store(fDir.filePath("sub/Gatelog.ini"));
  QDir(fDir.filePath("sub")).removeRecursively();
  TFakeWindow w;
  EXPECT_NO_THROW(store.SaveWindowPosition(w));
  ASSERT_GE(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
  EXPECT_TRUE(fPrompt.Log()[0].text.startsWith("Unable to save the settings file"));
  QDir(fDir.path()).mkdir("sub");  // lets the release write
}

}  // namespace
