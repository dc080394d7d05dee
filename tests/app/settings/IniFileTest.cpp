/*
 * Tests TIniFile as an in-memory parser of ini bytes, as an editor that keeps file order and
 * comments, and as a file that is replaced whole on UpdateFile, plus the lenient ParseIniBool.
 * Parse cases load bytes, then compare Value, which is empty when the key is missing, with
 * ReadString and its default. Edit tests check ToBytes and Modified, which only a real change
 * sets. On-disk tests use a temporary folder, a hook run before the file is replaced, and a death
 * test that simulates a crash. Python's strict configparser, when installed, checks that written
 * files read back the same elsewhere.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "IniTestFiles.h"
#include "app/settings/IniFile.h"
#include "common/Assert.h"

namespace {

// One parse case: a label for failure output, the file bytes, and the section and key looked up.
struct TParseCase {
  const char* what;
  QByteArray input;
  const char* section;
  const char* key;
  std::optional<QString> expected;  // nullopt: the key is not there (the default is read)
};

class IniParse : public testing::TestWithParam<TParseCase> {};

// Only loading happens here, and loading alone never marks the file modified.
TEST_P(IniParse, ReadsTheValueAReaderOfTheFileWouldSee) {
  const TParseCase& c = GetParam();
  TIniFile ini;
  ini.LoadFromBytes(c.input);
  const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
  EXPECT_EQ(ini.Value(section, key), c.expected) << c.what;
  EXPECT_EQ(ini.ReadString(section, key, "dflt"), c.expected.value_or("dflt")) << c.what;
  EXPECT_FALSE(ini.Modified());
}

// Section and key names match regardless of case and blanks around them. A repeated key keeps its
// first value, and a repeated section adds to the first. Keys before any section, under "[]", or
// on lines without "=" are dropped. Bytes that are not valid UTF-8 are read as a single-byte
// encoding, so \xFC comes back as ü.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniParse,
    testing::Values(
        TParseCase{"empty input", "", "Gatelog", "Style", std::nullopt},
        TParseCase{"missing key", "[Gatelog]\nStyle=Sky1\n", "Gatelog", "Hide Old Menu Items", std::nullopt},
        TParseCase{"missing section", "[Gatelog]\nStyle=Sky1\n", "Setup Dialog", "Style", std::nullopt},
        TParseCase{"keys with blanks", "[Setup Dialog]\nDisplay Split Time=12\n", "Setup Dialog",
                   "Display Split Time", "12"},
        TParseCase{"blanks around names and value", "[ Race Information ]\n  Ski Area  =  Big Sky  \n",
                   "Race Information", "Ski Area", "Big Sky"},
        TParseCase{"CRLF line ends", "[A]\r\nk=v\r\nm=w\r\n", "A", "k", "v"},
        TParseCase{"CRLF last line without line end", "[A]\r\nk=v\r\nm=w", "A", "m", "w"},
        TParseCase{"byte-order mark", "\xEF\xBB\xBF[Gatelog]\nStyle=Sky2\n", "Gatelog", "Style", "Sky2"},
        TParseCase{"names found regardless of case", "[setup dialog]\nTIMER=Alge S3\n", "Setup Dialog",
                   "Timer", "Alge S3"},
        TParseCase{"value holding =", "[A]\nk=a=b\n", "A", "k", "a=b"},
        TParseCase{"empty value is present", "[A]\nk=\n", "A", "k", ""},
        TParseCase{"comment is no key", "[A]\n;k=1\n#k=2\n", "A", ";k", std::nullopt},
        TParseCase{"key before any section ignored", "k=1\n[A]\n", "A", "k", std::nullopt},
        TParseCase{"line without = ignored", "[A]\njunk\nk=1\n", "A", "junk", std::nullopt},
        TParseCase{"unclosed header ignored", "[A]\n[B\nk=1\n", "A", "k", "1"},
        TParseCase{"first of repeated keys counts", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        TParseCase{"repeated section continues the first", "[A]\nk=1\n[B]\nx=0\n[a]\nm=2\n", "A", "m", "2"},
        TParseCase{"keys of an empty-named section dropped", "[A]\n[]\nk=1\n", "A", "k", std::nullopt},
        TParseCase{"UTF-8 value", "[A]\nk=Z\xC3\xBCrich\n", "A", "k", QString::fromUtf8("Z\xC3\xBCrich")},
        TParseCase{"single-byte file still reads", "[A]\nk=Z\xFCrich\n", "A", "k",
                   QString::fromUtf8("Z\xC3\xBCrich")},
        TParseCase{"section name with blanks and digits", "[Form Positions - 1920 x 1080]\nMain=1 2 3 4 0\n",
                   "Form Positions - 1920 x 1080", "Main", "1 2 3 4 0"}));

// 1/0, true/false, yes/no and on/off are recognised regardless of case and blanks around them.
// Anything else gives the default: "2" returns true with default true and false with default
// false, and "y", "-1" and "truely" are not recognised.
TEST(IniFile, BooleansReadLeniently) {
  struct {
    const char* text;
    bool def;
    bool expected;
  } cases[] = {
      {"1", false, true},   {"0", true, false},  {"true", false, true},    {"FALSE", true, false},
      {"Yes", false, true}, {"no", true, false}, {"ON", false, true},      {"off", true, false},
      {" 1 ", false, true}, {"2", true, true},   {"2", false, false},      {"", true, true},
      {"y", false, false},  {"-1", true, true},  {"truely", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIniBool(c.text, c.def), c.expected) << '"' << c.text << '"';
}

// The duplicate [b] is merged into [B], so w=4 moves there. A blank line is put before each
// section header after other content, and a new section goes last.
TEST(IniFile, EditsKeepFileOrderCommentsAndSpelling) {
  TIniFile ini;
  ini.LoadFromBytes("; settings\n[B]\nx=1\n; note\ny=2\n[A]\nz=3\n[b]\nw=4\n");
  // The key is matched regardless of case and keeps the file's spelling "x".
  ini.WriteString("b", "X", "9");        // existing key: spelling of the file kept
  ini.WriteString("C", "New Key", "1");  // new section at the end
  ini.DeleteKey("A", "z");               // the section stays, empty
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ini.ToBytes(), QByteArray("; settings\n\n[B]\nx=9\n; note\ny=2\nw=4\n\n[A]\n\n[C]\nNew Key=1\n"));
  EXPECT_EQ(ini.Keys("B"), QStringList({"x", "y", "w"}));
  EXPECT_EQ(ini.SectionValues("B"), QStringList({"x=9", "y=2", "w=4"}));
  EXPECT_TRUE(ini.SectionExists("A"));
  // EraseSection matches "a" against [A] regardless of case.
  ini.EraseSection("a");
  EXPECT_EQ(ini.Sections(), QStringList({"B", "C"}));
}

// None of these calls changes anything: the value is equal, and the key and section are missing.
TEST(IniFile, WritingTheSameValueChangesNothing) {
  TIniFile ini;
  ini.LoadFromBytes("[A]\nk=v\n");
  ini.WriteString("A", "k", "v");
  ini.DeleteKey("A", "none");
  ini.EraseSection("None");
  EXPECT_FALSE(ini.Modified());
}

// The value is trimmed, and each line break, CRLF or LF, becomes one blank, so the value reads
// back exactly as stored.
TEST(IniFile, ValuesAreStoredAsTheyWillReadBack) {
  TIniFile ini;
  ini.WriteString("A", "k", "  line one\r\nline two\nthree  ");
  EXPECT_EQ(ini.ReadString("A", "k", {}), "line one line two three");
  EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\nk=line one line two three\n"));
}

// Empty names, blanks at either end, "=", line breaks, and a leading "[", ";" or "#" are refused
// by assertion. None of the refused writes marks the file modified.
TEST(IniFile, NamesThatCannotBeStoredAreRefused) {
  TIniFile ini;
  for (const char* key : {"", " k", "k ", "a=b", "a\nb", "[k", ";k", "#k"})
    EXPECT_THROW(ini.WriteString("A", key, "v"), EAssertionFailed) << '"' << key << '"';
  for (const char* section : {"", " A", "A\nB"})
    EXPECT_THROW(ini.WriteString(section, "k", "v"), EAssertionFailed) << '"' << section << '"';
  EXPECT_FALSE(ini.Modified());
}

class IniFileOnDisk : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const char* name = "Gatelog.ini") const { return fDir.filePath(name); }
  // Hidden files are included so a leftover temporary file would show up.
  QStringList Entries() const { return QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir fDir;
};

// Constructing over a missing file is not an error, and UpdateFile with no change creates nothing.
TEST_F(IniFileOnDisk, MissingFileReadsEmptyAndIsCreatedOnlyByAChange) {
  TIniFile ini(Path());
  EXPECT_TRUE(ini.Sections().isEmpty());
  EXPECT_EQ(ini.ReadString("Gatelog", "Style", "AquaLightSlate1"), "AquaLightSlate1");
  ini.UpdateFile();
  EXPECT_FALSE(QFile::exists(Path()));
  ini.WriteString("Gatelog", "Style", "Sky1");
  ini.UpdateFile();
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadAll(Path()), QByteArray("[Gatelog]\nStyle=Sky1\n"));
  EXPECT_EQ(Entries(), QStringList({"Gatelog.ini"}));
}

TEST_F(IniFileOnDisk, ReloadDropsUnsavedChanges) {
  WriteAll(Path(), "[A]\nk=1\n");
  TIniFile ini(Path());
  ini.WriteString("A", "k", "2");
  ini.Reload();
  EXPECT_EQ(ini.ReadString("A", "k", {}), "1");
  EXPECT_FALSE(ini.Modified());
}

// A throwing hook aborts before the old file is replaced, and the temporary copy is removed.
// Modified stays set, so the next UpdateFile, after clearing the hook, still writes "new".
TEST_F(IniFileOnDisk, FailedWriteLeavesTheOldFileAndKeepsTheChanges) {
  WriteAll(Path(), "[A]\nk=old\n");
  TIniFile ini(Path());
  ini.WriteString("A", "k", "new");
  ini.SetBeforeReplaceHook([] { throw std::runtime_error("disk full"); });
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
  EXPECT_EQ(ReadAll(Path()), QByteArray("[A]\nk=old\n"));
  EXPECT_EQ(Entries(), QStringList({"Gatelog.ini"}));  // no temporary file left behind
  EXPECT_TRUE(ini.Modified());

  ini.SetBeforeReplaceHook({});
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(Path()), QByteArray("[A]\nk=new\n"));
}

TEST_F(IniFileOnDisk, CrashBeforeTheRenameLeavesTheOldFileWhole) {
  const QByteArray old = "[Gatelog]\r\nStyle=Sky1\r\n[Recent Files]\r\n0=/data/Race.db3\r\n";
  WriteAll(Path(), old);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this folder
  // _Exit(7) ends the child without unwinding, as a crash would, after the new content exists but
  // before the replace.
  EXPECT_EXIT(
      {
        TIniFile ini(Path());
        ini.EraseSection("Recent Files");
        ini.WriteString("Gatelog", "Style", "Sky2");
        ini.SetBeforeReplaceHook([] { std::_Exit(7); });
        ini.UpdateFile();
      },
      testing::ExitedWithCode(7), "");
  // The old bytes, CRLF line ends included, are unchanged, and a fresh reader still sees the
  // erased section.
  EXPECT_EQ(ReadAll(Path()), old);
  TIniFile after(Path());
  EXPECT_EQ(after.ReadString("Recent Files", "0", {}), "/data/Race.db3");
}

// The folder exists when the object is built and is gone when it is written. The error names the
// path in native separators, and the changes stay pending.
TEST_F(IniFileOnDisk, WriteIntoAVanishedFolderRaises) {
  QDir(fDir.path()).mkdir("sub");
  const QString path = fDir.filePath("sub/Gatelog.ini");
  TIniFile ini(path);
  ini.WriteString("A", "k", "v");
  QDir(fDir.filePath("sub")).removeRecursively();
  try {
    ini.UpdateFile();
    FAIL() << "no error";
  } catch (const EIniFileError& e) {
    EXPECT_TRUE(e.Message().startsWith("Unable to save the settings file\n\"" +
                                       QDir::toNativeSeparators(path) + "\".\n"))
        << e.what();
  }
  EXPECT_TRUE(ini.Modified());
}

// A folder at the file's path makes the constructor throw rather than start empty.
TEST_F(IniFileOnDisk, UnreadableFileRaisesInsteadOfStartingEmpty) {
  QDir(fDir.path()).mkdir("Gatelog.ini");  // a folder where the file should be
  try {
    TIniFile ini(Path());
    FAIL() << "no error";
  } catch (const EIniFileError& e) {
    EXPECT_TRUE(e.Message().startsWith("Unable to read the settings file\n")) << e.what();
  }
}

// Reads an ini file with Python's configparser (strict: repeated sections or keys fail) and
// returns [[section, [[key, value], ...]], ...] in file order.
QJsonArray ReadWithConfigParser(const QString& path) {
  // Returns an empty array when python3 is missing; the tests that call this skip first in that
  // case.
  const QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) return {};
  const char* script =
      "import configparser, json, sys\n"
      "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
      "p.optionxform = str\n"
      "with open(sys.argv[1], encoding='utf-8') as f:\n"
      "    p.read_file(f)\n"
      "print(json.dumps([[s, [[k, p.get(s, k)] for k in p.options(s)]] for s in p.sections()]))\n";
  QProcess proc;
  proc.start(python, {"-c", QString::fromLatin1(script), path});
  // A timeout or a non-zero exit is recorded as a failure, and the empty array returned makes the
  // comparison fail as well.
  if (!proc.waitForFinished(60000) || proc.exitCode() != 0) {
    ADD_FAILURE() << "configparser failed: " << proc.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(proc.readAllStandardOutput()).array();
}

// Builds the same [[section, [[key, value]…]]…] shape from TIniFile, in its own order.
QJsonArray AsJson(const TIniFile& ini) {
  QJsonArray sections;
  for (const QString& s : ini.Sections()) {
    QJsonArray keys;
    for (const QString& k : ini.Keys(s)) keys.append(QJsonArray{k, ini.ReadString(s, k, {})});
    sections.append(QJsonArray{s, keys});
  }
  return sections;
}

// The values cover blanks, "=", backslashes, ";", "#", "%", brackets, an empty value and UTF-8.
// "%" is read literally because the script turns interpolation off.
TEST_F(IniFileOnDisk, AnIndependentReaderReadsBackEverythingWritten) {
  if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "python3 not installed";
  TIniFile ini(Path());
  ini.WriteString("Gatelog", "Hide Old Menu Items", "1");
  ini.WriteString("Gatelog", "Style", "AquaLightSlate1");
  ini.WriteString("Gatelog", "XML Results", "/home/ski/Races 2027/Results");
  ini.WriteString("Recent Files", "0", "/home/ski/Gatelog/Winter Cup.db3");
  ini.WriteString("Recent Files", "1", "C:\\Races\\GS=1.db3");
  ini.WriteString("Setup Dialog", "Timer", "Alge S4");
  ini.WriteString("Setup Dialog", "Timer B", "");
  ini.WriteString("Setup Dialog", "Display Split Time", "10");
  ini.WriteString("Alge S4 B", "Split Channel 1", "-1");
  ini.WriteString("Race Information", "Ski Area", QString::fromUtf8("Z\xC3\xBCrs; #1 %d 100% [east]"));
  ini.WriteString("Ski Areas", "0", QString::fromUtf8("\xE5\xA4\xA9\xE7\xA5\x9E\xE5\xB1\xB1"));
  ini.WriteString("Form Positions - 1920 x 1080", "SkiRacerForm", "10 20 810 620 0");
  ini.WriteString("Form Positions - 1280 x 1024", "SkiRacerForm", "0 0 640 480 2");
  ini.UpdateFile();

  const QJsonArray expected = QJsonDocument::fromJson(QString::fromUtf8(R"([
    ["Gatelog", [["Hide Old Menu Items", "1"], ["Style", "AquaLightSlate1"],
                 ["XML Results", "/home/ski/Races 2027/Results"]]],
    ["Recent Files", [["0", "/home/ski/Gatelog/Winter Cup.db3"], ["1", "C:\\Races\\GS=1.db3"]]],
    ["Setup Dialog", [["Timer", "Alge S4"], ["Timer B", ""], ["Display Split Time", "10"]]],
    ["Alge S4 B", [["Split Channel 1", "-1"]]],
    ["Race Information", [["Ski Area", "Z\u00fcrs; #1 %d 100% [east]"]]],
    ["Ski Areas", [["0", "\u5929\u795e\u5c71"]]],
    ["Form Positions - 1920 x 1080", [["SkiRacerForm", "10 20 810 620 0"]]],
    ["Form Positions - 1280 x 1024", [["SkiRacerForm", "0 0 640 480 2"]]]
  ])")
                                                          .toUtf8())
                                  .array();
  // Guards against the raw JSON failing to parse, which would leave an empty array on both sides.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(ReadWithConfigParser(Path()), expected);
  EXPECT_EQ(AsJson(TIniFile(Path())), expected);
}

// The expected result shows the repeated Style keeping its first value, Sky1, and [gatelog] being
// merged into [Gatelog]. The key before any section, the junk line and the "[]" section with its
// key are all gone.
TEST_F(IniFileOnDisk, AnUntidyFileIsWrittenBackCleanly) {
  if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "python3 not installed";
  // Repeated sections and keys, stray lines, CRLF and a BOM: configparser in strict mode would
  // refuse this file; once we have written it, it reads.
  WriteAll(Path(),
           "\xEF\xBB\xBFstray=1\r\n; kept\r\n[Gatelog]\r\nStyle=Sky1\r\nSTYLE=Sky2\r\njunk\r\n"
           "[Setup Dialog]\r\nTimer=Alge S3\r\n[gatelog]\r\nHide Old Menu Items=0\r\n[]\r\nx=1\r\n");
  TIniFile ini(Path());
  ini.WriteString("Setup Dialog", "Timer Port", "/dev/ttyUSB0");
  ini.UpdateFile();
  const QJsonArray read = ReadWithConfigParser(Path());
  EXPECT_EQ(read, AsJson(TIniFile(Path())));
  EXPECT_EQ(QJsonDocument(read).toJson(QJsonDocument::Compact),
            QByteArray(R"([["Gatelog",[["Style","Sky1"],["Hide Old Menu Items","0"]]],)"
                       R"(["Setup Dialog",[["Timer","Alge S3"],["Timer Port","/dev/ttyUSB0"]]]])"));
}

}  // namespace
