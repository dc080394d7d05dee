/*
 * Checks the result ranking functions against small racer tables built with MakeTable. It covers
 * which result type a race really ranks and by which column, the order of finishers and of each
 * failure word, the time tolerance, how equal results keep their order, class and gender grouping,
 * section headings and place numbering with ties. Most tests rank every row with ResultOrder or
 * ClassGenderOrder and compare the bibs as one space-separated string. A test that changes the
 * program's class order does so through a scoped guard, so later tests see the order as it was.
 * Unreadable times, a missing gender and unsupported types are checked as thrown exceptions.
 */
#include <gtest/gtest.h>

#include "RankingFixtures.h"
#include "eventdata/RaceTypes.h"
#include "scoring/ResultRanking.h"
#include "scoring/startorder/ClassOrder.h"

using namespace ranking_test;

namespace {

// Ranks every row of the table, so each expectation can be written as one string of bibs in result
// order.
QString Sorted(const IRacerRows& rows, TResultType type, bool descending = false) {
  return Bibs(rows, ResultOrder(rows, AllRows(rows.RowCount()), type, descending));
}

// The program's race order for one test, the previous one put back afterwards.
class TScopedClassOrder {
 public:
  // Reads the current order before replacing it, so the destructor can restore it even when an
  // expectation fails or throws inside the test.
  explicit TScopedClassOrder(const TRaceClassOrder& order) : fPrevious(RaceClassOrder()) {
    SetRaceClassOrder(order);
  }
  ~TScopedClassOrder() { SetRaceClassOrder(fPrevious); }

 private:
  // The order in effect when the guard was made, written back on destruction.
  TRaceClassOrder fPrevious;
};

}  // namespace

// A requested type can be ranked as another type of the race. A combined list of a one-run race
// ranks as a one-run list by Run1, and Jump ranks combined as Jump by Total. A penalty or jump
// type asked of an alpine race falls back to that race's own list, for example TwoRunSL with
// rtPenalty ranks as rtCombined by Total.
TEST(ResultRankingTest, RankedTypeAndKeyColumnFollowTheRace) {
  struct TCase {
    TRaceType race;
    TResultType type;
    TResultType ranked;
    int keyCol;
  };
  const TCase cases[] = {
      {TwoRunGS, rtRun1, rtRun1, RacerCol::Run1},
      {TwoRunGS, rtRun2, rtRun2, RacerCol::Run2},
      {TwoRunGS, rtCombined, rtCombined, RacerCol::Total},
      {TwoRunGS, rtOneRun, rtOneRun, RacerCol::Run1},
      {OneRunSL, rtCombined, rtOneRun, RacerCol::Run1},
      {CrossCountry, rtCombined, rtOneRun, RacerCol::Run1},
      {Jump, rtJump, rtJump, RacerCol::Total},
      {Jump, rtCombined, rtJump, RacerCol::Total},
      {Jump, rtRun2, rtRun2, RacerCol::Run2},
      {TwoRunSL, rtPenalty, rtCombined, RacerCol::Total},
      {OneRunGS, rtPenalty, rtOneRun, RacerCol::Run1},
      {TwoRunSL, rtJump, rtCombined, RacerCol::Total},
  };
  for (const TCase& c : cases) {
    // Tags any failure with the race code and the type number, so the failing case in the table
    // can be found.
    SCOPED_TRACE(RaceTypeCode(c.race).toStdString() + " type " + std::to_string(c.type));
    EXPECT_EQ(RankedResultType(c.race, c.type), c.ranked);
    EXPECT_EQ(ResultKeyColumn(c.race, c.type), c.keyCol);
  }
  // OneRunGS has no second run, so asking for its run-2 ranking raises an assertion instead of
  // returning a type.
  EXPECT_THROW(RankedResultType(OneRunGS, rtRun2), EAssertionFailed);
}

