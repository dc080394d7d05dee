// The timing console: its lifecycle, options, timers, the change notifier's handler, the clock,
// the displays and the check of the queues. The timing events are in RaceCourseEvents.cpp.
#include "timing/console/RaceCourse.h"

#include <QSet>

#include <algorithm>
#include <map>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "eventdata/RaceTypes.h"
#include "timing/console/RaceCourseEvent.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/Serial.h"

namespace {

// A boolean option is stored as this word while it is on; ReadChecked compares it without regard
// to case.
const QString kChecked = QStringLiteral("Checked");

// True only when the stored text equals kChecked in any case, so a missing key (read as the empty
// default) or any other text reads as off.
bool ReadChecked(IPersistenceServer& store, const TBoolSetting& s) {
  return store.ReadString(s.section, s.key, QString()).compare(kChecked, Qt::CaseInsensitive) == 0;
}

// Off deletes the key instead of storing a false value, so a missing key and an unchecked option
// are the same state.
void WriteChecked(IPersistenceServer& store, const TBoolSetting& s, bool on) {
  if (on) {
    store.WriteString(s.section, s.key, kChecked);
  } else {
    store.DeleteKey(s.section, s.key);
  }
}

// qiNone, and any value that is not one of the four queues, falls through to the none text.
QString QueueName(TQueueIndex q) {
  switch (q) {
    case qiStart:
      return MsgText(TMsg::ConsoleQueueNameStart);
    case qiOnCourse:
      return MsgText(TMsg::ConsoleQueueNameOnCourse);
    case qiFinish:
      return MsgText(TMsg::ConsoleQueueNameFinish);
    case qiFinished:
      return MsgText(TMsg::ConsoleQueueNameFinished);
    case qiNone:
      break;
  }
  return MsgText(TMsg::ConsoleQueueNameNone);
}

}  // namespace

// ---- options

TRaceCourseOptions TRaceCourseOptions::Load(IPersistenceServer& store) {
  namespace rc = Settings::RaceCourse;
  // Each option starts from the struct's default and is turned on only by a stored kChecked.
  TRaceCourseOptions o;
  o.StartFilter = ReadChecked(store, rc::StartFilter);
  o.DualCourse = ReadChecked(store, rc::DualCourse);
  o.SingleRun = ReadChecked(store, rc::SingleRun);
  o.PromptMode = ReadChecked(store, rc::PromptMode);
  return o;
}

// All four options are written on every save, so each setter below saves the whole set after
// changing one option.
void TRaceCourseOptions::Save(IPersistenceServer& store) const {
  namespace rc = Settings::RaceCourse;
  WriteChecked(store, rc::StartFilter, StartFilter);
  WriteChecked(store, rc::DualCourse, DualCourse);
  WriteChecked(store, rc::SingleRun, SingleRun);
  WriteChecked(store, rc::PromptMode, PromptMode);
}

// ---- lifecycle

TRaceCourse::TRaceCourse(IConsoleClock& clock) : fClock(clock), fStartTime(clock.Now()) {
  // Without a persistence server the options keep their defaults. The timer is told the dual
  // setting at once, so it matches the stored option before any run is loaded.
  if (HasPersistenceServer()) fOptions = TRaceCourseOptions::Load(PersistenceServer());
  if (ITimer* timer = CurrentTimer()) timer->SetDual(fOptions.DualCourse, false);
  // The guard's batch edges go to BeginBatch and EndBatch. A failed job is shown as an error,
  // using the EGatelogError message when the exception is one and what() otherwise.
  fGuard.OnBatchBegin = [this] { BeginBatch(); };
  fGuard.OnBatchEnd = [this] { EndBatch(); };
  fGuard.OnJobFailed = [](const std::exception& e) {
    const auto* g = dynamic_cast<const EGatelogError*>(&e);
    Prompt().Show(TMsgType::Error, g ? g->Message() : QString::fromUtf8(e.what()));
  };
  // Ticks come ten times a second, but ClockTick acts only when the whole second changes.
  fClockTimer.setInterval(100);
  connect(&fClockTimer, &QTimer::timeout, this, [this] { ClockTick(); });
}

// The clock is stopped before the transports are released, so no tick runs ClockTick against a
// serial that is going away. The change handler is then unregistered.
TRaceCourse::~TRaceCourse() {
  fClockTimer.stop();
  fSerial.reset();
  fSerialB.reset();
  if (fEventHandle) FileEvent().RemoveEventHandler(fEventHandle);
}

// Adding an observer twice is ignored, so each observer is notified once per event.
void TRaceCourse::AddObserver(IRaceCourseObserver& observer) {
  if (std::find(fObservers.begin(), fObservers.end(), &observer) == fObservers.end())
    fObservers.push_back(&observer);
}

// Removing an observer that was never added does nothing.
void TRaceCourse::RemoveObserver(IRaceCourseObserver& observer) {
  fObservers.erase(std::remove(fObservers.begin(), fObservers.end(), &observer), fObservers.end());
}

