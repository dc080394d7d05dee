#pragma once
// The timing console's logic: it times one run of the open race. Every racer of the run sits
// in exactly one of four queues (RacerQueue.h); the timers' impulses and the operator's
// commands move racers between them and write each move through the race's racer list (start,
// finish and split times, posts), which computes the run times. The console also logs every
// impulse in the event file's timer log, feeds the scoreboard and the network peer, and tells
// its observers (the timing window, the command line) what happened.
//
// One timing event at a time (DispatchGuard.h): the handlers of timer A and timer B and the
// commands run one after the other, never one inside another, also while one waits for the
// operator. Each event asks its questions first (Prompt()), then writes the impulse's log row
// and every racer write it causes in one transaction. A failure rolls that transaction back,
// puts the queues back as they were, tells the racer list's other listeners the racers as the
// file has them, and shows the error. After every event the queues agree with the file: each
// racer of the run is in the one queue his state in the run calls for (CheckQueues; debug
// builds assert it).
//
// The window and the command line own a console, set its file and observers, and call its
// commands through Guard().Run. Time comes from an injected clock.
//
// Main thread only.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Prompt.h"
#include "eventdata/FileEvent.h"
#include "eventdata/Records.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/console/RacerQueue.h"
#include "timing/transport/DispatchGuard.h"

class IPersistenceServer;
class TBaseSerial;

// The computer's clock as the console reads it (local time).
class IConsoleClock {
 public:
  virtual ~IConsoleClock() = default;
  virtual QDateTime Now() const = 0;
};

class TSystemConsoleClock : public IConsoleClock {
 public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// The checked options of the console's menu, kept in the settings section "Race Course".
struct TRaceCourseOptions {
  bool StartFilter = false;  // the 3-second start filter
  bool DualCourse = false;
  bool SingleRun = false;  // single-run dual: the slower of a pair is DNQ for run 2
  bool PromptMode = false;

  static TRaceCourseOptions Load(IPersistenceServer& store);
  void Save(IPersistenceServer& store) const;
};

// One line of what a timing event did, as the command line prints it.
struct TConsoleReport {
  QString time;    // the impulse's time of day as the timer printed it; empty for a post of its own
  QString event;   // "start", "finish", "split 2", "post", "B finish", ...
  QString bib;     // empty: nobody
  QString result;  // "on course", a net time, "ignored: " + reason, "logged"
};

class IRaceCourseObserver {
 public:
  virtual ~IRaceCourseObserver() = default;
  // The queues or an entry changed: after each event, command and outside change.
  virtual void QueuesChanged() {}
  // What a timing event did, in order, once it is written.
  virtual void Report(const TConsoleReport&) {}
  // On line, the caption, the status texts or the warning colour changed.
  virtual void StatusChanged() {}
  // The on-course clocks moved on.
  virtual void ClockTicked() {}
  // A run is being timed (loaded) or not any more (closed).
  virtual void TimingChanged(bool) {}
};

// Where an impulse comes from: the timer, or the operator's manual start or finish (not logged,
// notified with its time).
enum class TImpulseSource { Timer, Manual };

// Makes the transport of timer A (timerB false) or timer B; nullptr when there is none.
using TTransportFactory =
    std::function<std::unique_ptr<TBaseSerial>(QStringList* startTimes, QStringList* finishTimes, bool timerB)>;

class TRaceCourse : public QObject {
  Q_OBJECT

 public:
  // Within this many days two dual-course racers started together (10 s).
  static constexpr double kPartnerWindow = 10.0 / 86400.0;
  // The start filter ignores starts within this many days of the last one it let through.
  static constexpr double kStartFilterWindow = 3.0 / 86400.0;
  // A timer B impulse already assigned to a racer within this margin is not logged again.
  static constexpr double kTimerBLogMargin = 1e-6 / 86400.0;

  explicit TRaceCourse(IConsoleClock& clock);
  ~TRaceCourse() override;
  TRaceCourse(const TRaceCourse&) = delete;
  TRaceCourse& operator=(const TRaceCourse&) = delete;

