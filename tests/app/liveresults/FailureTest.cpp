// A full update that fails half way leaves both sides as they were, and the next one sends
// the whole state, each racer once. A server that stops answering ends the statement at the
// limit and never holds up the program's own writes to the event file.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

#include "LiveTestUtil.h"

namespace {

class LiveFailure : public TLiveFixture, public ::testing::Test {
 public:
  LiveFailure() : fFile(PathOf(QStringLiteral("event.db3"))) {}

  // A registered event, sent once; then two newcomers and a new time wait to be sent.
  void Prepare(int timeoutMs = 10000) {
    fDm.reset();
    fDbName = fServer.CreateDatabase(2);
    fFile.Recreate();
    fFile.SetRace(1, TwoRunGS, rsRun1);
    fFile.AddRacer(1, Racer("ALPHA, Ann", "U10", 1, TRacerState::Timed, 61.5).Starts(1, 1));
    fBen = fFile.AddRacer(1, Racer("BRAVO, Ben", "U12", 2, TRacerState::DNS).Starts(2, 2));
    fDm = std::make_unique<TRemoteDM>(Config(timeoutMs), fFile.Path());
    ASSERT_TRUE(fDm->Connect());
    fDm->RegisterEvent();
    fDm->UpdateEvent(-1, -1);
    fFile.SetRun(1, fBen, 1, 2, TRacerState::Timed, 63.25);
    fNewcomers = {fFile.AddRacer(1, Racer("CHARLIE, Cy", "U12", 3, TRacerState::Timed, 64).Starts(3, 3)),
                  fFile.AddRacer(1, Racer("DELTA, Dee", "U12", 4, TRacerState::DNS).Starts(4, 4))};
  }

  // What a complete update leaves on the server: every racer once, both runs.
  void ExpectComplete() {
    EXPECT_EQ(fServer.Query(fDbName, QStringLiteral("SELECT r.name, count(*), count(DISTINCT r.id), min(i.run_status_id) "
                                                    "FROM race_info_racer r JOIN race_info_racerraceinfo i ON "
                                                    "i.racer_id = r.id GROUP BY r.name ORDER BY r.name")),
              (QStringList{"ALPHA, Ann|2|1|FINISHED", "BRAVO, Ben|2|1|FINISHED", "CHARLIE, Cy|2|1|FINISHED",
                           "DELTA, Dee|2|1|DNS"}));
    EXPECT_EQ(fServer.Value(fDbName, QStringLiteral("SELECT count(*) FROM race_info_racer")), QStringLiteral("4"));
    for (int racer : fNewcomers) {
      const int id = fFile.RacerRPID(racer);
      EXPECT_GT(id, 0);
      EXPECT_EQ(fServer.Value(fDbName, QStringLiteral("SELECT count(*) FROM race_info_racer WHERE id = %1").arg(id)),
                QStringLiteral("1"));
    }
  }

  TLiveEventFile fFile;
  std::unique_ptr<TRemoteDM> fDm;
  int fBen = 0;
  std::vector<int> fNewcomers;
};

}  // namespace

