#pragma once
// One timing event or command of the console (RaceCourse.h): what the queues were before it,
// the one transaction of its writes, and what it does once written. Internal to the console.

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "common/Prompt.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/console/RaceCourse.h"

// The savepoint of one event inside a backlog's transaction.
inline const QString kEventSavepoint = QStringLiteral("gl_event");

class TRaceCourse::TEvent {
 public:
  explicit TEvent(TRaceCourse& course);
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  // The impulse the event handles, for its reports.
  void SetImpulse(const QString& time, const QString& eventText);
  // The impulse's row of the timer log ("A" or "B"), written first once the event writes.
  void LogImpulse(const QString& timer, TTimerDataEvent event, TDateTime tod);
  // The stream with the event's transaction open: every question is asked by now. The
  // impulse's log row is written first.
  TSkiRacerStream& Write();
  // A racer the event writes (told to the other listeners again when the event fails).
  void Touch(const TRacer& racer);
  // Runs once the event is written (notifications for the peer, the scoreboard).
  void After(std::function<void()> action);
  void Report(const QString& event, const QString& bib, const QString& result, bool withTime = true);
  // Nothing happens but the impulse's log row; the report says why.
  void Ignore(const QString& reason);
  // An error shown once the event is written (the event goes on).
  void Error(const QString& message);

  // The transaction is open (the console's own writes are being announced).
  bool Writing() const { return fWriting; }

  // Commits and runs what comes after; or, when the event failed, rolls back and puts the
  // queues back.
  void Finish();
  void Fail(const QString& message);

 private:
  // While the transaction is open, messages wait for its end and questions are a broken
  // contract.
  class THeldPrompt : public IPrompt {
   public:
    void Show(TMsgType type, const QString& text) override;
    TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override;
    std::vector<std::pair<TMsgType, QString>> fHeld;
  };

  // What the event does once it is written: its notifications, reports and messages. Run at
  // once, or once the backlog it is part of is committed.
  std::function<void()> TakeWritten();
  void Written(std::function<void()> done);

  TRaceCourse& fCourse;
  TEvent* fOuter;
  // The queues and flags as they were.
  std::array<TSortList, kQueueCount> fQueues;
  bool fForerunners;
  bool fDoSnowSeeds;
  TDateTime fLastFilteredStart;

  QString fTime;
  QString fEventText;
  struct TLog {
    QString timer;
    TTimerDataEvent event;
    TDateTime tod;
  };
  std::optional<TLog> fLog;
  bool fLogWritten = false;
  bool fLogRow = false;  // the row was written (not an impulse the log had already)
  bool fWriting = false;
  bool fOwnTransaction = false;
  bool fInBatch = false;  // written in a savepoint of a backlog's transaction
  bool fDone = false;
  THeldPrompt fHeldPrompt;
  std::optional<TScopedPrompt> fPromptScope;
  std::vector<std::pair<QString, bool>> fTouched;  // bib, forerunner
  std::vector<std::function<void()>> fAfter;
  std::vector<TConsoleReport> fReports;
  QStringList fErrors;
};
