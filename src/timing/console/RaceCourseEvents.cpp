// The timing console's timing events: starts, splits and finishes of timer A with the questions
// of timer master mode, the posts of the finish area with dual-course partners, and the timer
// log of timer A and timer B; each one event with one transaction (RaceCourseEvent.h).
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/FileEvent.h"
#include "eventdata/RaceTypes.h"
#include "timing/console/RaceCourse.h"
#include "timing/console/RaceCourseEvent.h"
#include "timing/transport/BaseSerial.h"

namespace {

// Each row of the timer log is stored and searched under one of these labels. Finish compares a
// row's label with kTimerA to decide whether to count it in LoggedA or LoggedB.
const QString kTimerA = QStringLiteral("A");
const QString kTimerB = QStringLiteral("B");

// The time of day of an impulse's text; NoTime when it is none.
TDateTime TodOf(const QString& value) {
  // Text that is not a valid run time gives NoTime. Callers then test tod < 0 to skip the log row
  // and the start filter.
  return IsValidRunTime(value) ? StrToRunTime(value) : NoTime;
}

// How far apart two times of day lie, the shorter way round midnight.
TDateTime TodDistance(TDateTime a, TDateTime b) {
  // Times of day are fractions of a day. For a = 0.999 and b = 0.001, d is 0.998 and 1 - d is
  // 0.002, so the result is 0.002 days, measured across midnight.
  const TDateTime d = std::fabs(a - b);
  return std::min(d, 1.0 - d);
}

QString SplitText(int n) {
  // Gives the text that reports and ignore messages use for a split event, for example "split 2".
  return QStringLiteral("split %1").arg(n);
}

TTimerDataEvent SplitEvent(int n) {
  // Split n maps to the enumerator n - 1 places after tdeSplit1. Every caller first keeps n within
  // 1..5.
  return static_cast<TTimerDataEvent>(tdeSplit1 + n - 1);
}

}  // namespace

// ---- one event

TRaceCourse::TEvent::TEvent(TRaceCourse& course)
    : fCourse(course),
      fOuter(course.fEvent),
      fForerunners(course.fForerunners),
      fDoSnowSeeds(course.fDoSnowSeeds),
      fLastFilteredStart(course.fLastFilteredStart) {
  // This is a snapshot of every queue. Fail copies it back, together with the three flags above,
  // when the event fails.
  for (int q = 0; q < kQueueCount; ++q) fQueues[static_cast<size_t>(q)] = course.fQueues[q];
  // Events chain through fOuter. Finish, Fail and the destructor each put the previous event back
  // in fEvent.
  course.fEvent = this;
}

TRaceCourse::TEvent::~TEvent() {
  // An event that was neither finished nor failed is failed with no message. Its writes are rolled
  // back and the queues restored, but nothing is reported.
  if (!fDone) Fail(QString());
  fCourse.fEvent = fOuter;
}

void TRaceCourse::TEvent::SetImpulse(const QString& time, const QString& eventText) {
  // Report uses fTime when withTime is set. Ignore and Fail use fEventText.
  fTime = time;
  fEventText = eventText;
}

void TRaceCourse::TEvent::LogImpulse(const QString& timer, TTimerDataEvent event, TDateTime tod) {
  // This only records the row. Write() writes it after opening the transaction, or Finish does so
  // if the event never wrote anything.
  fLog = TLog{timer, event, tod};
}

TSkiRacerStream& TRaceCourse::TEvent::Write() {
  TSkiRacerStream& s = fCourse.Stream();
  if (!fWriting) {
    // A backlog shares one transaction only if it already opened it, or if nobody else holds one.
    // A savepoint per event lets Fail undo this event alone.
    if (fCourse.fBatch.active && (fCourse.fBatch.open || !s.InTransaction())) {
      // A backlog's events share one transaction; each is undone alone.
      fCourse.OpenBatch();
      s.Savepoint(kEventSavepoint);
      fInBatch = true;
    } else {
      // The event commits or rolls back only when it began the transaction itself.
      fOwnTransaction = !s.InTransaction();
      s.StartTransaction();
    }
    fWriting = true;
    // From this point the held prompt catches the event's messages until Finish or Fail. Any
    // question asserts.
    fPromptScope.emplace(fHeldPrompt);
  }
  // The log row is written once, on the first Write(). This comes before any racer write the
  // caller makes with the returned stream.
  if (fLog && !fLogWritten) {
    fLogWritten = true;
    const int raceID = s.RaceID();
    // A line sent again (the same impulse, within the log's own 1 ms) that the log's owner
    // assigned to a racer keeps its racer: it is not logged again.
    const bool assigned =
        fLog->timer == kTimerA &&
        s.FindLoggedTime(raceID, fCourse.fRun, kTimerA, fLog->event, fLog->tod, kTimerAMargin) >= 0;
    // Only timer A checks this here. LogTimerB checks its own impulses in both runs before it ever
    // calls Write().
    if (!assigned) {
      TTimerDataRecord r;
      r.Init(raceID, -1, fCourse.fRun, fLog->timer, fLog->event, fLog->tod, nullptr);
      s.LogTimerData(r);
      // Only a row that was actually written counts toward LoggedA or LoggedB in Finish.
      fLogRow = true;
    }
  }
  return s;
}

