/*
 * Fixture for the timing-console tests. Reset builds a fresh race database with six racers, run
 * orders for both runs and two forerunners. Load opens a TRaceCourse on it with fake serial
 * transports kept in fA and fB, and it records the course's reports. The reader methods render
 * queues, racer states, the timing log, scoreboard messages and prompts as short text for
 * comparison. SetRun, SetRaceState and FailWritesOf change the database behind the course, the
 * last by installing a SQLite trigger that aborts chosen writes.
 */
#include "ConsoleFixture.h"

#include "PtyPair.h"
#include "common/Format.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/protocols/Timers.h"

// Renders one report as "time event bib result". The time is left out when empty, and a missing
// bib shows as "-".
void TReportLog::Report(const TConsoleReport& r) {
  QStringList parts;
  if (!r.time.isEmpty()) parts << r.time;
  parts << r.event << (r.bib.isEmpty() ? QStringLiteral("-") : r.bib) << r.result;
  fLines << parts.join(QLatin1Char(' '));
}

void ConsoleTest::SetUp() {
  EnsureCoreApp();
  TSkiRacerDB::SetTemplatePath(BlankTemplate());
  // Sets no scoreboard port and the Alge Timy timer before each test; UseTimer can change the
  // timer.
  fStore.WriteString(QStringLiteral("Setup Dialog"), QStringLiteral("Scoreboard Port"), QStringLiteral("None"));
  UseTimer(QStringLiteral("Alge Timy"));
  Reset();
}

void ConsoleTest::Reset() {
  // The course is dropped and databases are released before the file is recreated, so nothing
  // still holds the old one open.
  fCourse.reset();
  fReports.fLines.clear();
  fPrompt.ClearLog();
  fA = fB = nullptr;
  TSkiRacerDB::ReleaseAllDBs();
  fPath = fDir.filePath(QStringLiteral("cup.db3"));
  { TSkiRacerDB created(fPath, dmCreateBlank); }
  {
    TSkiRacerDB db(fPath, dmOpenReadWrite);
    TFISRaceInfoRecord info = db.GetRaceInfo(0);
    info.friRaceInfo.riRaceType = TwoRunGS;
    info.friRaceInfo.SetRaceName(QStringLiteral("Men GS"));
    info.friRaceInfo.riRaceState = rsLoadRun1;
    db.SetFISRaceInfo(info);
    InsertRacersDirectly(db.RaceDB(), db.RaceID(), 6, false, 11);
    TSqliteConnection& c = db.RaceDB();
    // Run 1 start numbers are lowered by 10. Run 2's are 17 minus the bib, so bib 16 starts run 2
    // first.
    c.Exec(u"UPDATE RunData SET StartNum = StartNum - 10 WHERE RunNumber = 1");
    c.Exec(u"UPDATE RunData SET StartNum = 17 - (SELECT Bib FROM RaceData D WHERE D.RacerID = RunData.RacerID) "
           u"WHERE RunNumber = 2");
    c.Exec(u"UPDATE RaceData SET SnowSeed = 1 WHERE Bib = 16");
    db.ForceViewRefresh();
    for (int slot = 0; slot < 2; ++slot) {
      TSkiRacerRecord f;
      f.SetBib(QStringLiteral("F%1").arg(slot + 1));
      f.SetName(QStringLiteral("FORE, Runner %1").arg(slot + 1));
      db.SetForerunnerEntry(slot, f);
    }
  }
  // Released again so that the course and the stream open the file themselves.
  TSkiRacerDB::ReleaseAllDBs();
}

void ConsoleTest::TearDown() {
  fCourse.reset();
  TSkiRacerDB::ReleaseAllDBs();
}

void ConsoleTest::UseTimer(const QString& model, const QString& timerB) {
  fStore.WriteString(QStringLiteral("Setup Dialog"), QStringLiteral("Timer"), model);
  fStore.WriteString(QStringLiteral("Setup Dialog"), QStringLiteral("Timer B"), timerB);
}

void ConsoleTest::Load(bool onLine, bool forerunners, int finishQueue, bool timerB) {
  fCourse = std::make_unique<TRaceCourse>(fClock);
  fCourse->SetFileName(fPath);
  fCourse->SetIgnoreWindowMs(0);
  // Each fake transport is stored in fB when built for timer B and in fA otherwise, so tests can
  // feed it times and read its scoreboard queue.
  fCourse->SetTransportFactory([this](QStringList* starts, QStringList* finishes, bool b) {
    auto t = std::make_unique<TFakeTransport>(starts, finishes, b);
    (b ? fB : fA) = t.get();
    return std::unique_ptr<TBaseSerial>(std::move(t));
  });
  fCourse->AddObserver(fReports);
  ASSERT_TRUE(fCourse->LoadRun());
  fCourse->SetupForRun(onLine, timerB, forerunners, false, false, finishQueue);
}