// The finishers come first by total, then the racers who failed run 1, then those who failed run
// 2. Within each group the order is NPS, DNQ, DNS or on course, DNF, DSQ.
TEST(ResultRankingTest, CombinedListOrdersFinishersThenRunOneThenRunTwoFailures) {
  // Listed in an order that is none of the result orders.
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"r2DSQ", "50.00", "DSQ"},
                                                   {"r1DSQ", "DSQ", "DNS"},
                                                   {"slow", "52.00", "53.00"},
                                                   {"r2NPS", "49.00", "NPS"},
                                                   {"r1DNF", "DNF", "DNS"},
                                                   {"r2DNF", "50.00", "DNF"},
                                                   {"r1NPS", "NPS", "DNS"},
                                                   {"r2OnCourse", "51.00", ""},
                                                   {"fast", "50.00", "50.00"},
                                                   {"r1OnCourse", "", "DNS"},
                                                   {"r1DNQ", "DNQ", "DNS"},
                                                   {"r2DNQ", "49.50", "DNQ"},
                                                   {"r1DNS", "DNS", "DNS"},
                                                   {"r2DNS", "48.00", "DNS"},
                                               });
  // r1OnCourse is listed before r1DNS in the table, and r2OnCourse before r2DNS, so equal words
  // keep the order of the table.
  EXPECT_EQ(Sorted(t, rtCombined),
            "fast slow r1NPS r1DNQ r1OnCourse r1DNS r1DNF r1DSQ"
            " r2NPS r2DNQ r2OnCourse r2DNS r2DNF r2DSQ")
      << "run-1 DNS and on course are equal words and keep their order; so are run-2 ones";
  // A run-1 DSQ comes before a racer with run 1 timed and run 2 NPS.
  EXPECT_LT(CompareResultRows(t, 1, 3, rtCombined), 0);
  // Swapping the two rows flips the sign, so the comparison gives the same answer whichever row is
  // asked first.
  EXPECT_GT(CompareResultRows(t, 3, 1, rtCombined), 0);
}

// Rows 1 and 3 tie at 100.00 and come out as "1 5". The DNF rows 0, 2 and 4 keep their table order
// as "7 3 2". Equal results are settled by row position, not by bib.
TEST(ResultRankingTest, EqualResultsKeepTheirPreviousOrder) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"7", "DNF", "DNS"},
                                                   {"1", "50.00", "50.00"},
                                                   {"3", "DNF", "DNS"},
                                                   {"5", "50.00", "50.00"},
                                                   {"2", "DNF", "DNS"},
                                               });
  EXPECT_EQ(Sorted(t, rtRun1), "1 5 7 3 2");
  EXPECT_EQ(Sorted(t, rtCombined), "1 5 7 3 2");
  // Descending reverses the comparison, position included.
  EXPECT_EQ(Sorted(t, rtRun1, true), "2 3 7 5 1");
  // On its own the comparison of two equal results is the positions'.
  EXPECT_LT(CompareResultRows(t, 0, 2, rtRun1), 0);
  // The same two rows asked the other way round give the opposite sign.
  EXPECT_GT(CompareResultRows(t, 2, 0, rtRun1), 0);
  // A row compared with itself is the only case shown to give zero.
  EXPECT_EQ(CompareResultRows(t, 2, 2, rtRun1), 0);
}

// Each last text is the total of run 1 plus 50.00, so the combined list sees the same gap as the
// run-1 list. With a tie, B keeps its place ahead of A as it was listed.
TEST(ResultRankingTest, TimesWithinTheTieToleranceAreEqual) {
  // Texts with thousandths, as typed ones may be: 0.002 s apart is a tie, 0.003 s is not.
  const TRacerRowTable tie =
      MakeTable(TwoRunGS, {{"B", "1:05.122", "50.00", "1:55.122"}, {"A", "1:05.120", "50.00", "1:55.120"}});
  EXPECT_EQ(Sorted(tie, rtRun1), "B A");
  EXPECT_EQ(Sorted(tie, rtCombined), "B A");
  const TRacerRowTable apart =
      MakeTable(TwoRunGS, {{"B", "1:05.123", "50.00", "1:55.123"}, {"A", "1:05.120", "50.00", "1:55.120"}});
  // 0.003 s is outside the tolerance, so the faster A moves ahead of B.
  EXPECT_EQ(Sorted(apart, rtRun1), "A B");
  EXPECT_EQ(Sorted(apart, rtCombined), "A B");
}

