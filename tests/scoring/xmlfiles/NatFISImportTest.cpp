/*
 * Tests importing a women's race from a federation XML file into an event database. The fixture
 * stores a women's two-run giant slalom that has its own name, one forerunner and two racers,
 * writes kWomenGS to women.xml, and sets the scripted prompt to answer Yes. The tests check four
 * things. A confirmed import replaces the race info, forerunners and racers and announces one
 * race-info event. Every refusal or failure leaves the stored race as it was. An imported race
 * that is exported and then imported into another event comes back the same. A racer already in
 * another race, found by FIS number, is reused rather than refused.
 */
#include <gtest/gtest.h>

#include <functional>

#include "NatFISFixtures.h"
#include "SkiRacerDBTestUtil.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/xmlfiles/NatFISImport.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// A national women's giant slalom: officials, forerunners in both runs, a timed racer, a
// hidden one and a disqualified one.
const char kWomenGS[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SST_USSA_FIS_Race><CurrentSex>Women</CurrentSex><Women><NumberComps>2</NumberComps>\n"
    "<Header><RaceName>SPRING GS</RaceName><RaceDate>46396</RaceDate><RaceType>3</RaceType><NumRuns>2</NumRuns>"
    "<RaceLevel>U</RaceLevel><ScoredRace>Y</ScoredRace><NumToReverse>15</NumToReverse>"
    "<USSARaceCode>U1234</USSARaceCode><ClubName>RMSC</ClubName></Header>\n"
    "<Officials><TD><Name>TEE, Dee (USA)</Name><USSANum>E111</USSANum></TD></Officials>\n"
    "<RunData1><Forunner1><Name>FORE, One</Name></Forunner1><Forunner3><Name>FORE, Three</Name></Forunner3>"
    "<StartTime>36000</StartTime><NumGates>45</NumGates></RunData1>\n"
    "<RunData2><Forunner2><Name>FORE, Two</Name></Forunner2></RunData2>\n"
    "<FFactors/>\n"
    "<Comp><Bib>11</Bib><Name>ALPHA, Ann</Name><StartNumber>1</StartNumber><FISNumber>6530001</FISNumber>"
    "<UssaPoints3>2345</UssaPoints3><Time1><Status>1</Status><MicroStart>36000000000</MicroStart>"
    "<MicroFinish>36041500000</MicroFinish></Time1></Comp>\n"
    "<Comp><Bib>12</Bib><Name>BRAVO, Bea</Name><StartNumber>0</StartNumber><Hidden>Y</Hidden></Comp>\n"
    "<Comp><Bib>13</Bib><Name>CHARLIE, Cat</Name><StartNumber>2</StartNumber>"
    "<Time1><Status>4</Status><GateNumber>5</GateNumber></Time1></Comp>\n"
    "</Women></SST_USSA_FIS_Race>\n";

class NatFISImportTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  // The old race is stored before the XML file is written, so every import has something to
  // overwrite.
  NatFISImportTest() {
    fPath = NewFile();
    // fDb is the connection the import works through; StoredRace opens a second one to read the
    // same file.
    fDb = std::make_unique<TSkiRacerDB>(fPath, dmOpenReadWrite);
    // The race as it was before: its own name, forerunner and racers.
    TFISRaceInfoRecord info = fDb->GetRaceInfo(0);
    info.friRaceInfo.SetRaceName("OLD RACE");
    info.friRaceInfo.riRaceType = TwoRunGS;
    info.friRaceInfo.riRaceGender = Women;
    // The success test expects this flag still set after the import, so the import keeps it rather
    // than taking it from the file.
    info.friAutoUSSAExport = true;
    fDb->SetRaceInfo(0, info);
    // The array is value-initialised and only slot 0 is filled, so StoredRace reports "OLD, Fore"
    // as the first forerunner.
    TForerunnerArray fore{};
    fore[0].SetBib("FA");
    fore[0].SetName("OLD, Fore");
    fDb->SaveRunForerunners(fore);
    // Two women racers with bibs "1" and "2"; the refusal test expects exactly these two to remain
    // after every failed import.
    for (int i = 1; i <= 2; ++i) {
      TSkiRacerRecord r = MakeRacer(QString::number(i), QStringLiteral("OLD, Racer %1").arg(i), i);
      r.srGender = Women;
      fDb->AddSkiRacer(r, false);
    }
    // The XML file sits beside the database, and its path becomes the race's link after a
    // successful import.
    fFile = PathOf("women.xml");
    WriteBytes(fFile, kWomenGS);
    // Yes answers the "all existing data will be lost" confirmation, so the import goes ahead
    // unless a case changes the answer.
    fPrompt.SetDefaultAnswer(TAnswer::Yes);
  }

  // The race as the file holds it now, read by a connection of its own.
  struct TRaceState {
    // Race name as stored in race info record 0.
    QString name;
    // Number of racers the reader connection counts.
    int racers;
    // Name of forerunner entry 0.
    QString fore;
    // The defaulted == compares all three fields at once, so one comparison shows whether a failed
    // import touched any of them.
    bool operator==(const TRaceState&) const = default;
  };
  // Snapshots taken before and after a failed import show that the file on disk, not only fDb's
  // view, kept its name, racer count and first forerunner.
  TRaceState StoredRace() {
    TSkiRacerDB db(fPath, dmOpenReadWrite, TConnectionScope::Reader);
    return {db.GetRaceInfo(0).friRaceInfo.GetRaceName(), db.NumberOfRacers(), db.GetForerunnerEntry(0).GetName()};
  }

  // Database file created per test.
  QString fPath;
  // The XML file written from kWomenGS and rewritten by the refusal cases.
  QString fFile;
  // Owned connection; reset in the round-trip test to close it before another event file is
  // opened.
  std::unique_ptr<TSkiRacerDB> fDb;
};

