#pragma once
// Run times and racer states: what happened to a racer in each of the two runs, the
// conversion between time values and the texts users type and read ("1:05.23", "DNF"), the
// ordering of result texts and the tie tolerance.
//
// Times are TDateTime (days). Every conversion goes through one integer count of
// microseconds, so a text parsed and printed again is the same text, and a run time is the
// exact difference of its finish and start truncated to hundredths.
//
// Main thread only; MicroDigits, the digits hook and the clock are process-wide.

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>

#include "common/Assert.h"
#include "common/Exception.h"
#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"

GL_EXCEPTION(ETimeConversion, EGatelogError);
GL_EXCEPTION(ETimeIllegalCall, EGatelogError);
GL_EXCEPTION(ENegativeRunTime, EGatelogError);

// Run numbers are 1..2, split point numbers 1..5.
constexpr int kRunCount = 2;
constexpr int kSplitCount = 5;

// An array indexed 1..N as runs and split points are counted. Starts out empty (NoTime for
// times). An index out of range is a broken contract.
template <typename T, int N>
class TIndexedArray {
 public:
  TIndexedArray() { fItems.fill(Empty()); }
  TIndexedArray(std::initializer_list<T> items);

  T& operator[](int i);
  const T& operator[](int i) const;
  void Fill(const T& v) { fItems.fill(v); }
  bool operator==(const TIndexedArray&) const = default;

 private:
  static T Empty() {
    if constexpr (std::is_same_v<T, TDateTime>)
      return NoTime;
    else
      return T{};
  }

  std::array<T, N> fItems;
};

using TRunTimeArray = TIndexedArray<TDateTime, kRunCount>;
using TSplitTimeArray = TIndexedArray<TDateTime, kSplitCount>;

// --- Time values as integers ---

constexpr int64_t kMicrosPerDay = 86'400'000'000;
constexpr int64_t kMicrosPerSecond = 1'000'000;
// Largest run accepted across midnight (5 minutes, not included).
constexpr int64_t kMidnightWindowMicros = 5 * 60 * kMicrosPerSecond;
// Two times this close or closer compare as equal (0.002 s, included).
constexpr int64_t kTieToleranceMicros = 2'000;
constexpr TDateTime MidnightWindow = static_cast<double>(kMidnightWindowMicros) / kMicrosPerDay;
constexpr TDateTime TieTolerance = static_cast<double>(kTieToleranceMicros) / kMicrosPerDay;

// The whole microseconds of a time value, truncated after adding 0.1 us so that the
// nearest double of an exact count reads back as that count. NaN reads as -1 (absent).
int64_t TimeToMicros(TDateTime t);
TDateTime MicrosToTime(int64_t micros);

// --- Racer states ---

bool IsNoTimeState(TRacerState s);  // DNS, DNF, DSQ, DNQ, NPS
// "DNS", "DNF", "DSQ", "DNQ", "NPS"; empty for OnCourse, Timed and HandEntry.
QString RacerStateText(TRacerState s);

// --- Time texts ---

// Parses s, s.f, m:s, m:s.f, h:m:s, h:m:s.f (each optionally ending in "."); digits after the
// third decimal are microseconds (three at most are kept). Raises ETimeConversion.
TDateTime StrToRunTime(const QString& text);
// Full-precision text ("5.120", "1:05.1234", "10:02:03.456"); empty for a negative value.
QString RunTimeToStr(TDateTime t);
// The full-precision text with at least microDigits (0..3) sub-millisecond digits, whatever
// TimeMicroDigits says: for a window that shows its own precision without changing the
// program's.
QString RunTimeToStrMicroDigits(TDateTime t, int microDigits);
// The full text cut (never rounded) to 0..3 decimals.
QString RunTimeToStrDigits(TDateTime t, int digits);
QString RunTimeToHundredths(TDateTime t);
bool IsValidRunTime(const QString& text);
// 1 a time; 2 "NPS"; 3 "DNQ"; 4 "DNS" or empty; 5 "DNF"; 6 "DSQ".
int RunTimeStrRank(const QString& text);
// Results order: times first (closer than the tie tolerance is 0), then the words by rank;
// otherwise the difference of the ranks. Raises ETimeConversion for an unreadable time.
int CompareRunTimeStr(const QString& a, const QString& b);
// The clock's time of day as "h:nn:ss", whole seconds cut.
QString CurrentTimeOfDayStr();
TDateTime GetTieTolerance();

// Minimum number of sub-millisecond digits of full-precision texts (0..3).
void SetTimeMicroDigits(int digits);
int TimeMicroDigits();

// Asked for the number of decimals of run-time texts (the racer list answers 1 for a
// cross-country race). An empty function clears it.
using TRunTimeDigitsHook = std::function<void(int& digits)>;
void SetRunTimeDigitsHook(TRunTimeDigitsHook hook);
void ClearRunTimeDigitsHook();

// The clock behind CurrentTimeOfDayStr: the local time of day (fraction of a day). An empty
// function puts the computer's clock back. Returns the previous one.
using TTimeOfDayClock = std::function<TDateTime()>;
TTimeOfDayClock SetTimeOfDayClock(TTimeOfDayClock clock);

// What a run-time computation does with a negative run when it has a message for it.
enum class TNegativeRunReport { Show, Raise };