// Row 3 has DSQ in run 1 and DNS in run 2. In the run-2 list it ranks before row 1's DNF, because
// only run 2's word counts there. On a two-run race the one-run list ranks exactly as the run-1
// list.
TEST(ResultRankingTest, RunListsUseTheirOwnColumn) {
  const TRacerRowTable t = MakeTable(TwoRunSL, {
                                                   {"1", "50.00", "DNF"},
                                                   {"2", "51.00", "45.00"},
                                                   {"3", "DSQ", "DNS"},
                                                   {"4", "49.00", "46.00"},
                                               });
  EXPECT_EQ(Sorted(t, rtRun1), "4 1 2 3");
  EXPECT_EQ(Sorted(t, rtRun2), "2 4 3 1");
  EXPECT_EQ(Sorted(t, rtOneRun), "4 1 2 3");
}

TEST(ResultRankingTest, CombinedResultOfAOneRunRaceRanksAsOneRun) {
  // The table is built directly, and each row is given only a bib and a run-1 text. The column
  // count still comes out as the full 12, so rows are padded to every column.
  TRacerRowTable t(OneRunGS);
  for (auto [bib, run1] : {std::pair{"1", "DNF"}, {"2", "1:01.00"}, {"3", "NPS"}, {"4", "59.00"}})
    AddRow(t, {bib, run1});
  EXPECT_EQ(t.ColCount(), 12);
  // 59.00 beats 1:01.00, then NPS comes before DNF, as in the two-run word order.
  EXPECT_EQ(Sorted(t, rtCombined), "4 2 3 1");
  EXPECT_EQ(ResultSectionOf(t, 0, rtCombined), rsRun1DNF);
  EXPECT_EQ(ResultSectionOf(t, 1, rtCombined), rsTimed);
}

// Jump ranks by the better of the two distances, then by their sum, then by table position. For
// example sum91 (45.50 + 45.50) ranks ahead of sum90 (45.50 + 44.50) although both have a best of
// 45.50.
TEST(ResultRankingTest, JumpRanksByBestDistanceThenBySum) {
  const TRacerRowTable t = MakeTable(Jump, {
                                               {"sum90", "45.50", "44.50"},
                                               {"sum91", "45.50", "45.50"},
                                               {"short", "40.00", "DNS"},
                                               {"dsq", "DSQ", "DSQ"},
                                               {"long", "62.00", "DSQ"},
                                               {"dns", "DNS", "DNS"},
                                               {"sum90b", "44.50", "45.50"},
                                           });
  // The Total column holds the best distance, here 45.50 of 45.50 and 44.50, not the sum.
  ASSERT_EQ(t.Cell(RacerCol::Total, 0), "45.50");
  // Equal best and equal sum keep their order; racers without a distance go by their words.
  EXPECT_EQ(Sorted(t, rtJump), "long sum91 sum90 sum90b short dns dsq");
  // Row 1 (sum 91) is before row 0 (sum 90) on the sum alone, since their bests are equal.
  EXPECT_LT(CompareResultRows(t, 1, 0, rtJump), 0);
  // A run list: the longer jump first, equal ones in their order, words after the distances.
  EXPECT_EQ(Sorted(t, rtRun1), "long sum90 sum91 sum90b short dns dsq");
  // In the run-2 list, sum91 and sum90b both jumped 45.50 and keep their order. short and dns are
  // both DNS and keep their order, and so do dsq and long with DSQ, although long has the best run
  // 1.
  EXPECT_EQ(Sorted(t, rtRun2), "sum91 sum90b sum90 short dns dsq long");
  // A combined list of a Jump race is the best-jump list.
  EXPECT_EQ(Sorted(t, rtCombined), Sorted(t, rtJump));
}

// The whole-list sort and the single comparison both raise ETimeConversion on a time text that
// cannot be read.
TEST(ResultRankingTest, AnUnreadableTimeRaisesBeforeAnythingMoves) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {{"1", "1:xx.00", "50.00", ""}, {"2", "50.00", "50.00"}});
  EXPECT_THROW(ResultOrder(t, AllRows(2), rtRun1), ETimeConversion);
  EXPECT_THROW(CompareResultRows(t, 0, 1, rtRun1), ETimeConversion);
}