// The loop runs over a copy, so an observer may add or remove observers (itself too) during the
// call. One removed during a round is still called in that round.
void TRaceCourse::Notify(const std::function<void(IRaceCourseObserver&)>& call) {
  const std::vector<IRaceCourseObserver*> observers = fObservers;
  for (IRaceCourseObserver* o : observers) call(*o);
}

// The stream is opened on first use from fFileName. CloseRun resets it, so the next call opens it
// again.
TSkiRacerStream& TRaceCourse::Stream() {
  if (!fStream) fStream = TSkiRacerStream::Instance(fFileName);
  return *fStream;
}

// Does nothing while a run is loaded. Otherwise it syncs the timer name, reads the run number,
// fills the queues, hooks the change handler, resets the counters and time lists, and settles dual
// course. It then tells observers that timing is on and shows the start gate. It always returns
// true.
bool TRaceCourse::LoadRun() {
  if (fFormLoaded) return true;
  TSkiRacerStream& s = Stream();
  ITimer* timer = CurrentTimer();
  // The stream is written only when its timer name differs from the current timer's report name.
  if (timer && s.Timer() != timer->GetReportName()) s.SetTimer(timer->GetReportName());
  fRun = s.RunNumber();
  LoadQueues();
  // RacerChanged ignores events until fFormLoaded is set just below, so nothing reaches the queues
  // half-built.
  fEventHandle = FileEvent().AddEventHandler(TFileEventHandler(this, &TRaceCourse::RacerChanged));
  fFormLoaded = true;
  fLoggedA = fLoggedB = 0;
  fLastFilteredStart = NoTime;
  fStartTimes.clear();
  fFinishTimes.clear();
  // Without a timer the console is never in master mode, and dual course is then turned off below.
  fTimerIsMaster = timer && timer->GetTimerParameters().trMaster;
  if (!fTimerIsMaster && fOptions.DualCourse) {
    // Dual course needs the timer's numbers: unchecked (the stored option stays).
    fOptions.DualCourse = false;
    fOptions.SingleRun = false;
    if (timer) timer->SetDual(false, false);
  }
  ReadDisplaySettings();
  Notify([](IRaceCourseObserver& o) { o.TimingChanged(true); });
  // Asked only on the first load in master mode. If prompt mode is already on, the user is only
  // informed; a Yes turns prompt mode on and saves it.
  if (fFirstShow && fTimerIsMaster) {
    const QString master = MsgText(TMsg::ConsoleMasterMode);
    if (fOptions.PromptMode) {
      Prompt().Show(TMsgType::Information, master);
    } else if (Prompt().Ask(TMsgType::Confirmation, master + MsgText(TMsg::ConsoleMasterModePrompt),
                            TButtons::YesNo) == TAnswer::Yes) {
      SetPromptMode(true);
    }
  }
  fFirstShow = false;
  ShowStartGate();
  Notify([](IRaceCourseObserver& o) {
    o.QueuesChanged();
    o.StatusChanged();
  });
  // AssertQueues checks the queues against the file in debug builds only.
  AssertQueues();
  return true;
}

// Rebuilds every queue from the file. Deleted entries, entries without run times and NPS racers
// (which map to qiNone) are left out. Racers the file has on course go to the finish area, because
// QueueForState never returns qiOnCourse.
void TRaceCourse::LoadQueues() {
  for (TSortList& q : fQueues) q.Clear();
  fForerunners = false;
  fDoSnowSeeds = false;
  TSkiRacerStream& s = Stream();
  const int count = s.NumberOfRacers();
  // Race entries are numbered from 1 to count.
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord rec = s.GetRaceEntry(i);
    if (rec.srIsDeleted || !rec.srRunTime) continue;
    const TQueueIndex q = QueueForState(rec.srRunTime->GetRacerState(fRun));
    if (q == qiNone) continue;
    TRacer r = NewRacer(rec, false, 0);
    RacerFromRecord(r, rec, q);
    r.InStartQ = q == qiStart;
    // Any snow seed waiting at the start turns on snow-seed timing. RacerFromRecord marks snow
    // seeds only in run 1.
    if (q == qiStart && r.IsSnowSeed) fDoSnowSeeds = true;
    fQueues[q].AddNew(r);
  }
  fQueues[qiStart].SortStartOrder(fRun == 1);
  // The finish area from the one who finished last to the oldest; racers without a finish
  // (they were on course) count as the oldest.
  std::vector<TRacer> finish = fQueues[qiFinish].Items();
  // stable_sort keeps the file order among equal finish times. Example: finishes at 10:01, 10:03
  // and none become 10:03, 10:01, none.
  std::stable_sort(finish.begin(), finish.end(),
                   [](const TRacer& a, const TRacer& b) { return a.FinishTOD > b.FinishTOD; });
  fQueues[qiFinish].Clear();
  for (const TRacer& r : finish) fQueues[qiFinish].AddNew(r);
  // Snow seeds are offered only in run 1.
  fSnowSeedsOffered = fRun == 1;
}

