// The scoreboard queue against a fake clock: the poll serves the queue every 100 ms and each
// case lists what the board was sent and when.

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

#include "QtPrinters.h"
#include "timing/scoreboard/ScoreboardQueue.h"

namespace {

// Each kind selects the SendToScoreboard overload that Play calls; NET and ONE use the boolean
// form, with true and false.
enum TKind { RT, BIB, NET, SPLIT, TOTAL, ONE };  // ONE: the console's call with RunResult false

struct TSend {
  int atMs;  // sent just after the poll of this time
  TKind kind;
  QString time;
  // Defaults let most sends give only a time, for bib 7 with no rank and split 0.
  QString bib = QStringLiteral("7");
  int split = 0;
  QString rank = QString();
};

// One scenario: the display settings, the timed sends, the last poll time and the expected writes.
// Each write is formatted with the fake clock value at the moment it happened.
struct TCase {
  const char* name;
  TScoreboardDisplay display;
  std::vector<TSend> sends;
  int untilMs;
  QStringList written;  // "ms time|bib|rank|type"
};

// Delays are in seconds: with Display(2), a net time written at 100 ms is blanked at 2100 ms.
TScoreboardDisplay Display(int net, int split = 10, int total = 10, bool rank = false,
                           bool oneBoard = false) {
  TScoreboardDisplay d;
  d.netTime = net;
  d.splitTime = split;
  d.totalTime = total;
  d.rank = rank;
  d.oneBoard = oneBoard;
  return d;
}

// Runs the polls from 0 to untilMs and returns what was written.
QStringList Play(const TCase& c) {
  // The loop variable and both lambdas share now by reference, so the queue's clock and the
  // recorded times follow each poll.
  int64_t now = 0;
  QStringList written;
  TScoreboardQueue queue(
      c.display,
      [&](const QString& time, const QString& bib, const QString& rank, const QString& type) {
        written.append(QStringLiteral("%1 %2|%3|%4|%5").arg(now).arg(time, bib, rank, type));
      },
      [&] { return now; });
  size_t next = 0;
  // Each step serves the queue before queuing the sends that are due. A send at 0 ms is therefore
  // first written at the poll at 100 ms.
  for (now = 0; now <= c.untilMs; now += 100) {
    queue.Serve();
    // The index carries over between polls, so sends must be in time order; Join keeps them so.
    for (; next < c.sends.size() && c.sends[next].atMs <= now; ++next) {
      const TSend& s = c.sends[next];
      switch (s.kind) {
        case RT:
          queue.SendToScoreboard(s.time, s.bib, s.rank, sbsRunTime, 0);
          break;
        case BIB:
          queue.SendToScoreboard(s.time, s.bib, s.rank, sbsBib, 0);
          break;
        case NET:
          queue.SendToScoreboard(s.time, s.bib, s.rank, true);
          break;
        case SPLIT:
          queue.SendToScoreboard(s.time, s.bib, s.rank, sbsSplitTime, s.split);
          break;
        case TOTAL:
          queue.SendToScoreboard(s.time, s.bib, s.rank, sbsTotalTime, 0);
          break;
        case ONE:
          queue.SendToScoreboard(s.time, s.bib, s.rank, false);
          break;
      }
    }
  }
  return written;
}

// Running times every second from fromS to toS (the console's clock), "<s>.  " for bib 7.
std::vector<TSend> RunningTimes(int fromS, int toS, int offsetMs = 0) {
  std::vector<TSend> v;
  // With fromS 1 and offsetMs 50, the sends fall at 1050, 2050 and so on, with texts "1.  ", "2.
  // ".
  for (int s = fromS; s <= toS; ++s) v.push_back({s * 1000 + offsetMs, RT, QStringLiteral("%1.  ").arg(s)});
  return v;
}

std::vector<TSend> Join(std::vector<TSend> a, const std::vector<TSend>& b) {
  a.insert(a.end(), b.begin(), b.end());
  // A stable sort keeps sends with equal times in their listed order, which matters where a net
  // time and a total share 0 ms.
  std::stable_sort(a.begin(), a.end(), [](const TSend& x, const TSend& y) { return x.atMs < y.atMs; });
  return a;
}

}  // namespace

