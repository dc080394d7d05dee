#pragma once
// The line composer: timer lines in a model's own layouts, the other way round from the line
// filters. The timer simulator plays races with it, the tests build their lines with it. It
// prints the channels with the filters' own channel formats (TimerChannelPattern) and the
// times in the filters' field lengths, so a composed line reads back as what it was built
// from. Also here: which time of day a raw line carries, for replaying a capture at its pace.
//
// Times are whole microseconds: times of day since midnight (taken modulo a day), net times
// since the racer's start. A line shows them cut to the model's digits.

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

#include "timing/protocols/TimerFilter.h"

// The layouts, from text fields (nothing is checked, so tests can build broken lines too).
//
// ALGE Timy and TdC 8000/8001: the flag in column 1 (blank, "?", "c", "i", "n", …), the number
// in columns 2..5, the channel ("C0", "C1M", "RT"; three columns) from column 7, the time from
// column 11, then a blank and the tail (group and rank).
QString AlgeChannelRecord(const QString& flag, const QString& number, const QString& channel,
                          const QString& time, const QString& tail);
// Microgate: DLE "R", the head (columns 3..12: "  SO" and the record counter), the racer
// number (13..17), the middle (18..26), the channel (27..29), the status (30: "0" impulse, "A"
// DNF, "a" cancelled, "1" run time, "2" total), the time "hhmmssffff" (31..40), the tail
// (41..50). 50 characters when every field has its width.
QString MicrogateRecord(const QString& head, const QString& number, const QString& middle,
                        const QString& channel, QChar status, const QString& time, const QString& tail);

// "hh:mm:ss" and, with decimals > 0, "." and that many digits of the fraction (cut).
QString TimerTimeText(int64_t micros, int decimals);

// What a composed line stands for.
enum class TTimerLineKind {
  Start,
  Finish,
  Split,      // split 1..5, on the channel set for it
  DNF,        // the finish channel's DNF form (TdC, Timy, Microgate)
  Bib,        // the TdC's "n" line: the number of the next racer
  RunTime,    // the TdC's "RT" record, the Microgate's run-time record
  TotalTime,  // the TdC's "TT" record, the Microgate's total record
};

struct TTimerLineEvent {
  TTimerLineKind kind = TTimerLineKind::Start;
  int split = 0;   // 1..5 for a split
  int number = 0;  // the number field (the Master variants read it back as the racer number)
  int memory = 0;  // the timer's running record counter (the Microgate's head)
  // A time of day; a net time for the run and total records and for the splits of a model
  // that prints net splits (the TdC Master).
  int64_t micros = 0;
  bool rightCourse = false;  // TdC Master in dual course: the right course (channels 3 and 4)
};

class TTimerLineComposer {
 public:
  // The timer object must outlive the composer. The dual course option is the timer's own
  // (SetDual), read as the filter reads it.
  TTimerLineComposer(const ITimer& timer, const TTimerChannels& channels);

  // The line without its terminator; empty when the model prints no such line (no split
  // channel set, no DNF form, a bib or run-time record of a model without them).
  QString Compose(const TTimerLineEvent& event) const;
  bool Prints(TTimerLineKind kind, int split = 0) const;

  // The time of day as the model's time field shows it.
  QString TimeOfDayText(int64_t micros) const;
  // The line end of the model's serial output.
  QByteArray Terminator() const;
  const TTimerChannels& Channels() const { return fChannels; }
  const ITimer& Timer() const { return fTimer; }

 private:
  QString AlgeLine(const TTimerLineEvent& event, const QString& channel, const QString& time) const;
  QString MicrogateLine(const TTimerLineEvent& event, const QString& channel, QChar status,
                        int64_t micros) const;
  int ChannelOf(const TTimerLineEvent& event) const;

  const ITimer& fTimer;
  const TFilterKind fModel;
  const TFieldLengths fLengths;
  const TTimerChannels fChannels;
};

// The time of day a raw line of the model carries, for pacing a replay; nothing for a line
// without one: bib lines, run-time and total records, net split times, Microgate records of a
// run or total time.
std::optional<int64_t> LineTimeOfDay(const ITimer& timer, const QString& line);
