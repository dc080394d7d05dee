// The start orders made from racer rows: Bibbo, bracket and random, and the commit of a row
// order as start order on a real event file.
#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "RankingFixtures.h"
#include "SkiRacerDBTestUtil.h"
#include "eventdata/SkiRacerStream.h"
#include "scoring/startorder/BibboOrder.h"
#include "scoring/startorder/BracketOrder.h"
#include "scoring/startorder/GridOrder.h"
#include "scoring/startorder/RandomOrder.h"

using namespace ranking_test;

namespace {

// Rows with run-1 texts; the start number of row i is i + 1 unless given.
TRacerRowTable Run1Rows(const std::vector<QString>& run1, const std::vector<int>& startNumbers = {}) {
  TRacerRowTable t(TwoRunGS);
  for (size_t i = 0; i < run1.size(); ++i) {
    const QByteArray bib = QByteArray::number(static_cast<int>(i + 1));
    const int row = AddRow(t, {bib.constData(), ""});
    t.SetCell(RacerCol::Run1, row, run1[i]);
    if (!startNumbers.empty()) t.SetCell(RacerCol::StartNum, row, QString::number(startNumbers[i]));
  }
  return t;
}

// n times 1:00.00, 1:00.10, ... (row i a tenth slower than row i - 1).
std::vector<QString> Ladder(int n) {
  std::vector<QString> times;
  for (int i = 0; i < n; ++i) times.push_back(RunTimeToHundredths(MicrosToTime(60'000'000 + i * 100'000)));
  return times;
}

QString Seq(int from, int to) {
  QStringList s;
  for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) s << QString::number(i);
  return s.join(u' ');
}

class BibboOrderTest : public ::testing::Test {
 protected:
  TScriptedPrompt fPrompt;
  TScopedPrompt fScope{fPrompt};
};

}  // namespace

TEST_F(BibboOrderTest, SeedsShrinkToTheTimedRacersAndGrowOverATie) {
  struct TCase {
    const char* name;
    std::vector<QString> run1;
    int requested;
    int seeds;
    QString order;  // bibs
    QString message;
  };
  std::vector<QString> untimed = Ladder(20);
  untimed[13] = "DNF";  // rows 14 and 15 have no valid run-1 time
  untimed[14] = "";
  std::vector<QString> tied = Ladder(20);
  tied[15] = RunTimeToStr(MicrosToTime(60'000'000 + 14 * 100'000 + 2'000));  // 0.002 s behind place 15
  const std::vector<TCase> cases = {
      {"timed", Ladder(20), 15, 15, Seq(15, 1) + " " + Seq(16, 20), ""},
      // Rows without a time sort after every time (blank before DNF): the 15 fastest lead.
      {"untimed rows sort last", untimed, 15, 15,
       Seq(17, 16) + " " + Seq(13, 1) + " " + Seq(18, 20) + " 15 14", ""},
      // Bib 16 is 0.002 s behind bib 15, so equal; the higher start number (16) goes first.
      {"tie at place 16", tied, 15, 16, "15 16 " + Seq(14, 1) + " " + Seq(17, 20),
       "Place 15 is tied.  Number of Top Seeds increased to 16."},
      {"no seeds", Ladder(5), 0, 0, Seq(1, 5), ""},
      {"more seeds than racers", Ladder(4), 6, 4, Seq(4, 1), "Number of Top Seeds is less than 6."},
  };
  for (const TCase& c : cases) {
    fPrompt.ClearLog();
    const TRacerRowTable rows = Run1Rows(c.run1);
    const TBibboOrder bibbo = BibboOrder(rows, c.requested);
    EXPECT_EQ(bibbo.seeds, c.seeds) << c.name;
    EXPECT_EQ(Bibs(rows, bibbo.order), c.order) << c.name;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(fPrompt.Log().empty()) << c.name;
    } else {
      ASSERT_EQ(fPrompt.Log().size(), 1u) << c.name;
      EXPECT_EQ(fPrompt.Log()[0].text, c.message) << c.name;
    }
  }
}

TEST_F(BibboOrderTest, FewerTimedRacersThanSeedsReverseOnlyThoseAndWarn) {
  // 13 racers with a run-1 time, 2 without: 15 seeds asked, 13 reversed.
  std::vector<QString> run1 = Ladder(13);
  run1.push_back("DNF");
  run1.push_back("DSQ");
  const TRacerRowTable rows = Run1Rows(run1);
  const TBibboOrder bibbo = BibboOrder(rows, 15);
  EXPECT_EQ(bibbo.seeds, 13);
  EXPECT_EQ(Bibs(rows, bibbo.order), Seq(13, 1) + " 14 15");
  ASSERT_EQ(fPrompt.Log().size(), 1u);
  EXPECT_EQ(fPrompt.Log()[0].type, TMsgType::Warning);
  EXPECT_EQ(fPrompt.Log()[0].text, "Number of Top Seeds is less than 15.");

  // None timed at all: nothing reversed, and no row before the first is read.
  const TRacerRowTable none = Run1Rows({"DNF", "", "DSQ"});
  EXPECT_EQ(BibboOrder(none, 2).seeds, 0);
}

TEST_F(BibboOrderTest, EqualTimesPutTheHigherStartNumberFirst) {
  // Bibs 1..4 with start numbers 4, 9, 2, 7; bibs 1, 2 and 3 share a time.
  const TRacerRowTable rows = Run1Rows({"59.00", "59.00", "59.001", "58.00"}, {4, 9, 2, 7});
  // Sorted: 4 (58.00), then 2 (St 9), 1 (St 4), 3 (St 2); one seed: nothing to reverse, but
  // place 1 is not tied, so the order stays.
  EXPECT_EQ(Bibs(rows, BibboOrder(rows, 1).order), "4 2 1 3");
  // Three seeds with a tie from place 2 to 4: all four reversed.
  const TBibboOrder bibbo = BibboOrder(rows, 3);
  EXPECT_EQ(bibbo.seeds, 4);
  EXPECT_EQ(Bibs(rows, bibbo.order), "3 1 2 4");
}

TEST(BracketOrder, PairsMeetInTheFirstRound) {
  const auto seeds = [](int n, int first) {
    std::vector<int> s(n);
    std::iota(s.begin(), s.end(), first);
    return s;
  };
  // Seeds as rows 10.. of a grid: the order names rows, seed k is row 9 + k.
  const auto asSeeds = [](const std::vector<int>& rows) {
    QStringList s;
    for (int r : rows) s << QString::number(r - 9);
    return s.join(u' ');
  };
  EXPECT_EQ(asSeeds(BracketOrder(seeds(4, 10))), "1 4 2 3");
  EXPECT_EQ(asSeeds(BracketOrder(seeds(8, 10))), "1 8 4 5 3 6 2 7");
  EXPECT_EQ(asSeeds(BracketOrder(seeds(16, 10))), "1 16 4 13 5 12 8 9 7 10 6 11 3 14 2 15");
  for (int n : {0, 1, 2, 5, 7, 12, 32}) {
    EXPECT_EQ(FailureOf([&] { BracketOrder(seeds(n, 0)); }),
              "4, 8, or 16 rows must be selected for the Bracket sort.\nPlease select the proper number of rows first.")
        << n;
  }
}

namespace {

// Hands out the given numbers, then fails the test.
class TScriptedSource : public IRandomSource {
 public:
  explicit TScriptedSource(std::vector<uint64_t> values) : fValues(std::move(values)) {}
  uint64_t Next() override {
    EXPECT_LT(fNext, fValues.size()) << "more draws than scripted";
    return fNext < fValues.size() ? fValues[fNext++] : 0;
  }
  size_t Used() const { return fNext; }