// Follows one confirmed import of kWomenGS through the prompts, the race info, the per-run
// forerunners, each racer and the events sent.
TEST_F(NatFISImportTest, TheFileReplacesTheRace) {
  // The recorder exists before the import starts, so it catches every event the import sends.
  TEventRecorder seen;
  // The import reads the path given here and stores it as the race's link.
  const TNatFISImport result = ImportNatFISRace(*fDb, fFile);
  ASSERT_TRUE(result.Imported);
  // Racers counts all three Comp elements, including the hidden one that Hidden counts separately.
  EXPECT_EQ(result.Racers, 3);
  EXPECT_EQ(result.Hidden, 1);
  // Exactly two messages: the confirmation before anything is read and the completion report
  // after.
  ASSERT_EQ(fPrompt.Log().size(), 2u);
  // The file's Women race is named "Ladies" in the question.
  EXPECT_EQ(fPrompt.Log()[0].text,
            "*** Warning!  All existing data will be lost. ***\n\nDo you want to import Ladies from the XML "
            "file\n\"" + fFile + "\"?");
  // The completion text repeats the counts 3 and 1 from the result.
  EXPECT_EQ(fPrompt.Log()[1].text, "*** Import of NatFIS file completed ***\n3 racers imported of which 1\nare hidden");

  // Header fields of the file replace those of the old race.
  const TFISRaceInfoRecord info = fDb->GetRaceInfo(0);
  EXPECT_EQ(info.friRaceInfo.GetRaceName(), "SPRING GS");
  EXPECT_EQ(info.friRaceInfo.GetClub(), "RMSC");
  // The imported file's path is kept as the race's link, which the export test later compares
  // against.
  EXPECT_EQ(info.GetSSLink(), fFile);
  EXPECT_TRUE(info.friAutoUSSAExport);
  // NumToReverse 15 in the header becomes a bibbo run order seeded with 15.
  EXPECT_EQ(info.friRaceInfo.riRunOrder, roBibbo);
  EXPECT_EQ(info.friRaceInfo.riBibboSeed, 15);
  // After the import the race waits to load run 1.
  EXPECT_EQ(info.friRaceInfo.riRaceState, rsLoadRun1);
  // What the file leaves as "none" is stored as a new race would have it.
  EXPECT_EQ(info.friZValue, Currency());
  // The file's empty FFactors leave these four values as a new race would have them (see the
  // comment above).
  EXPECT_EQ(info.friCatAdder, 0);
  EXPECT_EQ(info.friFValue, 1010);
  EXPECT_EQ(info.friMaxSeedPts, 530);
  // The TD's name is stored whole, nation in brackets included.
  EXPECT_EQ(info.friTD.GetName(), "TEE, Dee (USA)");
  // NumGates 45 of RunData1 goes to run data index 0.
  EXPECT_EQ(info.friRunData[0].rrdGates, 45);

  // Forerunners are kept per run, and SetTempRaceState picks which run GetForerunnerEntry reads.
  fDb->SetTempRaceState(rsLoadRun1);
  // Forunner1 lands in slot 0 of run 1.
  EXPECT_EQ(fDb->GetForerunnerEntry(0).GetName(), "FORE, One");
  // Forunner3 lands in slot 2, and that slot is expected to hold bib "FC" although the file gives
  // no bib.
  EXPECT_EQ(fDb->GetForerunnerEntry(2).GetBib(), "FC");
  // Switches the forerunner reads to run 2.
  fDb->SetTempRaceState(rsLoadRun2);
  // Forunner2 of RunData2 lands in slot 1 of run 2.
  EXPECT_EQ(fDb->GetForerunnerEntry(1).GetName(), "FORE, Two");
  // Slot 0 of run 2 stays empty, which shows each run gets only its own forerunners.
  EXPECT_EQ(fDb->GetForerunnerEntry(0).GetName(), "");
  // Puts the temporary state back to the race's stored state before the racers are read.
  fDb->SetTempRaceState(rsLoadRun1);

  // All three Comp elements become racers; the two old racers are gone.
  ASSERT_EQ(fDb->NumberOfRacers(), 3);
  // Bib 11 has StartNumber 1 and UssaPoints3 2345, read as 23.45 in the giant slalom slot.
  const TSkiRacerRecord a = fDb->GetSkiRacer("11");
  EXPECT_EQ(a.srStartNumber, 1);
  EXPECT_EQ(a.srUSSAPoints[rpGiantSlalom], 23.45);
  // MicroFinish minus MicroStart is 41,500,000, which the test expects back as the run time
  // "41.50".
  EXPECT_EQ(a.srRunTime->GetRunTime(1), "41.50");
  // Bib 13's Time1 has Status 4 and GateNumber 5, and the test expects a run 1 disqualification.
  const TSkiRacerRecord c = fDb->GetSkiRacer("13");
  EXPECT_EQ(c.srStartNumber, 2);
  EXPECT_EQ(c.srRunTime->GetRacerState(1), TRacerState::DSQ);
  // Bib 12 is marked Hidden Y.
  const TSkiRacerRecord b = fDb->GetSkiRacer("12");
  // A hidden racer is stored as deleted, yet still counted among the three racers.
  EXPECT_TRUE(b.srIsDeleted);
  // StartNumber 0 is stored as it stands.
  EXPECT_EQ(b.srStartNumber, 0);
  // The new race is announced once; the racers are the caller's to reload.
  ASSERT_EQ(seen.fSeen.size(), 1u);
  // The single event carries the new race info, not the old name.
  EXPECT_EQ(seen.fSeen[0].event.Kind, fekRaceInfo);
  EXPECT_EQ(seen.fSeen[0].event.RaceInfo.GetRaceName(), "SPRING GS");
}