TEST(ScoreboardQueue, Cases) {
  // Worked trace of "split and total letters", Display(10, 3, 5): split 2 shows at 100 ms as B for
  // 3 s. The total follows at 3100 ms as F for 5 s, then split 5 at 8100 ms as E for 3 s, and the
  // board blanks at 11100 ms. Splits map to letters by number (1 A, 2 B, 3 C, 5 E).
  const TCase cases[] = {
      {"a running time is written at the next poll and the board blanks once the queue is empty",
       Display(10),
       {{0, RT, "1.  "}, {1000, RT, "2.  "}},
       1500,
       {"100 1.  |7||", "1100 2.  |7||"}},

      {"a net time stays for its delay, then the board blanks",
       Display(2),
       {{0, NET, "25.31", "6"}},
       3000,
       {"100 25.31|6||", "2100 |||"}},

      {"running times queued behind a net time are thinned to the newest and shown after it",
       Display(10),
       Join(RunningTimes(1, 13, 50), {{500, NET, "25.31", "6"}}),
       13500,
       {"600 25.31|6||", "10600 10.  |7||", "11200 11.  |7||", "12200 12.  |7||", "13200 13.  |7||"}},

      {"\"Display Time\" 0: only net times reach the board, each until the next",
       Display(0),
       {{0, RT, "1.  "},
        {100, SPLIT, "12.34", "7", 1},
        {200, TOTAL, "1:02.00"},
        {300, BIB, "", "7"},
        {400, NET, "30.00", "7"},
        {5000, NET, "31.00", "8"}},
       8000,
       {"500 30.00|7||", "5100 31.00|8||"}},

      {"a split or total with its delay 0 is dropped",
       Display(10, 0, 0),
       {{0, SPLIT, "12.34", "7", 2}, {100, TOTAL, "1:02.00"}, {200, NET, "30.00"}},
       1000,
       {"300 30.00|7||"}},

      {"split and total letters, each for its own delay",
       Display(10, 3, 5),
       {{0, SPLIT, "12.34", "7", 2}, {100, TOTAL, "1:02.00"}, {200, SPLIT, "9.99", "8", 5}},
       15000,
       {"100 12.34|7||B", "3100 1:02.00|7||F", "8100 9.99|8||E", "11100 |||"}},

      {"net time and total of one finish: the total follows after the net time's delay",
       Display(4, 10, 2),
       {{0, NET, "30.00"}, {0, TOTAL, "1:01.00"}},
       8000,
       {"100 30.00|7||", "4100 1:01.00|7||F", "6100 |||"}},

      {"a running time behind a split and a net time is dropped",
       Display(3, 3),
       {{0, NET, "30.00"}, {0, SPLIT, "12.34", "8", 1}, {0, RT, "5.  "}},
       8000,
       {"100 30.00|7||", "3100 12.34|8||A", "6100 |||"}},

      {"the rank is shown only when \"Display Rank\" is on",
       Display(10),
       {{0, NET, "30.00", "7", 0, "3"}},
       200,
       {"100 30.00|7||"}},
      {"the rank shown",
       Display(10, 10, 10, true),
       {{0, NET, "30.00", "7", 0, "3"}},
       200,
       {"100 30.00|7|3|"}},

      {"one board: the bib of the racer on course is drawn once, bibs lower-cased",
       Display(2, 10, 10, false, true),
       {{0, ONE, "1.  ", "123"},
        {1000, ONE, "2.  ", "123"},
        {1500, NET, "30.00", "98"},
        {2000, ONE, "3.  ", "123"},
        {5000, ONE, "1.  ", "4A"},
        {6000, ONE, "", ""}},
       7000,
       {"100  1:23.  |123||", "1600 30.00|98||", "3600 |||", "5100   :4a.  |4a||", "6100 |||"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole list of writes must match, order and timing included.
    EXPECT_EQ(Play(c), c.written);
  }
}

TEST(ScoreboardQueue, QueueContents) {
  int64_t now = 0;
  // The writer is nullptr here; only the queue's contents are inspected.
  TScoreboardQueue queue(Display(10), nullptr, [&] { return now; });
  EXPECT_TRUE(queue.FIFOEmpty());

  // Two items queued: a running time waits only as the last one.
  queue.SendToScoreboard("30.00", "7", "", true);
  // A running time queued as the last item replaces the one before it, so three sends leave two
  // messages.
  queue.SendToScoreboard("1.  ", "8", "", false);
  queue.SendToScoreboard("2.  ", "8", "", false);
  ASSERT_EQ(queue.Messages().size(), 2u);
  EXPECT_EQ(queue.Messages()[1].sbrTime, "2.  ");
  // The running time has delay -1, while the net time has the 10 s from Display(10).
  EXPECT_EQ(queue.Messages()[1].sbrDelay, -1);
  EXPECT_EQ(queue.Messages()[0].sbrDelay, 10);

  // The net time stays in the queue while it is shown, so the queue is not empty.
  queue.Serve();  // the net time goes up
  EXPECT_FALSE(queue.FIFOEmpty());
  queue.SendToScoreboard("11.11", "9", "", sbsSplitTime, 3);
  ASSERT_EQ(queue.Messages().size(), 3u);
  // Once the split comes after the running time, Serve drops the running time, leaving the net
  // time and the split; split 3 has type "C".
  queue.Serve();  // the running time is no longer last
  ASSERT_EQ(queue.Messages().size(), 2u);
  EXPECT_EQ(queue.Messages()[1].sbrType, "C");
  EXPECT_EQ(queue.Messages()[1].sbrBib, "9");
}