void TRaceCourse::TEvent::Touch(const TRacer& racer) {
  // Racers are keyed by bib and forerunner flag, so a forerunner and a racer who share a bib are
  // told separately. Duplicates are dropped.
  const std::pair<QString, bool> key{racer.Bib, racer.Forerunner};
  if (std::find(fTouched.begin(), fTouched.end(), key) == fTouched.end()) fTouched.push_back(key);
}

void TRaceCourse::TEvent::After(std::function<void()> action) {
  // These run in order, only after the event is committed. In a backlog, they run after FlushBatch
  // commits.
  fAfter.push_back(std::move(action));
}

void TRaceCourse::TEvent::Report(const QString& event, const QString& bib, const QString& result, bool withTime) {
  // withTime false leaves the time empty. A post of its own, with no impulse, uses this.
  fReports.push_back({withTime ? fTime : QString(), event, bib, result});
}

void TRaceCourse::TEvent::Ignore(const QString& reason) {
  // Ignore returns normally, so RunEvent still calls Finish, and Finish writes the impulse's log
  // row.
  Report(fEventText, QString(), FormatMsg(TMsg::ConsoleIgnored, {reason}));
}

void TRaceCourse::TEvent::Error(const QString& message) {
  // An error does not fail the event. It is shown with the other messages once the event is
  // written.
  fErrors << message;
}

void TRaceCourse::TEvent::Finish() {
  // An ignored event never called Write(). Its log row is written here.
  if (fLog && !fLogWritten) Write();
  if (fWriting) {
    TSkiRacerStream& s = fCourse.Stream();
    if (fInBatch) {
      // Inside a backlog, only the savepoint is released. The commit waits for FlushBatch.
      s.ReleaseSavepoint(kEventSavepoint);
    } else if (fOwnTransaction && s.InTransaction()) {
      s.CommitRaceInfo();
    }
    fWriting = false;
    // The held prompt is removed before the written actions run, so their messages reach the
    // operator directly.
    fPromptScope.reset();
  }
  fDone = true;
  fCourse.fEvent = fOuter;
  // Counts only a row this event wrote. FlushBatch puts the counters back from its snapshot if the
  // backlog's commit fails.
  if (fLogRow) ++(fLog->timer == kTimerA ? fCourse.fLoggedA : fCourse.fLoggedB);
  Written(TakeWritten());
}

std::function<void()> TRaceCourse::TEvent::TakeWritten() {
  // The lambda takes the event's actions, reports and held messages, so it can run after the
  // TEvent is gone. This happens when FlushBatch runs it.
  return [course = &fCourse, after = std::move(fAfter), reports = std::move(fReports),
          held = std::move(fHeldPrompt.fHeld), errors = fErrors]() mutable {
    // What follows the written event cannot undo it: a failure here is only shown.
    for (const auto& action : after) {
      try {
        // Only EGatelogError is turned into a shown error. Any other exception leaves the lambda.
        action();
      } catch (const EGatelogError& e) {
        errors << e.Message();
      }
    }
    // The order is: actions, reports, held messages, errors, and then one QueuesChanged and
    // StatusChanged for the whole event.
    for (const TConsoleReport& r : reports) course->Notify([&](IRaceCourseObserver& o) { o.Report(r); });
    for (const auto& [type, text] : held) Prompt().Show(type, text);
    for (const QString& e : errors) Prompt().Show(TMsgType::Error, e);
    course->Notify([](IRaceCourseObserver& o) {
      o.QueuesChanged();
      o.StatusChanged();
    });
  };
}

void TRaceCourse::TEvent::Written(std::function<void()> done) {
  if (fInBatch) {
    // Once the backlog's transaction is committed.
    for (const auto& t : fTouched) fCourse.fBatch.touched.push_back(t);
    fCourse.fBatch.pending.push_back(std::move(done));
  } else {
    // Outside a backlog, the event is already committed. What it does once written runs at once.
    done();
  }
}