 private:
  std::vector<uint64_t> fValues;
  size_t fNext = 0;
};

}  // namespace

TEST(RandomOrder, TheGeneratorIsTheStandardsAndBoundedDrawsAreUnbiased) {
  // The standard fixes the 10 000th number of the 64-bit Mersenne Twister from its default seed:
  // a seed gives the same permutations on every build.
  TRandomSource standard(5489u);
  uint64_t x = 0;
  for (int i = 0; i < 10000; ++i) x = standard.Next();
  EXPECT_EQ(x, 9981545732273789042ull);

  // 2^64 = 1 mod 3: a draw of 0 would make 0 likelier than 1 and 2, so it is drawn again.
  TScriptedSource source({0, 1, 5});
  EXPECT_EQ(UniformBelow(source, 3), 1u);
  EXPECT_EQ(source.Used(), 2u);
  EXPECT_EQ(UniformBelow(source, 3), 2u);
  TScriptedSource top({~uint64_t{0}});
  EXPECT_EQ(UniformBelow(top, 1), 0u);
}

TEST(RandomOrder, ShufflesOnlyTheRangeAndEvenly) {
  TRandomSource source(7);
  EXPECT_EQ(RandomOrder({4}, source), std::vector<int>{4});
  // A two-row selection: only those two rows change places.
  bool swapped = false, kept = false;
  for (int i = 0; i < 64; ++i) {
    const std::vector<int> order = RandomOrder({3, 8}, source);
    ASSERT_TRUE(order == (std::vector<int>{3, 8}) || order == (std::vector<int>{8, 3}));
    (order[0] == 8 ? swapped : kept) = true;
  }
  EXPECT_TRUE(swapped && kept);

  // 60 000 shuffles of three rows: each of the six permutations within 4 sigma of 10 000.
  constexpr int kShuffles = 60000;
  std::map<std::vector<int>, int> counts;
  TRandomSource seeded(20240901);
  for (int i = 0; i < kShuffles; ++i) ++counts[RandomOrder({0, 1, 2}, seeded)];
  ASSERT_EQ(counts.size(), 6u);
  const double expected = kShuffles / 6.0;
  const double sigma = std::sqrt(kShuffles * (1.0 / 6) * (5.0 / 6));
  for (const auto& [perm, n] : counts) EXPECT_LE(std::abs(n - expected), 4 * sigma) << n;

  // The same seed, the same permutations.
  TRandomSource a(99), b(99);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomOrder(AllRows(10), a), RandomOrder(AllRows(10), b));
}