  void AddObserver(IRaceCourseObserver& observer);
  void RemoveObserver(IRaceCourseObserver& observer);

  // ---- lifecycle

  // The event file; every access opens it by this name.
  void SetFileName(const QString& fileName) { fFileName = fileName; }
  const QString& FileName() const { return fFileName; }
  // Loads the queues from the race's current run (first call for a run), joins the change
  // notifier and tells the observers that timing runs; in timer master mode the first load
  // asks about prompt mode. Returns whether a run is loaded.
  bool LoadRun();
  bool FormLoaded() const { return fFormLoaded; }
  // After the run settings are chosen: timer A (and B) on line, the forerunners queued, the
  // finish queue length, push bibs and live results.
  void SetupForRun(bool timerOnLine, bool timerBOnLine, bool queueForerunners, bool pushBibs, bool racePodex,
                   int finishQueue);
  // Why the run cannot be closed now (anybody on course or in the finish area); empty: it may.
  QString CloseRefusal() const;
  // The close query: the refusal is shown; with timer A on line the operator is asked whether
  // to take the timers off line (Yes: off line). Returns whether the run may close.
  bool CanClose();
  // Takes both timers off line, frees the queues, leaves the notifier, tells the observers
  // that timing stopped.
  void CloseRun();

  int Run() const { return fRun; }
  int FinishQueue() const { return fFinishQueue; }
  bool TimingForerunners() const { return fForerunners; }
  bool TimingSnowSeeds() const { return fDoSnowSeeds; }
  bool TimerIsMaster() const { return fTimerIsMaster; }
  // Snow-seed scheduling can be offered (run 1).
  bool SnowSeedsOffered() const { return fSnowSeedsOffered; }

  // ---- options ("Race Course" settings; the setters store them)

  const TRaceCourseOptions& Options() const { return fOptions; }
  void SetStartFilter(bool on);
  // Dual course (timer master mode only) turns the start filter off; off turns single-run
  // dual off. The current timer follows (SetDual).
  void SetDualCourse(bool on);
  void SetSingleRun(bool on);
  void SetPromptMode(bool on);

  // ---- the timers

  // Timer A on line: its transport with the handlers, the first half second of lines discarded
  // (what the timer had buffered). No transport: stays off line. A failure: off line, raised.
  void GoOnLine();
  void GoOffLine();
  // Timer B on and off line (its impulses are only logged).
  void GoOnLineB();
  void GoOffLineB();
  bool OnLine() const { return fSerial != nullptr; }
  bool OnLineB() const { return fSerialB != nullptr; }
  // A timer B model is configured.
  bool TimerBAvailable() const;
  TBaseSerial* SerialA() const { return fSerial.get(); }
  TBaseSerial* SerialB() const { return fSerialB.get(); }
  // How transports are made (default: CreateSerial) and how long after going on line lines are
  // discarded (default 500 ms; 0: none).
  void SetTransportFactory(TTransportFactory factory) { fTransportFactory = std::move(factory); }
  void SetIgnoreWindowMs(int ms) { fIgnoreWindowMs = ms; }
  // The start and finish times of day timer A sent this run (for the racer editor).
  const QStringList& ReceivedStarts() const { return fStartTimes; }
  const QStringList& ReceivedFinishes() const { return fFinishTimes; }
  // Push bibs to the timer (available only while an on-line timer is a USB timer).
  bool PushBibs() const { return fPushBibs; }
  void SetPushBibs(bool on);
  bool PushBibsAvailable() const;

  // ---- the queues

  const TSortList& GetQueue(TQueueIndex queue) const;
  // The index of a racer's bib in a queue (racer search); -1 when none or not a queue.
  int GetBibIndex(TQueueIndex queue, const QString& bib) const;
  // The queue holding the racer (qiNone when none).
  TQueueIndex QueueOf(const QString& bib, bool forerunner) const;
  // Hands a notification for the network peer to timer A's transport when on line.
  void PostEventToSerial(const QString& text);
  // The change notifier's handler: refreshes the racer's entry (or appends a racer added during
  // the run); a change from elsewhere (not the console's own writes) that leaves a waiting or
  // posted racer in a state that calls for another queue moves him there.
  void RacerChanged(const TFileEventRecord& event);
  // Puts the snow seeds back in their start order and ends snow-seed timing.
  void RestoreSnowSeeds();
  // Posts the racer at index of the finish area (an event of its own).
  void PostRacer(int index);