void TRaceCourse::TEvent::Fail(const QString& message) {
  // The prompt scope is dropped first, so Announce and Reconcile never run under the held prompt.
  fPromptScope.reset();
  if (fWriting) {
    fWriting = false;
    try {
      TSkiRacerStream& s = fCourse.Stream();
      if (fInBatch) {
        // Inside a backlog, only this event is undone. Earlier events of the backlog stay in the
        // open transaction.
        s.RollbackToSavepoint(kEventSavepoint);
      } else if (fOwnTransaction && s.InTransaction()) {
        s.RollbackRaceInfo();
      }
    } catch (const std::exception&) {
      // The failure that brought us here is the one to show.
    }
  }
  // Puts back the queues and flags captured in the constructor. The log counters need no restore
  // here, because only Finish raises them.
  for (int q = 0; q < kQueueCount; ++q) fCourse.fQueues[q] = fQueues[static_cast<size_t>(q)];
  fCourse.fForerunners = fForerunners;
  fCourse.fDoSnowSeeds = fDoSnowSeeds;
  fCourse.fLastFilteredStart = fLastFilteredStart;
  // The racer list's listeners saw the rolled-back writes through change notifications. They are
  // now told the file's values.
  fCourse.Announce(fTouched);
  try {
    // During the event's questions, changes from elsewhere may have moved racers that the restored
    // snapshot no longer reflects. Reconcile places them by their state in the file.
    fCourse.Reconcile();
  } catch (const std::exception&) {
    // A file that cannot be read now is reported by the failure itself.
  }
  fDone = true;
  fCourse.fEvent = fOuter;
  // The silent failure from the destructor stops here.
  if (message.isEmpty()) return;
  // The failure replaces everything the event meant to do: one ignored report and one error
  // message. In a backlog, both wait for the commit.
  fReports.clear();
  fAfter.clear();
  fErrors = QStringList{message};
  Report(fEventText, QString(), FormatMsg(TMsg::ConsoleIgnored, {message}));
  Written(TakeWritten());
}

void TRaceCourse::Announce(const std::vector<std::pair<QString, bool>>& touched) {
  // The other listeners (the main window) saw the rolled-back writes: they are told the racers
  // and the race as the file has them again.
  try {
    TSkiRacerStream& s = Stream();
    TSkiRacerDB& db = s.SkiRacerDB();
    IFileEvent* notifier = db.GetFileEvent();
    // Without a change notifier, nobody is told anything.
    if (!notifier) return;
    const TFISRaceInfoRecord info = s.ReadRaceInfo();
    TFileEventRecord race;
    race.Kind = fekRaceInfo;
    race.RaceInfo = info.friRaceInfo;
    race.FValue = info.friFValue;
    // The race's record is posted before its racers.
    notifier->PostEvent(race);
    for (const auto& [bib, forerunner] : touched) {
      TFileEventRecord e;
      e.Kind = fekRacer;
      if (forerunner) {
        // Scans the forerunner slots for a trimmed, case-insensitive bib match. If there is no
        // match, e.Index keeps its default.
        for (int slot = s.FirstForerunnerIndex(); slot <= s.LastForerunnerIndex(); ++slot) {
          if (s.GetForerunnerEntry(slot).GetBib().trimmed().compare(bib, Qt::CaseInsensitive) == 0) e.Index = slot;
        }
        // Read last: the slots' run times live until the next read.
        e.Racer = s.GetForerunner(bib);
        e.Racer.srIsHidden = true;
        e.Change = rcForerunner;
      } else {
        e.Racer = s.GetSkiRacer(bib);
        // A deleted racer is sent hidden.
        e.Racer.srIsHidden = e.Racer.srIsDeleted;
        e.Index = s.SkiRacerIndex(bib);
        e.Change = rcUpdated;
      }
      // The record points at a local copy of the run time that lives through PostEvent. The next
      // read in the loop cannot change what was posted.
      TRunTime copy;
      if (e.Racer.srRunTime) copy.Copy(*e.Racer.srRunTime);
      e.Racer.srRunTime = &copy;
      notifier->PostEvent(e);
    }
  } catch (const std::exception&) {
    // A file that cannot be read now is reported by the failure itself.
  }
}

void TRaceCourse::TEvent::THeldPrompt::Show(TMsgType type, const QString& text) {
  // Kept until the event is written, then shown by the lambda from TakeWritten.
  fHeld.emplace_back(type, text);
}

TAnswer TRaceCourse::TEvent::THeldPrompt::Ask(TMsgType, const QString& text, TButtons) {
  // Every question of an event comes before its transaction.
  GatelogAssertFailed(qPrintable(QStringLiteral("question inside a timing event's transaction: ") + text),
                      __FILE__, __LINE__);
}

// ---- a backlog in one transaction

// Commits the backlog's transaction before anything is shown or asked: no question is asked,
// no message waits for the operator, while it is open.
class TRaceCourse::TFlushPrompt : public IPrompt {
 public:
  // Installed for the length of a backlog by BeginBatch. next is the prompt that was current then.
  TFlushPrompt(TRaceCourse& course, IPrompt& next) : fCourse(course), fNext(next) {}
  void Show(TMsgType type, const QString& text) override {
    // FlushBatch returns at once when no transaction is open, so a backlog that has written
    // nothing shows the message directly.
    fCourse.FlushBatch();
    fNext.Show(type, text);
  }
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override {
    fCourse.FlushBatch();
    return fNext.Ask(type, text, buttons);
  }
  TAnswer AskHelp(TMsgType type, const QString& text, TButtons buttons, int helpContext) override {
    fCourse.FlushBatch();
    return fNext.AskHelp(type, text, buttons, helpContext);
  }

 private:
  TRaceCourse& fCourse;
  IPrompt& fNext;
};

