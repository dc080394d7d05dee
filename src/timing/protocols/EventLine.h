#pragma once
// The dispatcher: a timing event line (see TimerFilter.h) becomes one of the seven timing
// events. Each transport dispatches with the field lengths of its own timer.

#include <QString>
#include <QStringList>

#include <functional>

#include "timing/protocols/TimerFilter.h"

using TNotifyTimeEvent = std::function<void(const QString& time, int sequence)>;
using TNotifySplitEvent = std::function<void(const QString& time, int splitNum, int sequence)>;
using TNotifySeqEvent = std::function<void(int sequence)>;

// The timing events of a transport; an unassigned handler ignores its event. The sequence is
// the timer's racer number, -1 when the line carries none.
struct TTimingEventHandlers {
  TNotifyTimeEvent OnSerialStart;
  TNotifyTimeEvent OnSerialFinish;
  TNotifySplitEvent OnSerialSplit;
  TNotifySeqEvent OnSerialDNF;
  TNotifySeqEvent OnSerialFalseStart;
  TNotifySeqEvent OnSerialFalseFinish;
  TNotifySplitEvent OnSerialFalseSplit;  // time empty
};

enum class TTimingEventKind {
  None,     // an empty line
  Dropped,  // a DNF or false event without a racer number (only the Master variants number)
  Start,
  Finish,
  Split,
  DNF,
  FalseStart,
  FalseFinish,
  FalseSplit,
  Error,    // the filter's message for the user
  Unknown,  // not a timing event line
};

struct TTimingEvent {
  TTimingEventKind kind = TTimingEventKind::None;
  QString time;       // start, finish, split
  int splitNum = 0;   // split and false split, 1..5
  int sequence = -1;  // the racer number, -1 none
  QString message;    // error and unknown: the text for the user
};

// What a line dispatches to; no side effects.
TTimingEvent DecodeEventLine(const QString& line, const TFieldLengths& lengths);

// Dispatches one line on the main thread: raises the matching handler, appends a start or
// finish time to the run's list when one is given, and shows errors to the operator.
void DispatchEventLine(const QString& line, const TFieldLengths& lengths,
                       const TTimingEventHandlers& handlers, QStringList* startTimes = nullptr,
                       QStringList* finishTimes = nullptr);

// Whether a line is a timing event line a filter with these lengths can produce (empty
// lines are not).
bool IsTimingEventLine(const QString& line, const TFieldLengths& lengths);

// A short description of an event, e.g. "finish 10:01:02.3456 #12", for the command line.
QString DescribeTimingEvent(const TTimingEvent& event);