  // ---- timing events (the transports' handlers)

  void TimerStart(const QString& value, int sequence, TImpulseSource source = TImpulseSource::Timer);
  void TimerFinish(const QString& value, int sequence, TImpulseSource source = TImpulseSource::Timer);
  void TimerSplit(const QString& value, int splitNum, int sequence);
  // Timer B: its impulses are logged, nothing else.
  void TimerBStart(const QString& value, int sequence);
  void TimerBFinish(const QString& value, int sequence);
  void TimerBSplit(const QString& value, int splitNum, int sequence);

  // Every event and command passes here (the transports attach to it).
  TDispatchGuard& Guard() { return fGuard; }
  // Impulses of timer A and timer B written to the timer log since the run was loaded.
  int LoggedA() const { return fLoggedA; }
  int LoggedB() const { return fLoggedB; }
  // A racer the operator asks to add at the start (the racer dialog's add); without one, or
  // when it adds nobody, the add fails as if the question was answered No. Returns whether
  // the racer was added (the change notification then appends him to the start queue).
  std::function<bool(const QString& bib)> OnAddRacer;
  // A racer for the live-results service while live results are on.
  std::function<void(const TSkiRacerRecord& racer)> OnLiveRacer;

  // ---- the clock and the displays

  // The 100 ms tick (the console's own timer calls it; tests call it with their clock).
  void ClockTick();
  // Starts or stops the console's 100 ms timer.
  void SetClockRunning(bool running);
  QString Caption() const;
  // Status panels 0..4 of the window (Part of the window's layout): through course, run,
  // timer state, what is timed (on line only), live results.
  QString StatusText(int panel) const;
  bool WarningRed() const { return fWarningRed; }
  // A panel's on-course clock text (2 decimals).
  static QString OnCourseText(int seconds);

  // ---- checks

  // Where the queues disagree with the file: each racer of the run must be in exactly the one
  // queue his state in the run calls for (waiting: DNS, DNQ; on course or in the finish area:
  // on course; posted: DNF, DSQ, Timed, hand entry; NPS nowhere). Empty when they agree.
  QStringList CheckQueues();

 private:
  class TEvent;
  friend class TEvent;
  class TFlushPrompt;

  // A backlog of timer lines dispatched as one batch (DispatchGuard.h): its events are written in
  // one transaction, each in a savepoint of its own, and what they do once written waits for
  // the commit. Anything shown or asked meanwhile commits first.
  void BeginBatch();
  void EndBatch();
  // Opens the backlog's transaction (first write of the batch).
  void OpenBatch();
  // Commits what the backlog wrote so far and runs what its events do once written; a failed
  // commit undoes them all and puts the queues back.
  void FlushBatch();
  // Tells the racer list's other listeners the racers and the race as the file has them.
  void Announce(const std::vector<std::pair<QString, bool>>& touched);

  // Runs body as one timing event or command (see the header's paragraph on failures).
  void RunEvent(const std::function<void(TEvent&)>& body);
  TSkiRacerStream& Stream();
  void Notify(const std::function<void(IRaceCourseObserver&)>& call);
  uint64_t NewKey() { return ++fLastKey; }

  // Loading and refreshing entries.
  TRacer NewRacer(const TSkiRacerRecord& record, bool forerunner, int foreIndex);
  void RacerFromRecord(TRacer& racer, const TSkiRacerRecord& record, TQueueIndex queue);
  TQueueIndex QueueForState(TRacerState state) const;
  void LoadQueues();
  // Moves a waiting or posted racer (or one in no queue) whose state in the file calls for
  // another of those queues there; racers on course and in the finish area stay.
  void PlaceByState(const TSkiRacerRecord& record, TQueueIndex found, int index);
  // Every racer placed by his state in the file (after a failed event put the queues back while
  // a change from elsewhere had come in during its question).
  void Reconcile();