void TRaceCourse::BeginBatch() {
  // Nesting is flat: a second BeginBatch does nothing. A console with no run loaded never batches.
  if (fBatch.active || !fFormLoaded) return;
  fBatch.active = true;
  fBatch.prompt = std::make_unique<TFlushPrompt>(*this, Prompt());
  // The scope makes the flush prompt current. Every Prompt() call during the backlog goes through
  // it.
  fBatch.promptScope = std::make_unique<TScopedPrompt>(*fBatch.prompt);
}

void TRaceCourse::EndBatch() {
  if (!fBatch.active) return;
  fBatch.active = false;
  // The scope goes before the prompt it refers to. FlushBatch then shows its messages through the
  // previous prompt.
  fBatch.promptScope.reset();
  fBatch.prompt.reset();
  FlushBatch();
  // Checked once, after the whole backlog, not after each of its events.
  AssertQueues();
}

void TRaceCourse::OpenBatch() {
  if (fBatch.open) return;
  // The snapshot is taken at the backlog's first write. It includes the log counters, because
  // events already finished in the backlog have raised them.
  for (int q = 0; q < kQueueCount; ++q) fBatch.queues[static_cast<size_t>(q)] = fQueues[q];
  fBatch.forerunners = fForerunners;
  fBatch.doSnowSeeds = fDoSnowSeeds;
  fBatch.lastFilteredStart = fLastFilteredStart;
  fBatch.loggedA = fLoggedA;
  fBatch.loggedB = fLoggedB;
  // Every event of the backlog writes inside this one transaction, each in its own savepoint.
  Stream().StartTransaction();
  fBatch.open = true;
}

void TRaceCourse::FlushBatch() {
  if (!fBatch.open) return;
  // Cleared before the commit, so a flush prompt reached from the pending actions or the error
  // message returns at once.
  fBatch.open = false;
  std::vector<std::function<void()>> pending = std::move(fBatch.pending);
  fBatch.pending.clear();
  std::vector<std::pair<QString, bool>> touched = std::move(fBatch.touched);
  fBatch.touched.clear();
  try {
    // A failure here undoes every event of the backlog, including those that already finished.
    Stream().CommitRaceInfo();
  } catch (const EGatelogError& e) {
    // Nothing of the backlog is written: its events are undone together.
    try {
      Stream().RollbackRaceInfo();
    } catch (const std::exception&) {
      // The failed commit is the one to show.
    }
    // Puts back the queues, flags and counters as they were at OpenBatch.
    for (int q = 0; q < kQueueCount; ++q) fQueues[q] = fBatch.queues[static_cast<size_t>(q)];
    fForerunners = fBatch.forerunners;
    fDoSnowSeeds = fBatch.doSnowSeeds;
    fLastFilteredStart = fBatch.lastFilteredStart;
    fLoggedA = fBatch.loggedA;
    fLoggedB = fBatch.loggedB;
    Announce(touched);
    try {
      Reconcile();
    } catch (const std::exception&) {
      // The failed commit is the one to show.
    }
    // One error is shown for the whole backlog. None of its pending actions run.
    Prompt().Show(TMsgType::Error, e.Message());
    Notify([](IRaceCourseObserver& o) {
      o.QueuesChanged();
      o.StatusChanged();
    });
    return;
  }
  // Runs each finished event's written lambda, in the order the events finished.
  for (auto& done : pending) done();
}

void TRaceCourse::RunEvent(const std::function<void(TEvent&)>& body) {
  // With no run loaded, events and commands do nothing.
  if (!fFormLoaded) return;
  // A direct call (a command, a test) takes its turn like the transports' lines.
  TDispatchGuard::TScope turn(fGuard);
  {
    // The inner block destroys the TEvent, which restores fEvent, before the queues are checked.
    TEvent ev(*this);
    try {
      body(ev);
      // A failure from the body or from Finish's commit reaches Fail with its message.
      ev.Finish();
    } catch (const EGatelogError& e) {
      ev.Fail(e.Message());
    } catch (const std::exception& e) {
      ev.Fail(QString::fromUtf8(e.what()));
    }
  }
  AssertQueues();
}

// ---- start

TDateTime TRaceCourse::TimerAImpulse(TEvent& ev, const QString& value, const QString& eventText,
                                     TTimerDataEvent event, bool manual) {
  ev.SetImpulse(value, eventText);
  const TDateTime tod = TodOf(value);
  // The operator's manual impulses and unreadable times get no log row, but the event still goes
  // on.
  if (!manual && tod >= 0) ev.LogImpulse(kTimerA, event, tod);
  return tod;
}

bool TRaceCourse::StartFiltered(TDateTime tod) const {
  // With no readable time, or no start let through yet, nothing is filtered.
  if (tod < 0 || fLastFilteredStart < 0) return false;
  // How long after the last start this one came (across midnight as a run does).
  TDateTime since = tod - fLastFilteredStart;
  // If the last pass was 0.99999 and this start is 0.00001, since is -0.99998 and becomes 0.00002
  // days, about 1.7 s, when that is within MidnightWindow. This is below the 3 s window, so the
  // start is filtered.
  if (since < 0 && since + 1.0 < MidnightWindow) since += 1.0;
  return since >= 0 && since < kStartFilterWindow;
}

