// The event file under two writers and under a killed writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "SkiRacerDBTestUtil.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// ---- two threads, two connections, one gate

class SkiRacerDBGateTest : public ::testing::Test, protected TDbFixtureBase {};

// Each thread runs transactions of five finishes; one transaction of each thread lasts longer
// than the busy timeout, so a second writer that did not wait at the gate would meet a
// locked database.
TEST_F(SkiRacerDBGateTest, TwoThreadsWithTheirOwnConnectionsTakeTurns) {
  const QString path = NewFile();
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    InsertRacersDirectly(db, 1, 40, true);
  }
  struct TSpan {
    int thread;
    TClock::time_point begin, end;
  };
  std::mutex lock;
  std::vector<TSpan> spans;
  std::atomic<int> ready{0};
  const auto work = [&](TSkiRacerDB& db, int thread, int firstBib) {
    ++ready;
    while (ready < 2) std::this_thread::yield();
    for (int t = 0; t < 4; ++t) {
      db.StartTransaction();
      const TClock::time_point begin = TClock::now();
      for (int k = 0; k < 5; ++k) {
        db.SetFinishTime(QString::number(firstBib + t * 5 + k), false, "10:05:00.00", 1);
      }
      if (t == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      const TClock::time_point end = TClock::now();
      {
        std::lock_guard guard(lock);
        spans.push_back({thread, begin, end});
      }
      db.CommitRaceInfo();
    }
  };

  std::atomic<int> workerWaits{0}, mainWaits{0};
  std::exception_ptr workerError;
  std::thread worker([&] {
    try {
      TSkiRacerDB db(path, dmOpenReadWrite, TConnectionScope::Private);
      db.SetGateWaitHook([&] { ++workerWaits; });
      work(db, 2, 21);
    } catch (...) {
      workerError = std::current_exception();
      ready = 2;
    }
  });
  QString mainError;
  try {
    TSkiRacerDB db(path, dmOpenReadWrite);
    db.SetGateWaitHook([&] { ++mainWaits; });
    work(db, 1, 1);
  } catch (const EGatelogError& e) {
    mainError = e.Message();
  }
  worker.join();
  QString workerMessage;
  if (workerError) {
    try {
      std::rethrow_exception(workerError);
    } catch (const EGatelogError& e) {
      workerMessage = e.Message();
    }
  }
  EXPECT_EQ(mainError, "");
  EXPECT_EQ(workerMessage, "");

  ASSERT_EQ(spans.size(), 8u);
  for (const TSpan& a : spans) {
    for (const TSpan& b : spans) {
      if (a.thread == b.thread) continue;
      EXPECT_TRUE(a.end <= b.begin || b.end <= a.begin) << "transactions of both threads overlapped";
    }
  }
  // Whoever came second to a long transaction waited at the gate, its windows kept alive.
  EXPECT_GE(mainWaits + workerWaits, 5);
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  EXPECT_EQ(db.QueryInt(u"SELECT count(*) FROM RunData WHERE RunNumber = 1 AND FinishTime IS NOT NULL"), 40);
  EXPECT_TRUE(TransactionGate().IsFree());
}