// Each racer gets a fresh key. The start number is not set here; RacerFromRecord sets it for
// racers, while forerunners keep their slot in ForeIndex.
TRacer TRaceCourse::NewRacer(const TSkiRacerRecord& record, bool forerunner, int foreIndex) {
  TRacer r;
  r.Forerunner = forerunner;
  r.ForeIndex = foreIndex;
  r.Key = NewKey();
  r.Bib = record.GetBib().trimmed();
  r.Name = record.GetName();
  return r;
}

// Only NPS maps to qiNone, which keeps the racer out of every queue. Racers on course map to the
// finish area.
TQueueIndex TRaceCourse::QueueForState(TRacerState state) const {
  switch (state) {
    case TRacerState::DNS:
    case TRacerState::DNQ:
      return qiStart;
    case TRacerState::OnCourse:
      return qiFinish;
    case TRacerState::DNF:
    case TRacerState::DSQ:
    case TRacerState::Timed:
    case TRacerState::HandEntry:
      return qiFinished;
    case TRacerState::NPS:
      break;
  }
  return qiNone;
}

// Refreshes a queue entry from its record. A forerunner keeps its start number. The snow-seed flag
// holds only in run 1 and never for a forerunner.
void TRaceCourse::RacerFromRecord(TRacer& racer, const TSkiRacerRecord& record, TQueueIndex queue) {
  if (!racer.Forerunner) racer.StartNum = record.srStartNumber;
  racer.Bib = record.GetBib().trimmed();
  racer.Name = record.GetName();
  racer.IsSnowSeed = record.srSnowSeed && fRun == 1 && !racer.Forerunner;
  if (!record.srRunTime) return;
  TRunTime& t = *record.srRunTime;
  racer.Combined = t.Total();
  for (int run = 1; run <= 2; ++run) {
    const TRacerState state = t.GetRacerState(run);
    if (queue == qiFinish) {
      const TDateTime rt = t.RunResult()[run];
      // In the finish area a run result is shown only when it lies strictly between 0 and 1 day;
      // anything else shows 0.00.
      racer.NetTime[run] = rt > 0 && rt < 1 ? RunTimeToHundredths(rt) : QStringLiteral("0.00");
      // While run 2 is still on course after a timed or hand-entered run 1, the combined time is
      // the sum of both runs. Example: 61.20 s plus 58.30 s gives 119.50 s before formatting.
      if (run == 2 && state == TRacerState::OnCourse) {
        const TRacerState first = t.GetRacerState(1);
        const TDateTime r1 = t.RunResult()[1];
        if ((first == TRacerState::Timed || first == TRacerState::HandEntry) && r1 > 0 && rt > 0)
          racer.Combined = RunTimeToHundredths(r1 + rt);
      }
    } else {
      // Outside the finish area a racer on course shows 0.00, and any other state shows the file's
      // run time text.
      racer.NetTime[run] = state == TRacerState::OnCourse ? QStringLiteral("0.00") : t.GetRunTime(run);
    }
  }
  // The split time is read only for a racer with a split number and outside the finish area, from
  // the current run's net splits.
  if (queue != qiFinish && racer.SplitNumber > 0) racer.SplitTime = t.GetNetSplit(fRun, racer.SplitNumber);
  // The times of day the file holds for this run.
  const TRacerState state = t.GetRacerState(fRun);
  // A start time of day is kept only for a racer who started without a hand entry and whose start
  // time is not negative; otherwise it is NoTime. A finish time is kept only for on course, timed
  // or DSQ with a finish time that is not negative.
  const bool started = state != TRacerState::DNS && state != TRacerState::DNQ && state != TRacerState::NPS &&
                       state != TRacerState::HandEntry;
  const TDateTime start = t.StartTOD()[fRun];
  const TDateTime finish = t.FinishTOD()[fRun];
  racer.StartTOD = started && start >= 0 ? start : NoTime;
  racer.FinishTOD = (state == TRacerState::OnCourse || state == TRacerState::Timed || state == TRacerState::DSQ) &&
                            finish >= 0
                        ? finish
                        : NoTime;
}