TEST(ResultRankingTest, ClassGenderGroupsThenResults) {
  TScopedClassOrder order{TRaceClassOrder()};  // women U8..U21, then men U8..U21
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"w14slow", "51.00", "51.00", nullptr, "U14", "F"},
                                                   {"m14", "50.00", "50.00", nullptr, "U14", "M"},
                                                   {"w16", "50.00", "50.00", nullptr, "U16", "F"},
                                                   {"m_none", "50.00", "50.00", nullptr, "Junior", "M"},
                                                   {"w14fast", "49.00", "49.00", nullptr, "U14", "F"},
                                                   {"w_u13", "50.00", "50.00", nullptr, "U13", "F"},
                                                   {"w_u15", "55.00", "50.00", nullptr, "U15", "F"},
                                                   {"m16", "50.00", "50.00", nullptr, "U16", "M"},
                                                   {"w21", "50.00", "50.00", nullptr, "U21", "F"},
                                                   {"w19", "50.00", "50.00", nullptr, "U19", "F"},
                                                   {"w19dnf", "DNF", "DNS", nullptr, "u19", "F"},
                                               });
  // The flag chooses between grouping by class first and grouping by gender first. Within a group,
  // racers rank by their combined result.
  auto sorted = [&](bool classFirst) {
    return Bibs(t, ClassGenderOrder(t, AllRows(t.RowCount()), rtCombined, classFirst));
  };
  // Gender first: the women (no class first, "U15" before "U13"), U14 .. U21, then the men.
  // U21 and U19 share a position: "U21" before "U19", and "u19" with "U19".
  EXPECT_EQ(sorted(false), "w_u15 w_u13 w14fast w14slow w16 w21 w19 w19dnf m_none m14 m16");
  // Class first: every racer without a class index first, by gender, then the race order.
  EXPECT_EQ(sorted(true), "w_u15 w_u13 m_none w14fast w14slow w16 w21 w19 w19dnf m14 m16");
  // Row 4 (49.00) comes before row 0 (51.00): the same class and gender, so the result decides.
  EXPECT_LT(CompareClassGenderRows(t, 4, 0, rtCombined, false), 0);
  // With class first, m14 (row 1) comes after m_none (row 3), because a racer without a class
  // index goes ahead of every class.
  EXPECT_GT(CompareClassGenderRows(t, 1, 3, rtCombined, true), 0);

  // With the order the dialog proposes, a class's men follow its women.
  TScopedClassOrder proposed{TRaceClassOrder::Proposed()};
  // The proposed order pairs the genders per class: U14 women, then U14 men, then U16 women, then
  // U16 men.
  EXPECT_EQ(sorted(true), "w_u15 w_u13 m_none w14fast w14slow m14 w16 m16 w21 w19 w19dnf");
}

TEST(ResultRankingTest, ClassGenderOrderReadsTheGender) {
  // Row 0 has an empty gender, which ClassGenderOrder rejects with EGenderFailed.
  const TRacerRowTable t = MakeTable(TwoRunGS, {{"1", "50.00", "50.00", nullptr, "Junior", ""},
                                                {"2", "50.00", "50.00", nullptr, "U16", "F"}});
  EXPECT_THROW(ClassGenderOrder(t, AllRows(2), rtCombined, false), EGenderFailed);
}