  // The start gate and the course as the timers show them (push bibs).
  void ShowStartGate();
  void LayoutCourse();

  // Parts of the timing events.
  bool StartFiltered(TDateTime tod) const;
  // The start of a timer A start or finish event: the impulse for its reports and, unless
  // it is the operator's, its row of the timer log. Returns its time of day (NoTime: none).
  TDateTime TimerAImpulse(TEvent& ev, const QString& value, const QString& eventText, TTimerDataEvent event,
                          bool manual);
  // Puts the racer with the bib into the start gate (or fails, false); questions only.
  bool BringToStart(const QString& bib, TEvent& ev);
  // Timer master mode: brings the racer the timer numbered to the end of the course (the next
  // to finish), asking where he is not tracked; false: the finish is not his.
  bool MatchFinish(int sequence);
  // Posts the finish-area racer at index inside the running event.
  void PostInEvent(int index, TEvent& ev, const QString& time);
  void LogTimerB(TTimerDataEvent event, const QString& value, const QString& eventText);
  void SendScoreboard(const std::function<void(TBaseSerial&)>& send);
  bool ScoreboardFor(const TRacer& racer) const;

  // Timer A's or timer B's transport; nullptr when there is none (a failure passes on).
  std::unique_ptr<TBaseSerial> MakeTransport(bool timerB);
  void SetupTransportA(TBaseSerial& serial);
  void SetupTransportB(TBaseSerial& serial);
  void LinkChanged();
  void ReadDisplaySettings();
  void RemoveForerunnersFromStart();
  // Debug builds: the queues agree with the file after every event and command.
  void AssertQueues();
  void UpdateLiveRacer(const TRacer& racer, bool timedCopy);

  IConsoleClock& fClock;
  std::vector<IRaceCourseObserver*> fObservers;
  TDispatchGuard fGuard;  // before the transports: they detach from it when they go
  QString fFileName;
  TSkiRacerStream::TBorrowed fStream;
  TRaceCourseOptions fOptions;

  TSortList fQueues[kQueueCount];
  bool fFormLoaded = false;
  bool fFirstShow = true;
  int fRun = 1;
  int fEventHandle = 0;
  TEvent* fEvent = nullptr;  // the event running now
  struct TBatch {
    bool active = false;  // the guard dispatches a backlog
    bool open = false;    // its transaction is open
    std::array<TSortList, kQueueCount> queues;  // as they were when it opened
    bool forerunners = false;
    bool doSnowSeeds = false;
    TDateTime lastFilteredStart = NoTime;
    int loggedA = 0;
    int loggedB = 0;
    std::vector<std::function<void()>> pending;  // what its events do once written, in order
    std::vector<std::pair<QString, bool>> touched;
    std::unique_ptr<IPrompt> prompt;
    std::unique_ptr<TScopedPrompt> promptScope;
  } fBatch;
  uint64_t fLastKey = 0;

  std::unique_ptr<TBaseSerial> fSerial;
  std::unique_ptr<TBaseSerial> fSerialB;
  TTransportFactory fTransportFactory;
  int fIgnoreWindowMs = 500;
  QStringList fStartTimes;
  QStringList fFinishTimes;

  bool fForerunners = false;
  bool fDoSnowSeeds = false;
  bool fSnowSeedsOffered = true;
  bool fPushBibs = false;
  bool fSavedPushBibs = false;
  bool fRacePodex = false;
  int fFinishQueue = 0;
  bool fTimerIsMaster = false;
  TDateTime fLastFilteredStart = NoTime;  // the last start the start filter let through
  int fLoggedA = 0;
  int fLoggedB = 0;

  // Displays.
  QDateTime fStartTime;  // the clock's origin
  qint64 fSeconds = 0;
  bool fWarningRed = false;
  bool fBlankScoreboard = false;
  bool fDisplayForerunner = false;
  bool fDisplayRunTime = false;
  bool fOneBoard = false;
  QTimer fClockTimer;
};