// Run 1 offers snow seeds, and any other run turns them off. Off line, nothing else is set up, not
// even the push-bib and podex flags.
void TRaceCourse::SetupForRun(bool timerOnLine, bool timerBOnLine, bool queueForerunners, bool pushBibs,
                              bool racePodex, int finishQueue) {
  fSnowSeedsOffered = fRun == 1;
  if (fRun != 1) fDoSnowSeeds = false;
  if (!timerOnLine) return;
  GoOnLine();
  if (timerBOnLine && TimerBAvailable()) GoOnLineB();
  if (queueForerunners) {
    TSkiRacerStream& s = Stream();
    // Slots are inserted at the front from the last one down, so the first slot ends at the front.
    // Example: slots 1..3 are inserted as 3, 2, 1 and come out in the order 1, 2, 3. Slots with
    // blank bibs are skipped.
    for (int slot = s.LastForerunnerIndex(); slot >= s.FirstForerunnerIndex(); --slot) {
      const TSkiRacerRecord rec = s.GetForerunnerEntry(slot);
      if (rec.GetBib().trimmed().isEmpty()) continue;
      TRacer r = NewRacer(rec, true, slot);
      r.InStartQ = true;
      fQueues[qiStart].InsertNew(0, r);
      fForerunners = true;
    }
  }
  fPushBibs = pushBibs;
  // A negative finish queue value is clamped to 0.
  fFinishQueue = std::max(0, finishQueue);
  fRacePodex = racePodex;
  // fPushBibs is set first so LinkChanged can keep it, or park it when no timer on line can show
  // bibs.
  LinkChanged();
  ShowStartGate();
  Notify([](IRaceCourseObserver& o) {
    o.QueuesChanged();
    o.StatusChanged();
  });
  AssertQueues();
}

// Closing is refused while anyone is on course or in the finish area. An empty string means
// closing is allowed.
QString TRaceCourse::CloseRefusal() const {
  if (!fQueues[qiOnCourse].IsEmpty() || !fQueues[qiFinish].IsEmpty()) return MsgText(TMsg::ConsoleCloseRefused);
  return QString();
}

bool TRaceCourse::CanClose() {
  const QString refusal = CloseRefusal();
  if (!refusal.isEmpty()) {
    Prompt().Show(TMsgType::Error, refusal);
    return false;
  }
  // Closing on line needs a confirmation naming the run. A Yes clears both the push-bib state and
  // its parked copy, so nothing is restored when a timer comes back.
  if (OnLine()) {
    if (Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::ConsoleCloseOffLine, {fRun}), TButtons::YesNo) !=
        TAnswer::Yes) {
      return false;
    }
    fPushBibs = false;
    fSavedPushBibs = false;
  }
  GoOffLine();
  GoOffLineB();
  return true;
}

// The pending batch is flushed before the timers go off line and the queues are cleared.
// TimingChanged(false) is sent only when a run was loaded.
void TRaceCourse::CloseRun() {
  FlushBatch();
  GoOffLine();
  GoOffLineB();
  for (TSortList& q : fQueues) q.Clear();
  if (fEventHandle) FileEvent().RemoveEventHandler(fEventHandle);
  fForerunners = false;
  fDoSnowSeeds = false;
  fRacePodex = false;
  const bool wasLoaded = fFormLoaded;
  fFormLoaded = false;
  fStream.reset();
  if (wasLoaded) Notify([](IRaceCourseObserver& o) { o.TimingChanged(false); });
  Notify([](IRaceCourseObserver& o) {
    o.QueuesChanged();
    o.StatusChanged();
  });
}

// ---- options

void TRaceCourse::SetStartFilter(bool on) {
  // The start filter cannot be on while dual course is.
  fOptions.StartFilter = on && !fOptions.DualCourse;
  if (HasPersistenceServer()) fOptions.Save(PersistenceServer());
}

// Dual course needs a master timer. Turning it on clears the start filter, and turning it off
// clears single run. The timer is told the result.
void TRaceCourse::SetDualCourse(bool on) {
  fOptions.DualCourse = on && fTimerIsMaster;
  if (fOptions.DualCourse) fOptions.StartFilter = false;
  if (!fOptions.DualCourse) fOptions.SingleRun = false;
  if (ITimer* timer = CurrentTimer()) timer->SetDual(fOptions.DualCourse, false);
  if (HasPersistenceServer()) fOptions.Save(PersistenceServer());
}

void TRaceCourse::SetSingleRun(bool on) {
  // Single run can only be on together with dual course.
  fOptions.SingleRun = on && fOptions.DualCourse;
  if (HasPersistenceServer()) fOptions.Save(PersistenceServer());
}

void TRaceCourse::SetPromptMode(bool on) {
  fOptions.PromptMode = on;
  if (HasPersistenceServer()) fOptions.Save(PersistenceServer());
}

// ---- the timers

bool TRaceCourse::TimerBAvailable() const {
  return CurrentTimerB() != nullptr;
}

// Only timer A gets the start and finish time lists; timer B gets none. A set factory replaces
// CreateSerial. On an exception or a null transport the status is refreshed, and the exception is
// passed on.
std::unique_ptr<TBaseSerial> TRaceCourse::MakeTransport(bool timerB) {
  QStringList* starts = timerB ? nullptr : &fStartTimes;
  QStringList* finishes = timerB ? nullptr : &fFinishTimes;
  std::unique_ptr<TBaseSerial> serial;
  try {
    serial = fTransportFactory ? fTransportFactory(starts, finishes, timerB) : CreateSerial(starts, finishes, timerB);
  } catch (...) {
    LinkChanged();
    throw;
  }
  if (!serial) LinkChanged();
  return serial;
}

