/*
 * Checks the two renderings of a scored race against values worked out by hand: the JSON text from
 * ScoredRaceJson and the column text from ScoredRaceText. It also checks the number format of
 * CurrencyJsonNumber. The fixture builds eight racers with the scoring_test helpers, keeps only
 * the visible ones, configures the scorer as the printed report does and runs CalculatePoints once
 * in SetUp, so each test only reads finished results. Expected strings are compared whole, so key
 * order, spacing, escaping and the trailing newline are all part of what is checked. The
 * cross-country test scores its own race while a run-time digits hook is set.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <limits>

#include "ScoringFixtures.h"
#include "scoring/ScoreRace.h"
#include "scoring/ScoredRaceOutput.h"

using namespace scoring_test;

namespace {

// A two-run giant slalom, Nor Am level (FIS rules), F 1010, adder 3, Z 1.50, scored the way
// the printed results configure it (every racer who is not hidden).
class ScoredTwoRunRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TFISRaceInfoRecord& info = fRace.RaceInfo();
    info.friRaceInfo.riRaceType = TwoRunGS;
    info.friRaceInfo.SetRaceLevel("Nor Am");
    info.friFValue = 1010;
    info.friCatAdder = 3;
    info.friZValue = *Currency::FromText(u"1.50");
    info.friMaxSeedPts = 80;  // the reports use the table's 220
    AddRacer(fRace, {"12", Timed("30.00"), Timed("31.23"), 25.5, -1, false, "LAST, First"});
    AddRacer(fRace, {"7", Timed("30.50"), Timed("31.00"), 10, -1, false, "SMITH, Anna"});
    // Run 2 is a hand entry. 31.00 + 30.50 gives 1:01.50, the same total as bib 7's 30.50 + 31.00,
    // which produces the tie at place 2.
    AddRacer(fRace, {"3", Timed("31.00"), Hand("30.50"), 45, -1, false, "JONES, \"Beth\""});
    AddRacer(fRace, {"21", Timed("31.50"), Timed("31.50"), 300, -1, false, "BROWN, Cara"});
    // A finished first run with a DNF second run leaves bib 5 without a place or race time, yet
    // its 60 points still enter B and it is marked in_best_five.
    AddRacer(fRace, {"5", Timed("30.20"), State(TRacerState::DNF), 60, -1, false, "GREEN, Dana"});
    AddRacer(fRace, {"9", State(TRacerState::DNS), State(TRacerState::DNS), 5, -1, false, "WHITE, Eve"});
    // Bib 14 has the fastest total, 58.00, but is hidden; because Visible() drops it, the best
    // time stays 1:01.23 and none of the expected values change.
    AddRacer(fRace, {"14", Timed("29.00"), Timed("29.00"), 80, -1, true, "BLACK, Fay"});
    AddRacer(fRace, {"30", Timed("32.00"), Timed("33.00"), 150, -1, false, "GRAY, Gina"});
    fList = fRace.Visible();
    // The scorer keeps the address of fList, so the list must outlive fScore; declaring fList
    // before fScore makes it destroyed after.
    fScore.SetRacerList(&fList);
    // Configuration comes before CalculatePoints so the points are computed with the report's
    // settings, including the 220 seed cap seen as max_seed.
    ConfigureForReport(fScore, fRace.RaceInfo());
    fScore.CalculatePoints();
  }

  TRaceEntries fRace;
  TRacerRefList fList;
  TScoreRace fScore;
};

}  // namespace

// Worked by hand. Best time 1:01.23.
//   1:01.50: 0.27 / 61.23 * 1010 = 4.4537 -> 4.45   1:03.00: 1.77 / 61.23 * 1010 = 29.196 -> 29.20
//   1:05.00: 3.77 / 61.23 * 1010 = 62.187 -> 62.19
// Places: 12 1, 7 and 3 tied 2 (start number 2 before 3), 21 4, 30 5; then 9 (run 1 DNS) and
// 5 (run 1 a time, run 2 DNF) without a place; 14 is hidden and not listed.
// B: starters 7 10, 12 25.5, 3 45, 5 60, 30 150 (21's 300 and 9, who did not start, left out)
//   = 290.50.
// A: the top ten are 12, 7, 3, 21, 30, all five count: 25.5 + 10 + 45 + 220 (300 capped) + 150
//   = 450.50; C = 0 + 4.45 + 4.45 + 29.20 + 62.19 = 100.29.
// Penalty (450.50 + 290.50 - 100.29) / 10 = 64.071, + 3 - 1.50 = 65.571.
TEST_F(ScoredTwoRunRace, JsonHasEveryValueWorkedOutByHand) {
  // Unplaced racers follow the placed ones with place 0 and an empty race_time. Bib 21's 300 list
  // points appear unchanged in racer_points but capped to 220 in seed_points, and the quotes in
  // bib 3's name are escaped.
  const QString expected = QStringLiteral(
      "{\"race_id\": 4, \"fvalue\": 1010, \"ussa_race\": false, \"max_seed\": 220.0, \"cat_adder\": 3, "
      "\"z_value\": 1.5, \"best_time\": \"1:01.23\", \"penalty\": {\"a\": 450.5, \"b\": 290.5, \"c\": "
      "100.29, "
      "\"penalty\": 65.571, \"rounded\": 65.57, \"calculated\": 64.07}, \"top10_count\": 5, \"racers\": ["
      "{\"bib\": \"12\", \"name\": \"LAST, First\", \"place\": 1, \"tie\": false, \"race_time\": "
      "\"1:01.23\", "
      "\"race_points\": 0.0, \"racer_points\": 25.5, \"seed_points\": 25.5, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"7\", \"name\": \"SMITH, Anna\", \"place\": 2, \"tie\": true, \"race_time\": \"1:01.50\", "
      "\"race_points\": 4.45, \"racer_points\": 10.0, \"seed_points\": 10.0, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"3\", \"name\": \"JONES, \\\"Beth\\\"\", \"place\": 2, \"tie\": true, \"race_time\": "
      "\"1:01.50\", \"race_points\": 4.45, \"racer_points\": 45.0, \"seed_points\": 45.0, \"in_best_five\": "
      "true, \"top_finish\": true}, "
      "{\"bib\": \"21\", \"name\": \"BROWN, Cara\", \"place\": 4, \"tie\": false, \"race_time\": "
      "\"1:03.00\", "
      "\"race_points\": 29.2, \"racer_points\": 300.0, \"seed_points\": 220.0, \"in_best_five\": false, "
      "\"top_finish\": true}, "
      "{\"bib\": \"30\", \"name\": \"GRAY, Gina\", \"place\": 5, \"tie\": false, \"race_time\": \"1:05.00\", "
      "\"race_points\": 62.19, \"racer_points\": 150.0, \"seed_points\": 150.0, \"in_best_five\": true, "
      "\"top_finish\": true}, "
      "{\"bib\": \"9\", \"name\": \"WHITE, Eve\", \"place\": 0, \"tie\": false, \"race_time\": \"\", "
      "\"race_points\": 0.0, \"racer_points\": 0.0, \"seed_points\": 0.0, \"in_best_five\": false, "
      "\"top_finish\": false}, "
      "{\"bib\": \"5\", \"name\": \"GREEN, Dana\", \"place\": 0, \"tie\": false, \"race_time\": \"\", "
      "\"race_points\": 0.0, \"racer_points\": 60.0, \"seed_points\": 60.0, \"in_best_five\": true, "
      "\"top_finish\": false}]}\n");
  // The 4 is written back as race_id; the race itself does not supply it.
  const QString json = ScoredRaceJson(fScore, 4);
  EXPECT_EQ(json, expected);
  // Parsing the text back confirms it is valid JSON as well as matching character for character,
  // and that penalty reads as the number 65.571.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(doc.object().value("penalty").toObject().value("penalty").toDouble(), 65.571);
}

TEST_F(ScoredTwoRunRace, TextListsRacersThenTheTotals) {
  // The text ends with a newline, so splitting yields a final empty element, hence the "" closing
  // the expected list.
  const QStringList lines = ScoredRaceText(fScore).split(u'\n');
  // Places are right-aligned with T marking a tie, unplaced racers show only bib and name, and
  // only the penalty line carries four decimals.
  const QStringList expected = {
      "    1    12  LAST, First                        1:01.23    0.00",
      "   2T     7  SMITH, Anna                        1:01.50    4.45",
      "   2T     3  JONES, \"Beth\"                      1:01.50    4.45",
      "    4    21  BROWN, Cara                        1:03.00   29.20",
      "    5    30  GRAY, Gina                         1:05.00   62.19",
      "          9  WHITE, Eve",
      "          5  GREEN, Dana",
      "A                       450.50",
      "B                       290.50",
      "C                       100.29",
      "Penalty                65.5710",
      "Rounded penalty          65.57",
      "Calculated penalty       64.07",
      "",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ScoredRaceJson, CrossCountryTimesShowOneDecimal) {
  // With one digit, times are cut rather than rounded: 58.76 shows as 58.7 and 1:00.04 as 1:00.0.
  SetRunTimeDigitsHook([](int& digits) { digits = 1; });
  TRaceEntries race;
  AddRacer(race, {"1", Timed("58.76")});
  AddRacer(race, {"2", Timed("1:00.04")});
  TRacerRefList list = race.All();
  TScoreRace score;
  score.SetRacerList(&list);
  score.SetRaceType(CrossCountry);
  score.SetFValue(800);
  score.CalculatePoints();
  // The hook is cleared before the JSON is written, so the one-decimal times in the output come
  // from the calculation, not from the hook being active while formatting.
  ClearRunTimeDigitsHook();
  const QJsonObject json = QJsonDocument::fromJson(ScoredRaceJson(score, 1).toUtf8()).object();
  EXPECT_EQ(json.value("best_time").toString(), "58.7");
  EXPECT_EQ(json.value("racers").toArray().at(1).toObject().value("race_time").toString(), "1:00.0");
  // 1.3 / 58.7 * 800 = 17.717
  EXPECT_EQ(json.value("racers").toArray().at(1).toObject().value("race_points").toDouble(), 17.72);
}

// Trailing zeros are dropped but one decimal always stays, so whole values such as 220 print as
// 220.0 and stay real numbers for JSON readers.
TEST(CurrencyJsonNumber, KeepsOneDecimalAtLeast) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"220", "220.0"},     {"0", "0.0"},         {"-2.5", "-2.5"},
                        {"30.956", "30.956"}, {"0.0001", "0.0001"}, {"-0.01", "-0.01"}};
  // The case's input is streamed into the failure message so a failing entry names itself.
  for (const auto& c : cases)
    EXPECT_EQ(CurrencyJsonNumber(*Currency::FromText(QString::fromLatin1(c.in))), QLatin1String(c.out))
        << c.in;
  // A raw value of 1001000 prints as 100.1, so raw units are ten-thousandths.
  EXPECT_EQ(CurrencyJsonNumber(Currency::FromRaw(1001000)), "100.1");
  // The int64 extremes print exactly, with four fractional digits, at both ends of the range.
  EXPECT_EQ(CurrencyJsonNumber(Currency::FromRaw(std::numeric_limits<int64_t>::min())), "-922337203685477.5808");
  EXPECT_EQ(CurrencyJsonNumber(Currency::FromRaw(std::numeric_limits<int64_t>::max())), "922337203685477.5807");
}