// Runs every refusal and failure against the same old race and checks that nothing changed, both
// through fDb and through a separate reader.
TEST_F(NatFISImportTest, RefusalsAndFailuresLeaveTheRaceAsItWas) {
  // The baseline must be the fixture's race, or a later equality would prove nothing.
  const TRaceState before = StoredRace();
  ASSERT_EQ(before, (TRaceState{"OLD RACE", 2, "OLD, Fore"}));
  struct TCase {
    // Case label shown by SCOPED_TRACE.
    const char* name;
    // Changes the stored race before the import; empty for cases that fail on the file or the
    // path.
    std::function<void(TFISRaceInfoRecord&)> race;
    QByteArray file;  // empty: the women's giant slalom
    QString link;     // empty: the file
    // The exact failure text FailureOf must capture.
    QString message;
    // Whether the confirmation is asked before the failure. The race and path checks fail before
    // asking; the failures found while reading the file come after it.
    bool asked;
  };
  // A path that is never written, for the missing-file case.
  const QString missing = PathOf("missing.xml");
  // The first five cases fail before the prompt. The last three fail after Yes: no Women element,
  // a bad bib, and a GateNumber that is not a number on the third racer, after two racers have
  // already been read.
  const std::vector<TCase> cases = {
      {"both genders", [](TFISRaceInfoRecord& i) { i.friRaceInfo.riRaceGender = Both; }, {}, {},
       "A race for both genders cannot be exchanged\nwith a NatFIS file, which keeps women and\nmen apart.  Choose "
       "the race gender first.",
       false},
      {"cross-country", [](TFISRaceInfoRecord& i) { i.friRaceInfo.riRaceType = CrossCountry; }, {}, {},
       "A CROSS COUNTRY race cannot be exchanged\nwith a NatFIS file.", false},
      {"run 1 begun", [](TFISRaceInfoRecord& i) { i.friRaceInfo.riRaceState = rsRun1; }, {}, {},
       "Run 1 of this race has begun.  A NatFIS\nfile can only be imported before run 1.", false},
      {"a link from Windows", {}, {}, "C:\\Races\\spring.xml",
       "NatFIS file \"C:\\Races\\spring.xml\"\nis not a full path on this computer.", false},
      {"no such file", {}, {}, missing,
       "NatFIS file \"" + missing + "\"\ndoes not exist.  Import has been aborted.", false},
      {"no women in the file", {}, "<SST_USSA_FIS_Race><Men><Comp><Bib>1</Bib></Comp></Men></SST_USSA_FIS_Race>",
       {}, "NatFIS file \"" + PathOf("women.xml") + "\"\nholds no Women race.  Import has been aborted.", true},
      {"a bib given out past 99999", {},
       NatFISText({}, {CompOf("A", "99999", "1"), CompOf("BRAVO, Bea", {}, "2")}), {},
       "Racer \"BRAVO, Bea\" has a bib number that\nis not between 1 and 99999.  Please correct\nthe error prior "
       "to importing file\n\"" + PathOf("women.xml") + "\".",
       true},
      {"the event file refuses a racer halfway", {},
       QByteArray(kWomenGS).replace("<GateNumber>5</GateNumber>", "<GateNumber>GATE</GateNumber>"), {},
       "Gate number must be between 1 and 99.", true},
  };
  // Each case gets the same starting race, a fresh file and a fresh event recorder.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so the prompt count below belongs to this case only.
    fPrompt.ClearLog();
    // Kept before the case's change so the loop can restore it; otherwise, for example, the "both
    // genders" setting would carry into the next case.
    const TFISRaceInfoRecord saved = fDb->GetRaceInfo(0);
    // Only race-info cases have a mutator; the others import into the race as it is.
    if (c.race) {
      TFISRaceInfoRecord info = saved;
      c.race(info);
      // The change is written through fDb, so the import sees it as the stored race.
      fDb->SetRaceInfo(0, info);
    }
    // Rewritten every time because a case may have replaced the file's contents.
    WriteBytes(fFile, c.file.isEmpty() ? QByteArray(kWomenGS) : c.file);
    TEventRecorder seen;
    // FailureOf turns the import's failure into its message text, so each case compares the exact
    // wording.
    EXPECT_EQ(FailureOf([&] { ImportNatFISRace(*fDb, c.link.isEmpty() ? fFile : c.link); }), c.message);
    // A case that asks gets one message; the failure itself is not logged through the prompt.
    EXPECT_EQ(fPrompt.Log().size(), c.asked ? 1u : 0u);
    // No event is sent when an import fails, not even after some racers were read.
    EXPECT_TRUE(seen.fSeen.empty());
    // Restores the test's own change before comparing, since that change was not the import's
    // doing.
    fDb->SetRaceInfo(0, saved);
    // After the halfway failure the reader still finds two racers, so racers read before the
    // failure are not stored.
    EXPECT_EQ(StoredRace(), before);
    EXPECT_EQ(fDb->NumberOfRacers(), 2);
    // fDb's view agrees with the separate reader.
    EXPECT_EQ(fDb->FISRaceInfo().friRaceInfo.GetRaceName(), "OLD RACE");
  }
  // Answered No: nothing read, nothing changed.
  fPrompt.SetDefaultAnswer(TAnswer::No);
  // With No answered, Imported is false and the stored race matches the baseline.
  EXPECT_FALSE(ImportNatFISRace(*fDb, fFile).Imported);
  EXPECT_EQ(StoredRace(), before);
}