// Does nothing when already on line. The micro-digit setting is applied before the transport is
// made. A failed transport leaves the console off line.
void TRaceCourse::GoOnLine() {
  if (fSerial) return;
  ApplyTimerMicroDigits();
  std::unique_ptr<TBaseSerial> serial = MakeTransport(false);
  if (!serial) return;
  SetupTransportA(*serial);
  fSerial = std::move(serial);
  if (fIgnoreWindowMs > 0) {
    // What the timer had buffered arrives first and is discarded for the window's length.
    TBaseSerial* s = fSerial.get();
    s->SetIgnoreData(true);
    // The single shot has s as its context, so if the transport is destroyed before the window
    // ends, the call is dropped.
    QTimer::singleShot(fIgnoreWindowMs, s, [s] { s->SetIgnoreData(false); });
  }
  LinkChanged();
}

// Going off line takes forerunners out of the start queue, if any were queued or are still
// waiting. The status is refreshed only if the transport was on line.
void TRaceCourse::GoOffLine() {
  const bool was = fSerial != nullptr;
  fSerial.reset();
  const std::vector<TRacer>& waiting = fQueues[qiStart].Items();
  if (fForerunners || std::any_of(waiting.begin(), waiting.end(), [](const TRacer& r) { return r.Forerunner; }))
    RemoveForerunnersFromStart();
  if (was) LinkChanged();
}

void TRaceCourse::GoOnLineB() {
  if (fSerialB) return;
  std::unique_ptr<TBaseSerial> serial = MakeTransport(true);
  if (!serial) return;
  SetupTransportB(*serial);
  fSerialB = std::move(serial);
  LinkChanged();
}

void TRaceCourse::GoOffLineB() {
  const bool was = fSerialB != nullptr;
  fSerialB.reset();
  if (was) LinkChanged();
}

// Timer A's events go to the Timer* handlers. An abort takes the console off line only when it
// comes from the current transport, so a replaced transport cannot close its successor.
void TRaceCourse::SetupTransportA(TBaseSerial& serial) {
  TTimingEventHandlers& h = serial.Handlers;
  h.OnSerialStart = [this](const QString& time, int seq) { TimerStart(time, seq); };
  h.OnSerialFinish = [this](const QString& time, int seq) { TimerFinish(time, seq); };
  h.OnSerialSplit = [this](const QString& time, int n, int seq) { TimerSplit(time, n, seq); };
  serial.OnSerialAbort = [this](TBaseSerial& sender) {
    if (&sender == fSerial.get()) GoOffLine();
  };
  fGuard.Attach(serial);
}

void TRaceCourse::SetupTransportB(TBaseSerial& serial) {
  TTimingEventHandlers& h = serial.Handlers;
  h.OnSerialStart = [this](const QString& time, int seq) { TimerBStart(time, seq); };
  h.OnSerialFinish = [this](const QString& time, int seq) { TimerBFinish(time, seq); };
  h.OnSerialSplit = [this](const QString& time, int n, int seq) { TimerBSplit(time, n, seq); };
  serial.OnSerialAbort = [this](TBaseSerial& sender) {
    if (&sender == fSerialB.get()) GoOffLineB();
  };
  fGuard.Attach(serial);
}

// Bibs can be pushed only while at least one transport on line is a USB timer.
bool TRaceCourse::PushBibsAvailable() const {
  return (fSerial && fSerial->IsUsbTimer()) || (fSerialB && fSerialB->IsUsbTimer());
}

// A request is granted only when a USB timer is on line. Any parked state is dropped, so the
// user's choice wins.
void TRaceCourse::SetPushBibs(bool on) {
  fPushBibs = on && PushBibsAvailable();
  fSavedPushBibs = false;
  if (fPushBibs) {
    ShowStartGate();
    LayoutCourse();
  }
  Notify([](IRaceCourseObserver& o) { o.StatusChanged(); });
}

void TRaceCourse::LinkChanged() {
  // Push bibs follows what the timers on line can show; its state waits while none can.
  if (PushBibsAvailable()) {
    if (fSavedPushBibs) {
      fPushBibs = true;
      fSavedPushBibs = false;
    }
  } else if (fPushBibs) {
    fSavedPushBibs = true;
    fPushBibs = false;
  }
  Notify([](IRaceCourseObserver& o) { o.StatusChanged(); });
}

void TRaceCourse::RemoveForerunnersFromStart() {
  fQueues[qiStart].RemoveForerunners();
  fForerunners = false;
  ShowStartGate();
  Notify([](IRaceCourseObserver& o) { o.QueuesChanged(); });
}

// Both timers are sent the bib at the front of the start queue (true here, false for the course
// bib in LayoutCourse). Nothing is sent while the queue is empty or pushing is off.
void TRaceCourse::ShowStartGate() {
  const TSortList& start = fQueues[qiStart];
  if (start.IsEmpty() || !fPushBibs) return;
  if (fSerial) fSerial->SetTimerBib(start[0].Bib, true);
  if (fSerialB) fSerialB->SetTimerBib(start[0].Bib, true);
}