TEST(RandomOrder, TheProgramsSourceCanBeReplacedForAWhile) {
  TRandomSource seven(7), again(7);
  std::vector<int> first;
  {
    TScopedRandomSource scope(seven);
    first = RandomOrder(AllRows(12));
  }
  EXPECT_EQ(first, RandomOrder(AllRows(12), again));
  EXPECT_NE(&ProgramRandomSource(), &seven);
}

namespace {

class CommitGridOrderTest : public TDbFixtureBase, public ::testing::Test {
 protected:
  // Five racers (bibs 1..5, start numbers 1..5 in run 1) in a race waiting for run 2; bib 6
  // deleted.
  QString FiveRacers() {
    const QString path = NewFile();
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    InsertRacersDirectly(db, 1, 6);
    db.Exec(u"UPDATE RaceData SET Deleted = 1 WHERE Bib = 6");
    db.Exec(u"UPDATE RaceInfo SET RaceState = 2");
    return path;
  }
  // Start numbers of a run by bib: "1:3 2:1 ...".
  static QString Numbers(const QString& path, int run) {
    TSqliteConnection db(path, TSqliteOpenMode::ReadOnly);
    TSqliteStatement st = db.Prepare(
        u"SELECT D.Bib, coalesce(R.StartNum, 0) FROM RaceData D JOIN RunData R ON R.RaceID = D.RaceID AND "
        u"R.RacerID = D.RacerID WHERE R.RunNumber = ? ORDER BY D.Bib");
    st.BindAll(run);
    QStringList out;
    while (st.Step()) out << QStringLiteral("%1:%2").arg(st.ColumnInt(0)).arg(st.ColumnInt(1));
    return out.join(u' ');
  }
};

}  // namespace

TEST_F(CommitGridOrderTest, TheRowsOrderBecomesTheRunsStartOrderInOneTransaction) {
  const QString path = FiveRacers();
  {
    TSkiRacerStream stream(path, fmOpenReadWrite);
    TEventRecorder seen;
    CommitGridOrder(stream, {"3", "1", "5", "2", "4"});
    EXPECT_FALSE(stream.InTransaction());
    EXPECT_EQ(seen.fSeen.size(), 5u);  // each number announced
    CommitGridOrder(stream, {});       // nothing to commit
  }
  EXPECT_EQ(Numbers(path, 2), "1:2 2:4 3:1 4:5 5:3 6:0");
  EXPECT_EQ(Numbers(path, 1), "1:1 2:2 3:3 4:4 5:5 6:6");

  // A write that fails halfway leaves every number as it was.
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    db.Exec(u"CREATE TRIGGER FailBib1 BEFORE UPDATE OF StartNum ON RunData WHEN NEW.StartNum = 5 "
            u"BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  }
  TSkiRacerStream stream(path, fmOpenReadWrite);
  EXPECT_FALSE(FailureOf([&] { CommitGridOrder(stream, {"5", "4", "3", "2", "1"}); }).isEmpty());
  EXPECT_FALSE(stream.InTransaction());
  EXPECT_EQ(Numbers(path, 2), "1:2 2:4 3:1 4:5 5:3 6:0");
  EXPECT_EQ(stream.GetSkiRacer("3").srStartNumber, 1);
}