QString ConsoleTest::Queues() const {
  static const char* names[] = {"start", "course", "finish", "posted"};
  QStringList parts;
  for (int q = qiStart; q <= qiFinished; ++q) {
    QString part = QString::fromLatin1(names[q]);
    for (const TRacer& r : fCourse->GetQueue(static_cast<TQueueIndex>(q)).Items()) part += QLatin1Char(' ') + r.Bib;
    parts << part;
  }
  return parts.join(QStringLiteral(" | "));
}

QString ConsoleTest::States(int run) {
  auto s = TSkiRacerStream::Instance(fPath);
  s->SkiRacerDB().ForceViewRefresh();
  QStringList parts;
  for (int i = 1; i <= s->NumberOfRacers(); ++i) {
    const TSkiRacerRecord r = s->GetRaceEntry(i);
    // Names are indexed by the TRacerState value, so their order must follow that enum.
    static const char* names[] = {"DNS", "OnCourse", "DNF", "DSQ", "Timed", "HandEntry", "DNQ", "NPS"};
    parts << r.GetBib() + QLatin1Char(' ') +
                 QString::fromLatin1(names[static_cast<int>(r.srRunTime->GetRacerState(run))]);
  }
  return parts.join(QLatin1Char(' '));
}

QStringList ConsoleTest::Log() {
  auto s = TSkiRacerStream::Instance(fPath);
  QStringList rows;
  TSqliteStatement st = s->RaceDB().Prepare(
      u"SELECT Timer, TimerEvent, TimeOfDay, (SELECT Bib FROM RaceData D WHERE D.RacerID = T.RacerID AND "
      u"D.RaceID = T.RaceID), RunNumber FROM TimingData T ORDER BY TimingID");
  // Indexed by the TimerEvent column; each row reads "timer event time bib", with " run2" added
  // for run 2.
  static const char* events[] = {"start", "finish", "split1", "split2", "split3", "split4", "split5"};
  while (st.Step()) {
    rows << QStringLiteral("%1 %2 %3 %4%5")
                .arg(st.ColumnText(0), QString::fromLatin1(events[st.ColumnInt(1)]),
                     RunTimeToStr(st.ColumnDouble(2)), st.IsNull(3) ? QStringLiteral("-") : st.ColumnText(3),
                     st.ColumnInt(4) == 2 ? QStringLiteral(" run2") : QString());
  }
  return rows;
}

QStringList ConsoleTest::Board() const {
  QStringList items;
  // No scoreboard messages exist until Load has made the main transport.
  if (!fA) return items;
  for (const TScoreBdMessage& m : fA->ScoreboardQueue().Messages())
    items << QStringLiteral("%1|%2|%3|%4").arg(m.sbrTime, m.sbrBib, m.sbrType).arg(m.sbrDelay);
  return items;
}

QStringList ConsoleTest::Told() const {
  QStringList texts;
  for (const auto& e : fPrompt.Log()) texts << e.text;
  return texts;
}

QString ConsoleTest::RunTime(const QString& bib, int run) {
  auto s = TSkiRacerStream::Instance(fPath);
  return s->GetSkiRacer(bib).srRunTime->GetRunTime(run);
}

void ConsoleTest::SetRun(const QString& bib, int run, TRacerState state, const QString& start,
                         const QString& finish) {
  auto s = TSkiRacerStream::Instance(fPath);
  TRunTime t;
  // Starts from the racer's stored run times, so runs other than the one given are kept.
  t.Copy(*s->GetRunTime(bib));
  t.Init(run, start.isEmpty() ? NoTime : StrToRunTime(start), finish.isEmpty() ? NoTime : StrToRunTime(finish));
  // A racer in the finish area has his run time computed, as the finish leaves it.
  if (state == TRacerState::OnCourse && !finish.isEmpty()) t.SetRacerState(run, TRacerState::Timed);
  t.SetRacerState(run, state);
  s->SetRunTime(bib, t);
}

void ConsoleTest::SetRaceState(TRaceState state) {
  auto s = TSkiRacerStream::Instance(fPath);
  s->SetRaceState(state);
}

// Drops any earlier trigger first, so each call replaces it and an empty bib only clears it.
// Otherwise every update of that bib's RunData row for which the SQL condition in when holds is
// aborted with "the disk is full".
void ConsoleTest::FailWritesOf(const QString& bib, const QString& when) {
  auto s = TSkiRacerStream::Instance(fPath);
  s->RaceDB().Exec(u"DROP TRIGGER IF EXISTS test_fail");
  if (bib.isEmpty()) return;
  s->RaceDB().ExecScript(QStringLiteral("CREATE TRIGGER test_fail BEFORE UPDATE ON RunData FOR EACH ROW WHEN "
                                        "NEW.RacerID = (SELECT RacerID FROM RaceData WHERE Bib = %1) AND (%2) "
                                        "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                             .arg(bib, when));
}
