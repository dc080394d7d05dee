#pragma once
// The line filters: one raw line of a timer model in, one timing event line out (empty:
// nothing). A filter object belongs to one timer (timer A or timer B) and keeps its own
// pattern cache, so two timers of different models never share layouts or channels.
//
// Timing event lines (every field text; bib = five digits in the Master variants, five
// blanks otherwise; seq = the same five digits):
//   "SZ " bib " " time-of-day     start            "FS " seq   false start
//   "ZZ " bib " " time-of-day     finish           "FF " seq   false finish
//   "S<n> " bib " " time          split n (1..5)   "F<n> " seq false split n
//   "TA " bib " "                 DNF              "ERR: " message shown to the user

#include <QMutex>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

#include "timing/protocols/TimerClass.h"

// The channels a filter listens on; -1 for a split that is not used.
struct TTimerChannels {
  int start = 0;
  int finish = 1;
  std::array<int, 5> split{-1, -1, -1, -1, -1};

  bool operator==(const TTimerChannels&) const = default;
};

// The timer's channel settings (its own section: " B" for a Timer B copy). Main thread.
TTimerChannels ReadTimerChannels(const ITimer& timer);
// The model's default start and finish channels, no splits.
TTimerChannels DefaultTimerChannels(const ITimer& timer);

// Lengths of the time field of start and finish lines and of split lines.
struct TFieldLengths {
  int time = 12;
  int split = 12;

  bool operator==(const TFieldLengths&) const = default;
};

// The field lengths of a model's event lines: 12 + micro digits; a net split field is 11.
TFieldLengths TimerFieldLengths(const ITimer& timer);

class TTimerFilter {
 public:
  // The timer object must outlive the filter (the listed timers live for the process).
  TTimerFilter(const ITimer& timer, const TTimerChannels& channels);
  ~TTimerFilter();
  TTimerFilter(const TTimerFilter&) = delete;
  TTimerFilter& operator=(const TTimerFilter&) = delete;

  // The reader thread's call. Never throws.
  QString Filter(const QString& line);

  // Replaces the channels and empties the pattern cache (main thread, safe while a reader
  // thread filters).
  void SetChannels(const TTimerChannels& channels);
  TTimerChannels Channels() const;

  const ITimer& Timer() const { return fTimer; }
  TFieldLengths FieldLengths() const { return fLengths; }
  // The last timer numbers seen on the left and right course of a TdC in dual course (-1:
  // none); the console reads the left one to order dual-course starts.
  int LastLeftSequence() const { return fLastLeftSequence.load(); }
  int LastRightSequence() const { return fLastRightSequence.load(); }
  // The S4 channel layout in use: 0 "K1 ", 1 "K01".
  int S4FormatIndex() const { return fS4FormatIndex.load(); }

 private:
  enum class TKind { Start, Finish, Split, DNF, FalseSplit };

  QString FilterLocked(const QString& line);
  QString AlgeCometFilter(const QString& line);
  QString AlgeS3Filter(const QString& line);
  QString AlgeS4Filter(const QString& line);
  QString AlgeTdC8000Filter(const QString& line);
  QString AlgeTimyFilter(const QString& line);
  QString MicrogateFilter(const QString& line);

  void SetTimerPatterns(const QString& name, const QString& start, const QString& finish, const QString& dnf);
  void BuildTimerPatterns(const QString& name, bool withDNF);
  QString ChannelPattern(int channel, bool alternate) const;
  bool ChannelLineLengthOK(const QString& line, int pos, TKind kind, int n) const;
  QString ComposeEventLine(const QString& line, const QString& bib, const QString& errMsg, int index,
                           TKind kind, int splitNum) const;
  QString ScanSplitPatterns(const QString& line, const QString& bib, const QString& errMsg, TKind kind) const;
  QString ParseChannelLine(const QString& line, const QString& errMsg, const QString& bib) const;
  QString NormalizeChannelLine(const QString& line) const;
  QString ParseCancelledLine(const QString& line, const QString& seq) const;
  QString ParseMicrogateLine(const QString& line, const QString& errMsg, const QString& seq) const;
  void DualCourseStep(QString& line, const QString& seq);

  const ITimer& fTimer;
  const TTimerRecord fParams;
  const TFieldLengths fLengths;

  mutable QMutex fLock;  // one filter call, or a channel change, at a time
  TTimerChannels fChannels;
  QString fPatternTimerName;  // empty: the patterns are built again on the next line
  QString fStartPattern, fFinishPattern, fDNFPattern;
  std::array<QString, 5> fSplitPatterns;
  std::atomic<int> fS4FormatIndex{0};
  std::atomic<int> fLastLeftSequence{-1};
  std::atomic<int> fLastRightSequence{-1};
};

// A filter for the timer with its channel settings (main thread).
std::unique_ptr<TTimerFilter> CreateTimerFilter(const ITimer& timer);

// How a model prints a channel: "C1 " (TdC, Timy), "C1" (Comet), "0010" (Microgate), "K1 " or
// "K01" (S4 in its layout 0 or 1, "SZ " for channel 0); alternate: the DNF form of the TdC,
// Timy ("C1M") and Microgate ("255A"), empty for the others. The S3 prints no channels.
QString TimerChannelPattern(TFilterKind model, int channel, bool alternate, int s4FormatIndex = 0);