void TRaceCourse::TimerStart(const QString& value, int sequence, TImpulseSource source) {
  const bool manual = source == TImpulseSource::Manual;
  RunEvent([&](TEvent& ev) {
    const TDateTime tod = TimerAImpulse(ev, value, QStringLiteral("start"), tdeStart, manual);
    TSortList& start = fQueues[qiStart];
    // An empty start queue ignores the start. Its log row is still written.
    if (start.IsEmpty()) return ev.Ignore(MsgText(TMsg::ConsoleNobodyAtStart));
    if (fOptions.StartFilter) {
      if (StartFiltered(tod)) return ev.Ignore(MsgText(TMsg::ConsoleStartFiltered));
      // Only a start that is let through moves the filter's window. Fail puts this value back.
      if (tod >= 0) fLastFilteredStart = tod;
    }
    const QDateTime now = fClock.Now();
    const QString seqBib = QString::number(sequence);
    // In dual course, a timer number that is already on course is refused.
    if (fOptions.DualCourse && sequence > 0 && fQueues[qiOnCourse].FindBibInQ(seqBib, false) >= 0)
      return ev.Ignore(FormatMsg(TMsg::ConsoleRacerOnCourseAlready, {sequence}));
    // A positive sequence number is matched as bib text against the gate racer. When the gate
    // holds a forerunner, no matching is done.
    if (sequence > 0 && !start[0].Forerunner && start[0].Bib.compare(seqBib, Qt::CaseInsensitive) != 0) {
      // The numbered racer waits behind the gate, and the operator is asked whether to move him
      // ahead. Answering No starts the gate racer instead.
      if (!fOptions.DualCourse && start.FindBibInQ(seqBib, false) >= 0) {
        const TAnswer a = Prompt().Ask(TMsgType::Confirmation,
                                       FormatMsg(TMsg::ConsoleInsertAtStart, {start[0].Bib, sequence}),
                                       TButtons::YesNo);
        if (a == TAnswer::Yes) {
          // Searched again, because the queue may have changed while the question was open.
          const int i = start.FindBibInQ(seqBib, false);
          if (i < 0) {
            Prompt().Show(TMsgType::Error, FormatMsg(TMsg::ConsoleNoLongerInStartArea, {seqBib}));
            return ev.Ignore(FormatMsg(TMsg::ConsoleNotBroughtToStart, {sequence}));
          }
          start.Move(i, 0);
        }
      } else if (!BringToStart(seqBib, ev)) {
        return ev.Ignore(FormatMsg(TMsg::ConsoleNotBroughtToStart, {sequence}));
      }
    }

    // The gate racer, at index 0, starts.
    TRacer r = start.Take(0);
    TSortList& course = fQueues[qiOnCourse];
    // A dual-course racer who left the left course after the one racer on course belongs
    // behind him: that one is expected first at the finish.
    const bool behind = fOptions.DualCourse && course.Count() == 1 && fSerial &&
                        sequence == fSerial->Filter().LastLeftSequence();
    // The entry is reset for this run. Its times come from the clock reading and the impulse.
    r.NetTime[fRun] = QStringLiteral("0.00");
    r.OnCourseTime = static_cast<int>(now.secsTo(fClock.Now()));
    r.SequenceNum = sequence;
    r.SplitTime.clear();
    r.SplitNumber = 0;
    r.StartTime = now;
    r.StartTOD = tod;
    r.FinishTOD = NoTime;
    r.InStartQ = false;
    // InsertNew(0) puts the racer at the front, the far end from the next finisher. TimerFinish
    // takes the last entry.
    if (behind) {
      course.AddNew(r);
    } else {
      course.InsertNew(0, r);
    }
    // The first real racer ends forerunner timing. Once forerunners are done, the first racer who
    // is not a snow seed ends snow-seed order.
    if (fForerunners && !r.Forerunner) {
      start.RemoveForerunners();
      fForerunners = false;
    } else if (fDoSnowSeeds && !fForerunners && !r.IsSnowSeed) {
      start.RestoreSnowSeeds();
      fDoSnowSeeds = false;
    }
    ev.Touch(r);
    // The write comes after every question. It opens the transaction and writes the log row first.
    ev.Write().SetStartTime(r.Bib, r.Forerunner, value, fRun);
    const QString bib = r.Bib;
    ev.Report(QStringLiteral("start"), bib, MsgText(TMsg::ConsoleOnCourse));
    // The lambda captures the bib and the value by copy, because r and the handler's arguments are
    // gone by the time it runs.
    ev.After([this, bib, value, manual] {
      ShowStartGate();
      LayoutCourse();
      PostEventToSerial(manual ? FormatMsg(TMsg::PeerManualStart, {bib, value})
                               : FormatMsg(TMsg::PeerTimerStart, {bib}));
    });
  });
}

