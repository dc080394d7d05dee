// The Assign command on real event files: the orders of run 1 and run 2, the top-seed tie,
// bibs, snow seeds, the qualification for run 2, and that a refusal or a failure leaves the
// file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "RaceFiles.h"
#include "SkiRacerDBTestUtil.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/AssignStartOrder.h"
#include "scoring/startorder/BracketOrder.h"
#include "scoring/startorder/ClassOrder.h"
#include "scoring/startorder/RandomOrder.h"
#include "scoring/startorder/SecondRunOrder.h"

using namespace race_files;

namespace {

const auto kScored = [](TFISRaceInfoRecord& info) { info.friRaceInfo.riScored = true; };
const auto kFIS = [](TFISRaceInfoRecord& info) {
  info.friRaceInfo.riScored = true;
  info.friRaceInfo.SetRaceLevel(RaceLevelName(rlNorAm));
};

class AssignTest : public TDbFixtureBase, public ::testing::Test {
 protected:
  AssignTest() : fSavedOrder(RaceClassOrder()) { SetRaceClassOrder(TRaceClassOrder()); }
  ~AssignTest() override { SetRaceClassOrder(fSavedOrder); }

  QString File(TRaceState state, const std::vector<TRacerSpec>& racers,
               const std::function<void(TFISRaceInfoRecord&)>& edit = {}, int bibboSeed = 30) {
    const QString path = PathOf(QStringLiteral("race%1.db3").arg(++fFiles));
    WriteRaceFile(path, TwoRunGS, state, racers, bibboSeed, edit);
    TSkiRacerDB::ReleaseAllDBs();
    return path;
  }
  // The race's racers as a list shows them, in the order the file keeps them, with the start
  // numbers of the run.
  static TRacerRowTable Rows(TSkiRacerDB& db, int run) {
    TRacerRowTable table(db.RaceType());
    for (int i = 1; i <= db.NumberOfRacers(); ++i) {
      const TSkiRacerRecord r = db.GetRaceEntry(i);
      if (!r.srIsDeleted) table.AddRow(RacerRowTexts(r, db.RaceType(), !db.IsUSSARace(), run));
    }
    return table;
  }
  // Runs the whole command on the file with a source seeded by seed; the list shows the
  // racers in the order given by bibs (the file's order when empty).
  TAssignPlan Assign(const QString& path, const TAssignChoices& c, uint64_t seed = 1, const QStringList& bibs = {}) {
    TSkiRacerStream stream(path, fmOpenReadWrite);
    TRacerRowTable table = Rows(stream.SkiRacerDB(), c.run);
    if (!bibs.isEmpty()) {
      std::vector<int> order;
      for (const QString& bib : bibs)
        for (int r = 0; r < table.RowCount(); ++r)
          if (table.Cell(RacerCol::Bib, r) == bib) order.push_back(r);
      table.Reorder(order);
    }
    TAssignTable list(table);
    TRandomSource source(seed);
    TScopedRandomSource scope(source);
    return AssignStartOrder(stream, list, c);
  }
  // The plan alone (nothing written), from the file's order.
  TAssignPlan Plan(const QString& path, const TAssignChoices& c, uint64_t seed = 1) {
    TSkiRacerStream stream(path, fmOpenReadWrite);
    TRacerRowTable table = Rows(stream.SkiRacerDB(), c.run);
    TAssignTable list(table);
    TRandomSource source(seed);
    TScopedRandomSource scope(source);
    return PlanAssignment(stream.SkiRacerDB(), list, c);
  }
  static QString BibsOf(const TAssignPlan& plan) {
    QStringList bibs;
    for (const TAssignedRacer& a : plan.racers) bibs << a.bib;
    return bibs.join(u' ');
  }
  // The bibs of the live racers in the order of their start numbers in the run.
  static QString Order(const QString& path, int run) {
    TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
    TSqliteStatement st = db.Prepare(
        u"SELECT D.Bib FROM RaceData D JOIN RunData R ON R.RaceID = D.RaceID AND R.RacerID = D.RacerID "
        u"AND R.RunNumber = ? WHERE D.Deleted = 0 ORDER BY coalesce(R.StartNum, 99999), D.Bib");
    st.BindAll(run);
    QStringList out;
    while (st.Step()) out << st.ColumnText(0);
    return out.join(u' ');
  }
  static QString Column(const QString& path, const char* sql) {
    TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
    TSqliteStatement st = db.Prepare(QString::fromLatin1(sql));
    QStringList out;
    while (st.Step()) out << st.ColumnText(0);
    return out.join(u' ');
  }
  static QString SnowSeeds(const QString& path) {
    return Column(path, "SELECT Bib FROM RaceData WHERE SnowSeed = 1 AND Deleted = 0 ORDER BY Bib");
  }
  static QString Dnq(const QString& path) {
    return Column(path, "SELECT D.Bib FROM RaceData D JOIN RunData R ON R.RaceID = D.RaceID AND R.RacerID = "
                        "D.RacerID AND R.RunNumber = 2 WHERE R.RacerState = 6 ORDER BY D.Bib");
  }
  static QStringList RaceInfoRow(const QString& path) {
    TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
    QStringList cells;
    for (const auto& row : RowsOf(db, QStringLiteral("SELECT * FROM RaceInfo")))
      for (const QVariant& v : row) cells << v.toString();
    return cells;
  }
  QStringList Told(TMsgType type) const { return fPrompt.Told(type); }
  int fFiles = 0;