// Run time from a start and a finish time of day: finish - start, or across midnight when
// that is shorter than MidnightWindow, truncated to hundredths. A missing start or finish
// gives NoTime. A negative run gives 0; a non-empty message is shown to the operator
// (Show) or raised as ENegativeRunTime (Raise).
TDateTime CalcRunTime(TDateTime start, TDateTime finish, const QString& message = QString(),
                      TNegativeRunReport report = TNegativeRunReport::Show);

// --- One racer's two runs ---

class TRunTime {
 public:
  TRunTime();

  // Raw reset of one run: DNS, the two times, no run time, no splits.
  void Init(int run, TDateTime startTime, TDateTime finishTime);
  // Stores the times, then the state through SetRacerState; splits cleared.
  void Init(int run, TRacerState state, TDateTime startTime, TDateTime finishTime, TDateTime runTime);
  void Init(int run, TRacerState state, TDateTime startTime, TDateTime finishTime, TDateTime runTime,
            bool isNetSplit, const TSplitTimeArray& splitTimes);
  // The run time reads as NoTime in a no-time state.
  void Read(int run, TRacerState& state, TDateTime& startTime, TDateTime& finishTime,
            TDateTime& runTime) const;
  void Read(int run, TRacerState& state, TDateTime& startTime, TDateTime& finishTime, TDateTime& runTime,
            bool& isNetSplit, TSplitTimeArray& splitTimes) const;
  void Copy(const TRunTime& source);
  void Copy(const TRunTime& source, int run);
  bool Match(const TRunTime& other) const;

  // Run 1 + run 2 with two decimals when both runs have a time; else empty.
  QString Total() const;
  // The longer of the hand-entered jumps in metres ("85.50"); else empty.
  QString Best() const;
  // A hand-entered distance in metres, "DNS", "DSQ" or empty.
  QString GetDistance(int run) const;

  // Text of the run time (state word, empty, or a time with the hook's decimals). A Timed
  // run without a run time is computed first, reporting a negative run as the setters do.
  QString GetRunTime(int run);
  // Hand entry of a run time or a state word; only for a HandEntry run.
  void SetRunTime(int run, const QString& text);

  TRacerState GetRacerState(int run) const;
  void SetRacerState(int run, TRacerState state);

  QString GetRacerStart(int run) const;
  void SetRacerStart(int run, const QString& text);
  void SetRacerStartNoCalc(int run, const QString& text, bool updateTime);
  QString GetRacerFinish(int run) const;
  void SetRacerFinish(int run, const QString& text);
  QString GetRacerSplit(int run, int splitNum) const;
  void SetRacerSplit(int run, int splitNum, const QString& text);
  QString GetNetSplit(int run, int splitNum) const;

  bool GetIsNetSplit(int run) const;
  void SetIsNetSplit(int run, bool isNetSplit);
  // The five split values in the form the net-split flag selects.
  TSplitTimeArray GetSplitTimes(int run) const;
  void SetSplitTimes(int run, const TSplitTimeArray& splitTimes);

  // Computes the run time from start and finish; a non-empty message reports a negative run.
  void RecalcRunTime(int run, const QString& message);
  void CalcNetSplit(int run, int splitNum, const QString& message);
  void RecalcNetSplits(int run);

  // Direct access to the stored values.
  TRunTimeArray& StartTOD() { return fStartTime; }
  const TRunTimeArray& StartTOD() const { return fStartTime; }
  TRunTimeArray& FinishTOD() { return fFinishTime; }
  const TRunTimeArray& FinishTOD() const { return fFinishTime; }
  TRunTimeArray& RunResult() { return fRunTime; }
  const TRunTimeArray& RunResult() const { return fRunTime; }
  const TSplitTimeArray& SplitTOD(int run) const { return fSplitTime[run]; }
  const TSplitTimeArray& NetSplits(int run) const { return fNetSplit[run]; }

  // Show (default): a negative run is shown to the operator. Raise: the setters raise
  // ENegativeRunTime instead and leave the run unchanged (the racer editor).
  void SetNegativeRunReport(TNegativeRunReport report) { fNegativeRunReport = report; }
  TNegativeRunReport NegativeRunReport() const { return fNegativeRunReport; }

 private:
  struct TRunSnapshot;
  class TRunGuard;

  TRunSnapshot Save(int run) const;
  void Restore(int run, const TRunSnapshot& snapshot);

  TIndexedArray<TRacerState, kRunCount> fRacerState;
  TRunTimeArray fStartTime;
  TRunTimeArray fFinishTime;
  TRunTimeArray fRunTime;
  TIndexedArray<TSplitTimeArray, kRunCount> fSplitTime;
  TIndexedArray<TSplitTimeArray, kRunCount> fNetSplit;
  TIndexedArray<bool, kRunCount> fIsNetSplit;
  TNegativeRunReport fNegativeRunReport = TNegativeRunReport::Show;
};

// --- TIndexedArray ---

template <typename T, int N>
TIndexedArray<T, N>::TIndexedArray(std::initializer_list<T> items) {
  GL_ASSERT(items.size() <= static_cast<size_t>(N));
  fItems.fill(Empty());
  std::copy(items.begin(), items.end(), fItems.begin());
}

template <typename T, int N>
T& TIndexedArray<T, N>::operator[](int i) {
  GL_ASSERT(i >= 1 && i <= N);
  return fItems[i - 1];
}

template <typename T, int N>
const T& TIndexedArray<T, N>::operator[](int i) const {
  GL_ASSERT(i >= 1 && i <= N);
  return fItems[i - 1];
}