// Sends the bib of the last on-course entry, the one ClockTick treats as longest on course.
void TRaceCourse::LayoutCourse() {
  const TSortList& course = fQueues[qiOnCourse];
  if (course.IsEmpty() || !fPushBibs) return;
  const QString bib = course[course.Count() - 1].Bib;
  if (fSerial) fSerial->SetTimerBib(bib, false);
  if (fSerialB) fSerialB->SetTimerBib(bib, false);
}

void TRaceCourse::PostEventToSerial(const QString& text) {
  if (fSerial) fSerial->SendString(text);
}

// Acts only while podex is on, a callback is set, the racer is not a forerunner and the bib is a
// positive integer. The run times are copied, so marking the copy Timed leaves the stream's record
// as it was. The record points at the local copy, which is valid only during the callback.
void TRaceCourse::UpdateLiveRacer(const TRacer& racer, bool timedCopy) {
  if (!fRacePodex || !OnLiveRacer || racer.Forerunner) return;
  const std::optional<int64_t> bib = ParseInt(racer.Bib);
  if (!bib || *bib <= 0) return;
  TSkiRacerRecord rec = Stream().GetSkiRacer(racer.Bib);
  TRunTime copy;
  copy.Copy(*rec.srRunTime);
  if (timedCopy) copy.SetRacerState(fRun, TRacerState::Timed);
  rec.srRunTime = &copy;
  OnLiveRacer(rec);
}

// ---- the queues

const TSortList& TRaceCourse::GetQueue(TQueueIndex queue) const {
  // The range is checked only by the assertion.
  GL_ASSERT(queue >= qiStart && queue <= qiFinished);
  return fQueues[queue];
}

// Returns -1 for an index outside the four queues. Only racers are searched, not forerunners.
int TRaceCourse::GetBibIndex(TQueueIndex queue, const QString& bib) const {
  if (queue < qiStart || queue > qiFinished) return -1;
  return fQueues[queue].FindBibInQ(bib, false);
}

// Returns the first queue whose found entry has the same forerunner flag, or qiNone.
TQueueIndex TRaceCourse::QueueOf(const QString& bib, bool forerunner) const {
  for (int q = qiStart; q <= qiFinished; ++q) {
    const int i = fQueues[q].FindBibInQ(bib, forerunner);
    if (i >= 0 && fQueues[q][i].Forerunner == forerunner) return static_cast<TQueueIndex>(q);
  }
  return qiNone;
}

// A race-info change only updates the run. Committed deletes are ignored. An entry is found by
// start number when it has one, and otherwise by bib, with the forerunner flag required to match.
void TRaceCourse::RacerChanged(const TFileEventRecord& event) {
  if (!fFormLoaded) return;
  if (event.Kind == fekRaceInfo) {
    fRun = RaceStateRun(event.RaceInfo.riRaceState);
    Notify([](IRaceCourseObserver& o) { o.StatusChanged(); });
    return;
  }
  if (event.Change == rcDeleteCommit) return;
  const TSkiRacerRecord& rec = event.Racer;
  const bool forerunner = event.Change == rcForerunner;
  const int startNum = forerunner ? 0 : rec.srStartNumber;
  TQueueIndex found = qiNone;
  int index = -1;
  for (int q = qiStart; q <= qiFinished && found == qiNone; ++q) {
    const int i = startNum > 0 ? fQueues[q].FindStartInQ(startNum) : fQueues[q].FindBibInQ(rec.GetBib(), true);
    if (i >= 0 && fQueues[q][i].Forerunner == forerunner) {
      found = static_cast<TQueueIndex>(q);
      index = i;
    }
  }
  // The console's own writes are announced while its event's transaction is open; anything
  // else (another window, also while one of the console's questions is open) is a change from
  // elsewhere.
  const bool outside = fEvent == nullptr || !fEvent->Writing();
  if (found != qiNone) {
    TRacer& r = fQueues[found][index];
    RacerFromRecord(r, rec, found);
    // Only changes from elsewhere move a racer between queues. The console's own writes only
    // refresh the entry.
    if (outside && !forerunner) PlaceByState(rec, found, index);
    // The start gate is refreshed when the change hits one of the first two start positions.
    if (found == qiStart && index <= 1) ShowStartGate();
  } else if (!forerunner && !rec.srIsHidden && rec.srRunTime) {
    // A racer added during the run.
    if (outside || QueueForState(rec.srRunTime->GetRacerState(fRun)) == qiStart) {
      PlaceByState(rec, qiNone, -1);
      found = QueueOf(rec.GetBib(), false);
      if (found == qiStart && fQueues[qiStart].Count() <= 2) ShowStartGate();
    }
  }
  if (found != qiNone && !forerunner && fRacePodex && OnLiveRacer) {
    const std::optional<int64_t> bib = ParseInt(rec.GetBib());
    if (bib && *bib > 0) OnLiveRacer(rec);
  }
  // Observers hear only about changes from elsewhere.
  if (outside) {
    Notify([](IRaceCourseObserver& o) {
      o.QueuesChanged();
      o.StatusChanged();
    });
  }
}

