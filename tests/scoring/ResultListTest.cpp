/*
 * Checks BuildResultList and FormatResultList: the order of racers, places and ties, the status
 * sections for each run, grouping by class, and the printed lines. Outline reduces the item list
 * to one short string, so each expectation is a single comparison. The fixture installs the
 * default class order and restores the saved one afterwards, because lists by class follow that
 * order.
 */
#include <gtest/gtest.h>

#include "RankingFixtures.h"
#include "scoring/ResultList.h"
#include "scoring/startorder/ClassOrder.h"

using namespace ranking_test;

namespace {

// The list in short: "[heading]" for a section, "<class gender>" for a class, "place:bib" for a
// racer, "END" for the closing block.
QString Outline(const IRacerRows& rows, const std::vector<TResultListItem>& list) {
  QStringList parts;
  for (const TResultListItem& item : list) {
    switch (item.Kind) {
      case TResultListItem::ClassStart:
        // A class start item carries a row of that class, and the heading is built from that row's
        // class and gender cells.
        parts << QStringLiteral("<%1 %2>").arg(rows.Cell(RacerCol::AgeClass, item.Row),
                                               rows.Cell(RacerCol::Gender, item.Row));
        break;
      case TResultListItem::SectionStart:
        // The rsTD section opens the closing block, which is shown as END rather than as a
        // heading.
        parts << (item.Section == rsTD ? QStringLiteral("END")
                                       : QStringLiteral("[%1]").arg(ResultSectionHeading(item.Section)));
        break;
      case TResultListItem::Racer:
        // A racer without a place has empty place text, so it prints as ":bib".
        parts << item.Place.Text() + u':' + rows.Cell(RacerCol::Bib, item.Row);
        break;
    }
  }
  return parts.join(u' ');
}

QString Outline(const IRacerRows& rows, TResultType type, bool byClass, bool classFirst = false) {
  // All rows in table order are passed in, so the list builder alone decides the order.
  return Outline(rows, BuildResultList(rows, AllRows(rows.RowCount()), type, byClass, classFirst));
}

class ResultListTest : public testing::Test {
 protected:
  ResultListTest() : fSaved(RaceClassOrder()) { SetRaceClassOrder(TRaceClassOrder()); }
  ~ResultListTest() override { SetRaceClassOrder(fSaved); }

 private:
  TRaceClassOrder fSaved;
};

}  // namespace

TEST_F(ResultListTest, CombinedListWalksThroughEverySectionHeading) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"g", "50.00", "DNF"},
                                                   {"d", "DNF", "DNS"},
                                                   {"b", "50.00", "51.00"},
                                                   {"f", "50.00", "NPS"},
                                                   {"e", "DSQ", "DNS"},
                                                   {"a", "50.00", "50.00"},
                                                   {"c", "51.00", "50.00"},
                                               });
  // a totals 100.00 for place 1, while b and c both total 101.00 and tie at 2T. The rest fall
  // under the heading of the run that failed first: d and e in run 1, f and g in run 2. Headings
  // appear even when their section is empty, and END closes the list.
  EXPECT_EQ(Outline(t, rtCombined, false),
            "1:a 2T:b 2T:c"
            " [NOT PERMITTED TO START 1st RUN] [DID NOT START 1st RUN] [DID NOT FINISH 1st RUN] :d"
            " [DISQUALIFIED 1st RUN] :e"
            " [NOT PERMITTED TO START 2nd RUN] :f [DID NOT START 2nd RUN] [DID NOT FINISH 2nd RUN] :g"
            " [DISQUALIFIED 2nd RUN] END");
}

TEST_F(ResultListTest, DidNotQualifyHeadingOnlyWithSuchARacer) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"q", "55.00", "DNQ"},
                                                   {"a", "50.00", "50.00"},
                                                   {"s", "DNS", "DNS"},
                                               });
  // The DID NOT QUALIFY heading appears only because q has DNQ in run 2. s is DNS in both runs and
  // is listed under run 1 only.
  EXPECT_EQ(Outline(t, rtCombined, false),
            "1:a [NOT PERMITTED TO START 1st RUN] [DID NOT START 1st RUN] :s [DID NOT FINISH 1st RUN]"
            " [DISQUALIFIED 1st RUN] [NOT PERMITTED TO START 2nd RUN] [DID NOT QUALIFY 2nd RUN] :q"
            " [DID NOT START 2nd RUN] [DID NOT FINISH 2nd RUN] [DISQUALIFIED 2nd RUN] END");
}