TEST_F(LiveFailure, AFailedUpdateChangesNeitherSide) {
  struct TCase {
    const char* name;
    // Arms the failure on the module; returns whether the update is expected to raise.
    std::function<bool(LiveFailure&, bool& armed)> arm;
    bool serverStopped;
  };
  const auto stopAt = [](TRaceUpdatingState at) {
    return [at](LiveFailure& t, bool& armed) {
      t.fDm->SetOnRaceUpdate([&t, &armed, at](TRaceUpdatingState s) {
        if (s == at && armed) {
          armed = false;
          t.fServer.Stop(true);
        }
      });
      return true;
    };
  };
  // Acts before the first command that starts with the text, once the racer phase began.
  const auto beforeCommand = [](const char* text, std::function<void(LiveFailure&)> act) {
    return [text, act](LiveFailure& t, bool& armed) {
      auto racers = std::make_shared<bool>(false);
      t.fDm->SetOnRaceUpdate([racers](TRaceUpdatingState s) {
        if (s == rusDeletedUnused) *racers = true;
      });
      t.fDm->Server().SetCommandHook([&t, &armed, racers, text, act](TPgHookPoint point, const QString& command) {
        if (point == TPgHookPoint::Before && armed && *racers && command.startsWith(QLatin1String(text))) {
          armed = false;
          act(t);
        }
      });
      return true;
    };
  };
  const auto stop = [](LiveFailure& t) { t.fServer.Stop(true); };
  const auto terminateBackend = [](LiveFailure& t) {
    t.fServer.Query(QStringLiteral("postgres"),
                    QStringLiteral("SELECT pg_terminate_backend(%1)").arg(t.fDm->Server().BackendPid()));
  };
  const TCase cases[] = {
      {"server stopped after the stale rows were deleted", stopAt(rusDeletedUnused), true},
      {"server stopped in the bulk load", beforeCommand("COPY update_racerraceinfo", stop), true},
      {"server stopped before the commit", beforeCommand("COMMIT", stop), true},
      {"connection ended by the server between statements",
       beforeCommand("SELECT \"CleanUpEvent\"", terminateBackend), false},
      {"terminated while racers are sent",
       [](LiveFailure& t, bool& armed) {
         t.fDm->SetOnRaceUpdate([&t, &armed](TRaceUpdatingState s) {
           if (s == rusUpdatedRacer && armed) {
             armed = false;
             t.fDm->Terminate();
           }
         });
         return false;
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    const QStringList server = ServerState(fServer, fDbName, fFile.EventID());
    const QString ids = fFile.ServerIDs();
    bool armed = true;
    const bool raises = c.arm(*this, armed);
    bool terminated = false;
    const QString error = FailureOf<EGatelogError>([&] { terminated = fDm->UpdateEvent(-1, -1).terminated; });
    EXPECT_FALSE(armed);
    EXPECT_EQ(!error.isEmpty(), raises) << error.toStdString();
    EXPECT_EQ(terminated, !raises);
    if (c.serverStopped) fServer.Start();
    fDm->SetOnRaceUpdate({});
    fDm->Server().SetCommandHook({});
    EXPECT_EQ(ServerState(fServer, fDbName, fFile.EventID()), server);
    EXPECT_EQ(fFile.ServerIDs(), ids);
    // Once the server is back the same module sends everything.
    fDm->UpdateEvent(-1, -1);
    ExpectComplete();
  }
}

// The server committed but its answer was lost: the newcomers' ids are kept, so the repeat
// finds them on the server instead of adding them again.
TEST_F(LiveFailure, ALostCommitAnswerAddsNoSecondRacer) {
  Prepare();
  bool armed = true;
  bool racers = false;
  fDm->SetOnRaceUpdate([&](TRaceUpdatingState s) {
    if (s == rusDeletedUnused) racers = true;
  });
  fDm->Server().SetCommandHook([&](TPgHookPoint point, const QString& command) {
    if (point == TPgHookPoint::After && armed && racers && command == QLatin1String("COMMIT")) {
      armed = false;
      throw EPgError(QString(), QStringLiteral("server closed the connection unexpectedly"), true);
    }
  });
  EXPECT_THROW(fDm->UpdateEvent(-1, -1), EPgError);
  EXPECT_FALSE(armed);
  for (int racer : fNewcomers) EXPECT_EQ(fFile.RacerRPID(racer), 0);
  EXPECT_EQ(fServer.Value(fDbName, QStringLiteral("SELECT count(*) FROM race_info_racer")), QStringLiteral("4"));
  const TUpdateEventResult again = fDm->UpdateEvent(-1, -1);
  EXPECT_EQ(again.racerChanges.inserted, 0);
  ExpectComplete();
}

TEST_F(LiveFailure, AFrozenServerEndsTheStatementAtTheLimitAndNeverHoldsUpTheEventFile) {
  constexpr int kLimitMs = 1500;
  Prepare(kLimitMs);
  std::atomic<bool> updateRunning{true};
  std::atomic<bool> wroteWhileFrozen{false};
  std::atomic<qint64> writeMs{-1};
  std::thread writer;
  int frozen = 0;
  fDm->Server().SetCommandHook([&](TPgHookPoint point, const QString& command) {
    if (point != TPgHookPoint::Before || frozen || !command.startsWith(QLatin1String("COPY update_racers"))) return;
    frozen = fDm->Server().BackendPid();
    TPgTestServer::Freeze(frozen);
    // The program's own write (a finish) by another connection while the statement hangs.
    writer = std::thread([&, path = fFile.Path()] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
      QElapsedTimer t;
      t.start();
      TransactionGate().Acquire(db.Handle());
      {
        TSqliteTransaction tx(db);
        db.Exec(u"UPDATE RunData SET RunTime = ? WHERE RacerID = 1 AND RunNumber = 1", 61.75 / 86400);
        tx.Commit();
      }
      TransactionGate().Release(db.Handle());
      writeMs = t.elapsed();
      wroteWhileFrozen = updateRunning.load();
    });
  });
  QElapsedTimer t;
  t.start();
  QString state;
  try {
    fDm->UpdateEvent(-1, -1);
  } catch (const EPgError& e) {
    state = e.SqlState();
  }
  updateRunning = false;
  const qint64 elapsed = t.elapsed();
  if (writer.joinable()) writer.join();
  if (frozen) TPgTestServer::Thaw(frozen);
  fDm->Server().SetCommandHook({});
  ASSERT_GT(frozen, 0);
  EXPECT_EQ(state, QStringLiteral("57014"));
  EXPECT_GE(elapsed, kLimitMs);
  EXPECT_TRUE(wroteWhileFrozen);
  EXPECT_GE(writeMs.load(), 0);
  EXPECT_LT(writeMs.load(), kLimitMs);
  std::cout << "[ figures  ] event-file write while the server was frozen: " << writeMs.load() << " ms\n";
  EXPECT_TRUE(TransactionGate().IsFree());
  // Nothing of the update stayed; the next one sends it all.
  fDm->UpdateEvent(-1, -1);
  ExpectComplete();
}