// The one-run section reads only run 1, so every run-2 failure stays rsTimed there. Run-1 DNQ and
// an empty run 1 both fall in rsRun1DNS, an empty run 2 falls in rsRun2DNS, and the words are
// matched without regard to case.
TEST(ResultRankingTest, SectionOfARacer) {
  struct TCase {
    const char* run1;
    const char* run2;
    TResultState oneRun;
    TResultState combined;
  };
  const TCase cases[] = {
      {"50.00", "50.00", rsTimed, rsTimed}, {"NPS", "DNS", rsRun1NPS, rsRun1NPS},
      {"DNQ", "DNS", rsRun1DNS, rsRun1DNS}, {"DNS", "DNS", rsRun1DNS, rsRun1DNS},
      {"", "DNS", rsRun1DNS, rsRun1DNS},    {"DNF", "DNS", rsRun1DNF, rsRun1DNF},
      {"DSQ", "DNS", rsRun1DSQ, rsRun1DSQ}, {"50.00", "NPS", rsTimed, rsRun2NPS},
      {"50.00", "DNQ", rsTimed, rsRun2DNQ}, {"50.00", "DNS", rsTimed, rsRun2DNS},
      {"50.00", "", rsTimed, rsRun2DNS},    {"50.00", "DNF", rsTimed, rsRun2DNF},
      {"50.00", "DSQ", rsTimed, rsRun2DSQ}, {"dsq", "DNS", rsRun1DSQ, rsRun1DSQ},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.run1) + " / " + c.run2);
    const TRacerRowTable t = MakeTable(TwoRunGS, {{"1", c.run1, c.run2}});
    EXPECT_EQ(ResultSectionOf(t, 0, rtOneRun), c.oneRun);
    EXPECT_EQ(ResultSectionOf(t, 0, rtCombined), c.combined);
  }
  const TRacerRowTable jump = MakeTable(Jump, {{"1", "40.00", "41.00"}});
  // A Jump race has no result sections, so asking for one raises an assertion.
  EXPECT_THROW(ResultSectionOf(jump, 0, rtJump), EAssertionFailed);
}

TEST(ResultRankingTest, SectionsEnteredOnTheWay) {
  using V = std::vector<TResultState>;
  // The sections passed from one to another are listed without the starting one and with the
  // target. Staying in the same section lists nothing.
  EXPECT_EQ(SectionsEntered(rsTimed, rsTimed, rtCombined), V{});
  // The run-1 sections have no DNQ step, because run-1 DNQ ranks as DNS.
  EXPECT_EQ(SectionsEntered(rsTimed, rsRun1DNF, rtCombined), (V{rsRun1NPS, rsRun1DNS, rsRun1DNF}));
  // A target before the current section, as DNS is before DNF, lists nothing.
  EXPECT_EQ(SectionsEntered(rsRun1DNF, rsRun1DNS, rtCombined), V{});
  // DNQ of run 2 only when a racer of it is reached.
  EXPECT_EQ(SectionsEntered(rsRun1DSQ, rsRun2DNS, rtCombined), (V{rsRun2NPS, rsRun2DNS}));
  EXPECT_EQ(SectionsEntered(rsRun1DSQ, rsRun2DNQ, rtCombined), (V{rsRun2NPS, rsRun2DNQ}));
  // rsTD closes the list after run 2's DSQ section.
  EXPECT_EQ(SectionsEntered(rsRun2NPS, rsTD, rtCombined), (V{rsRun2DNS, rsRun2DNF, rsRun2DSQ, rsTD}));
  // A one-run list goes from run 1 straight to the closing block.
  EXPECT_EQ(SectionsEntered(rsRun1DNF, rsTD, rtOneRun), (V{rsRun1DSQ, rsTD}));
  EXPECT_EQ(SectionsEntered(rsTimed, rsTD, rtOneRun), (V{rsRun1NPS, rsRun1DNS, rsRun1DNF, rsRun1DSQ, rsTD}));

  // rsTimed and rsTD are shown without a heading, and the failure sections have fixed texts.
  EXPECT_EQ(ResultSectionHeading(rsTimed), QString());
  EXPECT_EQ(ResultSectionHeading(rsTD), QString());
  EXPECT_EQ(ResultSectionHeading(rsRun1DNF), "DID NOT FINISH 1st RUN");
  EXPECT_EQ(ResultSectionHeading(rsRun2DNQ), "DID NOT QUALIFY 2nd RUN");
}