 private:
  TRaceClassOrder fSavedOrder;
};

// n racers, bibs 1..n, numbered 1..n in run 1, with the seed points given (999.99 after).
std::vector<TRacerSpec> Pointed(int n, const std::vector<double>& points) {
  static std::vector<std::string> bibs;
  bibs.resize(std::max<size_t>(bibs.size(), static_cast<size_t>(n)));
  std::vector<TRacerSpec> racers;
  for (int i = 0; i < n; ++i) {
    bibs[static_cast<size_t>(i)] = std::to_string(i + 1);
    TRacerSpec s{bibs[static_cast<size_t>(i)].c_str(), i + 1, 0};
    s.points = static_cast<size_t>(i) < points.size() ? points[static_cast<size_t>(i)] : kNoPoints;
    racers.push_back(s);
  }
  return racers;
}

std::vector<double> Ascending(int n, double from = 10.0) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i) p.push_back(from + i);
  return p;
}

}  // namespace

// --- Run 1: drawn and seeded orders ---

TEST_F(AssignTest, EqualPointsKeepTheDrawnOrderAndRacersWithoutPointsGoLast) {
  // 2 and 4 have 20.00, 5, 6 and 7 have 30.00; 1 and 3 have none.
  const QString path = File(rsLoadRun1, Pointed(7, {kNoPoints, 20, kNoPoints, 20, 30, 30, 30}), kScored);
  TAssignChoices c;
  c.randomize = true;
  std::set<QString> tiedOrders;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    const TAssignPlan plan = Plan(path, c, seed);
    const QString bibs = BibsOf(plan);
    const QStringList b = bibs.split(u' ');
    ASSERT_EQ(b.size(), 7);
    EXPECT_EQ(std::set<QString>({b[0], b[1]}), std::set<QString>({"2", "4"})) << qPrintable(bibs);
    EXPECT_EQ(std::set<QString>({b[2], b[3], b[4]}), std::set<QString>({"5", "6", "7"})) << qPrintable(bibs);
    EXPECT_EQ(std::set<QString>({b[5], b[6]}), std::set<QString>({"1", "3"})) << qPrintable(bibs);
    // Among equal points the order of the draw: the same source shuffles the list alone.
    TRandomSource again(seed);
    QStringList drawn;
    for (int r : RandomOrder(AllRows(7), again)) drawn << QString::number(r + 1);
    const auto before = [&](const QString& x, const QString& y) { return drawn.indexOf(x) < drawn.indexOf(y); };
    EXPECT_EQ(before(b[2], b[3]) && before(b[3], b[4]) && before(b[0], b[1]) && before(b[5], b[6]), true) << qPrintable(bibs);
    tiedOrders.insert(b.mid(2, 3).join(u' '));
  }
  EXPECT_GT(tiedOrders.size(), 2u);  // the draw decides, not the file
}