bool TRaceCourse::BringToStart(const QString& bib, TEvent& ev) {
  TSortList& start = fQueues[qiStart];
  const auto inserted = [&] {
    // The peer is told the bib that now stands in the gate after the move.
    const QString gate = start[0].Bib;
    ev.After([this, gate] { PostEventToSerial(FormatMsg(TMsg::PeerInsert, {gate})); });
    return true;
  };
  // Whether forerunners count in the search follows fForerunners.
  const int waiting = start.FindBibInQ(bib, fForerunners);
  if (waiting >= 0) {
    start.Move(waiting, 0);
    return inserted();
  }
  // A racer on course or in the finish area has to be posted before he can start again.
  if (fQueues[qiOnCourse].FindBibInQ(bib, false) >= 0 || fQueues[qiFinish].FindBibInQ(bib, false) >= 0) {
    Prompt().Show(TMsgType::Error, FormatMsg(TMsg::ConsoleRerunNeedsPost, {bib}));
    return false;
  }
  TSortList& finished = fQueues[qiFinished];
  // A bib found in no queue is offered as a new racer.
  if (finished.FindBibInQ(bib, false) < 0) {
    if (Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::ConsoleAddNewRacer, {bib}), TButtons::YesNo) !=
        TAnswer::Yes) {
      return false;
    }
    // The racer dialog adds him; the change notification appends him to the start queue.
    if (!OnAddRacer || !OnAddRacer(bib)) return false;
    const int added = start.FindBibInQ(bib, false);
    if (added < 0) return false;
    start.Move(added, 0);
    return inserted();
  }
  // In dual course, a finished racer reruns without a question.
  if (!fOptions.DualCourse &&
      Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::ConsoleRerun, {bib}), TButtons::YesNo) != TAnswer::Yes) {
    return false;
  }
  // Searched again, because the question may have let a change from elsewhere move him.
  const int posted = finished.FindBibInQ(bib, false);
  if (posted < 0) {
    Prompt().Show(TMsgType::Error, FormatMsg(TMsg::ConsoleNoLongerFinished, {bib}));
    return false;
  }
  // The finished racer goes back to the start gate for the rerun.
  TRacer r = finished.Take(posted);
  r.InStartQ = true;
  start.InsertNew(0, r);
  return inserted();
}

// ---- split

void TRaceCourse::TimerSplit(const QString& value, int splitNum, int sequence) {
  RunEvent([&](TEvent& ev) {
    const QString eventText = SplitText(splitNum);
    // An out-of-range split only names the impulse. There is no log row and no report.
    if (splitNum < 1 || splitNum > 5) return ev.SetImpulse(value, eventText);
    TimerAImpulse(ev, value, eventText, SplitEvent(splitNum), false);
    TQueueIndex q = qiNone;
    int index = -1;
    // An unnumbered split goes to the racer nearest the finish who has not reached it yet. With [A
    // at split 0, B at split 2] and split 2, B is skipped and A gets it.
    if (sequence < 0) {
      const TSortList& course = fQueues[qiOnCourse];
      for (int i = course.Count() - 1; i >= 0 && index < 0; --i) {
        if (course[i].SplitNumber < splitNum) {
          q = qiOnCourse;
          index = i;
        }
      }
      if (index < 0) return ev.Ignore(FormatMsg(TMsg::ConsoleNoSplitRacer, {splitNum}));
    } else {
      // A numbered split is searched on course, then in the finish area, then among the posted
      // racers. The first match wins.
      for (TQueueIndex where : {qiOnCourse, qiFinish, qiFinished}) {
        if (index >= 0) break;
        index = fQueues[where].FindSeqInQ(sequence);
        q = where;
      }
      if (index < 0) return ev.Ignore(FormatMsg(TMsg::ConsoleNoNumberedRacer, {sequence}));
    }
    // An unreadable time was never logged (TimerAImpulse skips it), so nothing is written at all.
    if (!IsValidRunTime(value)) return ev.Ignore(MsgText(TMsg::ConsoleNotATime));
    TRacer& r = fQueues[q][index];
    r.SplitNumber = splitNum;
    // The write's change notification may replace the entry. The key finds it again afterwards.
    const uint64_t key = r.Key;
    ev.Touch(r);
    ev.Write().SetSplitTime(r.Bib, r.Forerunner, value, splitNum, fRun);
    // The change notification gave the entry its net split.
    const int now = fQueues[q].FindKey(key);
    // If the entry is gone, the report carries an empty bib.
    const TRacer racer = now >= 0 ? fQueues[q][now] : TRacer();
    ev.Report(eventText, racer.Bib, racer.SplitTime);
    ev.After([this, racer, splitNum] {
      PostEventToSerial(FormatMsg(TMsg::PeerTimerSplit, {racer.Bib, splitNum}));
      // The scoreboard gets the split only when a net split came back.
      if (!racer.SplitTime.isEmpty() && ScoreboardFor(racer)) {
        SendScoreboard([&](TBaseSerial& s) {
          s.SendToScoreboard(racer.SplitTime, racer.Bib, QString(), sbsSplitTime, splitNum);
        });
      }
    });
  });
}

