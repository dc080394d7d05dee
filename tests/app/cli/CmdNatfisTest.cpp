/*
 * Drives gatelog-cli natfis import and export end to end on event files built in a temporary
 * folder. A fixed women's slalom in the federation's XML format is imported into race 1, read back
 * through RaceOf as a list of texts, exported, and imported into a second file; the two reads must
 * match. Exporting twice must give the same bytes. The refusal cases rewrite the NatFIS file
 * before each run and check that both it and the event file keep their bytes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "EventFileTestUtil.h"
#include "CliRun.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// A women's slalom from the federation: a forerunner per run, three racers (one hidden,
// one without a bib).
const char kWomenSL[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SST_USSA_FIS_Race><CurrentSex>Women</CurrentSex><Women><NumberComps>2</NumberComps>"
    "<Header><RaceName>CLUB SL</RaceName><RaceType>2</RaceType><NumRuns>2</NumRuns><RaceLevel>U</RaceLevel>"
    "</Header>"
    "<RunData1><Forunner1><Name>FORE, One</Name></Forunner1></RunData1>"
    "<RunData2><Forunner1><Name>FORE, Two</Name></Forunner1></RunData2>"
    "<Comp><Bib>5</Bib><Name>ALPHA, Ann</Name><StartNumber>1</StartNumber><FISNumber>6530001</FISNumber>"
    "<Time1><Status>1</Status><MicroStart>36000000000</MicroStart><MicroFinish>36045120000</MicroFinish>"
    "</Time1></Comp>"
    "<Comp><Name>BRAVO, Bea</Name><StartNumber>2</StartNumber></Comp>"
    "<Comp><Bib>9</Bib><Name>GONE, Gina</Name><StartNumber>0</StartNumber><Hidden>Y</Hidden></Comp>"
    "</Women></SST_USSA_FIS_Race>\n";

class CmdNatfisTest : public ::testing::Test {
 protected:
  // Points TSkiRacerDB at the blank database before EventFile creates files from it.
  CmdNatfisTest() { TSkiRacerDB::SetTemplatePath(QStringLiteral(GATELOG_BLANK_DB3)); }
  ~CmdNatfisTest() override { TSkiRacerDB::ReleaseAllDBs(); }

  // An event file whose race 1 is a women's slalom before run 1.
  QString EventFile(const QString& name) {
    const QString path = fDir.filePath(name);
    {
      TSkiRacerDB db(path, dmCreateBlank);
      // Index 0 addresses the current race: race 1 here, and race 2 once SetRaceID below has run.
      TFISRaceInfoRecord info = db.GetRaceInfo(0);
      info.friRaceInfo.riRaceType = TwoRunSL;
      info.friRaceInfo.riRaceGender = Women;
      db.SetRaceInfo(0, info);
      // Race 2, for both genders, is the file's current race.
      db.SetRaceID(db.AddRace());
      // Race 2 becomes a race for both genders, which the export refusal case relies on.
      TFISRaceInfoRecord both = db.GetRaceInfo(0);
      both.friRaceInfo.riRaceGender = Both;
      db.SetRaceInfo(0, both);
    }
    TSkiRacerDB::ReleaseAllDBs();
    return path;
  }

  // The race as a list of texts: name, forerunners, and each racer.
  QStringList RaceOf(const QString& path, int raceID) {
    TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Reader);
    const TFISRaceInfoRecord info = db.GetRaceInfo(raceID);
    QStringList race{info.friRaceInfo.GetRaceName(), QString::number(info.friRaceInfo.riRaceType)};
    // Forerunners are kept per run, so each run state is set before forerunner 0 is read.
    for (TRaceState state : {rsRun1, rsRun2}) {
      db.SetTempRaceState(state);
      race << db.GetForerunnerEntry(0).GetBib() + " " + db.GetForerunnerEntry(0).GetName();
    }
    // Racers are read under the load-run-1 state and numbered from 1.
    db.SetTempRaceState(rsLoadRun1);
    for (int i = 1; i <= db.NumberOfRacers(); ++i) {
      const TSkiRacerRecord r = db.GetRaceEntry(i);
      // One line per racer: bib, name, start number, deleted flag (0 or 1) and run 1 time. A
      // hidden racer shows start number 0, flag 1 and DNS.
      race << QStringLiteral("%1 %2 %3 %4 %5")
                  .arg(r.GetBib(), r.GetName())
                  .arg(r.srStartNumber)
                  .arg(r.srIsDeleted)
                  .arg(r.srRunTime->GetRunTime(1));
    }
    return race;
  }

  QTemporaryDir fDir;
};

TEST_F(CmdNatfisTest, ImportExportAndImportAgainGiveTheSameRace) {
  const QString cup = EventFile("Cup.db3");
  const QString natfis = fDir.filePath("women.xml");
  WriteBytes(natfis, kWomenSL);

  // --yes answers the overwrite question; the question is still printed, together with the answer.
  const TRun in = Cli({"natfis", "import", cup, "--race", "1", natfis, "--yes"});
  ASSERT_EQ(in.rc, 0) << in.err.toStdString();
  EXPECT_TRUE(in.out.contains("*** Warning!  All existing data will be lost. ***"));
  EXPECT_TRUE(in.out.contains("(--yes: yes)"));
  // Renumbered and a bib given out: the summary is a warning.
  EXPECT_TRUE(in.err.startsWith("*** Import of NatFIS file completed ***\n3 racers imported of which 1\nare hidden"
                                "\n\nPlease note the following issues found\nduring the import of the file:\n"
                                " - At least one racer had no bib number.\n"))
      << in.err.toStdString();
  // The racer without a bib gets 10, one past the highest bib 9. The hidden racer comes back
  // deleted. Run 1 reads 45.12 because finish minus start is 45,120,000 microseconds.
  const QStringList race = RaceOf(cup, 1);
  EXPECT_EQ(race, QStringList({"CLUB SL", QString::number(TwoRunSL), "FA FORE, One", "FA FORE, Two",
                               "5 ALPHA, Ann 1 0 45.12", "10 BRAVO, Bea 2 0 DNS", "9 GONE, Gina 0 1 DNS"}));
  {
    TSkiRacerDB db(cup, dmOpenReadWrite, TConnectionScope::Reader);
    EXPECT_EQ(db.RaceID(), 2);  // the file's current race is still race 2
    // The imported race keeps the path of the NatFIS file it came from.
    EXPECT_EQ(db.GetRaceInfo(1).GetSSLink(), natfis);
  }

  const QByteArray cupBytes = FileBytes(cup);
  const QString out = fDir.filePath("out.xml");
  const TRun ex = Cli({"natfis", "export", cup, "--race", "1", out});
  ASSERT_EQ(ex.rc, 0) << ex.err.toStdString();
  EXPECT_EQ(ex.out, "*** Export to NatFIS file completed ***\n3 racers exported of which 1\nare hidden\n");
  EXPECT_EQ(FileBytes(cup), cupBytes);  // the export only reads the event file

  const QString other = EventFile("Other.db3");
  // Imports the export into a fresh file. Every racer now has a bib, so the summary is plain
  // information on the standard output.
  const TRun again = Cli({"natfis", "import", other, "--race", "1", out, "--yes"});
  ASSERT_EQ(again.rc, 0) << again.err.toStdString();
  // Numbers and bibs in order now: an information.
  EXPECT_TRUE(again.out.contains("*** Import of NatFIS file completed ***\n3 racers imported of which 1\nare hidden\n"));
  // The round trip must give exactly the race read back after the first import.
  EXPECT_EQ(RaceOf(other, 1), race);

  // Exported twice into the same file: the same bytes.
  const QByteArray once = FileBytes(out);
  ASSERT_EQ(Cli({"natfis", "export", cup, "--race", "1", out}).rc, 0);
  EXPECT_EQ(FileBytes(out), once);
}

TEST_F(CmdNatfisTest, RefusalsGoToTheErrorStreamAndLeaveTheFilesAlone) {
  const QString cup = EventFile("Cup.db3");
  const QString natfis = fDir.filePath("women.xml");
  WriteBytes(natfis, kWomenSL);
  const QByteArray cupBytes = FileBytes(cup);
  struct TCase {
    const char* name;
    QByteArray natfisText;
    QStringList args;
    QString error;
  };
  // Holds only a men's race, while race 1 is for women.
  const QString men = "<SST_USSA_FIS_Race><Men><Comp><Bib>1</Bib></Comp></Men></SST_USSA_FIS_Race>";
  // The first racer takes bib 99999, so the next bib handed out to the racer without one would go
  // past the limit.
  const QString pastBibs =
      "<SST_USSA_FIS_Race><Women><Comp><Bib>99999</Bib><StartNumber>1</StartNumber></Comp>"
      "<Comp><Name>NEXT, Nina</Name><StartNumber>2</StartNumber></Comp></Women></SST_USSA_FIS_Race>";
  const std::vector<TCase> cases = {
      {"not confirmed", kWomenSL, {"natfis", "import", cup, "--race", "1", natfis},
       "import not confirmed; \"" + cup + "\" was left as it was"},
      {"a file without the race's gender", men.toUtf8(), {"natfis", "import", cup, "--race", "1", natfis, "--yes"},
       "holds no Women race.  Import has been aborted."},
      {"a bib given out past 99999", pastBibs.toUtf8(), {"natfis", "import", cup, "--race", "1", natfis, "--yes"},
       "Racer \"NEXT, Nina\" has a bib number that\nis not between 1 and 99999."},
      {"no such race", kWomenSL, {"natfis", "import", cup, "--race", "7", natfis, "--yes"}, "Race 7 is not in"},
      {"the event file as the NatFIS file", kWomenSL, {"natfis", "export", cup, "--race", "1", cup},
       "is not a valid NatFIS race file."},
      {"a race for both genders", kWomenSL, {"natfis", "export", cup, "--race", "2", natfis},
       "A race for both genders cannot be exchanged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewrites the NatFIS file each time, so each case starts from its own text, and the check
    // below compares against that text.
    WriteBytes(natfis, c.natfisText);
    const TRun r = Cli(c.args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    EXPECT_EQ(FileBytes(cup), cupBytes);
    EXPECT_EQ(FileBytes(natfis), c.natfisText);
  }
  // Without --race the command is refused with exit code 2 before anything is read.
  EXPECT_EQ(Cli({"natfis", "export", cup, natfis}).rc, 2);  // --race is needed
  // merge is refused with exit code 2 as well.
  EXPECT_EQ(Cli({"natfis", "merge", cup, "--race", "1", natfis}).rc, 2);
}

}  // namespace
