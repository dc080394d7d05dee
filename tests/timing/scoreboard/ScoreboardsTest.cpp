/*
 * Checks scoreboard output and settings lookup. AlgeScoreboardLine must always produce a fixed
 * 23-character line, and BibTimeText draws a bib into the time digits. The two models and the
 * current one are picked by the "Setup Dialog" settings. Further tests cover port resolution with
 * stripping and a dialog override, and the display settings with their defaults. TOverrideScope
 * clears the port override when a test ends, even after an early ASSERT return, so later tests
 * start without one.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSettingsStore.h"
#include "timing/scoreboard/ScoreboardLine.h"
#include "timing/scoreboard/ScoreboardQueue.h"
#include "timing/scoreboard/Scoreboards.h"

namespace {

struct TOverrideScope {
  ~TOverrideScope() { SetScoreboardPortOverride(QString()); }
};

}  // namespace

// The cases show the layout: a right-aligned 3-column bib, the time with one more trailing digit
// ("01:23.45" becomes "01:23.450"), a 2-column rank and a closing CR. A type letter is written
// only when column 12 is free.
TEST(ScoreboardLine, AlgeLayout) {
  struct TCase {
    const char* name;
    QString time, bib, rank, type;
    QString line;
  } cases[] = {
      {"test send of the setup dialog", "01:23.45", "678", "90", "",
       "678        01:23.450"
       "90\r"},
      {"short fields are right-aligned", "25.31", "7", "", "", "  7           25.310  \r"},
      {"split 2 with a short time: B in column 12", "1:23.45", "5", "", "B", "  5        B1:23.450  \r"},
      {"column 12 taken by the time: no letter", "12:34:56.78", "5", "", "F", "  5     12:34:56.780  \r"},
      {"long fields are cut to their first characters", "1:02:03.456789", "12345", "123", "",
       "123     1:02:03.4560"
       "12\r"},
      {"blank board", "", "", "", "", "                   0  \r"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AlgeScoreboardLine(c.time, c.bib, c.rank, c.type), c.line);
    // Every line is 23 characters long, CR included, whatever the field lengths.
    EXPECT_EQ(c.line.size(), 23);
  }
}

TEST(ScoreboardLine, BibDrawnIntoTheTimeDigits) {
  // Only the last three characters are used ("1234" gives "2:34"), and letters are lower-cased.
  EXPECT_EQ(BibTimeText("123"), " 1:23.  ");
  EXPECT_EQ(BibTimeText("1234"), " 2:34.  ");
  EXPECT_EQ(BibTimeText("AB7"), " a:b7.  ");
  // Shorter bibs leave the missing digits blank.
  EXPECT_EQ(BibTimeText("45"), "  :45.  ");
  EXPECT_EQ(BibTimeText("5"), "  : 5.  ");
  EXPECT_EQ(BibTimeText(""), "  :  .  ");
}

TEST(Scoreboards, ModelsAndCurrentModel) {
  TTestSettingsStore store;
  EXPECT_EQ(ScoreboardNames(), QStringList({"Alge GAZ", "Alge D-Line"}));

  // With an empty store, the default model is Alge GAZ.
  const IScoreBoard* gaz = CurrentScoreboard();
  ASSERT_NE(gaz, nullptr) << "the default model";
  EXPECT_EQ(gaz->GetName(), "Alge GAZ");
  EXPECT_EQ(gaz->GetBaudRate(false), 2400);
  EXPECT_EQ(gaz->GetDataBits(false), 8);
  EXPECT_EQ(gaz->GetParity(false), "None");
  EXPECT_EQ(gaz->GetStopBits(false), 1);
  // The parameters must point at the model's own port config object.
  EXPECT_EQ(gaz->GetScoreBdParameters().trPortConfig, &dynamic_cast<const TScoreBdClass*>(gaz)->PortConfig());
  ASSERT_TRUE(gaz->GetMapper());
  // For GAZ the mapper produces the same line as AlgeScoreboardLine.
  EXPECT_EQ(gaz->GetMapper()("25.31", "7", "", ""), AlgeScoreboardLine("25.31", "7", "", ""));

  store.WriteString("Setup Dialog", "Scoreboard", "Alge D-Line");
  // The baud rate comes from the model's own section. The false argument reads that stored 19200,
  // while true keeps the model default 2400.
  store.WriteString("Alge D-Line", "Baud Rate", "19200");
  const IScoreBoard* dline = CurrentScoreboard();
  ASSERT_NE(dline, nullptr);
  EXPECT_EQ(dline->GetName(), "Alge D-Line");
  EXPECT_EQ(dline->GetBaudRate(false), 19200);
  EXPECT_EQ(dline->GetBaudRate(true), 2400);
  QStringList bauds;
  dline->FillEnumItems(bauds, TPortEnum::BaudRate, 2, [&](int v) {
    return dline->GetScoreBdParameters().trPortConfig->pcrBaudRates.Contains(v);
  });
  EXPECT_EQ(bauds, QStringList({"2400", "4800", "9600", "19200"}));

  // A name differing only in case finds no model.
  store.WriteString("Setup Dialog", "Scoreboard", "alge gaz");
  EXPECT_EQ(CurrentScoreboard(), nullptr) << "the name must match exactly";
}

TEST(Scoreboards, ScoreboardPort) {
  TTestSettingsStore store;
  TOverrideScope scope;
  struct TCase {
    // A nullptr means the key is deleted before the case.
    const char* stored;  // nullptr: not stored
    const char* override;
    // strip drops a " Shared" suffix, and a "None" of any case then resolves to the empty string.
    bool strip;
    QString port;
  } cases[] = {
      {nullptr, "", false, ""},  // default "None"
      {"COM2", "", false, "COM2"},       {"COM1 Shared", "", false, "COM1 Shared"},
      {"COM1 Shared", "", true, "COM1"}, {"none", "", true, ""},
      {"NONE Shared", "", true, ""},     {"/dev/ttyUSB0", "", true, "/dev/ttyUSB0"},
      {"COM2", "COM3", false, "COM3"},   {"COM2", "None", false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(
        QStringLiteral("%1 / %2 / %3").arg(c.stored ? c.stored : "-", c.override).arg(c.strip).toStdString());
    // Deleting the key each time keeps the previous case's stored value out of the next case.
    store.DeleteKey("Setup Dialog", "Scoreboard Port");
    if (c.stored) store.WriteString("Setup Dialog", "Scoreboard Port", c.stored);
    SetScoreboardPortOverride(c.override);
    // An override wins over the stored port: "COM3" replaces "COM2", and "None" gives an empty
    // result.
    EXPECT_EQ(GetScoreboardPort(QString(), c.strip), c.port);
  }
  store.WriteString("Setup Dialog", "Scoreboard Port", "None");
  SetScoreboardPortOverride(QString());
  // A stored "None" returns the fallback argument, which is empty in the first case and "fallback"
  // here.
  EXPECT_EQ(GetScoreboardPort("fallback", true), "fallback");
}

TEST(Scoreboards, DisplaySettings) {
  TTestSettingsStore store;
  TOverrideScope scope;
  TScoreboardDisplay d = ReadScoreboardDisplay();
  // With nothing stored, each delay defaults to 10 seconds and every flag is off.
  EXPECT_EQ(d.netTime, 10);
  EXPECT_EQ(d.splitTime, 10);
  EXPECT_EQ(d.totalTime, 10);
  EXPECT_FALSE(d.rank);
  EXPECT_FALSE(d.runTime);
  EXPECT_FALSE(d.oneBoard);

  store.WriteInteger("Setup Dialog", "Display Time", 0);
  store.WriteInteger("Setup Dialog", "Display Split Time", 4);
  store.WriteInteger("Setup Dialog", "Display Total Time", 6);
  store.WriteBool("Setup Dialog", "Display Running Time", true);
  store.WriteBool("Setup Dialog", "One Scoreboard", true);
  d = ReadScoreboardDisplay();
  EXPECT_EQ(d.netTime, 0);
  EXPECT_EQ(d.splitTime, 4);
  EXPECT_EQ(d.totalTime, 6);
  EXPECT_TRUE(d.runTime);
  EXPECT_TRUE(d.oneBoard);
  EXPECT_FALSE(d.rank);

  // The setup dialog testing a scoreboard port shows the rank.
  SetScoreboardPortOverride("COM4");
  // The override turns the rank on without the stored "Display Rank" key.
  EXPECT_TRUE(ReadScoreboardDisplay().rank);
  SetScoreboardPortOverride(QString());
  store.WriteBool("Setup Dialog", "Display Rank", true);
  EXPECT_TRUE(ReadScoreboardDisplay().rank);
}