// ---- finish

bool TRaceCourse::MatchFinish(int sequence) {
  TSortList& course = fQueues[qiOnCourse];
  // A tracked number moves its racer to the end, where TimerFinish takes the next finisher.
  const int tracked = course.FindSeqInQ(sequence);
  if (tracked >= 0) {
    course.Move(tracked, course.Count() - 1);
    return true;
  }
  const QString seqBib = QString::number(sequence);
  // The bib equals the number, but the racer was not tracked. The operator confirms before he is
  // moved to the end.
  if (course.FindBibInQ(seqBib, false) >= 0) {
    if (Prompt().Ask(TMsgType::Confirmation, FormatMsg(TMsg::ConsoleNotTrackedFinish, {seqBib}), TButtons::YesNo) !=
        TAnswer::Yes) {
      return false;
    }
    const int i = course.FindBibInQ(seqBib, false);
    if (i < 0) {
      Prompt().Show(TMsgType::Error, FormatMsg(TMsg::ConsoleNoLongerOnCourse, {seqBib}));
      return false;
    }
    course.Move(i, course.Count() - 1);
    return true;
  }
  // With no match, the operator may give the finish to the racer next to finish.
  const QString first = course.Last().Bib;
  if (Prompt().Ask(TMsgType::Confirmation,
                   FormatMsg(TMsg::ConsoleFinishInstead, {sequence, first}) + MsgText(TMsg::ConsoleTrackingWarning),
                   TButtons::YesNo) != TAnswer::Yes) {
    return false;
  }
  // The question may have let the course empty.
  if (course.IsEmpty()) return false;
  // On Yes, the last racer takes the finish with his sequence number set to -1.
  course.Last().SequenceNum = -1;
  return true;
}

void TRaceCourse::TimerFinish(const QString& value, int sequence, TImpulseSource source) {
  const bool manual = source == TImpulseSource::Manual;
  RunEvent([&](TEvent& ev) {
    const TDateTime tod = TimerAImpulse(ev, value, QStringLiteral("finish"), tdeFinish, manual);
    TSortList& course = fQueues[qiOnCourse];
    if (course.IsEmpty()) return ev.Ignore(MsgText(TMsg::ConsoleNobodyOnCourse));
    // Here sequence 0 counts as numbered, whereas TimerStart matches only positive numbers.
    if (sequence >= 0 && !MatchFinish(sequence))
      return ev.Ignore(FormatMsg(TMsg::ConsoleFinishNotMatched, {sequence}));

    // The last entry on course is the next to finish.
    TRacer r = course.Take(course.Count() - 1);
    r.FinishTOD = tod;
    TSortList& finish = fQueues[qiFinish];
    // The newest finisher goes to index 0, so the oldest sits at the end. With a finish queue of
    // 3, a fourth arrival posts index 3, the oldest, after this finish is written.
    finish.InsertNew(0, r);
    // The finish is written first: the racers posted to make room are posted after it, so
    // the arriving racer is never posted without his finish.
    ev.Touch(r);
    ev.Write().SetFinishTime(r.Bib, r.Forerunner, value, fRun);
    // Found again by key to read the net time that the change notification computed.
    const int now = finish.FindKey(r.Key);
    const TRacer racer = now >= 0 ? finish[now] : r;
    ev.Report(QStringLiteral("finish"), racer.Bib, racer.NetTime[fRun]);
    ev.After([this, racer, value, manual] {
      LayoutCourse();
      PostEventToSerial(manual ? FormatMsg(TMsg::PeerManualFinish, {racer.Bib, value})
                               : FormatMsg(TMsg::PeerTimerFinish, {racer.Bib}));
      if (ScoreboardFor(racer)) {
        SendScoreboard([&](TBaseSerial& s) {
          s.SendToScoreboard(racer.NetTime[fRun], racer.Bib, QString(), true);
          // Run 2 also shows the combined time when there is one.
          if (fRun == 2 && !racer.Combined.isEmpty())
            s.SendToScoreboard(racer.Combined, racer.Bib, QString(), sbsTotalTime, 0);
        });
      }
      // The live-results racer gets the finish as timed.
      UpdateLiveRacer(racer, true);
    });
    while (fFinishQueue > 0 && finish.Count() > fFinishQueue) PostInEvent(finish.Count() - 1, ev, value);
  });
}

bool TRaceCourse::ScoreboardFor(const TRacer& racer) const {
  // The scoreboard is sent only through timer A's transport. Forerunners appear only when the
  // settings allow them.
  return fSerial && (!racer.Forerunner || fDisplayForerunner);
}

void TRaceCourse::SendScoreboard(const std::function<void(TBaseSerial&)>& send) {
  if (fSerial) send(*fSerial);
}

// ---- posting