TEST(TransactionGateTest, TheHolderPassesAndOthersWaitInTurn) {
  TTransactionGate gate;
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(gate.Acquire(&a));
  EXPECT_FALSE(gate.Acquire(&a));  // already held: nothing more to give back
  std::vector<int> order;
  std::mutex lock;
  const auto waiter = [&](int* who, int id) {
    gate.Acquire(who);
    {
      std::lock_guard guard(lock);
      order.push_back(id);
    }
    gate.Release(who);
  };
  std::thread tb(waiter, &b, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // b queues before c
  std::thread tc(waiter, &c, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(order.empty());
  gate.Release(&c);  // not the holder: nothing happens
  EXPECT_TRUE(gate.IsHeldBy(&a));
  gate.Release(&a);
  tb.join();
  tc.join();
  EXPECT_EQ(order, (std::vector<int>{2, 3}));
  EXPECT_TRUE(gate.IsFree());
}

// ---- a writer killed at random moments

constexpr int kCrashRacers = 400;

// Run by the crash test in a child process of its own (see below); skipped otherwise.
TEST(CrashSafetyChild, DISABLED_RecordFinishesUntilKilled) {
  const char* file = std::getenv("GATELOG_CRASH_FILE");
  const char* fdText = std::getenv("GATELOG_CRASH_FD");
  const char* fromText = std::getenv("GATELOG_CRASH_FROM");
  if (!file || !fdText || !fromText) GTEST_SKIP() << "only run as the crash test's child";
  const int fd = std::atoi(fdText);
  const auto report = [fd](char what, int bib) {
    const QByteArray line = QByteArray(1, what) + ' ' + QByteArray::number(bib) + '\n';
    ASSERT_EQ(write(fd, line.constData(), static_cast<size_t>(line.size())), line.size());
  };
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  TSkiRacerDB db(QString::fromLocal8Bit(file), dmOpenReadWrite);
  report('R', 0);
  for (int bib = std::atoi(fromText); bib <= kCrashRacers; ++bib) {
    db.SetFinishTime(QString::number(bib), false, "10:10:00.00", 1);
    report('F', bib);
    db.PostRunTime(QString::number(bib), false, 1);
    report('P', bib);
  }
  pause();
}

class CrashSafetyTest : public ::testing::Test, protected TDbFixtureBase {
 protected:
  // Starts this test program again, running only the child above.
  pid_t StartChild(const QString& path, int writeFd, int from) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("GATELOG_CRASH_FILE=" + path.toLocal8Bit().toStdString());
    env.push_back("GATELOG_CRASH_FD=" + std::to_string(writeFd));
    env.push_back("GATELOG_CRASH_FROM=" + std::to_string(from));
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string a1 = "--gtest_also_run_disabled_tests";
    std::string a2 = "--gtest_filter=CrashSafetyChild.DISABLED_RecordFinishesUntilKilled";
    char* argv[] = {self, a1.data(), a2.data(), nullptr};
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
      // Quiet: the report goes through the pipe.
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      execve(self, argv, envp.data());
      _exit(127);
    }
    close(devNull);
    return pid;
  }

  // Reads whole lines until the child is gone (EOF), or until stopAt is seen.
  void ReadLines(int fd, QByteArray& pending, std::vector<QByteArray>& lines, char stopAt, int timeoutMs) {
    const TClock::time_point until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (TClock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0) return;
      pending.append(buffer, static_cast<qsizetype>(n));
      qsizetype at;
      bool stop = false;
      while ((at = pending.indexOf('\n')) >= 0) {
        lines.push_back(pending.left(at));
        stop = stop || (stopAt && lines.back().startsWith(stopAt));
        pending.remove(0, at + 1);
      }
      if (stop) return;
    }
  }
};

// The child records finishes in a loop and is killed (SIGKILL) at a random moment, many
// times over. After each kill the file is sound and holds every finish and post whose call
// had returned before the kill.
TEST_F(CrashSafetyTest, EveryReturnedFinishSurvivesAKill) {
  const QString path = NewFile();
  {
    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
    InsertRacersDirectly(db, 1, kCrashRacers, true);
  }
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::set<int> finished, posted;
  int next = 1, killedInCommit = 0;
  constexpr int kKills = 25;
  for (int kill = 0; kill < kKills && next <= kCrashRacers; ++kill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t child = StartChild(path, fds[1], next);
    close(fds[1]);
    ASSERT_GT(child, 0);
    QByteArray pending;
    std::vector<QByteArray> lines;
    ReadLines(fds[0], pending, lines, 'R', 60000);
    ASSERT_FALSE(lines.empty()) << "the child did not start";
    // On a loaded machine the child may take long for its first finish: wait for it, so
    // that every round records something, then kill at a random moment after it.
    ReadLines(fds[0], pending, lines, 'F', 60000);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    ReadLines(fds[0], pending, lines, 0, 5000);
    close(fds[0]);
    for (const QByteArray& line : lines) {
      const int bib = line.mid(2).toInt();
      if (line.startsWith('F')) finished.insert(bib);
      if (line.startsWith('P')) posted.insert(bib);
    }
    if (QFile::exists(path + "-journal")) ++killedInCommit;

    TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);  // plays back what was left
    EXPECT_EQ(RowsOf(db, "PRAGMA integrity_check"), (TRows{{"ok"}})) << "after kill " << kill;
    TSqliteStatement st = db.Prepare(
        u"SELECT R.FinishTime, R.RacerState FROM RunData R JOIN RaceData D USING (RaceID, RacerID) "
        u"WHERE D.Bib = ? AND R.RunNumber = 1");
    for (int bib : finished) {
      st.BindAll(bib);
      ASSERT_TRUE(st.Step());
      EXPECT_EQ(st.ColumnValue(0), QVariant(StrToRunTime("10:10:00.00")))
          << "bib " << bib << " kill " << kill;
      const auto state = static_cast<TRacerState>(st.ColumnInt(1));
      EXPECT_EQ(state, posted.count(bib) ? TRacerState::Timed : state) << "bib " << bib;
      EXPECT_TRUE(state == TRacerState::OnCourse || state == TRacerState::Timed) << "bib " << bib;
      st.Reset();
    }
    if (!finished.empty()) next = *finished.rbegin() + 1;
  }
  EXPECT_GE(finished.size(), 10u);
  RecordProperty("finishes", static_cast<int>(finished.size()));
  RecordProperty("kills_with_a_journal_left", killedInCommit);
}

}  // namespace