// Imports, exports into a copy of the federation file, imports that copy into a new event, and
// compares race and racers field by field.
TEST_F(NatFISImportTest, AnExportedRaceImportsAsTheSameRace) {
  // The first import gives the race that is then exported.
  ASSERT_TRUE(ImportNatFISRace(*fDb, fFile).Imported);
  // Written back into the federation's file and read into a race of another event.
  const QString copy = PathOf("copy.xml");
  // The export writes into an existing copy of the file rather than into the file the race was
  // read from.
  QFile::copy(fFile, copy);
  // The export reports its counts like the import: 3 racers, 1 of them hidden.
  ExportRaceXML(copy, *fDb, false);
  EXPECT_EQ(fPrompt.Log().back().text, "*** Export to NatFIS file completed ***\n3 racers exported of which 1\nare hidden");
  // Race info and racer fields are captured before fDb is closed.
  const TFISRaceInfoRecord first = fDb->GetRaceInfo(0);
  std::vector<QStringList> racers;
  // GetRaceEntry numbers entries from 1, so the loop runs 1 to NumberOfRacers; the hidden racer is
  // included.
  for (int i = 1; i <= fDb->NumberOfRacers(); ++i) {
    const TSkiRacerRecord r = fDb->GetRaceEntry(i);
    racers.push_back({r.GetBib(), r.GetName(), QString::number(r.srStartNumber), r.srRunTime->GetRunTime(1),
                      r.GetFISNum(), QString::number(r.srIsDeleted)});
  }
  // Closes the first database before a second event file is created.
  fDb.reset();

  const QString other = NewFile(QStringLiteral("other.db3"));
  TSkiRacerStream stream(other, fmOpenReadWrite);
  // The new event's race is set to Women to match the Women race in the file; a race for both
  // genders is refused.
  TFISRaceInfoRecord info = stream.FISRaceInfo();
  info.friRaceInfo.riRaceGender = Women;
  stream.SetFISRaceInfo(info);
  // The import also works through TSkiRacerStream, not only through TSkiRacerDB.
  ASSERT_TRUE(ImportNatFISRace(stream, copy).Imported);
  TFISRaceInfoRecord second = stream.FISRaceInfo();
  // The link records the file actually imported, here the copy.
  EXPECT_EQ(second.GetSSLink(), copy);
  // Link and auto-export flag are copied from the first race, so the comparison covers only what
  // came from the file.
  second.SetSSLink(first.GetSSLink());
  second.friAutoUSSAExport = first.friAutoUSSAExport;
  // The whole race info record must match, including run order, seed and state.
  EXPECT_TRUE(second.friRaceInfo == first.friRaceInfo);
  EXPECT_EQ(second.friTD.GetName(), first.friTD.GetName());
  EXPECT_EQ(second.friTD.GetUSSANum(), first.friTD.GetUSSANum());
  // Per-run data such as gate counts survives the export and the re-import.
  EXPECT_EQ(second.friRunData, first.friRunData);
  std::vector<QStringList> again;
  for (int i = 1; i <= stream.NumberOfRacers(); ++i) {
    const TSkiRacerRecord r = stream.GetRaceEntry(i);
    again.push_back({r.GetBib(), r.GetName(), QString::number(r.srStartNumber), r.srRunTime->GetRunTime(1),
                     r.GetFISNum(), QString::number(r.srIsDeleted)});
  }
  // Same racers in the same entry order, with bib, name, start number, run 1 time, FIS number and
  // hidden flag unchanged.
  EXPECT_EQ(again, racers);
}