void TRaceCourse::PostRacer(int index) {
  RunEvent([&](TEvent& ev) {
    ev.SetImpulse(QString(), QStringLiteral("post"));
    // An index outside the finish area ends the post with no write and no report.
    if (index < 0 || index >= fQueues[qiFinish].Count()) return;
    // An empty time makes the post's reports carry no time.
    PostInEvent(index, ev, QString());
  });
}

void TRaceCourse::PostInEvent(int index, TEvent& ev, const QString& time) {
  TSortList& finish = fQueues[qiFinish];
  TSortList& finished = fQueues[qiFinished];
  // A copy, because the finish area changes while he and his partner are posted.
  const TRacer r = finish[index];
  // The transaction opens before any queue or file write of the post.
  TSkiRacerStream& s = ev.Write();
  const bool withTime = !time.isEmpty();
  const auto post = [&](const TRacer& racer) {
    // Deleted by key, because posting the partner first can shift the indexes.
    const int i = finish.FindKey(racer.Key);
    if (i >= 0) finish.Delete(i);
    ev.Touch(racer);
    s.PostRunTime(racer.Bib, racer.Forerunner, fRun);
    const QString bib = racer.Bib;
    ev.Report(QStringLiteral("post"), bib, racer.NetTime[fRun], withTime);
    ev.After([this, bib] { PostEventToSerial(FormatMsg(TMsg::PeerPost, {bib})); });
  };
  // Forerunners never join the posted queue, but they are still posted in the file.
  if (!r.Forerunner) finished.AddNew(r);
  if (fOptions.DualCourse) {
    // His partner started on the other course within 10 seconds of him; a racer who has no
    // finish yet, or whose start is unknown, is nobody's partner.
    int partner = -1;
    // The first other finish-area racer whose start lies within kPartnerWindow is the partner. A
    // start of 0.5 and one of 0.5001 differ by 0.0001 days, 8.64 s, so they are partners.
    for (int j = 0; j < finish.Count() && partner < 0; ++j) {
      const TRacer& p = finish[j];
      if (p.Key == r.Key || p.FinishTOD < 0 || p.StartTOD < 0 || r.StartTOD < 0) continue;
      if (TodDistance(p.StartTOD, r.StartTOD) <= kPartnerWindow) partner = j;
    }
    if (partner >= 0) {
      const TRacer p = finish[partner];
      if (!p.Forerunner) finished.AddNew(p);
      // The partner is posted before the racer.
      post(p);
      // The single-run rule applies only in run 1, and only when both racers are real racers.
      if (fRun == 1 && fOptions.SingleRun && !r.Forerunner && !p.Forerunner) {
        const int cmp = CompareRunTimeStr(r.NetTime[fRun], p.NetTime[fRun]);
        // Equal times put neither racer out of run 2.
        if (cmp != 0) {
          // A positive comparison means r's time is greater, so r is the slower.
          const TRacer& slower = cmp > 0 ? r : p;
          ev.Touch(slower);
          try {
            // The slower racer is marked DNQ for run 2.
            s.PostDNQ(slower.Bib, false, 2);
          } catch (const EGatelogError& e) {
            // The posts go on; the operator learns that the slower racer keeps run 2.
            ev.Error(e.Message());
          }
        }
      }
    }
  }
  post(r);
}

// ---- the timer log

void TRaceCourse::TimerBStart(const QString& value, int) {
  // Timer B's sequence numbers are not used.
  LogTimerB(tdeStart, value, QStringLiteral("B start"));
}

void TRaceCourse::TimerBFinish(const QString& value, int) {
  LogTimerB(tdeFinish, value, QStringLiteral("B finish"));
}

void TRaceCourse::TimerBSplit(const QString& value, int splitNum, int) {
  // An out-of-range split of timer B is dropped without any event.
  if (splitNum < 1 || splitNum > 5) return;
  LogTimerB(SplitEvent(splitNum), value, QStringLiteral("B ") + SplitText(splitNum));
}

void TRaceCourse::LogTimerB(TTimerDataEvent event, const QString& value, const QString& eventText) {
  RunEvent([&](TEvent& ev) {
    ev.SetImpulse(value, eventText);
    const TDateTime tod = TodOf(value);
    // An unreadable time is ignored before LogImpulse, so no row is written.
    if (tod < 0) return ev.Ignore(MsgText(TMsg::ConsoleNotATime));
    // An impulse of timer B that the log's owner gave a racer, in either run, keeps him.
    TSkiRacerStream& s = Stream();
    const int raceID = s.RaceID();
    // Both runs are searched, so an impulse that a racer already has in either run is not logged
    // again.
    for (int run = 1; run <= 2; ++run) {
      if (s.FindLoggedTime(raceID, run, kTimerB, event, tod, kTimerBLogMargin) >= 0)
        return ev.Ignore(MsgText(TMsg::ConsoleAssignedAlready));
    }
    ev.LogImpulse(kTimerB, event, tod);
    // Opens the transaction and writes the row. Finish then raises LoggedB.
    ev.Write();
    ev.Report(eventText, QString(), MsgText(TMsg::ConsoleLogged));
  });
}
