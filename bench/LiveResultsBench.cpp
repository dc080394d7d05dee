// The live-results full update against its floor, side by side in one process and over one
// server connection: a 500-racer two-run race sent whole (every racer and run row new to the
// server), against a bare COPY of the same racer and run rows in one transaction; and the
// resend of the unchanged race against the same floor.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "BenchUtil.h"
#include "LiveTestUtil.h"

namespace {

constexpr int kRacers = 500;
constexpr int kBareIDs = 10'000'000;  // ids of the bare rows, far from the sequence's

// Sets up one event for the benchmarks on a shared server, a fresh database and a temporary event
// file with one two-run race; members are initialized in declaration order, so server must come
// before db and dir before file.
struct TBenchEvent {
  QTemporaryDir dir;
  TPgTestServer& server = TPgTestServer::Shared();
  QString db = server.CreateDatabase(2);
  TLiveEventFile file{dir.filePath(QStringLiteral("event.db3"))};
  std::unique_ptr<TRemoteDM> dm;
  int eventID = 0;
  QByteArray bareRacers, bareRuns;

  TBenchEvent() {
    // Age classes are taken by racer number modulo 5; for i % 5 == 4 the event file gets XX while
    // the bare rows below write NC in that slot.
    static const char* const kClasses[] = {"U10", "U12", "U14", "U16", "XX"};
    file.SetRace(1, TwoRunGS, rsRun2);
    {
      // All the AddRacer calls are committed together in one transaction.
      TSqliteTransaction tx(file.Db());
      for (int i = 1; i <= kRacers; ++i) {
        TTestRacer r;
        r.name = QStringLiteral("RACER, Number %1").arg(i);
        r.ageClass = QString::fromLatin1(kClasses[i % 5]);
        r.bib = r.start1 = i;
        // Run 2 starts in reverse order: racer 1 starts 500th and racer 500 starts first.
        r.start2 = kRacers + 1 - i;
        r.state1 = TRacerState::Timed;
        r.seconds1 = 60 + i * 0.01;
        // Every seventh racer (7, 14, …) does not finish run 2 and has no time there.
        r.state2 = i % 7 == 0 ? TRacerState::DNF : TRacerState::Timed;
        r.seconds2 = i % 7 == 0 ? -1 : 61 + i * 0.01;
        r.gender = i % 2 ? Men : Women;
        r.team = QStringLiteral("T%1").arg(i % 40);
        file.AddRacer(1, r);
      }
      tx.Commit();
    }
    // The module is made only after the racers are committed, so it reads a complete file.
    dm = std::make_unique<TRemoteDM>(server.Config(db), file.Path());
    dm->Connect();
    // The returned event id goes into every bare racer row and into the DELETE in Forget.
    eventID = dm->RegisterEvent();
    // The same rows, ready for COPY: racers into one race of the group.
    const QString race = server.Value(db, QStringLiteral("SELECT min(c.id) FROM race_info_race c JOIN "
                                                         "race_info_racegroup g ON g.id = c.race_group_id"));
    // Bare racer ids are kBareIDs + i; racer 500 gets 10000500, so the cleanup in BareCopy can
    // remove them by range.
    for (int i = 1; i <= kRacers; ++i) {
      const QByteArray id = QByteArray::number(kBareIDs + i);
      // One tab-separated COPY line per racer: id, event, name, class, M or F by parity, and team
      // T0 to T39.
      bareRacers += id + '\t' + QByteArray::number(eventID) + "\tRACER, Number " + QByteArray::number(i) + '\t' +
                    (i % 5 == 4 ? "NC" : kClasses[i % 5]) + '\t' + (i % 2 ? "M" : "F") + "\tT" + QByteArray::number(i % 40) +
                    '\n';
      for (int run = 1; run <= 2; ++run) {
        const bool dnf = run == 2 && i % 7 == 0;
        // Milliseconds match the file's seconds: run 1 is 60000 + 10·i and run 2 adds 1000. For i
        // = 7 in run 1, 60070 becomes 00:01:00.070.
        const int ms = 60000 + (run - 1) * 1000 + i * 10;
        // \N is the COPY null, so the DNF run has no time.
        const QByteArray time = dnf ? QByteArray("\\N")
                                    : QStringLiteral("00:%1:%2.%3")
                                          .arg(ms / 60000, 2, 10, QChar(u'0'))
                                          .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
                                          .arg(ms % 1000, 3, 10, QChar(u'0'))
                                          .toLatin1();
        // Start order is i in run 1 and kRacers + 1 - i in run 2, matching start2 in the file. The
        // last field f marks the row as not a forerunner.
        bareRuns += race.toLatin1() + '\t' + id + '\t' + QByteArray::number(run) + '\t' +
                    QByteArray::number(run == 1 ? i : kRacers + 1 - i) + '\t' + QByteArray::number(i) + '\t' + time +
                    '\t' + (dnf ? "DNF" : "FINISHED") + "\tf\n";
      }
    }
  }