TEST_F(AssignTest, ATieAtTheEndOfTheTopSeedIsOfferedAndTakenIn) {
  // Places 14 to 17 have 25.00, the others ascend around them (10.00 .. 22.00, 27.00 ..).
  std::vector<double> points = Ascending(20);
  for (int i = 13; i < 17; ++i) points[static_cast<size_t>(i)] = 25;
  std::vector<TRacerSpec> racers = Pointed(20, points);
  racers[19].snowSeed = true;  // drawing would clear it: kept when the tie is refused
  for (const TAnswer answer : {TAnswer::Yes, TAnswer::No}) {
    fPrompt.ClearLog();
    const QString path = File(rsLoadRun1, racers, kScored);
    const QStringList before = RaceDump(path);
    TAssignChoices c;
    c.randomize = true;    // drawn, then sorted by points
    c.sortByClass = true;  // the top seed drawn
    c.topSeed = 15;
    fPrompt.QueueAnswer(answer);
    const TAssignPlan plan = Assign(path, c, 7);
    ASSERT_EQ(Told(TMsgType::Confirmation),
              QStringList{"There is a tie for Seed Points from place 15 to\nplace 17.  Would you like to increase the "
                          "number in\nthe Top Seed to 17 to meet USSS and FIS rules?"});
    TSkiRacerStream stream(path, fmOpenReadWrite);
    if (answer == TAnswer::Yes) {
      EXPECT_TRUE(plan.proceed);
      EXPECT_EQ(stream.FISRaceInfo().friTopSeed, 17);
      // The 17 best, drawn among themselves; the rest in the file's order.
      const QStringList order = Order(path, 1).split(u' ');
      std::set<int> top;
      for (int i = 0; i < 17; ++i) top.insert(order[i].toInt());
      EXPECT_EQ(top.size(), 17u);
      EXPECT_EQ(*top.rbegin(), 17);
      EXPECT_EQ(order.mid(17).join(u' '), "18 19 20");
      EXPECT_NE(order.mid(0, 17).join(u' '), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17");
    } else {
      // Kept at 15: the message names it and only the run settings were written.
      EXPECT_FALSE(plan.proceed);
      EXPECT_EQ(Told(TMsgType::Information),
                QStringList{"The Top Seed was not increased, so the top 15 racers\nhave not been randomized and the "
                            "start order was not changed."});
      EXPECT_EQ(stream.FISRaceInfo().friTopSeed, 15);
      EXPECT_EQ(RaceDump(path), before);
      EXPECT_EQ(SnowSeeds(path), "20");
    }
  }
}

TEST_F(AssignTest, OnlyPointsBetweenZeroAndNoPointsExtendTheTopSeed) {
  struct TCase {
    const char* name;
    std::vector<double> points;  // of places 1..6
    int topSeed;
    int tieTo;  // the last place of the tie asked about; 0: no question
  };
  const std::vector<TCase> cases = {
      {"zero points", {0, 0, 0, 0, 5, 6}, 3, 0},
      {"no points", {1, 2, kNoPoints, kNoPoints, kNoPoints, kNoPoints}, 3, 0},
      {"a tie up to the second-to-last racer", {1, 2, 3, 3, 3, 4}, 3, 5},
      {"a tie taking in the last racer", {1, 2, 3, 3, 3, 3}, 3, 6},
      {"the top seed is everybody", {1, 1, 1, 1, 1, 1}, 6, 0},
      {"the tie ends before the top seed does", {1, 1, 2, 3, 4, 5}, 3, 0},
  };
  for (const TCase& t : cases) {
    fPrompt.ClearLog();
    const QString path = File(rsLoadRun1, Pointed(6, t.points), kScored);
    TAssignChoices c;
    c.sortByClass = true;
    c.topSeed = t.topSeed;
    fPrompt.QueueAnswer(TAnswer::Yes);
    const TAssignPlan plan = Plan(path, c);
    QStringList asked;
    if (t.tieTo > 0) asked << FormatMsg(TMsg::AssignTopSeedTie, {t.topSeed, t.tieTo, t.tieTo});
    EXPECT_EQ(Told(TMsgType::Confirmation), asked) << t.name;
    EXPECT_EQ(plan.settings.frTopSeed, t.tieTo > 0 ? t.tieTo : t.topSeed) << t.name;
  }
}

TEST_F(AssignTest, TheTopSeedDrawIsEvenAndMovesNoOtherRacer) {
  // 12 racers seeded 1..12 by distinct points; top seed 5.
  constexpr int kN = 12, kTop = 5, kDraws = 4000;
  const QString path = File(rsLoadRun1, Pointed(kN, Ascending(kN)), kScored);
  TSkiRacerStream stream(path, fmOpenReadWrite);
  TRacerRowTable table = Rows(stream.SkiRacerDB(), 1);
  TAssignTable list(table);
  TAssignChoices c;
  c.sortByClass = true;
  c.topSeed = kTop;
  TRandomSource source(2024);
  TScopedRandomSource scope(source);
  std::map<std::pair<int, int>, int> seen;  // (bib, place) -> count
  for (int d = 0; d < kDraws; ++d) {
    const TAssignPlan plan = PlanAssignment(stream.SkiRacerDB(), list, c);
    for (int place = 0; place < kN; ++place) {
      const int bib = plan.racers[static_cast<size_t>(place)].bib.toInt();
      if (place >= kTop) {
        ASSERT_EQ(bib, place + 1);
      }
      ++seen[{bib, place}];
    }
  }
  // Each of the top racers at each top place kDraws / kTop times, within 4 sigma.
  const double p = 1.0 / kTop, expected = kDraws * p, sigma = std::sqrt(kDraws * p * (1 - p));
  for (int bib = 1; bib <= kTop; ++bib) {
    for (int place = 0; place < kTop; ++place) {
      const int count = seen[std::pair{bib, place}];
      EXPECT_NEAR(count, expected, 4 * sigma) << "bib " << bib << " place " << place + 1;
    }
  }
}

TEST_F(AssignTest, AnUnscoredRaceIsDrawnThenSortedByClassKeepingTheDraw) {
  std::vector<TRacerSpec> racers;
  const char* bibs[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  const char* classes[] = {"U16", "U14", "U16", "U14", "U16", "U14", "U16", "U14"};
  for (int i = 0; i < 8; ++i) {
    TRacerSpec s{bibs[i], i + 1, 0};
    s.ageClass = classes[i];
    racers.push_back(s);
  }
  const QString path = File(rsLoadRun1, racers);
  TAssignChoices c;
  c.randomize = true;
  c.sortByClass = true;
  const TAssignPlan plan = Plan(path, c, 5);
  // U14 women come before U16 women in the default race order; within a class the draw holds.
  TRandomSource again(5);
  QStringList drawn;
  for (int r : RandomOrder(AllRows(8), again)) drawn << QString::number(r + 1);
  QStringList u14, u16;
  for (const QString& b : drawn) (b.toInt() % 2 == 0 ? u14 : u16) << b;
  EXPECT_EQ(BibsOf(plan), (u14 + u16).join(u' '));
}

// --- Run 1: bibs and snow seeds ---

TEST_F(AssignTest, BibsFollowTheNewOrderSkippingTheExcludedOnes) {
  struct TCase {
    int firstBib;
    const char* exclude;
    QString bibs;  // new bibs in start order
  };
  const std::vector<TCase> cases = {
      {4, "5, 10-12", "4 6 7 8 9 13 14 15"},
      {9, "12-10", "9 13 14 15 16 17 18 19"},
      {1, "", "1 2 3 4 5 6 7 8"},
  };
  for (const TCase& t : cases) {
    const QString path = File(rsLoadRun1, Pointed(8, {}));
    TAssignChoices c;
    c.assignBibs = true;
    c.firstBib = t.firstBib;
    c.excludeBibs = t.exclude;
    Assign(path, c, 1, {"8", "7", "6", "5", "4", "3", "2", "1"});
    EXPECT_EQ(Order(path, 1), t.bibs) << t.exclude;
    // The racer shown first (bib 8 before) starts first with the first bib.
    TSkiRacerStream stream(path, fmOpenReadWrite);
    EXPECT_EQ(stream.GetSkiRacer(QString::number(t.firstBib)).GetName(), "RACER, Bib 8");
  }
}

TEST_F(AssignTest, TheFirstBibAndTheExcludeListAreCheckedAsTheDialogChecksThem) {
  ASSERT_TRUE(ParseExcludedBibs("5, 10-12").Ok);
  EXPECT_EQ(FirstBibError("4"), "");
  EXPECT_EQ(FirstBibError("6"), "");
  for (const char* excluded : {"5", "11", "12"})
    EXPECT_EQ(FirstBibError(excluded), "First Bib can not be one of\nthe bibs that is excluded.") << excluded;
  for (const char* bad : {"", "0", "-3", "x1", " ", "1.5"})
    EXPECT_EQ(FirstBibError(bad), "First Bib must be an integer \nvalue that is greater than 0.") << bad;
  ASSERT_TRUE(ParseExcludedBibs("99999").Ok);
  EXPECT_EQ(FirstBibError("99999"), "First Bib can not be one of\nthe bibs that is excluded.");

  struct TCase {
    const char* text;
    bool ok;
    const char* message;
  };
  const TCase cases[] = {
      {"12-10", true, ""},
      {"5 , 6", true, ""},
      {"5 6", false, "A comma is expected between each bib or range in the \"Exclude Bibs\" list."},
      {"5,,6", false, "Expected a digit in Exclude Bibs.  Field can only include digits, spaces, commas, or dashes."},
      {"5-6-7", false,
       "Invalid character present in Exclude Bibs. Field can only include digits, spaces, commas, or dashes."},
      {"100000", false, "Invalid bib present in Exclude Bibs. All \nbib values must be less than or equal to 99999."},
  };
  for (const TCase& t : cases) {
    const TExcludedBibsResult r = ParseExcludedBibs(t.text);
    EXPECT_EQ(r.Ok, t.ok) << t.text;
    EXPECT_EQ(r.Message, t.message) << t.text;
  }
  ClearExcludedBibs();
}

TEST_F(AssignTest, BibsPastTheLastOneLeaveTheFileAsItWas) {
  const QString path = File(rsLoadRun1, Pointed(3, {}), kScored);
  const QStringList before = RaceDump(path);
  const QStringList info = RaceInfoRow(path);
  TAssignChoices c;
  c.randomize = true;
  c.snowSeed = 0;
  c.assignBibs = true;
  c.firstBib = 99998;
  EXPECT_EQ(FailureOf([&] { Assign(path, c); }), "Bib 100000 is out of range.");
  EXPECT_EQ(RaceDump(path), before);
  EXPECT_EQ(RaceInfoRow(path), info);
}

TEST_F(AssignTest, BibsAreSwappedWithoutAClash) {
  const QString path = File(rsLoadRun1, Pointed(3, {}), [](TFISRaceInfoRecord& info) { info.friFValue = 1010; });
  // Race points go off before the bibs change and come back once the list shows the new bibs
  // (the window reads every racer by the bib its row shows).
  struct TList : TAssignTable {
    using TAssignTable::TAssignTable;
    void SetFValue(int fValue) override { seen << QStringLiteral("%1:%2").arg(fValue).arg(Rows().Cell(1, 0)); }
    QStringList seen;
  };
  TSkiRacerStream stream(path, fmOpenReadWrite);
  TRacerRowTable table = Rows(stream.SkiRacerDB(), 1);
  table.Reorder({1, 0, 2});  // shown 2, 1, 3
  TList list(table);
  TAssignChoices c;
  c.assignBibs = true;
  c.firstBib = 1;
  AssignStartOrder(stream, list, c);
  EXPECT_EQ(list.seen, (QStringList{"0:2", "1010:1"}));
  EXPECT_EQ(stream.GetSkiRacer("1").GetName(), "RACER, Bib 2");
  EXPECT_EQ(stream.GetSkiRacer("2").GetName(), "RACER, Bib 1");
  EXPECT_EQ(stream.GetSkiRacer("3").GetName(), "RACER, Bib 3");
  EXPECT_EQ(Order(path, 1), "1 2 3");
}

TEST_F(AssignTest, TheSnowSeedIsDrawnFromTheLastFifth) {
  for (const auto& [n, pool] : std::vector<std::pair<int, int>>{{4, 0}, {5, 1}, {23, 4}, {25, 5}, {9999, 1999}}) {
    const std::vector<int> p = SnowSeedPool(n);
    EXPECT_EQ(static_cast<int>(p.size()), pool) << n;
    if (!p.empty()) {
      EXPECT_EQ(p.front(), n - pool) << n;
      EXPECT_EQ(p.back(), n - 1) << n;
    }
  }
  // 23 racers, snow seed 6: all four of the pool (places 20..23) are drawn.
  std::vector<TRacerSpec> racers = Pointed(23, {});
  racers[0].snowSeed = true;  // an old snow seed goes
  const QString path = File(rsLoadRun1, racers);
  TAssignChoices c;
  c.snowSeed = 6;
  const TAssignPlan plan = Assign(path, c);
  EXPECT_EQ(SnowSeeds(path), "20 21 22 23");
  for (size_t i = 0; i < plan.racers.size(); ++i) EXPECT_EQ(plan.racers[i].snowSeed, i >= 19) << i;

  // Snow seed 2 of 10: two of places 9 and 10; snow seed 0 clears them all.
  const QString ten = File(rsLoadRun1, Pointed(10, {}));
  c.snowSeed = 2;
  Assign(ten, c);
  EXPECT_EQ(SnowSeeds(ten), "9 10");
  c.snowSeed = 1;
  std::set<QString> drawn;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    Assign(ten, c, seed);
    drawn.insert(SnowSeeds(ten));
  }
  EXPECT_EQ(drawn, (std::set<QString>{"10", "9"}));
  c.snowSeed = 0;
  Assign(ten, c);
  EXPECT_EQ(SnowSeeds(ten), "");
}

TEST_F(AssignTest, TheConfirmationSaysWhatWillHappen) {
  TForerunnersRecord scored, unscored, fis;
  scored.frScored = true;
  fis.frScored = true;
  fis.frIsFIS = true;
  fis.frRaceState = rsRun1;
  const auto run1 = [](bool randomize, bool byClass, bool bibs, int snow) {
    TAssignChoices c;
    c.randomize = randomize;
    c.sortByClass = byClass;
    c.assignBibs = bibs;
    c.snowSeed = snow;
    return c;
  };
  TAssignChoices run2;
  run2.run = 2;
  run2.run2Count = 30;
  TForerunnersRecord inRun2 = scored;
  inRun2.frRaceState = rsRun2;
  struct TCase {
    TForerunnersRecord stored;
    TAssignChoices choices;
    QString lines;
  };
  const std::vector<TCase> cases = {
      {scored, run1(true, true, true, 6),
       " - Randomize all racers and\n   then sort racers by seed points\n - Randomize racers in top seed\n"
       " - Reassign the start order\n - Reassign the bibs\n - Assign snow seeds\n"},
      {unscored, run1(true, true, false, -1),
       " - Randomize the racers\n - Sort racers by class and gender\n - Reassign the start order\n"
       " - Clear snow seeds\n"},
      {unscored, run1(false, false, false, 0), " - Reassign the start order\n - Clear snow seeds\n"},
      {inRun2, run1(false, false, false, -1), " - Rollback the race to run 1\n - Reassign the start order\n"},
      {fis, run2,
       " - Advance the race to run 2\n - Reassign the start order\n   based on \"Second Run Order\" settings\n"
       " - Set non-qualifiers to DNQ status\n"},
      // Qualifiers only where they can be edited (FIS), and only when not 0.
      {inRun2, run2, " - Reassign the start order\n   based on \"Second Run Order\" settings\n"},
  };
  for (const TCase& t : cases)
    EXPECT_EQ(AssignConfirmText(t.stored, t.choices), "Continuing will\n" + t.lines + "Do you want to proceed?");
}

// --- Run 2 ---

namespace {

// Eight racers of a race in run 1: run-1 numbers 1..8, results and classes mixed.
std::vector<TRacerSpec> RunOneDone() {
  std::vector<TRacerSpec> r = {{"11", 1, 0, "31.00"}, {"12", 2, 0, "30.00"}, {"13", 3, 0, "DNF"},
                               {"14", 4, 0, "29.00"}, {"15", 5, 0, "32.00"}, {"16", 6, 0, "28.00"},
                               {"17", 7, 0, ""},      {"18", 8, 0, "33.00"}};
  for (TRacerSpec& s : r) s.ageClass = std::string(s.bib) < "15" ? "U14" : "U16";
  return r;
}

}  // namespace

TEST_F(AssignTest, TheFourSecondRunOrders) {
  struct TCase {
    TRunOrder order;
    QString bibs;
    const char* told;
  };
  const TCase cases[] = {
      {roAsDisplayed, "11 12 13 14 15 16 17 18", nullptr},
      {roReverse, "18 17 16 15 14 13 12 11", nullptr},
      // U14 women before U16 women, each reversed.
      {roReverseByClass, "14 13 12 11 18 17 16 15", nullptr},
      // The four fastest reversed (14 is 3rd), then the slower ones; DNS and DNF after them.
      {roBibbo, "11 12 14 16 15 18 17 13", nullptr},
  };
  for (const TCase& t : cases) {
    const QString path = File(rsRun1, RunOneDone(), kScored, 4);
    TAssignChoices c;
    c.run = 2;
    c.runOrder = t.order;
    c.bibboSeed = 4;
    Assign(path, c);
    EXPECT_EQ(Order(path, 2), t.bibs) << int(t.order);
    TSkiRacerStream stream(path, fmOpenReadWrite);
    EXPECT_EQ(stream.RaceState(), rsLoadRun2) << int(t.order);
    EXPECT_EQ(stream.RaceInfo().riRunOrder, t.order);
    EXPECT_EQ(Order(path, 1), "11 12 13 14 15 16 17 18");  // run 1 as it was
  }
  // The run-2 order comes from the stored run-1 numbers, not from what the list shows.
  const QString path = File(rsLoadRun2, RunOneDone(), [](TFISRaceInfoRecord& info) {
    info.friRaceInfo.riScored = true;
    info.friRaceInfo.riRunOrder = roReverseByClass;
  });
  TSkiRacerStream stream(path, fmOpenReadWrite);
  TRacerRowTable shown = Rows(stream.SkiRacerDB(), 2);  // "St #" empty in run 2
  EXPECT_EQ(SecondRunOrder(stream.SkiRacerDB(), shown, roReverse, 30), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
  // As the race goes to the load state of run 2: its own order, written as run 2's.
  ApplySecondRunOrder(stream, shown);  // stored: reverse by class
  EXPECT_EQ(Order(path, 2), "14 13 12 11 18 17 16 15");
  EXPECT_FALSE(stream.InTransaction());
}

TEST_F(AssignTest, NonQualifiersGoByTheirRunOnePlace) {
  // Forty racers of a FIS race: bib b finished run 1 in 30 + b / 10 s (bib 1 fastest) but for
  // bib 39 (no run-1 start) and bib 40 (DNF).
  struct TCase {
    const char* name;
    TRunOrder order;
    int bibboSeed;
    int qualifiers;
    std::vector<std::pair<int, const char*>> results;  // changes to the ladder: bib, run 1
    std::vector<std::pair<int, const char*>> run2;     // run-2 states before
    QString dnq;                                        // bibs DNQ afterwards
  };
  const std::vector<TCase> cases = {
      // Bibbo 30 grows to 31 over a tie at place 30; 30 qualify: 30 and 31 share place 30,
      // and the winner (who starts 31st) qualifies.
      {"a tie at the cut-off", roBibbo, 30, 30, {{31, "33.00"}}, {}, "32 33 34 35 36 37 38"},
      // Fewer qualifiers than the Bibbo count: the fastest twenty.
      {"fewer qualifiers than seeds", roBibbo, 30, 20, {}, {},
       "21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38"},
      // Reverse: the fastest qualify, not the last starters of run 1.
      {"reverse", roReverse, 30, 10, {}, {}, "11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 "
                                             "35 36 37 38"},
      // A DNQ who now qualifies is DNS again; one without a run-1 time is never DNQ.
      {"stale marks", roBibbo, 30, 38, {}, {{5, "DNQ"}, {40, "DNQ"}}, ""},
  };
  for (const TCase& t : cases) {
    std::vector<std::string> bibs(40);
    std::vector<std::string> results(40);
    std::vector<TRacerSpec> racers;
    for (int b = 1; b <= 40; ++b) {
      bibs[b - 1] = std::to_string(b);
      char time[16];
      std::snprintf(time, sizeof time, "%d.%02d", 30 + b / 10, (b % 10) * 10);
      results[b - 1] = b == 40 ? "DNF" : b == 39 ? "" : time;
      for (const auto& [bib, r] : t.results)
        if (bib == b) results[b - 1] = r;
      const char* run2 = "";
      for (const auto& [bib, s] : t.run2)
        if (bib == b) run2 = s;
      racers.push_back({bibs[b - 1].c_str(), b, 0, results[b - 1].c_str(), run2});
    }
    const QString path = File(rsRun1, racers, kFIS, t.bibboSeed);
    TAssignChoices c;
    c.run = 2;
    c.runOrder = t.order;
    c.bibboSeed = t.bibboSeed;
    c.run2Count = t.qualifiers;
    Assign(path, c);
    EXPECT_EQ(Dnq(path), t.dnq) << t.name;
    TSkiRacerStream stream(path, fmOpenReadWrite);
    EXPECT_EQ(stream.RaceState(), rsLoadRun2) << t.name;
    EXPECT_EQ(stream.RaceInfo().riRun2Count, t.qualifiers) << t.name;
  }
}

TEST_F(AssignTest, NonQualifiersAreMarkedOnlyWhenTheConfirmationSaidSo) {
  // Stored qualifiers 2: a run-1 assignment, a race that is not FIS, and 0 qualifiers mark none.
  const auto stored2 = [](bool fis) {
    return [fis](TFISRaceInfoRecord& info) {
      info.friRaceInfo.riScored = true;
      info.friRaceInfo.riRun2Count = 2;
      if (fis) info.friRaceInfo.SetRaceLevel(RaceLevelName(rlNorAm));
    };
  };
  const std::vector<TRacerSpec> racers = {{"1", 1, 0, "30.00"}, {"2", 2, 0, "31.00"}, {"3", 3, 0, "32.00"}};
  struct TCase {
    const char* name;
    bool fis;
    int run;
    int qualifiers;
    QString dnq;
  };
  const TCase cases[] = {
      {"run 1", true, 1, 2, ""},
      {"not FIS", false, 2, 2, ""},
      {"none", true, 2, 0, ""},
      {"FIS run 2", true, 2, 2, "3"},
  };
  for (const TCase& t : cases) {
    const QString path = File(rsRun1, racers, stored2(t.fis));
    TAssignChoices c;
    c.run = t.run;
    c.run2Count = t.qualifiers;
    Assign(path, c);
    EXPECT_EQ(Dnq(path), t.dnq) << t.name;
    TSkiRacerStream stream(path, fmOpenReadWrite);
    // The stored count stays unless it could be edited (FIS, run 2).
    EXPECT_EQ(stream.RaceInfo().riRun2Count, t.fis && t.run == 2 ? t.qualifiers : 2) << t.name;
  }
}

// --- One transaction ---

TEST_F(AssignTest, AFailureHalfwayLeavesTheRaceAsItWas) {
  struct TCase {
    const char* name;
    int run;
    const char* trigger;
  };
  const TCase cases[] = {
      {"a start number", 1, "BEFORE UPDATE OF StartNum ON RunData WHEN NEW.StartNum = 5"},
      {"a snow seed", 1, "BEFORE UPDATE OF SnowSeed ON RaceData WHEN NEW.SnowSeed = 1"},
      {"a bib", 1, "BEFORE UPDATE OF Bib ON RaceData WHEN NEW.Bib = 12"},  // a bib nobody had
      {"a run-2 state", 2, "BEFORE UPDATE OF RacerState ON RunData WHEN NEW.RacerState = 6"},
  };
  for (const TCase& t : cases) {
    std::vector<TRacerSpec> racers = Pointed(10, {5, 5, 5, 5, 1, 2, 3, 4, 6, 7});
    const char* times[] = {"30.00", "31.00", "32.00", "33.00", "34.00", "35.00", "36.00", "37.00", "38.00", "39.00"};
    for (int i = 0; i < 10; ++i) racers[static_cast<size_t>(i)].run1 = times[i];
    racers[2].snowSeed = true;
    const QString path = File(rsRun1, racers, [](TFISRaceInfoRecord& info) {
      kFIS(info);
      info.friTopSeed = 5;
    });
    InjectFailure(path, QString::fromLatin1(t.trigger));
    const QStringList before = RaceDump(path);
    const QStringList info = RaceInfoRow(path);
    TAssignChoices c;
    c.run = t.run;
    if (t.run == 1) {
      c.randomize = true;
      c.sortByClass = true;
      c.topSeed = 5;  // bibs 1..4 share 5.00 at places 5..8: extended to 8
      c.assignBibs = true;
      c.firstBib = 3;
      c.snowSeed = 2;
      fPrompt.QueueAnswer(TAnswer::Yes);
    } else {
      c.runOrder = roReverse;
      c.run2Count = 3;
    }
    EXPECT_EQ(FailureOf([&] { Assign(path, c); }), "injected failure") << t.name;
    EXPECT_EQ(RaceDump(path), before) << t.name;
    EXPECT_EQ(RaceInfoRow(path), info) << t.name;
    TSkiRacerStream stream(path, fmOpenReadWrite);
    EXPECT_EQ(stream.FISRaceInfo().friTopSeed, 5) << t.name;
    EXPECT_EQ(stream.RaceState(), rsRun1) << t.name;
  }
}
