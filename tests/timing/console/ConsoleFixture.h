#pragma once
// The timing console on a real event file: a two-run giant slalom "Men GS" with six racers
// (bibs 11..16 starting 1..6 in run 1 and 6..1 in run 2; 16 is a snow seed) and two forerunners
// (F1, F2 in run 1), the program's settings in a folder of their own, a scripted prompt, a
// clock the test moves and transports without a port whose texts for the peer are kept.
//
// The views print what a test compares: the queues, the racers' states in the file, the
// timer log, the peer's texts, the scoreboard items and the reports of the events.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

#include "SkiRacerDBTestUtil.h"
#include "TestSettingsStore.h"
#include "timing/console/RaceCourse.h"
#include "timing/transport/BaseSerial.h"

class TFakeClock : public IConsoleClock {
 public:
  QDateTime Now() const override { return fNow; }
  void Advance(int ms) { fNow = fNow.addMSecs(ms); }
  QDateTime fNow{QDate(2024, 1, 20), QTime(9, 59, 0)};
};

// A transport without a port: lines are handed in as a reading side does.
class TFakeTransport : public TBaseSerial {
 public:
  TFakeTransport(QStringList* starts, QStringList* finishes, bool timerB)
      : TBaseSerial(starts, finishes, timerB, [] { return int64_t(0); }) {}
  void SendString(const QString& text) override { fTexts << text; }
  void SendScoreboardLine(const QString& time, const QString& bib, const QString& rank,
                          const QString& type) override {
    TBaseSerial::SendScoreboardLine(time, bib, rank, type);
    fWritten << time + QLatin1Char('|') + bib + QLatin1Char('|') + type;
  }
  QStringList fTexts;
  QStringList fWritten;  // scoreboard lines written: "time|bib|type"
};

class TReportLog : public IRaceCourseObserver {
 public:
  void Report(const TConsoleReport& r) override;
  void TimingChanged(bool timing) override { fTiming = timing; }
  void QueuesChanged() override { ++fChanges; }
  QStringList fLines;  // "10:00:01.0000 start 11 on course"
  bool fTiming = false;
  int fChanges = 0;
};

// Public: the table cases' set-ups work on the fixture.
class ConsoleTest : public testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // The event file made anew (the settings stay).
  void Reset();

  // The timer A model (and timer B's; empty: none) before the console is made.
  void UseTimer(const QString& model, const QString& timerB = QString());
  // Makes the console on the file and loads the race's current run; on line with the options.
  void Load(bool onLine = true, bool forerunners = false, int finishQueue = 0, bool timerB = false);
  TRaceCourse& C() { return *fCourse; }

  // Timer A's impulses through the handlers (time of day as the timer prints it).
  void Start(const QString& tod, int seq = -1) { C().TimerStart(tod, seq); }
  void Finish(const QString& tod, int seq = -1) { C().TimerFinish(tod, seq); }
  void Split(const QString& tod, int n, int seq = -1) { C().TimerSplit(tod, n, seq); }

  // "start 13 14 | course 12 | finish 11 | posted" (forerunners with an F).
  QString Queues() const;
  // Each racer's state in run: "11 Timed 12 OnCourse ...".
  QString States(int run);
  // "A finish 10:00:58.0000 12" for every row of the timer log ("-": no racer).
  QStringList Log();
  QStringList Peer() const { return fA ? fA->fTexts : QStringList(); }
  // The scoreboard items waiting in timer A's queue: "time|bib|type|delay".
  QStringList Board() const;
  QStringList Reports() const { return fReports.fLines; }
  // The prompt's texts, in order.
  QStringList Told() const;
  QString RunTime(const QString& bib, int run);
  // Sets a racer's run in the file (and nothing else).
  void SetRun(const QString& bib, int run, TRacerState state, const QString& start = QString(),
              const QString& finish = QString());
  void SetRaceState(TRaceState state);
  // Makes the next write of the racer's run fail (an SQL trigger); empty bib: none.
  void FailWritesOf(const QString& bib, const QString& when = QStringLiteral("1"));

  QTemporaryDir fDir;
  QString fPath;
  TTestSettingsStore fStore;
  TScriptedPrompt fPrompt;
  TScopedPrompt fPromptScope{fPrompt};
  TFakeClock fClock;
  TReportLog fReports;
  std::unique_ptr<TRaceCourse> fCourse;
  TFakeTransport* fA = nullptr;
  TFakeTransport* fB = nullptr;
};