  // Forgets the race on both sides (not timed).
  void Forget() {
    // Removes this event's racers on the server, so the next UpdateEvent must send every racer
    // again.
    server.Query(db, QStringLiteral("DELETE FROM race_info_racer WHERE event_id = %1").arg(eventID));
    // The file side is cleared too. BM_FullUpdate500's check that kRacers racers were inserted
    // depends on both sides starting empty.
    file.Db().Exec(u"UPDATE Racers SET RacerRPID = NULL");
  }

  // The floor: the same rows in one transaction over the module's connection.
  TClock::duration BareCopy() {
    // Uses the module's own connection, so the floor pays for the same link.
    TPgConnection& c = dm->Server();
    const TClock::time_point t0 = TClock::now();
    c.Begin();
    c.CopyIn(QStringLiteral("COPY race_info_racer (id, event_id, name, age_class_id, gender_id, team) FROM STDIN"),
             bareRacers);
    c.CopyIn(QStringLiteral("COPY race_info_racerraceinfo (race_id, racer_id, run_number, start_order, bib, "
                            "run_time, run_status_id, is_forerunner) FROM STDIN"),
             bareRuns);
    c.Commit();
    // Only Begin to Commit is timed; the cleanup below is not.
    const TClock::duration d = TClock::now() - t0;
    // Deletes only the bare rows. This holds while the server's own racer ids stay at or below
    // kBareIDs.
    server.Query(db, QStringLiteral("DELETE FROM race_info_racer WHERE id > %1").arg(kBareIDs));
    return d;
  }
};

// Reports per-iteration means in milliseconds and the ratio of the totals. For example, 6 s of
// updates against 2 s of copies over 1000 iterations gives ms 6, bare_copy_ms 2 and ratio 3.
void Report(benchmark::State& state, TClock::duration ours, TClock::duration floor) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ms"] = Seconds(ours) / n * 1e3;
  state.counters["bare_copy_ms"] = Seconds(floor) / n * 1e3;
  state.counters["ratio"] = Seconds(ours) / Seconds(floor);
}

void BM_FullUpdate500(benchmark::State& state) {
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  TBenchEvent e;
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    // Forget runs before t0, so clearing both sides is not counted.
    e.Forget();
    const TClock::time_point t0 = TClock::now();
    const TUpdateEventResult r = e.dm->UpdateEvent(-1, -1);
    const TClock::duration d = TClock::now() - t0;
    if (r.racerChanges.inserted != kRacers) state.SkipWithError("not every racer was sent");
    ours += d;
    // The bare copy runs after the update in each iteration; its time goes into the counters only,
    // because the manual iteration time is the update alone.
    floor += e.BareCopy();
    state.SetIterationTime(Seconds(d));
  }
  Report(state, ours, floor);
}
BENCHMARK(BM_FullUpdate500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_UnchangedResend500(benchmark::State& state) {
  TScriptedPrompt prompt;
  TScopedPrompt scope(prompt);
  TBenchEvent e;
  // This untimed first send leaves the whole race on the server, so each timed call below should
  // write nothing.
  e.dm->UpdateEvent(-1, -1);
  TClock::duration ours{}, floor{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    const TUpdateEventResult r = e.dm->UpdateEvent(-1, -1);
    const TClock::duration d = TClock::now() - t0;
    // Racer updates are not part of the sum; only run inserts, run updates and racer inserts fail
    // the check.
    if (r.runChanges.inserted + r.runChanges.updated + r.racerChanges.inserted != 0)
      state.SkipWithError("an unchanged race was written");
    ours += d;
    floor += e.BareCopy();
    state.SetIterationTime(Seconds(d));
  }
  Report(state, ours, floor);
}
BENCHMARK(BM_UnchangedResend500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