// Totals a 100.00, b 101.00, c 101.00 and d 102.00 give "1, 2T, 2T, 4". The place after a tie is
// the row's position. Racers without a race time, e to g, get an empty place text.
TEST(ResultRankingTest, PlacesWithTiesAndWithoutPlacesBelowTheFinishers) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"a", "50.00", "50.00"},
                                                   {"b", "50.00", "51.00"},
                                                   {"c", "50.50", "50.50"},
                                                   {"d", "52.00", "50.00"},
                                                   {"e", "DNF", "DNS"},
                                                   {"f", "DNF", "DNS"},
                                                   {"g", "50.00", "DSQ"},
                                               });
  const std::vector<int> order = ResultOrder(t, AllRows(t.RowCount()), rtCombined);
  ASSERT_EQ(Bibs(t, order), "a b c d e f g");
  QStringList texts;
  for (const TPlace& p : NumberPlaces(t, order, rtCombined, false)) texts << p.Text();
  EXPECT_EQ(texts.join(u','), "1,2T,2T,4,,,");

  // Tolerance: 0.002 s apart is a tie, 0.003 s is not.
  const TRacerRowTable close = MakeTable(
      TwoRunGS, {{"1", "50.000", "DNS", ""}, {"2", "50.002", "DNS", ""}, {"3", "50.005", "DNS", ""}});
  // 50.002 ties 50.000, so both share place 1 with the tie flag set. 50.005 is 0.003 from the row
  // before, so it takes position 3 without a tie.
  EXPECT_EQ(NumberPlaces(close, AllRows(3), rtRun1, false),
            (std::vector<TPlace>{{1, true}, {1, true}, {3, false}}));
}

// NumberPlaces numbers the rows in the order given, without sorting them. A place is the row's
// position within the list, or within its class, unless it ties the row before.
TEST(ResultRankingTest, PlacesRestartInEachClass) {
  const TRacerRowTable t = MakeTable(OneRunGS, {
                                                   {"1", "50.00", "", nullptr, "U14", "F"},
                                                   {"2", "51.00", "", nullptr, "U14", "F"},
                                                   {"3", "51.00", "", nullptr, "u14", "F"},
                                                   {"4", "51.00", "", nullptr, "U14", "M"},
                                                   {"5", "DNF", "", nullptr, "U14", "M"},
                                                   {"6", "DNF", "", nullptr, "U16", "M"},
                                                   {"7", "49.00", "", nullptr, "U16", "M"},
                                               });
  QStringList texts;
  // A class seems to be class plus gender here: row 4 (U14 M) starts again at 1. Row 7 (49.00) is
  // the second row of U16 M after a DNF, so it is placed 2.
  for (const TPlace& p : NumberPlaces(t, AllRows(t.RowCount()), rtOneRun, true)) texts << p.Text();
  // "u14" is the same class; the first racer of a class is placed 1 even when tied with the
  // last one of the class before; a class may begin below the finishers.
  EXPECT_EQ(texts.join(u','), "1,2T,2T,1,,,2");
  texts.clear();
  // Without classes, row 4's 51.00 ties rows 2 and 3, so it gets 2T. Row 7 takes its list
  // position, 7.
  for (const TPlace& p : NumberPlaces(t, AllRows(t.RowCount()), rtOneRun, false)) texts << p.Text();
  EXPECT_EQ(texts.join(u','), "1,2T,2T,2T,,,7");
}

// Rows 1 to 3 share a best of 45.50. Row 1's sum of 91 places it alone at 1. Rows 2 and 3 both sum
// to 90 and tie at 2. Row 4 is placed by its position, and the DSQ row gets no place.
TEST(ResultRankingTest, JumpPlacesSeparateEqualBestsByTheirSums) {
  const TRacerRowTable t = MakeTable(Jump, {
                                               {"1", "45.50", "45.50"},
                                               {"2", "45.50", "44.50"},
                                               {"3", "44.50", "45.50"},
                                               {"4", "40.00", "DSQ"},
                                               {"5", "DSQ", "DSQ"},
                                           });
  QStringList texts;
  for (const TPlace& p : NumberPlaces(t, AllRows(t.RowCount()), rtJump, false)) texts << p.Text();
  EXPECT_EQ(texts.join(u','), "1,2T,2T,4,");
}
