/*
 * Tests links that tie one property of a Qt object to a key or section of the settings store. They
 * check that a link refuses a property of the wrong kind, that Load keeps design values unless a
 * usable value is stored, that Save writes both values and file, how string lists map to numbered
 * keys, and how a link list reports errors. The fake controls expose Qt properties, and links read
 * and write them by name through the meta-object system. The last test covers the key table:
 * shared defaults, ranges and list layouts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/SettingsLinks.h"
#include "common/Assert.h"
#include "common/Prompt.h"

// A control with one property of each kind a link handles, plus some it does not.
class TFakeControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool checked MEMBER fChecked)
  Q_PROPERTY(int value MEMBER fValue)
  Q_PROPERTY(uint count MEMBER fCount)
  Q_PROPERTY(QString text MEMBER fText)
  Q_PROPERTY(QStringList lines MEMBER fLines)
  Q_PROPERTY(double ratio MEMBER fRatio)
  Q_PROPERTY(QString caption READ Caption)

 public:
  // The object name is what error messages call the control.
  explicit TFakeControl(const char* name) { setObjectName(QString::fromLatin1(name)); }
  // A property with only a READ accessor, so a link must refuse it as read-only.
  QString Caption() const { return QStringLiteral("Caption"); }

  bool fChecked = false;
  int fValue = 10;
  uint fCount = 3;
  QString fText = QStringLiteral("design");
  QStringList fLines;
  double fRatio = 0.5;
};

// A list-only drop-down as the window layer has it: setting a text that is not an entry keeps
// the current entry.
class TFakeDropDown : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentText READ CurrentText WRITE SetCurrentText)
  Q_PROPERTY(int currentIndex READ CurrentIndex WRITE SetCurrentIndex)

 public:
  // An index of -1 means no entry is selected, and the text is then empty.
  QString CurrentText() const { return fIndex >= 0 ? fItems.at(fIndex) : QString(); }
  void SetCurrentText(const QString& t) {
    if (const qsizetype i = fItems.indexOf(t); i >= 0) fIndex = static_cast<int>(i);
  }
  int CurrentIndex() const { return fIndex; }
  void SetCurrentIndex(int i) { fIndex = i; }

  QStringList fItems{"COM1", "COM2", "/dev/ttyUSB0"};
  int fIndex = 0;
};

namespace {

// The store is made in SetUp, after the folder is checked, so its file lies in that folder.
class Links : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fStore = std::make_unique<TIniPersistenceServer>(Path());
  }
  QString Path() const { return fDir.filePath("Gatelog.ini"); }
  // Unlike ReadAll in the shared helpers, a missing file gives empty bytes here.
  QByteArray FileBytes() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir fDir;
  std::unique_ptr<TIniPersistenceServer> fStore;
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

// A link's constructor checks the property against its kind and throws ESettingsLink naming
// object, property, actual kind and expected kind. Property names are case-sensitive ("Checked" is
// missing), a property without a write accessor is "read-only", and a dynamic property is judged
// by the type of its value.
TEST_F(Links, APropertyOfAnotherKindIsRefusedWithItsKinds) {
  TFakeControl c("OneScoreboardCheck");
  c.setProperty("dynamicFlag", true);
  struct {
    const char* property;
    TAbstractLink::TKind kind;
    const char* message;
  } cases[] = {
      {"checked", TAbstractLink::TKind::Integer,
       "Property type mismatch on OneScoreboardCheck.checked: Is Boolean, link expects integer"},
      {"ratio", TAbstractLink::TKind::Integer,
       "Property type mismatch on OneScoreboardCheck.ratio: Is double, link expects integer"},
      {"text", TAbstractLink::TKind::Bool,
       "Property type mismatch on OneScoreboardCheck.text: Is string, link expects Boolean"},
      {"lines", TAbstractLink::TKind::String,
       "Property type mismatch on OneScoreboardCheck.lines: Is string list, link expects string"},
      {"value", TAbstractLink::TKind::Strings,
       "Property type mismatch on OneScoreboardCheck.value: Is integer, link expects string list"},
      {"Checked", TAbstractLink::TKind::Bool,
       "Property type mismatch on OneScoreboardCheck.Checked: Is missing, link expects Boolean"},
      {"caption", TAbstractLink::TKind::String,
       "Property type mismatch on OneScoreboardCheck.caption: Is read-only string, link expects string"},
      {"dynamicFlag", TAbstractLink::TKind::String,
       "Property type mismatch on OneScoreboardCheck.dynamicFlag: Is Boolean, link expects string"},
  };
  // Each case only constructs a temporary link; the check runs in the constructor, so reaching
  // ADD_FAILURE means it was accepted.
  for (const auto& k : cases) {
    try {
      switch (k.kind) {
        case TAbstractLink::TKind::Bool:
          TBoolLink(&c, k.property, *fStore, "S", "K");
          break;
        case TAbstractLink::TKind::Integer:
          TIntegerLink(&c, k.property, *fStore, "S", "K");
          break;
        case TAbstractLink::TKind::String:
          TStringLink(&c, k.property, *fStore, "S", "K");
          break;
        case TAbstractLink::TKind::Strings:
          TStringsLink(&c, k.property, *fStore, "S");
          break;
      }
      ADD_FAILURE() << "accepted " << k.property;
    } catch (const ESettingsLink& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(k.message));
    }
  }
  // An unnamed control is named by its class.
  QObject plain;
  // An object without a name is named by its class in the message.
  try {
    TBoolLink(&plain, "checked", *fStore, "S", "K");
    ADD_FAILURE() << "accepted";
  } catch (const ESettingsLink& e) {
    EXPECT_EQ(e.Message(), "Property type mismatch on QObject.checked: Is missing, link expects Boolean");
  }
}

// The "stored" control links to keys that hold values and the "fresh" one to keys that are absent
// or unusable. Load sets a property only when its key exists and its value parses, so "many"
// leaves 99 in place; dynamic properties load like declared ones.
TEST_F(Links, LoadKeepsTheDesignValueUnlessSomethingIsStored) {
  TFakeControl stored("Stored"), fresh("Fresh");
  fStore->WriteBool("Report Options", "Show Header", true);
  fStore->WriteInteger("Report Options", "Start or Bib", 1);
  fStore->WriteInteger("Report Options", "Count", 7);
  fStore->WriteString("Assign Dialog", "Excluded Bibs", "13, 66-69");
  fStore->WriteInteger("Report Options", "Zoom", 4);
  fStore->WriteString("Report Options", "Broken", "many");
  fStore->WriteInteger("Report Options", "Dynamic", 9);
  stored.setProperty("zoom", 1);
  fresh.setProperty("zoom", 1);
  fresh.fValue = 99;

  for (TFakeControl* c : {&stored, &fresh}) {
    const bool s = c == &stored;
    // A new list per pass; its links sit among the list's QObject children, as GetItem's checks
    // below show.
    TSettingsLinkList list;
    list.Add(new TBoolLink(c, "checked", *fStore, "Report Options", s ? "Show Header" : "Absent 1"));
    list.Add(new TIntegerLink(c, "value", *fStore, "Report Options", s ? "Start or Bib" : "Broken"));
    list.Add(new TIntegerLink(c, "count", *fStore, "Report Options", s ? "Count" : "Absent 2"));
    list.Add(new TStringLink(c, "text", *fStore, "Assign Dialog", s ? "Excluded Bibs" : "Absent 3"));
    list.Add(new TIntegerLink(c, "zoom", *fStore, "Report Options", s ? "Dynamic" : "Absent 4"));
    list.Load();
  }
  EXPECT_TRUE(stored.fChecked);
  EXPECT_EQ(stored.fValue, 1);
  EXPECT_EQ(stored.fCount, 7u);
  EXPECT_EQ(stored.fText, "13, 66-69");
  EXPECT_EQ(stored.property("zoom").toInt(), 9);
  EXPECT_FALSE(fresh.fChecked);
  EXPECT_EQ(fresh.fValue, 99);  // "many" is not a number: the design value stays
  EXPECT_EQ(fresh.fCount, 3u);
  EXPECT_EQ(fresh.fText, "design");
  EXPECT_EQ(fresh.property("zoom").toInt(), 1);
}

// Save writes every linked property and then the file at once, with no release needed. The string
// value is trimmed, the Boolean stored as 1, and the list as keys 0 and 1. A second list reads the
// values back.
TEST_F(Links, SaveWritesEveryPropertyAndTheFile) {
  TFakeControl c("Options");
  c.fChecked = true;
  c.fValue = 0;
  c.fText = "  Big Sky ";
  c.fLines = QStringList{"Mammoth", "Big Sky"};
  TSettingsLinkList list;
  list.Add(new TBoolLink(&c, "checked", *fStore, "Report Options", "Print Penalty"));
  list.Add(new TIntegerLink(&c, "value", *fStore, "Report Options", "Start or Bib"));
  list.Add(new TStringLink(&c, "text", *fStore, "Race Information", "Ski Area"));
  list.Add(new TStringsLink(&c, "lines", *fStore, "Ski Areas"));
  EXPECT_TRUE(list.Save());
  EXPECT_TRUE(fPrompt.Log().empty());
  EXPECT_EQ(FileBytes(), QByteArray("[Report Options]\nPrint Penalty=1\nStart or Bib=0\n\n"
                                    "[Race Information]\nSki Area=Big Sky\n\n"
                                    "[Ski Areas]\n0=Mammoth\n1=Big Sky\n"));

  TFakeControl again("Options");
  TSettingsLinkList list2;
  list2.Add(new TBoolLink(&again, "checked", *fStore, "Report Options", "Print Penalty"));
  list2.Add(new TStringsLink(&again, "lines", *fStore, "Ski Areas"));
  list2.Load();
  EXPECT_TRUE(again.fChecked);
  EXPECT_EQ(again.fLines, QStringList({"Mammoth", "Big Sky"}));
}

// By default a string list skips blank items (whitespace only) and renumbers, so "Big Sky" moves
// to key 1. Passing true keeps blanks as empty values, and Load returns them as empty strings.
TEST_F(Links, AStringListWithABlankSecondItemClosesTheGap) {
  TFakeControl c("SkiAreaList");
  c.fLines = QStringList{"Mammoth", "   ", "Big Sky"};
  TStringsLink link(&c, "lines", *fStore, "Ski Areas");
  link.Save();
  EXPECT_EQ(fStore->ReadSectionValues("Ski Areas"), QStringList({"0=Mammoth", "1=Big Sky"}));

  TStringsLink keeping(&c, "lines", *fStore, "Ski Areas", true);
  keeping.Save();
  EXPECT_EQ(fStore->ReadSectionValues("Ski Areas"), QStringList({"0=Mammoth", "1=", "2=Big Sky"}));
  c.fLines.clear();
  keeping.Load();
  EXPECT_EQ(c.fLines, QStringList({"Mammoth", "", "Big Sky"}));
}

// Without its section, Load leaves the list as designed. Keys are read from 0 upward until one is
// missing, so "3" is never reached; values are trimmed and the whole list is replaced.
TEST_F(Links, AStringListLoadsOnlyWhenItsSectionExists) {
  TFakeControl c("List");
  c.fLines = QStringList{"design item"};
  TStringsLink link(&c, "lines", *fStore, "Custom Report List");
  link.Load();
  EXPECT_EQ(c.fLines, QStringList({"design item"}));

  // Hand-edited: values trimmed, read by the keys 0, 1, … until one is missing, older items gone.
  fStore->WriteString("Custom Report List", "1", "  Second.fr3 ");
  fStore->WriteString("Custom Report List", "0", "First.fr3");
  fStore->WriteString("Custom Report List", "3", "Orphan.fr3");
  link.Load();
  EXPECT_EQ(c.fLines, QStringList({"First.fr3", "Second.fr3"}));

  // Saving an empty list removes the section.
  c.fLines.clear();
  link.Save();
  EXPECT_FALSE(fStore->SectionExists("Custom Report List"));
}

// The drop-down itself would keep entry 2 for an unknown text, yet after the link loads "COM9" no
// entry is selected, so Save then writes an empty value.
TEST_F(Links, ADropDownSelectsTheStoredEntryOrNone) {
  TFakeDropDown box;
  box.setObjectName("TimerPortBox");
  TStringLink link(&box, "currentText", *fStore, "Setup Dialog", "Timer Port");
  fStore->WriteString("Setup Dialog", "Timer Port", "/dev/ttyUSB0");
  link.Load();
  EXPECT_EQ(box.fIndex, 2);
  fStore->WriteString("Setup Dialog", "Timer Port", "COM9");  // port gone
  link.Load();
  EXPECT_EQ(box.fIndex, -1);
  link.Save();
  EXPECT_EQ(fStore->ReadString("Setup Dialog", "Timer Port", "x"), "");
}

// GetItem returns the link at an index, with Store() and Key() as given at construction. An index
// below 0 or at the count throws, and so does a child that is not a link.
TEST_F(Links, TheListReportsBadIndexesAndForeignChildren) {
  TFakeControl c("C");
  TSettingsLinkList list;
  list.Add(new TBoolLink(&c, "checked", *fStore, "S", "K"));
  EXPECT_EQ(&list.GetItem(0).Store(), fStore.get());
  EXPECT_EQ(list.GetItem(0).Key(), "K");
  for (int bad : {-1, 1}) {
    try {
      list.GetItem(bad);
      ADD_FAILURE() << bad;
    } catch (const ESettingsLink& e) {
      EXPECT_EQ(e.Message(), "Index out of range in TSettingsLinkList.GetItem");
    }
  }
  new QObject(&list);  // something that is not a link among the children
  try {
    list.GetItem(1);
    ADD_FAILURE() << "accepted";
  } catch (const ESettingsLink& e) {
    EXPECT_EQ(e.Message(), "Object is not TAbstractLink in TSettingsLinkList.GetItem");
  }
}

// The removed folder makes the file write fail: Save returns false and shows exactly one error
// box.
TEST_F(Links, AnIniErrorStopsTheSavingAndIsShown) {
  QDir(fDir.path()).mkdir("sub");
  TIniPersistenceServer store(fDir.filePath("sub/Gatelog.ini"));
  TFakeControl c("C");
  c.fChecked = true;
  TSettingsLinkList list;
  list.Add(new TBoolLink(&c, "checked", store, "Forerunner Wizard", "Enable Timing"));
  QDir(fDir.filePath("sub")).removeRecursively();
  EXPECT_FALSE(list.Save());
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Error);
  EXPECT_TRUE(fPrompt.Log()[0].text.startsWith("Unable to save the settings file"));
  QDir(fDir.path()).mkdir("sub");  // the release writes
}

// A link does not keep its control alive; once the control is deleted, Save raises
// EAssertionFailed.
TEST_F(Links, ALinkOutlivingItsControlIsAContractBreach) {
  auto* c = new TFakeControl("Gone");
  TBoolLink link(c, "checked", *fStore, "S", "K");
  delete c;
  EXPECT_THROW(link.Save(), EAssertionFailed);
}

// The keys table: defaults where two parts of the program must agree, ranges, list layout.
TEST_F(Links, KeyTableDefaultsRangesAndLists) {
  using namespace Settings;
  // Without a default argument the table's default is used; a given default, as for TimerPort,
  // replaces it.
  EXPECT_EQ(ReadSetting(*fStore, SetupDialog::Timer), "Alge S4");
  EXPECT_EQ(ReadSetting(*fStore, SetupDialog::TimerB), "");
  EXPECT_EQ(ReadSetting(*fStore, SetupDialog::TimerPort, "COM3"), "COM3");
  EXPECT_EQ(ReadSetting(*fStore, SetupDialog::Scoreboard), "Alge GAZ");
  EXPECT_TRUE(ReadSetting(*fStore, Gatelog::HideOldMenuItems));
  EXPECT_TRUE(ReadSetting(*fStore, RaceCopyOptions::CopyForerunners));

  // A stored value outside the setting's range reads back as the table default.
  WriteSetting(*fStore, SetupDialog::DisplayTime, 121);  // out of 0..120
  EXPECT_EQ(ReadSetting(*fStore, SetupDialog::DisplayTime), 10);
  WriteSetting(*fStore, SetupDialog::DisplayTime, 120);
  EXPECT_EQ(ReadSetting(*fStore, SetupDialog::DisplayTime), 120);

  // SplitChannel builds "Split Channel n" in the given section, and TimerBSection adds " B" to a
  // timer's name; the request for channel 6 in the "Alge S4" section is refused with an assertion.
  const TIntegerSetting split = Device::SplitChannel(Device::TimerBSection("Alge Timy"), 5);
  EXPECT_EQ(split.section, "Alge Timy B");
  EXPECT_EQ(split.key, "Split Channel 5");
  EXPECT_EQ(ReadSetting(*fStore, split), -1);
  EXPECT_THROW(Device::SplitChannel("Alge S4", 6), EAssertionFailed);

  // U8 women first, U21 men last.
  EXPECT_EQ(RaceOrderDialog::ClassIndex(0, false).key, "J1 Women Index");
  EXPECT_EQ(RaceOrderDialog::ClassIndex(0, false).def, 6);
  EXPECT_EQ(RaceOrderDialog::ClassIndex(6, false).def, 0);
  EXPECT_EQ(RaceOrderDialog::ClassIndex(0, true).def, 13);
  EXPECT_EQ(RaceOrderDialog::ClassIndex(6, true).key, "J7 Men Index");
  EXPECT_EQ(RaceOrderDialog::ClassIndex(6, true).def, 7);

  // Empty entries are not written, and writing a shorter list replaces the whole section, leaving
  // only key 0.
  WriteSettingList(*fStore, RecentFiles, {"/a.db3", "", "/b.db3"});
  EXPECT_EQ(ReadSettingList(*fStore, RecentFiles), QStringList({"/a.db3", "/b.db3"}));
  WriteSettingList(*fStore, RecentFiles, {"/c.db3"});
  EXPECT_EQ(fStore->ReadSection(RecentFiles), QStringList({"0"}));
}

}  // namespace

#include "SettingsLinksTest.moc"