TEST_F(ResultListTest, OneRunListsHaveNoRunTwoHeadings) {
  TRacerRowTable t(OneRunSL);
  for (auto [bib, run1] : {std::pair{"n", "NPS"}, {"b", "41.20"}, {"a", "40.10"}, {"f", "DNF"}})
    AddRow(t, {bib, run1});
  const QString expected =
      "1:a 2:b [NOT PERMITTED TO START 1st RUN] :n [DID NOT START 1st RUN] [DID NOT FINISH 1st RUN] :f"
      " [DISQUALIFIED 1st RUN] END";
  EXPECT_EQ(Outline(t, rtOneRun, false), expected);
  // A one-run race gives the same list for rtOneRun and rtCombined, and neither has 2nd-run
  // headings.
  EXPECT_EQ(Outline(t, rtCombined, false), expected) << "a combined result of a one-run race";
  // A run-1 list of a two-run race has no sections, only the closing block.
  const TRacerRowTable two = MakeTable(TwoRunGS, {{"f", "DNF", "DNS"}, {"a", "40.00", "DNS"}});
  // a is placed on run 1 alone; f's DNF leaves it unplaced without a heading before END.
  EXPECT_EQ(Outline(two, rtRun1, false), "1:a :f END");
}

TEST_F(ResultListTest, ListByClassRestartsPlacesWithoutSectionHeadings) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"m1", "50.00", "50.00", nullptr, "U14", "M"},
                                                   {"w2", "52.00", "50.00", nullptr, "U14", "F"},
                                                   {"w1", "50.00", "50.00", nullptr, "U14", "F"},
                                                   {"wdnf", "DNF", "DNS", nullptr, "U14", "F"},
                                                   {"x1", "49.00", "49.00", nullptr, "Junior", "M"},
                                                   {"w3", "51.00", "51.00", nullptr, "U14", "F"},
                                                   {"v1", "55.00", "55.00", nullptr, "U16", "F"},
                                                   {"v2", "55.00", "55.00", nullptr, "U16", "F"},
                                               });
  // Places restart in each class: w1 at 100.00 is 1 and w2 and w3 at 102.00 tie at 2T, v1 and v2
  // tie at 1T, and wdnf stays in its class without a place or status heading. Women's classes come
  // before the men's, and the classless Junior comes before U14 among the men.
  EXPECT_EQ(Outline(t, rtCombined, true),
            "<U14 F> 1:w1 2T:w2 2T:w3 :wdnf <U16 F> 1T:v1 1T:v2 <Junior M> 1:x1 <U14 M> 1:m1 END");
  // With classFirst, the Junior group, which has no class index, moves ahead of all others, while
  // the remaining groups keep their order.
  EXPECT_EQ(Outline(t, rtCombined, true, true),
            "<Junior M> 1:x1 <U14 F> 1:w1 2T:w2 2T:w3 :wdnf <U16 F> 1T:v1 1T:v2 <U14 M> 1:m1 END");
}

TEST_F(ResultListTest, TextLines) {
  const TRacerRowTable t = MakeTable(TwoRunGS, {
                                                   {"12", "DNF", "DNS", nullptr, "U16", "F"},
                                                   {"7", "50.00", "51.25", nullptr, "U16", "F"},
                                               });
  const QStringList lines = FormatResultList(t, BuildResultList(t, AllRows(2), rtCombined, false));
  // A placed line has the place, bib, name, class, gender, both runs and the total in fixed-width
  // columns. An unplaced line leaves the place and total blank. Each heading has a blank line
  // before it, and the closing block adds no line.
  const QStringList expected = {
      "1         7  RACER, 7                       U16  F     50.00     51.25   1:41.25",
      "",
      "NOT PERMITTED TO START 1st RUN",
      "",
      "DID NOT START 1st RUN",
      "",
      "DID NOT FINISH 1st RUN",
      "         12  RACER, 12                      U16  F       DNF       DNS          ",
      "",
      "DISQUALIFIED 1st RUN",
      "",
      "NOT PERMITTED TO START 2nd RUN",
      "",
      "DID NOT START 2nd RUN",
      "",
      "DID NOT FINISH 2nd RUN",
      "",
      "DISQUALIFIED 2nd RUN",
  };
  EXPECT_EQ(lines, expected);

  const QStringList byClass = FormatResultList(t, BuildResultList(t, AllRows(2), rtCombined, true));
  // By class there are no status headings: one "CLASS:" line, where F prints as Ladies, then one
  // line per racer.
  ASSERT_EQ(byClass.size(), 3);
  EXPECT_EQ(byClass[0], "CLASS: U16/Ladies");
  EXPECT_TRUE(byClass[1].startsWith("1         7  RACER, 7"));
  EXPECT_TRUE(byClass[2].startsWith("         12  RACER, 12"));

  TRacerRowTable one(OneRunGS);
  AddRow(one, {"3", "1:02.50", "", nullptr, "U12", "M"});
  // A one-run line ends after the run-1 column, with no run-2 or total columns.
  EXPECT_EQ(FormatResultList(one, BuildResultList(one, AllRows(1), rtCombined, false)).first(),
            "1         3  RACER, 3                       U12  M   1:02.50");
}