// Moves a racer only between the start, the finished list and no queue. The course and finish area
// are never changed here. A deleted record wants qiNone, so it is taken out and dropped. Example:
// a finished racer set back to DNS moves to the start queue.
void TRaceCourse::PlaceByState(const TSkiRacerRecord& record, TQueueIndex found, int index) {
  if (!record.srRunTime) return;
  const TQueueIndex want = record.srIsDeleted ? qiNone : QueueForState(record.srRunTime->GetRacerState(fRun));
  const auto movable = [](TQueueIndex q) { return q == qiStart || q == qiFinished || q == qiNone; };
  if (want == found || !movable(want) || !movable(found)) return;
  TRacer r;
  if (found == qiNone) {
    r = NewRacer(record, false, 0);
  } else {
    r = fQueues[found].Take(index);
  }
  if (want == qiNone) return;
  RacerFromRecord(r, record, want);
  r.InStartQ = want == qiStart;
  fQueues[want].AddNew(r);
}

void TRaceCourse::Reconcile() {
  // Where each racer's entry is now (bibs in upper case).
  std::map<QString, TQueueIndex> where;
  for (int q = qiStart; q <= qiFinished; ++q) {
    for (const TRacer& r : fQueues[q].Items())
      if (!r.Forerunner) where[r.Bib.toUpper()] = static_cast<TQueueIndex>(q);
  }
  TSkiRacerStream& s = Stream();
  const int count = s.NumberOfRacers();
  QSet<QString> live;
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord rec = s.GetRaceEntry(i);
    if (rec.srIsDeleted || !rec.srRunTime) continue;
    const QString bib = rec.GetBib().trimmed();
    live.insert(bib.toUpper());
    const auto it = where.find(bib.toUpper());
    const TQueueIndex found = it == where.end() ? qiNone : it->second;
    const TQueueIndex want = QueueForState(rec.srRunTime->GetRacerState(fRun));
    // A racer the file has on course is left alone while in the course or the finish area.
    if (found == want || (want == qiFinish && found == qiOnCourse)) continue;
    PlaceByState(rec, found, found == qiNone ? -1 : fQueues[found].FindBibInQ(bib, false));
  }
  // Who is no racer of the race any more leaves the start and the posted racers.
  for (TQueueIndex q : {qiStart, qiFinished}) {
    // Runs backwards so deleting an entry does not skip the next one.
    for (int i = fQueues[q].Count() - 1; i >= 0; --i) {
      const TRacer& r = fQueues[q][i];
      if (!r.Forerunner && !live.contains(r.Bib.toUpper())) fQueues[q].Delete(i);
    }
  }
}

void TRaceCourse::RestoreSnowSeeds() {
  fQueues[qiStart].RestoreSnowSeeds();
  fDoSnowSeeds = false;
  ShowStartGate();
  Notify([](IRaceCourseObserver& o) {
    o.QueuesChanged();
    o.StatusChanged();
  });
}

// ---- the clock and the displays

void TRaceCourse::SetClockRunning(bool running) {
  if (running) {
    fClockTimer.start();
  } else {
    fClockTimer.stop();
  }
}

void TRaceCourse::ClockTick() {
  // Seconds are counted since construction, and the rest runs once per new second.
  const qint64 seconds = fStartTime.secsTo(fClock.Now());
  if (seconds == fSeconds) return;
  fSeconds = seconds;
  // Off line, the warning flips every second. Back on line, a red warning is flipped once more to
  // off and then stays off.
  if (!OnLine() || fWarningRed) {
    fWarningRed = !fWarningRed;
    Notify([](IRaceCourseObserver& o) { o.StatusChanged(); });
  }
  for (TQueueIndex q : {qiOnCourse, qiFinish}) {
    // Racers on course and in the finish area gain one second each tick.
    for (int i = 0; i < fQueues[q].Count(); ++i) ++fQueues[q][i].OnCourseTime;
  }
  if (fFormLoaded) Notify([](IRaceCourseObserver& o) { o.ClockTicked(); });

  // The running time of the racer longest on course.
  if (!fSerial) return;
  const TSortList& course = fQueues[qiOnCourse];
  // The running time is shown when a display option is on, forerunners are not being timed unless
  // their time may be shown, and someone is on course. Example: 75 s becomes 75/86400 day, shown
  // without decimals. The scoreboard is blanked once when showing stops.
  const bool show = (fDisplayRunTime || fOneBoard) && (!fForerunners || fDisplayForerunner) && !course.IsEmpty();
  if (show) {
    const TRacer& r = course[course.Count() - 1];
    // Returning here leaves fBlankScoreboard unchanged, so no blanking is sent for this tick.
    if (r.Forerunner && !fDisplayForerunner) return;
    fSerial->SendToScoreboard(RunTimeToStrDigits(r.OnCourseTime / 86400.0, 0) + QStringLiteral(".  "), r.Bib,
                              QString(), false);
    fBlankScoreboard = true;
  } else if (fBlankScoreboard) {
    fSerial->SendToScoreboard(QString(), QString(), QString(), false);
    fBlankScoreboard = false;
  }
}

