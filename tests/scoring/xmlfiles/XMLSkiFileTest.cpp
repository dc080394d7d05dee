/*
 * Tests for TXMLSkiFile, which reads and writes NatFIS race files in XML. The fixture works in a
 * temporary folder and routes prompts to a scripted log. RoundTrip writes a race with one racer
 * through one TXMLSkiFile and reads it back through fRead. LoadText writes raw bytes and returns
 * the load failure's message. Most tests are tables of named cases run under SCOPED_TRACE. For the
 * round trips, each case edits the race, the racer or its run times, then checks what was read and
 * the bytes that were written. Other tests cover merging into an existing file, refusing outputs
 * and races the file cannot hold, locale-independent output, and rounding.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "EventFileTestUtil.h"
#include "NatFISFixtures.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/xmlfiles/XMLConventions.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// Builds the race that every case starts from: a two-run GS at USSA level, for women, on one fixed
// date. The max seed of 530 is what the national-race case expects to find in USSAMaxSeed3.
TFISRaceInfoRecord BaseRace(TRaceType type = TwoRunGS, TRaceLevel level = rlUSSA) {
  TFISRaceInfoRecord info;
  TSkiRaceInfoRecord& ri = info.friRaceInfo;
  ri.SetRaceName("Spring Cup");
  ri.riRaceType = type;
  ri.SetRaceLevel(RaceLevelName(level));
  ri.riRaceGender = Women;
  ri.riRaceDate = DateToDateTime(QDate(2027, 1, 9));
  ri.riBibboSeed = 30;
  info.friTopSeed = 15;
  info.friFValue = RaceTypeFValue(type);
  info.friMaxSeedPts = 530;
  return info;
}

// Builds a women's racer whose start number also fills the first slot of srStartNums, with 0 in
// the second slot.
TSkiRacerRecord Racer(const QString& bib, const QString& name, int startNumber) {
  TSkiRacerRecord r;
  r.SetBib(bib);
  r.SetName(name);
  r.srGender = Women;
  r.srStartNumber = static_cast<SkierRange>(startNumber);
  r.srStartNums = {r.srStartNumber, 0};
  return r;
}

// Parses clock text such as "23:59:50.123456" into a TDateTime through the program's own run-time
// parser.
TDateTime Tod(const char* text) {
  return StrToRunTime(QString::fromLatin1(text));
}

class XMLSkiFileTest : public ::testing::Test {
 protected:
  // Gives a path inside the temporary folder, which is removed with the fixture.
  QString Path(const QString& name) const { return fDir.filePath(name); }

  // Writes the race with one racer to a new file and reads it back into fRead.
  QByteArray RoundTrip(const TFISRaceInfoRecord& info, const TSkiRacerRecord& racer) {
    const QString path = Path(QStringLiteral("round.xml"));
    // Removes any earlier file first, because saving onto an existing file merges into it (see
    // AMergeKeepsWhatItDoesNotOwn); without this, one case's file would carry into the next.
    QFile::remove(path);
    pugi::xml_document doc;
    TXMLSkiFile out(doc);
    out.SetRaceInfo(info);
    out.AddRacer(racer);
    out.SaveXMLFile(path, path, Women);
    // The read side always uses a fresh TXMLSkiFile on fReadDoc, so nothing from a previous load
    // is left in it.
    fRead = std::make_unique<TXMLSkiFile>(fReadDoc);
    fRead->LoadXMLFile(path, Women);
    // Returns the written bytes so that cases can check how values were spelled in the file, not
    // only what was read back.
    return FileBytes(path);
  }

  // Reads text as a NatFIS file; the failure's message, empty when it reads.
  QString LoadText(const QByteArray& text) {
    const QString path = Path(QStringLiteral("in.xml"));
    WriteBytes(path, text);
    fRead = std::make_unique<TXMLSkiFile>(fReadDoc);
    // FailureOf gives the message of a failed load, or an empty string when the load succeeds.
    return FailureOf([&] { fRead->LoadXMLFile(path, Women); });
  }

  QTemporaryDir fDir;
  // Collects the prompts shown during a test; the merge test reads the export message from its
  // log.
  TScriptedPrompt fPrompt;
  // Built from fPrompt, so it must be declared after it; members are initialised in declaration
  // order.
  TScopedPrompt fScope{fPrompt};
  pugi::xml_document fReadDoc;
  // Declared after fReadDoc, so it is destroyed before the document it was built on.
  std::unique_ptr<TXMLSkiFile> fRead;
};

// One round-trip case. set edits the race, the racer and the racer's run times before writing.
// check gets the file that was read, its first racer and the written bytes.
struct TRoundTripCase {
  const char* name;
  std::function<void(TFISRaceInfoRecord&, TSkiRacerRecord&, TRunTime&)> set;
  std::function<void(const TXMLSkiFile&, const TSkiRacerRecord&, const QByteArray&)> check;
};

TEST_F(XMLSkiFileTest, ARaceWrittenReadsBackAsTheFileIsRead) {
  const std::vector<TRoundTripCase> cases = {
      {"header limits",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) {
         i.friRaceInfo.riStartElevation = 9999;
         i.friRaceInfo.riFinishElevation = 12000;  // outside: written as 0
         // A course length of -1 is not written at all, so no <CrsLength> element appears, and it
         // reads back as -1.
         i.friCrsLength = static_cast<CrsLengthRange>(-1);
         i.friTempStart = -99;
         i.friTempFinish = kNoTemperature;
         // A zero fee writes no <RaceFee> element.
         i.friRaceInfo.riRaceFee = Currency();
         // 10.5 / 24 of a day is 10:30, which is 37800 seconds.
         i.friRunData[0] = {10.5 / 24.0, 150, 33};  // 150 gates: written as 1
         i.friRunData[1] = {NoTime, -1, -1};
         // A lower-case country comes back upper-case.
         i.friRaceInfo.SetCountry("usa");
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray& text) {
         const TFISRaceInfoRecord& i = f.RaceInfo();
         EXPECT_EQ(i.friRaceInfo.riStartElevation, 9999);
         EXPECT_EQ(i.friRaceInfo.riFinishElevation, 0);
         EXPECT_EQ(i.friCrsLength, static_cast<CrsLengthRange>(-1));
         EXPECT_EQ(i.friTempStart, -99);
         EXPECT_EQ(i.friTempFinish, kNoTemperature);
         EXPECT_EQ(i.friRaceInfo.riRaceFee, Currency());
         EXPECT_EQ(i.friRaceInfo.GetCountry(), "USA");
         // 37800 / 86400 is the 10:30 start time written from friRunData[0].
         EXPECT_EQ(i.friRunData[0].rrdStartTime, 37800.0 / 86400.0);
         EXPECT_EQ(i.friRunData[0].rrdGates, 1);
         EXPECT_EQ(i.friRunData[0].rrdTurns, 33);
         // No start time for run 2: nothing written, the default read.
         EXPECT_EQ(i.friRunData[1].rrdStartTime, 46800.0 / 86400.0);
         EXPECT_EQ(i.friRunData[1].rrdGates, -1);
         // The missing run-2 start time must not appear in the text as a negative day value.
         EXPECT_FALSE(text.contains("-86400"));
         EXPECT_FALSE(text.contains("<RaceFee>"));
         EXPECT_FALSE(text.contains("<CrsLength>"));
         // The race date survives the round trip unchanged.
         EXPECT_EQ(i.friRaceInfo.riRaceDate, DateToDateTime(QDate(2027, 1, 9)));
       }},
      {"officials fitted, country code kept",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) {
         i.friTD.SetName("VANDERWESTHUIZEN, Chris (RSA)");  // 29 characters
         i.friTD.SetFISNum("1234");
         // A lower-case letter in the USSA number reads back upper-case.
         i.friTD.SetUSSANum("e123456");
         i.friChiefOfRace.SetName("J. Smith");
         // The assistant TD is not written, so the name reads back empty.
         i.friAsstTD.SetName("NOT, Written");
         i.friPacketMgr.SetName("PACK, Pat");
         i.SetPacketPhone("555-0100");
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray& text) {
         const TFISRaceInfoRecord& i = f.RaceInfo();
         // The 29-character TD name must fit kNatFISNameWidth. Both the surname at the front and
         // the nation suffix at the end must survive, and the nation is also read into GetNation.
         EXPECT_LE(i.friTD.GetName().size(), kNatFISNameWidth);
         EXPECT_TRUE(i.friTD.GetName().startsWith("VANDERWESTHUIZEN")) << i.friTD.GetName().toStdString();
         EXPECT_TRUE(i.friTD.GetName().endsWith("(RSA)"));
         EXPECT_EQ(i.friTD.GetNation(), "RSA");
         EXPECT_EQ(i.friTD.GetFISNum(), "1234");
         EXPECT_EQ(i.friTD.GetUSSANum(), "E123456");
         EXPECT_EQ(i.friChiefOfRace.GetName(), "J. Smith");
         EXPECT_TRUE(i.friAsstTD.GetName().isEmpty());
         EXPECT_EQ(i.friPacketMgr.GetName(), "PACK, Pat");
         EXPECT_EQ(i.GetPacketPhone(), "555-0100");
         EXPECT_FALSE(text.contains("<Ref>"));  // an official without a name has no element
       }},
      {"FFactors of a Nor Am race",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) {
         i.friRaceInfo.SetRaceLevel(RaceLevelName(rlNorAm));
         i.friCatAdder = 2;
         i.friMaxSeedPts = 220;
         i.friZValue = Currency::FromRaw(-12'500);  // -1.25
         // The file holds this list name upper-cased with its extension, and the reader keeps only
         // what fits in the field.
         i.SetFISList("FIS2627.csv");
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray& text) {
         const TFISRaceInfoRecord& i = f.RaceInfo();
         EXPECT_EQ(i.friRaceInfo.RaceLevel(), rlNorAm);
         EXPECT_EQ(i.friCatAdder, 2);
         EXPECT_EQ(i.friMaxSeedPts, 220);
         // Whatever F value BaseRace set, the Nor Am race reads back 1010.
         EXPECT_EQ(i.friFValue, 1010);
         EXPECT_EQ(i.friZValue, Currency::FromRaw(-12'500));
         EXPECT_EQ(i.GetFISList(), "FIS2627");  // cut to the field's width
         EXPECT_TRUE(text.contains("<CategoryAdder1>2</CategoryAdder1>"));
         EXPECT_TRUE(text.contains("<FISMaxSeed3>220</FISMaxSeed3>"));
         EXPECT_TRUE(text.contains("<SeedListUsed4>FIS2627.CSV</SeedListUsed4>"));
       }},
      {"FFactors of a university race: a fixed adder",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) {
         i.friRaceInfo.SetRaceLevel(RaceLevelName(rlUniversity));
         // A university race writes no adder element, and the reader gives it 3 whatever was set.
         i.friCatAdder = 7;
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray& text) {
         EXPECT_EQ(f.RaceInfo().friCatAdder, 3);
         EXPECT_FALSE(text.contains("CategoryAdder"));
       }},
      {"FFactors of a national race",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) {
         // At national (USSA) level neither the adder nor the Z value is written. They read back
         // as -1 and kNoApplied, while the applied penalty is kept.
         i.friCatAdder = 5;
         i.friZValue = Currency::FromRaw(5'000);
         i.friApplied = Currency::FromRaw(1'234'500);  // 123.45
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray& text) {
         const TFISRaceInfoRecord& i = f.RaceInfo();
         EXPECT_EQ(i.friCatAdder, -1);
         EXPECT_EQ(i.friZValue, kNoApplied);
         EXPECT_EQ(i.friApplied, Currency::FromRaw(1'234'500));
         // The applied value 123.45 also comes back as the USSA override text.
         EXPECT_EQ(i.friRaceInfo.GetUSSAOverride(), "123.45");
         EXPECT_FALSE(text.contains("CorrectionValue"));
         EXPECT_TRUE(text.contains("<USSAMaxSeed3>530</USSAMaxSeed3>"));
       }},
      {"points 0.00, 12.34, 999.99 and an empty column",
       [](TFISRaceInfoRecord&, TSkiRacerRecord& r, TRunTime&) {
         // 0.00 is real points and must be kept apart from kNoPoints: it is written as "0" in
         // UssaPoints3.
         r.srUSSAPoints[rpGiantSlalom] = 0.0;
         r.srFISPoints[rpGiantSlalom] = 12.34;
         r.srUSSAPoints[rpSlalom] = kNoPoints;
         // A negative value reads back as kNoPoints. Columns without points are written as 99999,
         // and no negative number appears anywhere in the text.
         r.srFISPoints[rpDownhill] = -1000.0;
       },
       [](const TXMLSkiFile&, const TSkiRacerRecord& r, const QByteArray& text) {
         EXPECT_EQ(r.srUSSAPoints[rpGiantSlalom], 0.0);
         EXPECT_EQ(r.srFISPoints[rpGiantSlalom], 12.34);
         EXPECT_EQ(r.srUSSAPoints[rpSlalom], kNoPoints);
         EXPECT_EQ(r.srFISPoints[rpDownhill], kNoPoints);
         EXPECT_TRUE(text.contains("<UssaPoints3>0</UssaPoints3>"));
         EXPECT_TRUE(text.contains("<FisPoints1>99999</FisPoints1>"));
         EXPECT_FALSE(text.contains(">-"));
       }},
      {"timed across midnight, full microseconds",
       [](TFISRaceInfoRecord&, TSkiRacerRecord&, TRunTime& t) {
         // The start at 86390.123456 s and the finish at 15.654321 s past midnight give 25.530865
         // s, shown as "25.53". The start is written in whole microseconds as 86390123456.
         t.Init(1, TRacerState::Timed, Tod("23:59:50.123456"), Tod("0:00:15.654321"), NoTime);
       },
       [](const TXMLSkiFile&, const TSkiRacerRecord& r, const QByteArray& text) {
         EXPECT_EQ(r.srRunTime->GetRacerState(1), TRacerState::Timed);
         EXPECT_EQ(TimeToMicros(r.srRunTime->StartTOD()[1]), TimeToMicros(Tod("23:59:50.123456")));
         EXPECT_EQ(TimeToMicros(r.srRunTime->FinishTOD()[1]), TimeToMicros(Tod("0:00:15.654321")));
         EXPECT_EQ(r.srRunTime->GetRunTime(1), "25.53");
         EXPECT_TRUE(text.contains("<MicroStart>86390123456</MicroStart>"));
       }},
      {"hand entry",
       [](TFISRaceInfoRecord&, TSkiRacerRecord&, TRunTime& t) {
         t.Init(1, TRacerState::DNF, NoTime, NoTime, NoTime);
         // Run 1 is a DNF, and run 2 carries only a hand-entered time with no start or finish of
         // day.
         t.Init(2, TRacerState::HandEntry, NoTime, NoTime, Tod("1:05.23"));
       },
       [](const TXMLSkiFile&, const TSkiRacerRecord& r, const QByteArray&) {
         EXPECT_EQ(r.srRunTime->GetRacerState(1), TRacerState::DNF);
         EXPECT_EQ(r.srRunTime->GetRacerState(2), TRacerState::HandEntry);
         EXPECT_EQ(r.srRunTime->GetRunTime(2), "1:05.23");
       }},
      {"DSQ with gate and rule",
       [](TFISRaceInfoRecord&, TSkiRacerRecord& r, TRunTime& t) {
         // 41.5 s is shown with two decimals as "41.50".
         t.Init(1, TRacerState::Timed, Tod("10:00:00"), Tod("10:00:41.5"), NoTime);
         t.Init(2, TRacerState::DSQ, NoTime, NoTime, NoTime);
         r.SetDSQGate("12");
         r.SetDSQRule("614.3");
       },
       [](const TXMLSkiFile&, const TSkiRacerRecord& r, const QByteArray&) {
         EXPECT_EQ(r.srRunTime->GetRunTime(1), "41.50");
         EXPECT_EQ(r.srRunTime->GetRacerState(2), TRacerState::DSQ);
         EXPECT_EQ(r.GetDSQGate(), "12");
         EXPECT_EQ(r.GetDSQRule(), "614.3");
       }},
      {"hidden racer",
       [](TFISRaceInfoRecord&, TSkiRacerRecord& r, TRunTime&) {
         r.srIsHidden = true;
         // A raw amount of 250'000 is 25.00.
         r.srAmtPaid = Currency::FromRaw(250'000);
         r.srYearOfBirth = 2011;
         r.SetNation("SUI");
         r.SetTeam("RMSC");
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord& r, const QByteArray& text) {
         EXPECT_TRUE(r.srIsHidden);
         // The hidden racer is still read and counted by HiddenCount, but the written NumberComps
         // is 0.
         EXPECT_EQ(f.HiddenCount(), 1);
         EXPECT_EQ(r.srAmtPaid, Currency::FromRaw(250'000));
         EXPECT_EQ(r.srYearOfBirth, 2011);
         EXPECT_EQ(r.GetNation(), "SUI");
         EXPECT_EQ(r.GetTeam(), "RMSC");
         EXPECT_TRUE(text.contains("<NumberComps>0</NumberComps>"));
       }},
      {"entry level reads as juniors",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) {
         // The file writes entry level as level F, which reads back as juniors.
         i.friRaceInfo.SetRaceLevel(RaceLevelName(rlEntryLevel));
       },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray& text) {
         EXPECT_EQ(f.RaceInfo().friRaceInfo.RaceLevel(), rlJuniors);
         EXPECT_TRUE(text.contains("<RaceLevel>F</RaceLevel>"));
       }},
      {"one-run super-G",
       [](TFISRaceInfoRecord& i, TSkiRacerRecord&, TRunTime&) { i.friRaceInfo.riRaceType = OneRunSG; },
       [](const TXMLSkiFile& f, const TSkiRacerRecord&, const QByteArray&) {
         EXPECT_EQ(f.RaceInfo().friRaceInfo.riRaceType, OneRunSG);
       }},
  };
  for (const TRoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh race and racer with bib 7, so no case sees another's edits.
    TFISRaceInfoRecord info = BaseRace();
    TSkiRacerRecord racer = Racer("7", "ALPHA, Ann", 1);
    TRunTime times;
    c.set(info, racer, times);
    // The racer points at the local times; they stay alive until the case ends, which covers both
    // RoundTrip and check.
    racer.srRunTime = &times;
    const QByteArray text = RoundTrip(info, racer);
    // Stops the case here, before GetRacerEntry(0) would fail on an empty file.
    ASSERT_EQ(fRead->Count(), 1);
    const TSkiRacerRecord read = fRead->GetRacerEntry(0);
    EXPECT_EQ(read.GetBib(), "7");
    EXPECT_EQ(read.GetName(), "ALPHA, Ann");
    c.check(*fRead, read, text);
  }
}

// Each case loads a NatFIS text built from a header fragment and comp elements, and checks how the
// reader interprets them.
TEST_F(XMLSkiFileTest, ReadingFollowsTheFileConventions) {
  struct TCase {
    const char* name;
    QString header;
    QStringList comps;
    std::function<void(const TXMLSkiFile&)> check;
  };
  const std::vector<TCase> cases = {
      {"race type 4 with two runs",
       "<RaceType>4</RaceType><NumRuns>2</NumRuns>",
       {},
       [](const TXMLSkiFile& f) { EXPECT_EQ(f.RaceInfo().friRaceInfo.riRaceType, TwoRunGS); }},
      {"race type 9",
       "<RaceType>9</RaceType><NumRuns>1</NumRuns>",
       {},
       [](const TXMLSkiFile& f) { EXPECT_EQ(f.RaceInfo().friRaceInfo.riRaceType, TwoRunGS); }},
      {"no race type",
       "<NumRuns>2</NumRuns>",
       {},
       [](const TXMLSkiFile& f) { EXPECT_EQ(f.RaceInfo().friRaceInfo.riRaceType, TwoRunDownhill); }},
      {"fee and amount paid in hundredths",
       " <RaceFee> 15000 </RaceFee>",
       {CompOf("A", "1", "1", "<AmountPaid>2500</AmountPaid>")},
       [](const TXMLSkiFile& f) {
         EXPECT_EQ(f.RaceInfo().friRaceInfo.riRaceFee, Currency::FromInt(150));
         EXPECT_EQ(f.GetRacerEntry(0).srAmtPaid, Currency::FromInt(25));
       }},
      {"values out of range",
       "<RaceFee>1000000</RaceFee><NumInTopSeed>0</NumInTopSeed><NumToReverse>x</NumToReverse>"
       "<StartTemp>100</StartTemp><FISAppPenalty>99000</FISAppPenalty><RaceLevel>A</RaceLevel>"
       "<CorrectionValue>10000</CorrectionValue>",
       {CompOf("A", "1", "1", "<AmountPaid>-101</AmountPaid><YearOfBirth>2051</YearOfBirth>"
                              "<UssaPoints2>99001</UssaPoints2>")},
       [](const TXMLSkiFile& f) {
         const TFISRaceInfoRecord& i = f.RaceInfo();
         EXPECT_EQ(i.friRaceInfo.riRaceFee, Currency());
         EXPECT_EQ(i.friTopSeed, 15);
         EXPECT_EQ(i.friRaceInfo.riBibboSeed, 30);
         EXPECT_EQ(i.friTempStart, kNoTemperature);
         EXPECT_EQ(i.friApplied, kNoApplied);
         EXPECT_EQ(i.friZValue, kNoApplied);
         EXPECT_EQ(i.friCatAdder, -1);  // a Nor Am race without its adder element
         const TSkiRacerRecord r = f.GetRacerEntry(0);
         EXPECT_EQ(r.srAmtPaid, kNoAmount);
         EXPECT_EQ(r.srYearOfBirth, kUnknownBirthYear);
         EXPECT_EQ(r.srUSSAPoints[rpSlalom], kNoPoints);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case must load without a failure message before check runs.
    ASSERT_EQ(LoadText(NatFISText(c.header, c.comps)), "");
    c.check(*fRead);
  }
}

TEST_F(XMLSkiFileTest, MissingNumbersAreFilledInAndReported) {
  // Start numbers 3, 5 and 9 become 1, 2 and 3; two racers without bib after bib 40 get 41
  // and 42 in file order.
  ASSERT_EQ(LoadText(NatFISText({}, {CompOf("C", "40", "9"), CompOf("A", {}, "3"), CompOf("B", {}, "5")})), "");
  ASSERT_EQ(fRead->Count(), 3);
  // Racers are listed by their new start numbers 1 to 3.
  const QStringList expected[] = {{"A", "41", "1"}, {"B", "42", "2"}, {"C", "40", "3"}};
  for (int i = 0; i < 3; ++i) {
    const TSkiRacerRecord r = fRead->GetRacerEntry(i);
    EXPECT_EQ(QStringList({r.GetName(), r.GetBib(), QString::number(r.srStartNumber)}), expected[i]);
  }
  // Missing bibs and a gap in the start numbers give one Warning-type message that lists each
  // issue.
  EXPECT_EQ(fRead->ImportMessage(),
            "*** Import of NatFIS file completed ***\n3 racers imported.\n\nPlease note the following issues "
            "found\nduring the import of the file:\n - At least one racer had no bib number.\n - The start "
            "number sequence was not consecutive.\n   - The start sequence has been updated.");
  EXPECT_EQ(fRead->ImportMessageType(), TMsgType::Warning);

  // Numbers in order and a hidden racer: information.
  ASSERT_EQ(LoadText(NatFISText({}, {CompOf("A", "1", "1"), CompOf("B", "2", "2", "<Hidden>y</Hidden>")})), "");
  EXPECT_EQ(fRead->ImportMessage(), "*** Import of NatFIS file completed ***\n2 racers imported of which 1\nare hidden");
  EXPECT_EQ(fRead->ImportMessageType(), TMsgType::Information);

  // No start number at all.
  ASSERT_EQ(LoadText(NatFISText({}, {CompOf("A", "1", {}), CompOf("B", "2", " ")})), "");
  EXPECT_EQ(fRead->GetRacerEntry(1).srStartNumber, 2);
  EXPECT_TRUE(fRead->ImportMessage().endsWith("\n - At least one racer had no start number."));
}

// Each case is a file that must fail to load with exactly the message built by these helpers. All
// of them end with the file's path.
TEST_F(XMLSkiFileTest, RacersInErrorAreRefusedWithTheirMessage) {
  const QString file = Path(QStringLiteral("in.xml"));
  struct TCase {
    const char* name;
    QByteArray text;
    QString message;
  };
  // Wraps comp elements in a NatFIS file with no extra header elements.
  const auto racers = [](const QStringList& comps) { return NatFISText({}, comps); };
  const auto tail = "the error prior to importing file\n\"" + file + "\".";
  const auto startRange = [&](const QString& name) {
    return "Racer \"" + name + "\" has a start number\nthat is not between 1 and 9999.  Please correct\n" + tail;
  };
  const auto bibRange = [&](const QString& name) {
    return "Racer \"" + name + "\" has a bib number that\nis not between 1 and 99999.  Please correct\n" + tail;
  };
  const auto duplicate = [&](const QString& name, const char* what, int n) {
    return "Racer \"" + name + "\" has a " + what + " of " + QString::number(n) +
           "\nthat is a duplicate of another racer.  Please\ncorrect " + tail;
  };
  const std::vector<TCase> cases = {
      {"start number not a number", racers({CompOf("ALPHA, Ann", "1", "x1")}), startRange("ALPHA, Ann")},
      {"start number 10000", racers({CompOf("ALPHA, Ann", "1", "10000")}), startRange("ALPHA, Ann")},
      {"start number twice", racers({CompOf("A", "1", "4"), CompOf("BRAVO, Bea", "2", "4")}),
       duplicate("BRAVO, Bea", "start number", 4)},
      {"bib 0", racers({CompOf("ALPHA, Ann", "0", "1")}), bibRange("ALPHA, Ann")},
      {"bib 100000", racers({CompOf("ALPHA, Ann", "100000", "1")}), bibRange("ALPHA, Ann")},
      {"bib twice", racers({CompOf("A", "7", "1"), CompOf("BRAVO, Bea", "07", "2")}),
       duplicate("BRAVO, Bea", "bib number", 7)},
      {"a hidden racer first, then the visible one with its bib",
       racers({CompOf("A", "7", "1", "<Hidden>Y</Hidden>"), CompOf("BRAVO, Bea", "7", "2")}),
       duplicate("BRAVO, Bea", "bib number", 7)},
      {"a bib given out past 99999", racers({CompOf("A", "99999", "1"), CompOf("BRAVO, Bea", {}, "2")}),
       bibRange("BRAVO, Bea")},
      {"timed without a time of day",
       racers({CompOf("ALPHA, Ann", "1", "1", "<Time1><Status>1</Status><MicroStart>-5</MicroStart>"
                                              "<MicroFinish>1000</MicroFinish></Time1>")}),
       "Racer \"ALPHA, Ann\" has a run 1 time that\nis not a time of day.  Please correct\nthe error prior to "
       "importing file\n\"" + file + "\"."},
      {"another root", "<?xml version=\"1.0\"?><AL_result><Women/></AL_result>",
       "\"" + file + "\"\nis not a valid NatFIS race file."},
      {"broken XML", "<SST_USSA_FIS_Race><Women><Comp></Women></SST_USSA_FIS_Race>",
       "\"" + file + "\"\nis not a valid NatFIS race file.\nStart-end tags mismatch at offset 34."},
      {"no XML at all", QByteArray("SQLite format 3\0\x10\x00", 19), "\"" + file + "\"\nis not a valid NatFIS race file."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadText(c.text), c.message);
  }
  // A hidden racer later in the file may repeat a visible racer's bib.
  EXPECT_EQ(LoadText(racers({CompOf("A", "7", "1"), CompOf("B", "7", "2", "<Hidden>Y</Hidden>")})), "");
  EXPECT_EQ(fRead->Count(), 2);
  EXPECT_EQ(fRead->HiddenCount(), 1);
}

// NumberComps, whether missing, zero, negative, huge or not a number, does not limit or size what
// is read. Every Comp element becomes a racer.
TEST_F(XMLSkiFileTest, TheStatedNumberOfRacersIsOnlyAHint) {
  for (const char* stated : {"", "<NumberComps>0</NumberComps>", "<NumberComps>-5</NumberComps>",
                             "<NumberComps>2000000000</NumberComps>", "<NumberComps>x</NumberComps>"}) {
    SCOPED_TRACE(stated);
    const QStringList comps = {CompOf("A", "99999", "9999"), CompOf("B", "1", "1"), CompOf("C", "500", "0")};
    ASSERT_EQ(LoadText(NatFISText({}, comps, QString::fromLatin1(stated))), "");
    ASSERT_EQ(fRead->Count(), 3);
    // In every variant the racers come out in this same order: bib 1, bib 99999, then bib 500 with
    // start number 0.
    EXPECT_EQ(fRead->GetRacerEntry(0).GetBib(), "1");
    EXPECT_EQ(fRead->GetRacerEntry(1).GetBib(), "99999");
    EXPECT_EQ(fRead->GetRacerEntry(2).GetBib(), "500");
  }
}

TEST_F(XMLSkiFileTest, AFileWithoutTheGenderReadsNothing) {
  // The file holds only men, so a women's load succeeds, reports no gender found and reads no
  // racers.
  ASSERT_EQ(LoadText("<SST_USSA_FIS_Race><Men><Comp><Bib>1</Bib></Comp></Men></SST_USSA_FIS_Race>"), "");
  EXPECT_FALSE(fRead->GenderFound());
  EXPECT_EQ(fRead->Count(), 0);
  // Asking for an entry when there are none fails with its own message, not an index error.
  EXPECT_EQ(FailureOf([&] { fRead->GetRacerEntry(0); }), "No racer entries in XML file.");
}

// AddRacer keeps its own copy of the racer's run times, so reusing one scratch TRunTime for each
// racer does not change racers already added.
TEST_F(XMLSkiFileTest, EntriesAreCopiesWithTheirOwnRunTimes) {
  pugi::xml_document doc;
  TXMLSkiFile f(doc);
  TRunTime scratch;
  scratch.Init(1, TRacerState::Timed, Tod("10:00:00"), Tod("10:00:30"), NoTime);
  TSkiRacerRecord a = Racer("5", "A", 1);
  a.srRunTime = &scratch;
  f.AddRacer(a);
  scratch.Init(1, TRacerState::DNF, NoTime, NoTime, NoTime);  // the next read overwrites the scratch
  TSkiRacerRecord b = Racer("6", "B", 2);
  b.srIsHidden = true;
  b.srRunTime = &scratch;
  f.AddRacer(b);
  // Racer 5 still shows its 30-second run even though the scratch object now holds a DNF.
  EXPECT_EQ(f.GetSkiRacer("5").srRunTime->GetRunTime(1), "30.00");
  EXPECT_EQ(f.GetSkiRacer("6").srRunTime->GetRacerState(1), TRacerState::DNF);
  EXPECT_EQ(f.HiddenCount(), 1);
  // Lookup by bib compares the text, so "05" does not find bib 5, unlike the reader's duplicate
  // check.
  EXPECT_EQ(FailureOf([&] { f.GetSkiRacer("05"); }), "Bib for racer not found.");
  // With two racers, index 2 is past the end.
  EXPECT_EQ(FailureOf([&] { f.GetRacerEntry(2); }), "Index for racer is out of range.");
}

// The other gender, elements and attributes the program does not know, a comment, and text
// in ISO-8859-1.
const char kFederationFile[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<SST_USSA_FIS_Race version=\"7\">\n"
    "  <!-- made by the federation -->\n"
    "  <CurrentSex>Men</CurrentSex>\n"
    "  <Export stamp=\"x\">2027</Export>\n"
    "  <Men>\n"
    "    <NumberComps>1</NumberComps>\n"
    "    <Header><RaceName>MEN GS</RaceName><Sponsor>ACME</Sponsor></Header>\n"
    "    <Comp><Bib>3</Bib><Name>M\xDCLLER, Hans</Name><Shirt>XL</Shirt></Comp>\n"
    "  </Men>\n"
    "  <Women>\n"
    "    <Header><Sponsor>ACME</Sponsor><RaceName>OLD</RaceName></Header>\n"
    "    <Comp><Bib>99</Bib><Name>GONE, Gina</Name></Comp>\n"
    "  </Women>\n"
    "</SST_USSA_FIS_Race>\n";

// Compares two XML subtrees by node type, name, value, attributes in order and children in order.
// Lists of different lengths compare unequal, so an extra attribute or child on either side fails.
bool SameTree(pugi::xml_node a, pugi::xml_node b) {
  if (a.type() != b.type() || std::strcmp(a.name(), b.name()) != 0 || std::strcmp(a.value(), b.value()) != 0) {
    return false;
  }
  pugi::xml_attribute x = a.first_attribute(), y = b.first_attribute();
  for (; x && y; x = x.next_attribute(), y = y.next_attribute()) {
    if (std::strcmp(x.name(), y.name()) != 0 || std::strcmp(x.value(), y.value()) != 0) return false;
  }
  if (x || y) return false;
  pugi::xml_node c = a.first_child(), d = b.first_child();
  for (; c && d; c = c.next_sibling(), d = d.next_sibling()) {
    if (!SameTree(c, d)) return false;
  }
  return !c && !d;
}

TEST_F(XMLSkiFileTest, AMergeKeepsWhatItDoesNotOwn) {
  const QString path = Path(QStringLiteral("federation.xml"));
  WriteBytes(path, kFederationFile);
  pugi::xml_document before;
  // The fixture is Latin-1, so it is converted to UTF-8 before parsing; that way it compares equal
  // to the UTF-8 file the save writes.
  ASSERT_TRUE(before.load_string(QString::fromLatin1(kFederationFile).toUtf8().constData(),
                                 pugi::parse_default | pugi::parse_comments));
  pugi::xml_document doc;
  TXMLSkiFile f(doc);
  f.SetRaceInfo(BaseRace());
  TSkiRacerRecord r = Racer("12", "ÅSTRÖM, Åsa", 1);
  f.AddRacer(r);
  TSkiRacerRecord man = Racer("13", "NOT, Written", 2);
  man.srGender = Men;
  f.AddRacer(man);
  // Saving onto the federation file merges the women's part into it instead of replacing the file.
  f.SaveXMLFile(path, path, Women);
  EXPECT_EQ(f.ExportedCount(), 1);  // the racer of the other gender is not written
  EXPECT_EQ(fPrompt.Log().back().text, "*** Export to NatFIS file completed ***\n1 racers exported.");
  // The folder holds only the target file afterwards: no temporary or backup file is left.
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files), QStringList({"federation.xml"}));

  const QByteArray written = FileBytes(path);
  // The output is always re-encoded as UTF-8 with CRLF line ends, whatever the input's encoding.
  EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
  pugi::xml_document after;
  ASSERT_TRUE(after.load_buffer(written.constData(), static_cast<size_t>(written.size()),
                                pugi::parse_default | pugi::parse_comments));
  const pugi::xml_node root = after.document_element(), oldRoot = before.document_element();
  // The root's attribute, the leading comment, the men's subtree and the unknown Export element
  // all survive unchanged. The Latin-1 name among the men now appears as UTF-8.
  EXPECT_STREQ(root.attribute("version").value(), "7");
  EXPECT_STREQ(root.first_child().value(), " made by the federation ");
  EXPECT_TRUE(SameTree(root.child("Men"), oldRoot.child("Men")));
  EXPECT_TRUE(SameTree(root.child("Export"), oldRoot.child("Export")));
  EXPECT_STREQ(root.child("Men").child("Comp").child_value("Name"), "M\xC3\x9CLLER, Hans");
  EXPECT_STREQ(root.child_value("CurrentSex"), "Women");
  const pugi::xml_node women = root.child("Women");
  // Inside the women's header, the save replaces the race name but keeps the unknown Sponsor
  // element. The old comp is replaced by the single racer written.
  EXPECT_STREQ(women.child("Header").child_value("Sponsor"), "ACME");
  EXPECT_STREQ(women.child("Header").child_value("RaceName"), "SPRING CUP");
  EXPECT_STREQ(women.child("Comp").child_value("Name"), "ÅSTRÖM, Åsa");
  EXPECT_FALSE(women.child("Comp").next_sibling("Comp"));
  EXPECT_STREQ(women.child_value("NumberComps"), "1");

  // Read back, the race is the one written.
  ASSERT_EQ(FailureOf([&] {
              fRead = std::make_unique<TXMLSkiFile>(fReadDoc);
              fRead->LoadXMLFile(path, Women);
            }),
            "");
  EXPECT_EQ(fRead->GetRacerEntry(0).GetName(), "ÅSTRÖM, Åsa");
}

// Each text is an existing output that is not a NatFIS race file. Saving onto it must fail and
// leave its bytes as they were.
TEST_F(XMLSkiFileTest, AnOutputThatIsNoNatFISFileIsRefusedUntouched) {
  const QString path = Path(QStringLiteral("out.xml"));
  const QByteArray texts[] = {
      "<?xml version=\"1.0\"?>\n<AL_result><Women/></AL_result>\n",
      "<SST_USSA_FIS_Race><Women></SST_USSA_FIS_Race>",
      QByteArray("SQLite format 3\0\x04\x00\x01\x01", 20),
  };
  for (const QByteArray& text : texts) {
    WriteBytes(path, text);
    pugi::xml_document doc;
    TXMLSkiFile f(doc);
    f.SetRaceInfo(BaseRace());
    const QString failure = FailureOf([&] { f.SaveXMLFile(path, path, Women); });
    EXPECT_TRUE(failure.startsWith("\"" + path + "\"\nis not a valid NatFIS race file.")) << failure.toStdString();
    EXPECT_EQ(FileBytes(path), text);
  }
  // An empty file is a new one.
  WriteBytes(path, {});
  pugi::xml_document doc;
  TXMLSkiFile f(doc);
  f.SetRaceInfo(BaseRace());
  EXPECT_EQ(FailureOf([&] { f.SaveXMLFile(path, path, Women); }), "");
  EXPECT_TRUE(FileBytes(path).contains("<SST_USSA_FIS_Race>"));
}

// Each race's gender or type cannot be held in a NatFIS file. The save must fail with the case's
// message before the federation file is touched.
TEST_F(XMLSkiFileTest, RacesTheFileCannotHoldAreRefusedBeforeAnythingIsWritten) {
  const QString path = Path(QStringLiteral("out.xml"));
  WriteBytes(path, kFederationFile);
  struct TCase {
    TRaceType type;
    TGender gender;
    QString message;
  };
  const TCase cases[] = {
      {TwoRunGS, Both,
       "A race for both genders cannot be exchanged\nwith a NatFIS file, which keeps women and\nmen apart.  "
       "Choose the race gender first."},
      {CrossCountry, Women, "A CROSS COUNTRY race cannot be exchanged\nwith a NatFIS file."},
      {Jump, Men, "A JUMP race cannot be exchanged\nwith a NatFIS file."},
  };
  for (const TCase& c : cases) {
    pugi::xml_document doc;
    TXMLSkiFile f(doc);
    TFISRaceInfoRecord info = BaseRace(c.type);
    info.friRaceInfo.riRaceGender = c.gender;
    f.SetRaceInfo(info);
    EXPECT_EQ(FailureOf([&] { f.SaveXMLFile(path, path, c.gender); }), c.message);
    EXPECT_EQ(FileBytes(path), QByteArray(kFederationFile));
  }
  // No export message is shown for any of the refused races.
  EXPECT_TRUE(fPrompt.Log().empty());  // and nothing reported as exported
}

TEST_F(XMLSkiFileTest, AFailedWriteLeavesTheFileAsItWas) {
  const QString folder = Path(QStringLiteral("readonly"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/federation.xml");
  WriteBytes(path, kFederationFile);
  // Closes the folder to writing for others before the save runs unprivileged; the helper's exact
  // effect is in the test utilities.
  ShutFolderForOthers(fDir.path(), folder, path);
  const int rc = AsUnprivileged([&] {
    pugi::xml_document doc;
    TXMLSkiFile f(doc);
    f.SetRaceInfo(BaseRace());
    const QString failure = FailureOf([&] { f.SaveXMLFile(path, path, Women); });
    // The lambda reports success as 0 through its return value, which is checked as rc.
    return failure.startsWith("NatFIS file \"" + path + "\"\ncannot be written: ") ? 0 : 1;
  });
  // The folder is opened again before the checks read it.
  OpenFolder(folder);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(FileBytes(path), QByteArray(kFederationFile));
  // A failed write leaves neither a changed file nor a temporary or hidden file beside it.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"federation.xml"}));
}

TEST_F(XMLSkiFileTest, TheBytesWrittenDoNotFollowTheUsersLocale) {
  TFISRaceInfoRecord info = BaseRace(TwoRunGS, rlJuniors);
  info.friZValue = Currency::FromRaw(-12'345);
  info.friRaceInfo.riRaceFee = Currency::FromRaw(1'234'567);
  info.friApplied = Currency::FromRaw(123'450);
  TSkiRacerRecord racer = Racer("1234", "ÄLPHA, Ann", 1);
  racer.srFISPoints[rpGiantSlalom] = 1234.56 / 100.0;
  TRunTime times;
  times.Init(1, TRacerState::Timed, Tod("10:00:00.5"), Tod("10:01:02.345678"), NoTime);
  racer.srRunTime = &times;
  // Writes the same race under a given default locale and returns the bytes, so every locale's
  // output can be compared to the C locale's.
  const auto bytes = [&](const QLocale& locale) {
    QLocale::setDefault(locale);
    const QString path = Path(QStringLiteral("locale.xml"));
    QFile::remove(path);
    pugi::xml_document doc;
    TXMLSkiFile f(doc);
    f.SetRaceInfo(info);
    f.AddRacer(racer);
    f.SaveXMLFile(path, path, Women);
    return FileBytes(path);
  };
  const QByteArray c = bytes(QLocale::c());
  EXPECT_EQ(bytes(QLocale(QLocale::German, QLocale::Germany)), c);
  EXPECT_EQ(bytes(QLocale(QLocale::Finnish, QLocale::Finland)), c);
  // Puts back the C locale so later tests do not run under Finnish.
  QLocale::setDefault(QLocale::c());
  // Raw -12'345 is -1.2345, or -123.45 hundredths, written as -123. A fee of 123.4567 becomes
  // 12346. FIS points of 12.3456 become 1235.
  EXPECT_TRUE(c.contains("<CorrectionValue>-123</CorrectionValue>"));
  EXPECT_TRUE(c.contains("<FisPoints3>1235</FisPoints3>"));
  EXPECT_TRUE(c.contains("<RaceFee>12346</RaceFee>"));
}

TEST(XMLDocumentText, EmptyElementsKeepAnOpenAndACloseTag) {
  pugi::xml_document doc;
  doc.load_string("<AL_result><Jury/><Officials a=\"1\"/><TimingLog></TimingLog><X>1</X></AL_result>");
  // An empty element keeps separate open and close tags. An element with an attribute but no
  // content puts its close tag on its own indented line. Every line ends in CRLF with two-space
  // indents.
  EXPECT_EQ(XMLDocumentText(doc, 2),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AL_result>\r\n  <Jury></Jury>\r\n  <Officials a=\"1\">\r\n"
            "  </Officials>\r\n  <TimingLog>\r\n  </TimingLog>\r\n  <X>1</X>\r\n</AL_result>\r\n");
}

TEST(XMLConventions, HundredthsRoundHalfToEven) {
  // A raw 123'450 is 1234.50 hundredths and rounds to even, giving 1234. 123'550 rounds up to
  // 1236, and 123'451 is past the half, giving 1235. Negatives mirror this.
  const std::pair<int64_t, int64_t> cases[] = {{123'450, 1234}, {123'550, 1236}, {123'451, 1235},
                                               {-123'450, -1234}, {-123'550, -1236}, {0, 0}};
  for (const auto& [raw, hundredths] : cases) EXPECT_EQ(Hundredths(Currency::FromRaw(raw)), hundredths) << raw;
  // Half seconds also round to even: 36000.5 gives 36000 and 36001.5 gives 36002.
  EXPECT_EQ(TimeOfDaySeconds(36000.5 / 86400.0), 36000);
  EXPECT_EQ(TimeOfDaySeconds(36001.5 / 86400.0), 36002);
}

}  // namespace
