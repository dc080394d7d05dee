/*
 * Tests the record types and helpers of the event data: fixed-width UTF-16 text fields, record
 * defaults and copying, the points lookup, the race-type table, gender and race-level texts,
 * race-state helpers and the Currency fixed-point type. Static assertions pin enumerator ordinals
 * and field sizes that are stored in files. Currency holds its value as an integer of
 * ten-thousandths, as the cases show: 999.99 is raw 9999900. Helpers that report errors are run
 * under a TScriptedPrompt, so the tests can check what was shown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "common/Assert.h"
#include "common/Prompt.h"
#include "eventdata/Currency.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/Records.h"
#include "eventdata/SkiStr.h"

namespace {

QString Repeat(const QString& s, int n) {
  return s.repeated(n);
}

// Used to check that no cut leaves half of a surrogate pair.
const QString kSmiley = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units

}  // namespace

// The stored ordinals of the enumerations are file format: they must never move.
static_assert(Women == 0 && Men == 1 && Both == 2);
// Race types 0 to 11 in stored order.
static_assert(OneRunDownhill == 0 && TwoRunGS == 1 && TwoRunSL == 2 && OneRunSG == 3 && TwoRunDownhill == 4 &&
              OneRunGS == 5 && OneRunSL == 6 && AlpineCombined == 7 && OneRunKinderK == 8 &&
              TwoRunKinderK == 9 && CrossCountry == 10 && Jump == 11);
static_assert(rpDownhill == 0 && rpGiantSlalom == 1 && rpSlalom == 2 && rpSuperG == 3 &&
              rpAlpineCombined == 4 && rpKinderKombi == 5 && rpCrossCountry == 6);
static_assert(rlUSSA == 0 && rlWorldCup == 1 && rlNorAm == 2 && rlNatChamps == 3 && rlUniversity == 4 &&
              rlJuniors == 5 && rlEntryLevel == 6);
static_assert(roAsDisplayed == 0 && roReverse == 1 && roReverseByClass == 2 && roBibbo == 3);
static_assert(rsLoadRun1 == 0 && rsRun1 == 1 && rsLoadRun2 == 2 && rsRun2 == 3);
static_assert(tdeStart == 0 && tdeFinish == 1 && tdeSplit1 == 2 && tdeSplit5 == 6 && tdeAll == 7 &&
              tdeNone == 8);
static_assert(sfvInvalid == 0 && sfvCreate == 1 && sfv0s10 == 2 && sfv1s00 == 3 && sfv2s00 == 4 &&
              sfv2s10 == 5 && sfv2s20 == 6 && sfv2s30 == 7 && sfv2s31 == 8 && sfv2s40 == 9 && sfv2s80 == 10 &&
              sfv3s00 == 11 && sfv3s20 == 12);
// A text field of N characters is N + 1 UTF-16 units, the width the event file layer copies.
static_assert(sizeof(TSkiStrArray31) == 64 && sizeof(TSkiStrArray255) == 512 && sizeof(TSkiStrArray2) == 6);

// Name holds 31 units. 30 'a' plus the pair makes 32 units, and a cut at 31 would split the pair,
// so it is dropped and 30 units remain. 16 pairs (32 units) keep 15 pairs, that is 30 units.
TEST(SkiStrArray, SetterCutsAtTheFieldWidth) {
  struct Case {
    QString in;
    QString expected;
  };
  const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
  // Every character here is a single unit, so left(31) is exactly the expected cut.
  const QString accented = QString::fromUtf8("Ærøskøbing-Müller-Lüdenscheid-Çelik-Ñúñez");  // 41 units
  const Case cases[] = {
      {forty, forty.left(31)},
      {Repeat("x", 31), Repeat("x", 31)},
      {Repeat("x", 32), Repeat("x", 31)},
      {"", ""},
      {"Kim", "Kim"},
      {accented, accented.left(31)},
      // A pair that would straddle the cut is dropped whole; one that fits stays whole.
      {Repeat("a", 30) + kSmiley, Repeat("a", 30)},
      {Repeat("a", 29) + kSmiley + "b", Repeat("a", 29) + kSmiley},
      {Repeat("a", 29) + kSmiley, Repeat("a", 29) + kSmiley},
      {kSmiley.repeated(16), kSmiley.repeated(15)},
  };
  for (const auto& c : cases) {
    TSkiRacerRecord r;
    r.SetName(c.in);
    EXPECT_EQ(r.GetName(), c.expected) << c.in.toStdString();
    EXPECT_LE(r.GetName().size(), 31);
    // front() of kSmiley is its high surrogate; a cut must never end on it.
    EXPECT_FALSE(r.GetName().endsWith(kSmiley.front())) << "lone high surrogate kept";
  }
}

// Set clears the whole buffer before copying, and Get reads up to the first NUL.
TEST(SkiStrArray, SetClearsTheOldTextAndGetStopsAtNul) {
  TSkiStrArray5 f;
  EXPECT_TRUE(f.IsEmpty());
  f.Set(u"12345");
  f.Set(u"7");
  EXPECT_EQ(f.Get(), "7");
  // A five-unit field has Data() indexes 0 to 5, one more for the terminating NUL.
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(f.Data()[i], u'\0') << i;  // no tail of "12345" left

  // The view is five units long with a NUL inside, and Get stops at that NUL.
  f.Set(QStringView(u"ab\0cd", 5));
  EXPECT_EQ(f.Get(), "ab");

  // Two-unit fields as used for states and provinces.
  TSkiRaceInfoRecord ri;
  ri.SetState("CO");
  EXPECT_EQ(ri.GetState(), "CO");
  ri.SetState("Colorado");
  // "Colorado" is cut to its first two units.
  EXPECT_EQ(ri.GetState(), "Co");
  ri.SetState(QStringLiteral("C") + kSmiley);
  // "C" plus the pair is three units; keeping two would split the pair, so only "C" remains.
  EXPECT_EQ(ri.GetState(), "C");
}

TEST(Records, FieldWidthsOfTheTextSetters) {
  // Each setter feeds the field of the listed width: a text of 300 units comes back cut to it.
  const QString longText = Repeat("9", 300);
  TSkiRacerRecord sr;
  TSkiRaceInfoRecord ri;
  TFISRaceInfoRecord fri;
  TOfficialInfoRecord oi;
  TTimerDataRecord tdr;
  TRacePodexRecord rp;
  TFileInfoRecord fi;
  struct Case {
    const char* name;
    std::function<void(const QString&)> set;
    std::function<QString()> get;
    int width;
  };
  // clang-format off
#define FIELD(obj, Name, width) \
  Case{#obj "." #Name, [&](const QString& v) { obj.Set##Name(v); }, [&] { return obj.Get##Name(); }, width}
  // clang-format on
  const Case cases[] = {
      FIELD(sr, Bib, 5),
      FIELD(sr, Name, 31),
      FIELD(sr, Team, 5),
      FIELD(sr, AgeClass, 3),
      FIELD(sr, FISNum, 7),
      FIELD(sr, USSANum, 8),
      FIELD(sr, Nation, 5),
      FIELD(sr, Note, 50),
      FIELD(sr, DSQGate, 3),
      FIELD(sr, DSQRule, 14),
      FIELD(ri, GoverningBody, 40),
      FIELD(ri, GoverningAbbr, 6),
      FIELD(ri, Country, 3),
      FIELD(ri, State, 2),
      FIELD(ri, Division, 30),
      FIELD(ri, Club, 50),
      FIELD(ri, SkiArea, 50),
      FIELD(ri, Timer, 18),
      FIELD(ri, RaceName, 40),
      FIELD(ri, RaceLevel, 16),
      FIELD(ri, USSACode, 6),
      FIELD(ri, USSAOverride, 6),
      FIELD(ri, FISCode, 4),
      FIELD(ri, FISOverride, 6),
      FIELD(ri, CourseName, 40),
      FIELD(ri, CourseHomologation, 14),
      FIELD(fri, FISList, 7),
      FIELD(fri, USSAList, 7),
      FIELD(fri, PacketPhone, 14),
      FIELD(fri, Snow, 20),
      FIELD(fri, SSLink, 255),
      FIELD(fri, Weather, 20),
      FIELD(oi, FISNum, 4),
      FIELD(oi, USSANum, 8),
      FIELD(oi, Name, 31),
      FIELD(oi, Nation, 5),
      FIELD(tdr, Timer, 1),
      FIELD(rp, RaceName, 50),
      FIELD(rp, State, 2),
      FIELD(rp, Country, 3),
      FIELD(rp, Division, 50),
      FIELD(rp, SkiArea, 50),
      FIELD(rp, Password, 20),
      FIELD(fi, Signature, 5),
      FIELD(fi, ProgramName, 31),
      FIELD(fi, Version, 5),
      FIELD(fi, FileName, 255),
  };
#undef FIELD
  // Each setter is given the same long text, and its getter must return exactly the first width
  // units.
  for (const auto& c : cases) {
    c.set(longText);
    EXPECT_EQ(c.get(), longText.left(c.width)) << c.name;
  }
}

// A raw memcpy gives an equal record with its text intact: the fields live inside the record, and
// srRunTime is copied as an address only.
TEST(Records, AreBlocksThatCopyWithoutOwningTheRunTimes) {
  TSkiRacerRecord a;
  a.SetBib("42");
  a.SetName(QString::fromUtf8("Żaneta Kowalska"));
  a.srFISPoints[rpSlalom] = 12.5;
  a.srRunTime = reinterpret_cast<TRunTime*>(&a);  // any address: the record only carries it

  TSkiRacerRecord b;
  std::memcpy(static_cast<void*>(&b), &a, sizeof a);
  EXPECT_EQ(b, a);
  EXPECT_EQ(b.GetName(), QString::fromUtf8("Żaneta Kowalska"));
  EXPECT_EQ(b.srRunTime, a.srRunTime);

  TFISWithForerunners d;
  d.fwfForerunners2[9].SetName("Last slot");
  d.fwfFISRaceInfo.friRaceInfo.SetRaceName("Spring Cup");
  // The copy is independent of d: changing d afterwards leaves the copy's forerunner and race name
  // unchanged.
  const TFISWithForerunners copy = d;
  d.fwfForerunners2[9].SetName("changed");
  EXPECT_EQ(copy.fwfForerunners2[9].GetName(), "Last slot");
  EXPECT_EQ(copy.fwfFISRaceInfo.friRaceInfo.GetRaceName(), "Spring Cup");
}

// Defaults are markers for "none": unknown birth year, an amount of -1, 999.99 points, -1000
// applied, -100 temperatures, -1 elevation and gates, and a negative start time.
TEST(Records, DefaultsAreTheNoneMarkers) {
  const TSkiRacerRecord sr;
  EXPECT_EQ(sr.srYearOfBirth, kUnknownBirthYear);
  EXPECT_EQ(sr.srAmtPaid, Currency::FromInt(-1));
  EXPECT_EQ(sr.srRunTime, nullptr);
  EXPECT_THAT(sr.srFISPoints, testing::Each(999.99));
  EXPECT_THAT(sr.srUSSAPoints, testing::Each(999.99));
  const TFISRaceInfoRecord fri;
  EXPECT_EQ(fri.friApplied, Currency::FromInt(-1000));
  EXPECT_EQ(fri.friTempStart, -100);
  EXPECT_EQ(fri.friTempFinish, -100);
  EXPECT_EQ(fri.friRaceInfo.riStartElevation, -1);
  EXPECT_EQ(fri.friRunData[1].rrdGates, -1);
  EXPECT_LT(fri.friRunData[0].rrdStartTime, 0);
}

// RacerSeedPoints picks the FIS or the other points array by the flag, and the slot by the race
// type's points type.
TEST(Records, InitPointsAndSeedPoints) {
  TSkiRacerRecord r;
  // Untouched arrays report no points for every discipline.
  for (const auto& row : kRaceTypeTable) {
    EXPECT_EQ(RacerSeedPoints(r, true, row.Type), 999.99) << row.Code;
    EXPECT_EQ(RacerSeedPoints(r, false, row.Type), 999.99) << row.Code;
  }

  r.srFISPoints = {10, 20, 30, 40, 50, 60, 70};
  r.srUSSAPoints = {110, 120, 130, 140, 150, 160, 170};
  struct Case {
    bool fis;
    TRaceType type;
    double expected;
  };
  // CrossCountry reads the downhill slot (10) and Jump the giant slalom slot (20), matching their
  // rows in the race-type table.
  const Case cases[] = {
      {true, OneRunDownhill, 10}, {true, TwoRunGS, 20},       {true, OneRunSL, 30},
      {true, OneRunSG, 40},       {true, AlpineCombined, 50}, {true, TwoRunKinderK, 60},
      {true, CrossCountry, 10},   {true, Jump, 20},           {false, TwoRunDownhill, 110},
      {false, OneRunGS, 120},     {false, TwoRunSL, 130},     {false, OneRunKinderK, 160},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RacerSeedPoints(r, c.fis, c.type), c.expected) << int(c.type) << c.fis;

  struct Bound {
    double stored;
    double seed;
  };
  // Stored points from 0 to 990 are returned as they are. Anything above 990, below 0, or NaN
  // gives 999.99; for example, 990.01 gives 999.99.
  const Bound bounds[] = {{0, 0},          {990, 990},       {990.01, 999.99},      {995, 999.99},
                          {-0.01, 999.99}, {999.99, 999.99}, {std::nan(""), 999.99}};
  for (const auto& b : bounds) {
    r.srUSSAPoints[rpSlalom] = b.stored;
    EXPECT_EQ(RacerSeedPoints(r, false, TwoRunSL), b.seed) << b.stored;
  }

  // InitPoints resets both arrays to 999.99.
  InitPoints(r);
  EXPECT_THAT(r.srFISPoints, testing::Each(999.99));
  EXPECT_THAT(r.srUSSAPoints, testing::Each(999.99));
}

TEST(Records, TimerDataInit) {
  // Only stored and compared, never dereferenced.
  auto* rt = reinterpret_cast<TRunTime*>(0x1000);
  TTimerDataRecord t;
  // The long form sets all seven fields from its arguments.
  t.Init(3, 17, 2, "B", tdeSplit2, 0.5, rt);
  EXPECT_EQ(t.tdrRaceID, 3);
  EXPECT_EQ(t.tdrRacerID, 17);
  EXPECT_EQ(t.tdrRunNumber, 2);
  EXPECT_EQ(t.GetTimer(), "B");
  EXPECT_EQ(t.tdrTimerEvent, tdeSplit2);
  EXPECT_EQ(t.tdrTimeOfDay, 0.5);
  EXPECT_EQ(t.tdrRunTime, rt);

  t.Init(4, -1, "A", tdeAll, nullptr);  // the short form resets run and time of day
  EXPECT_EQ(t.tdrRaceID, 4);
  EXPECT_EQ(t.tdrRacerID, -1);
  EXPECT_EQ(t.tdrRunNumber, 0);
  EXPECT_EQ(t.GetTimer(), "A");
  EXPECT_EQ(t.tdrTimerEvent, tdeAll);
  EXPECT_EQ(t.tdrTimeOfDay, -1.0);
  EXPECT_EQ(t.tdrRunTime, nullptr);
}

// Checks every row of the race-type table against its code, number of runs, points type, F value,
// speed flag and discipline name.
TEST(RaceTypes, EveryRowOfTheTable) {
  struct Row {
    TRaceType type;
    const char* code;
    int runs;
    TRacePoints points;
    int fValue;
    bool speed;
    const char* discipline;
  };
  const Row rows[] = {
      {OneRunDownhill, "DH", 1, rpDownhill, 1250, true, "DOWNHILL"},
      {TwoRunGS, "GS", 2, rpGiantSlalom, 1010, false, "GIANT SLALOM"},
      {TwoRunSL, "SL", 2, rpSlalom, 730, false, "SLALOM"},
      {OneRunSG, "SG", 1, rpSuperG, 1190, true, "SUPER-G"},
      {TwoRunDownhill, "DH", 2, rpDownhill, 1250, true, "DOWNHILL"},
      {OneRunGS, "GS", 1, rpGiantSlalom, 1010, false, "GIANT SLALOM"},
      {OneRunSL, "SL", 1, rpSlalom, 730, false, "SLALOM"},
      {AlpineCombined, "AC", 2, rpAlpineCombined, 1360, true, "ALPINE COMBINED"},
      {OneRunKinderK, "KK", 1, rpKinderKombi, 1360, false, "KINDER KOMBI"},
      {TwoRunKinderK, "KK", 2, rpKinderKombi, 1360, false, "KINDER KOMBI"},
      {CrossCountry, "XC", 1, rpDownhill, -1, false, "CROSS COUNTRY"},
      {Jump, "JP", 2, rpGiantSlalom, -1, false, "JUMP"},
  };
  ASSERT_EQ(std::size(rows), size_t(kRaceTypeCount));
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(RaceTypeCode(r.type), r.code);
    EXPECT_EQ(RaceTypeRuns(r.type), r.runs);
    EXPECT_EQ(GetPointsType(r.type, true), r.points);
    EXPECT_EQ(RaceTypeFValue(r.type), r.fValue);
    EXPECT_EQ(IsSpeedEvent(r.type), r.speed);
    EXPECT_EQ(RaceTypeDisciplineName(r.type), r.discipline);
  }
  // Known types raise no message.
  EXPECT_TRUE(prompt.Log().empty());
  // F values by points type in rpDownhill..rpCrossCountry order; the cross-country slot is 800,
  // although the CrossCountry race type reports -1.
  EXPECT_THAT(kPointsTypeFValue, testing::ElementsAre(1250, 1010, 730, 1190, 1360, 1360, 800));
}

TEST(RaceTypes, UnknownRaceType) {
  const auto unknown = static_cast<TRaceType>(kRaceTypeCount);
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  // An unknown type falls back to rpGiantSlalom; only the call that passes true logs an Error.
  EXPECT_EQ(GetPointsType(unknown), rpGiantSlalom);
  EXPECT_TRUE(prompt.Log().empty());
  EXPECT_EQ(GetPointsType(static_cast<TRaceType>(200), true), rpGiantSlalom);
  ASSERT_EQ(prompt.Log().size(), 1u);
  EXPECT_EQ(prompt.Log()[0].type, TMsgType::Error);
  EXPECT_EQ(prompt.Log()[0].text, "Unknown race type in GetPointsType.");

  // RaceTypeFValue answers -1 for an unknown type, while the other lookups fail an assertion.
  EXPECT_EQ(RaceTypeFValue(unknown), -1);
  EXPECT_THROW(RaceTypeRuns(unknown), EAssertionFailed);
  EXPECT_THROW(RaceTypeCode(unknown), EAssertionFailed);
  EXPECT_THROW(IsSpeedEvent(unknown), EAssertionFailed);
  EXPECT_THROW(RaceTypeDisciplineName(unknown), EAssertionFailed);
}

TEST(Gender, Texts) {
  EXPECT_EQ(GenderLetter(Women), "F");
  EXPECT_EQ(GenderLetter(Men), "M");
  EXPECT_EQ(GenderLetter(Both), "B");
  EXPECT_EQ(GenderName(Women), "Ladies");
  EXPECT_EQ(GenderName(Men), "Men");
  EXPECT_EQ(GenderName(Both), "Both");
  // Each letter GenderLetter produces is read back to the same gender.
  for (TGender g : {Women, Men, Both}) EXPECT_EQ(StrToGender(GenderLetter(g)), g);
}

TEST(Gender, StrToGender) {
  struct Ok {
    const char* text;
    TGender gender;
  };
  // Matching is exact and case-sensitive: the letters M, B and F and the words Men, Both and
  // Female are accepted.
  const Ok oks[] = {{"Men", Men}, {"M", Men}, {"B", Both}, {"Both", Both}, {"F", Women}, {"Female", Women}};
  for (const auto& c : oks) EXPECT_EQ(StrToGender(QString::fromUtf8(c.text)), c.gender) << c.text;

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bads[] = {
      {"", "Cannot convert a blank gender string."},
      {"men", "Conversion of string containing\ngender \"men\" failed."},
      {"Ladies", "Conversion of string containing\ngender \"Ladies\" failed."},
      {" M", "Conversion of string containing\ngender \" M\" failed."},
      {"w", "Conversion of string containing\ngender \"w\" failed."},
  };
  for (const auto& c : bads) {
    try {
      StrToGender(QString::fromUtf8(c.text));
      ADD_FAILURE() << "accepted \"" << c.text << '"';
    } catch (const EGenderFailed& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
}

TEST(RaceLevel, NamesAndMatching) {
  const char* names[] = {"USSA",       "World Cup", "Nor Am",     "National Champs",
                         "University", "Juniors",   "Entry Level"};
  // Each name reads back to its own level.
  for (int l = 0; l < kRaceLevelCount; ++l) {
    const auto level = static_cast<TRaceLevel>(l);
    EXPECT_EQ(RaceLevelName(level), names[l]);
    EXPECT_EQ(StrToRaceLevel(RaceLevelName(level)), level);
  }
  // Values past the last level are named "USSA".
  EXPECT_EQ(RaceLevelName(static_cast<TRaceLevel>(7)), "USSA");
  EXPECT_EQ(RaceLevelName(static_cast<TRaceLevel>(255)), "USSA");

  struct Case {
    const char* text;
    TRaceLevel level;
  };
  // Names match without regard to case. Anything else, including blank and "NorAm" without its
  // space, gives rlUSSA.
  const Case cases[] = {{"nor am", rlNorAm},    {"WORLD CUP", rlWorldCup},
                        {"juniors", rlJuniors}, {"Club", rlUSSA},
                        {"", rlUSSA},           {"NorAm", rlUSSA}};
  for (const auto& c : cases) EXPECT_EQ(StrToRaceLevel(QString::fromUtf8(c.text)), c.level) << c.text;

  // IsUSSARace follows the level parsed from the stored text.
  TSkiRaceInfoRecord ri;
  ri.SetRaceLevel("USSA");
  EXPECT_TRUE(ri.IsUSSARace());
  ri.SetRaceLevel("entry level");
  EXPECT_EQ(ri.RaceLevel(), rlEntryLevel);
  EXPECT_FALSE(ri.IsUSSARace());
}

TEST(RaceState, RunAndState) {
  struct Case {
    TRaceState state;
    int run;
    int started;
    TRaceState result;
  };
  // RaceStateRun gives run 1 for the two run-1 states and run 2 for the two run-2 states.
  // RunRaceState gives the run's load state when no one has started, and its running state for any
  // positive count.
  const Case cases[] = {
      {rsLoadRun1, 1, 0, rsLoadRun1}, {rsLoadRun1, 1, 1, rsRun1},     {rsRun1, 1, 0, rsLoadRun1},
      {rsRun1, 1, 57, rsRun1},        {rsLoadRun2, 2, 0, rsLoadRun2}, {rsLoadRun2, 2, 3, rsRun2},
      {rsRun2, 2, 0, rsLoadRun2},     {rsRun2, 2, 1, rsRun2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RaceStateRun(c.state), c.run) << int(c.state);
    EXPECT_EQ(RunRaceState(c.state, c.started), c.result) << int(c.state) << " " << c.started;
  }
  // State 4 and a negative count fail an assertion.
  EXPECT_THROW(RaceStateRun(static_cast<TRaceState>(4)), EAssertionFailed);
  EXPECT_THROW(RunRaceState(rsRun1, -1), EAssertionFailed);
}

TEST(Currency, FromDoubleRoundsTheDecimalValue) {
  struct Case {
    double in;
    int64_t raw;
  };
  // Raw values are the decimal value times 10000, rounded half away from zero on the decimal text:
  // 1.23455 becomes 12346, and 0.1 + 0.2 becomes 3000.
  const Case cases[] = {
      {999.99, 9999900}, {-1000, -10000000}, {0, 0},           {-0.0, 0},
      {0.00005, 1},                     // half away from zero at the boundary
      {-0.00005, -1},    {0.00015, 2},  // the double is just below 0.00015; its decimal text is the tie
      {0.000049999, 0},  {-0.000049999, 0},  {1.23455, 12346}, {99.99, 999900},
      {0.1 + 0.2, 3000}, {65.13, 651300},    {1e-300, 0},      {922337203685477.0, 9223372036854770000},
  };
  for (const auto& c : cases) {
    const auto v = Currency::TryFromDouble(c.in);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(v->Raw(), c.raw) << c.in;
  }
  // NaN, infinities and magnitudes from 1e15 upward are refused: TryFromDouble returns empty,
  // while FromDouble throws ECurrencyError.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e15, -1e15, 1e300}) {
    EXPECT_FALSE(Currency::TryFromDouble(bad).has_value()) << bad;
    EXPECT_THROW(Currency::FromDouble(bad), ECurrencyError) << bad;
  }
}

TEST(Currency, EveryHundredthRoundTripsThroughDouble) {
  // Checks all 2,000,001 hundredths from -10000.00 to 10000.00; for example, -10000.00 has raw
  // -100000000 and converts back to the same double.
  for (int64_t cents = -1000000; cents <= 1000000; ++cents) {
    const double d = static_cast<double>(cents) / 100.0;
    const Currency c = Currency::FromDouble(d);
    ASSERT_EQ(c.Raw(), cents * 100) << d;
    ASSERT_EQ(c.ToDouble(), d) << d;
  }
}

TEST(Currency, FromText) {
  struct Case {
    const char* text;
    std::optional<int64_t> raw;
  };
  // Spaces around the text are trimmed. One sign is allowed, and digits may stand on either side
  // of a single point. Beyond four decimals the value is rounded half away from zero, so ".58074"
  // rounds down to the maximum while ".58075" would pass it and is refused.
  const Case cases[] = {
      {"999.99", 9999900},
      {"-1000", -10000000},
      {" 12.5 ", 125000},
      {"+.5", 5000},
      {"5.", 50000},
      {"00012", 120000},
      {"0.00005", 1},
      {"-0.00005", -1},
      {"0.000049", 0},
      {"1.23455", 12346},
      {"-0.00000", 0},
      {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
      {"922337203685477.58074", std::numeric_limits<int64_t>::max()},
      {"922337203685477.58075", std::nullopt},
      {"922337203685477.5808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1,5", std::nullopt},
      {"1e3", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12 3", std::nullopt},
      {"$5", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto v = Currency::FromText(QString::fromUtf8(c.text));
    ASSERT_EQ(v.has_value(), c.raw.has_value()) << c.text;
    if (v) {
      EXPECT_EQ(v->Raw(), *c.raw) << c.text;
    }
  }
}

TEST(Currency, ToText) {
  struct Case {
    int64_t raw;
    int decimals;
    const char* text;
  };
  // ToText rounds half away from zero to the requested number of decimals: raw 12350 becomes
  // "1.24" and -12350 becomes "-1.24".
  const Case cases[] = {
      {9999900, 2, "999.99"},
      {-10000000, 2, "-1000.00"},
      {-10000000, 0, "-1000"},
      {12345, 2, "1.23"},
      {12350, 2, "1.24"},
      {-12350, 2, "-1.24"},
      {12345, 4, "1.2345"},
      {12345, 3, "1.235"},
      {-49, 2, "0.00"},  // never "-0.00"
      {-50, 2, "-0.01"},
      {5000, 0, "1"},
      {4999, 0, "0"},
      {0, 2, "0.00"},
      {99999, 2, "10.00"},
      {std::numeric_limits<int64_t>::min(), 4, "-922337203685477.5808"},
      {std::numeric_limits<int64_t>::max(), 2, "922337203685477.58"},
  };
  // Only 0 to 4 decimals are accepted; 5 and -1 fail an assertion.
  for (const auto& c : cases) EXPECT_EQ(Currency::FromRaw(c.raw).ToText(c.decimals), c.text) << c.raw;
  EXPECT_THROW(Currency().ToText(5), EAssertionFailed);
  EXPECT_THROW(Currency().ToText(-1), EAssertionFailed);

  // At four decimals the text holds every raw digit, so parsing it gives back the same value, the
  // maximum included.
  for (int64_t raw : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{9999900}, int64_t{-123456789},
                      std::numeric_limits<int64_t>::max()})
    EXPECT_EQ(Currency::FromText(Currency::FromRaw(raw).ToText(4)), Currency::FromRaw(raw)) << raw;
}

TEST(Currency, ArithmeticIsExact) {
  Currency sum;
  // Ten additions of 0.1 give exactly 1, since each 0.1 is stored as raw 1000.
  for (int i = 0; i < 10; ++i) sum += Currency::FromDouble(0.1);
  EXPECT_EQ(sum, Currency::FromInt(1));
  EXPECT_EQ(Currency::FromDouble(999.99) - Currency::FromDouble(0.99), Currency::FromInt(999));
  EXPECT_EQ(-Currency::FromDouble(2.5), Currency::FromDouble(-2.5));
  EXPECT_EQ(Currency::FromDouble(12.34) * 3, Currency::FromDouble(37.02));
  EXPECT_EQ(3 * Currency::FromDouble(12.34), Currency::FromDouble(37.02));
  EXPECT_LT(Currency::FromInt(-1000), Currency::FromInt(-1));
  EXPECT_GT(Currency::FromDouble(999.99), Currency::FromDouble(999.9899));

  const Currency max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
  const Currency min = Currency::FromRaw(std::numeric_limits<int64_t>::min());
  // Overflow on addition, subtraction, negation of the minimum or multiplication fails an
  // assertion instead of wrapping.
  EXPECT_THROW(max + Currency::FromRaw(1), EAssertionFailed);
  EXPECT_THROW(min - Currency::FromRaw(1), EAssertionFailed);
  EXPECT_THROW(-min, EAssertionFailed);
  EXPECT_THROW(max * 2, EAssertionFailed);
  // FromInt scales by 10000, so a whole number above one thousandth of the int64 maximum already
  // overflows.
  EXPECT_THROW(Currency::FromInt(std::numeric_limits<int64_t>::max() / 1000), EAssertionFailed);
}