// A racer whose FIS number already belongs to a racer in another race is linked again, not refused
// as a duplicate.
TEST_F(NatFISImportTest, ARacerOfAnotherRaceIsMatchedNotRefused) {
  // Race 2 holds the same person (same FIS number) under another bib.
  const int race2 = fDb->AddRace();
  fDb->SetRaceID(race2);
  // Same name and FIS number as the file's bib 11, but bib 77.
  TSkiRacerRecord r = MakeRacer("77", "ALPHA, Ann", 1);
  r.srGender = Women;
  r.SetFISNum("6530001");
  fDb->AddSkiRacer(r, false);
  fDb->SetRaceID(1);
  // The import into race 1 still succeeds.
  ASSERT_TRUE(ImportNatFISRace(*fDb, fFile).Imported);
  // Race 1 counts the file's three racers, whatever race 2 holds.
  EXPECT_EQ(fDb->NumberOfRacers(), 3);
  // A raw read-only connection looks at the tables directly.
  TSqliteConnection db(fPath, TSqliteOpenMode::ReadOnly);
  // One Racers row for the FIS number, so the person was not added a second time.
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM Racers WHERE FISNum = '6530001'"), 1);
  // The one racer is entered in two races through RaceData, race 1 and race 2.
  EXPECT_EQ(db.QueryInt(u"SELECT count(DISTINCT RaceID) FROM RaceData D JOIN Racers R USING (RacerID) "
                        u"WHERE R.FISNum = '6530001'"),
            2);
}

}  // namespace