// Seconds are turned into a fraction of a day and shown with two decimals.
QString TRaceCourse::OnCourseText(int seconds) {
  return RunTimeToStrDigits(seconds / 86400.0, 2);
}

void TRaceCourse::ReadDisplaySettings() {
  using namespace Settings::SetupDialog;
  if (!HasPersistenceServer()) return;
  IPersistenceServer& store = PersistenceServer();
  fDisplayRunTime = ReadSetting(store, DisplayRunningTime);
  fOneBoard = ReadSetting(store, OneScoreboard);
  // Forerunner times are not shown for a race already scored, but only when a stream is open.
  fDisplayForerunner = ReadSetting(store, DisplayForerunnerTime) && !(fStream && Stream().RaceInfo().riScored);
}

QString TRaceCourse::Caption() const {
  const QString caption = MsgText(TMsg::ConsoleCaption);
  if (OnLine()) return FormatMsg(TMsg::ConsoleCaptionOnLine, {caption, fRun});
  return FormatMsg(TMsg::ConsoleCaptionOffLine, {caption});
}

QString TRaceCourse::StatusText(int panel) const {
  switch (panel) {
    case 0: {
      // Panel 0 counts racers, not forerunners. Example: 12 of 40 racers posted to the finished
      // list.
      int total = 0;
      for (const TSortList& q : fQueues) {
        for (const TRacer& r : q.Items()) total += r.Forerunner ? 0 : 1;
      }
      int posted = 0;
      for (const TRacer& r : fQueues[qiFinished].Items()) posted += r.Forerunner ? 0 : 1;
      return FormatMsg(TMsg::ConsoleThroughCourse, {posted, total});
    }
    case 1:
      return FormatMsg(TMsg::ConsoleRunPanel, {fRun});
    case 2:
      return MsgText(OnLine() ? TMsg::ConsoleTimerOnLine : TMsg::ConsoleTimerOffLine);
    case 3:
      if (!OnLine()) return QString();
      if (fForerunners) return MsgText(TMsg::ConsoleTimingForerunners);
      if (fDoSnowSeeds) return MsgText(TMsg::ConsoleTimingSnowSeeds);
      return MsgText(TMsg::ConsoleTimingRacers);
    default:
      return QString();
  }
}

// ---- the check

QStringList TRaceCourse::CheckQueues() {
  QStringList problems;
  if (!fFormLoaded) return problems;
  struct TSeen {
    int count = 0;
    TQueueIndex queue = qiNone;
  };
  std::map<QString, TSeen> seen;  // by bib, upper case
  for (int q = qiStart; q <= qiFinished; ++q) {
    for (const TRacer& r : fQueues[q].Items()) {
      if (r.Forerunner) continue;
      TSeen& s = seen[r.Bib.trimmed().toUpper()];
      ++s.count;
      s.queue = static_cast<TQueueIndex>(q);
    }
  }
  TSkiRacerStream& st = Stream();
  const int count = st.NumberOfRacers();
  for (int i = 1; i <= count; ++i) {
    const TSkiRacerRecord rec = st.GetRaceEntry(i);
    if (rec.srIsDeleted || !rec.srRunTime) continue;
    const QString bib = rec.GetBib().trimmed();
    const auto it = seen.find(bib.toUpper());
    const TSeen s = it == seen.end() ? TSeen{} : it->second;
    if (it != seen.end()) seen.erase(it);
    if (s.count > 1) {
      problems << FormatMsg(TMsg::ConsoleQueueTwice, {bib, s.count});
      continue;
    }
    const TQueueIndex want = QueueForState(rec.srRunTime->GetRacerState(fRun));
    // The file's on-course state agrees with either the course or the finish area and is named as
    // on course. NPS agrees only with being in no queue.
    const bool agrees = want == qiFinish ? (s.queue == qiOnCourse || s.queue == qiFinish) : s.queue == want;
    if (!agrees) {
      const QString fileSide = want == qiFinish ? QueueName(qiOnCourse) : QueueName(want);
      problems << FormatMsg(TMsg::ConsoleQueueMismatch, {bib, fileSide, QueueName(s.queue)});
    }
  }
  for (const auto& [bib, s] : seen) problems << FormatMsg(TMsg::ConsoleQueueNoRacer, {bib});
  return problems;
}

// In release builds nothing is checked. In debug builds the problems are joined with spaces into
// one assertion failure.
void TRaceCourse::AssertQueues() {
#ifndef NDEBUG
  const QStringList problems = CheckQueues();
  if (!problems.isEmpty()) GatelogAssertFailed(qPrintable(problems.join(QStringLiteral(" "))), __FILE__, __LINE__);
#endif
}
