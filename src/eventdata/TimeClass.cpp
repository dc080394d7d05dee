/*
 * Converts times between text and TDateTime day fractions and keeps the times of a racer's runs.
 * Every conversion goes through whole microseconds: ParseMicros reads a trimmed text, FormatMicros
 * writes one, and TimeToMicros and MicrosToTime cross between day fractions and microseconds.
 * TRunTime holds, for each run numbered from 1, a state, start, finish, run time and two split
 * arrays: times of day, and net times from the start. Its setters parse the text, change the state
 * and then recompute the derived run time or net splits. A TRunGuard puts the run back when any of
 * this throws. Three file-level settings (micro digits, digits hook, clock) change how later calls
 * format or read the time.
 */
#include "eventdata/TimeClass.h"

#include <QStringView>
#include <QTime>

#include <cmath>
#include <exception>
#include <optional>

#include "common/Format.h"
#include "common/Prompt.h"

namespace {

constexpr int64_t kMicrosPerHundredth = 10'000;
// Far beyond any time of day or run, well inside int64 even after the sums made here.
constexpr double kMicrosLimit = 1e17;

// Default count of sub-millisecond digits that FormatMicros always shows; SetTimeMicroDigits keeps
// it within 0..3.
int gMicroDigits = 0;
// When set, GetRunTime lets it change the default of 2 decimals; the result goes to
// RunTimeToStrDigits, which asserts 0..3.
TRunTimeDigitsHook gDigitsHook;
// When set, CurrentTimeOfDayStr reads this instead of SystemTimeOfDay.
TTimeOfDayClock gClock;

TDateTime SystemTimeOfDay() {
  return QTime::currentTime().msecsSinceStartOfDay() / kMsPerDay;
}

// Rounds down to a multiple of 10 000 µs, e.g. 1 234 567 becomes 1 230 000. Every caller here
// passes a non-negative value.
int64_t TruncToHundredths(int64_t micros) {
  return micros - micros % kMicrosPerHundredth;
}

// ---- State words ----

const QString& StateWord(TRacerState s) {
  // Indexed by the enum's numeric value; slots of states without a word stay empty. A
  // function-local static, so the message texts are fetched once, on the first call.
  static const QString words[8] = {
      MsgText(TMsg::StateWordDNS),
      QString(),
      MsgText(TMsg::StateWordDNF),
      MsgText(TMsg::StateWordDSQ),
      QString(),
      QString(),
      MsgText(TMsg::StateWordDNQ),
      MsgText(TMsg::StateWordNPS),
  };
  return words[static_cast<int>(s)];
}

// The no-time state a (trimmed) text names, matched without regard to case.
std::optional<TRacerState> StateOfWord(QStringView text) {
  // Only three-character texts reach the comparisons, so any longer or shorter text is no state
  // word.
  if (text.size() != 3) return std::nullopt;
  for (TRacerState s :
       {TRacerState::DNS, TRacerState::DNF, TRacerState::DSQ, TRacerState::DNQ, TRacerState::NPS}) {
    if (text.compare(StateWord(s), Qt::CaseInsensitive) == 0) return s;
  }
  return std::nullopt;
}

// States with no start: GetRacerStart shows their word, and no net split is computed for them.
bool IsStartless(TRacerState s) {
  return s == TRacerState::DNS || s == TRacerState::DNQ || s == TRacerState::NPS;
}

// ---- Text to time ----

struct TParseError {
  // Message to raise; arg stays a null QString when the message takes no argument, and
  // ParseMicrosOrThrow picks the exception constructor by that.
  TMsg id;
  QString arg;
};

constexpr bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Value of a run of digits; saturates so that absurdly long numbers stay out of range.
int64_t DigitsValue(const char16_t* p, qsizetype begin, qsizetype end) {
  // 2^40 is far above any valid hour, minute or second count, so a saturated value still fails the
  // range checks. Multiplied by 1000 it still fits in int64.
  constexpr int64_t kCap = int64_t(1) << 40;
  int64_t v = 0;
  for (qsizetype i = begin; i < end; ++i) {
    v = v * 10 + (p[i] - u'0');
    if (v > kCap) v = kCap;
  }
  return v;
}

// Three digits from position `from` of a fraction [p + begin, p + end), padded with zeros.
int64_t FractionPart(const char16_t* p, qsizetype begin, qsizetype end, qsizetype from) {
  int64_t v = 0;
  // Example: fraction digits "1234567" read 123 from position 0 and 456 from position 3; the
  // seventh digit is never read. Fraction "5" reads 500 and 0.
  for (qsizetype i = begin + from; i < begin + from + 3; ++i) v = v * 10 + (i < end ? p[i] - u'0' : 0);
  return v;
}

// Reads a trimmed time text into microseconds. The groups are found by scanning from the
// last character to the first: states 0 nothing read, 1 digits of the last group, 2 decimal
// point read, 3 seconds digits, 4 separator before the seconds, 5 minutes digits, 6 hours.
bool ParseMicros(QStringView trimmed, int64_t& micros, TParseError* error) {
  // Returns false so that every failure can be written as return fail(...). The message text is
  // built only when the caller asked for it.
  auto fail = [&](TMsg id, QString arg) {
    if (error) *error = {id, std::move(arg)};
    return false;
  };
  auto notValid = [&] { return fail(TMsg::TimeNotValid, error ? trimmed.toString() : QString()); };

  const char16_t* p = trimmed.utf16();
  qsizetype len = trimmed.size();
  // An empty text is the only failure with a null argument.
  if (len == 0) return fail(TMsg::TimeFieldEmpty, QString());
  int state = 0;
  // A trailing "." is dropped and counts as the decimal point, so "12." reads as 12 seconds.
  if (p[len - 1] == u'.') {
    --len;
    state = 2;
  }
  // A leading ":" or "." is refused, so ".5" is not a time, though "0.5" is.
  if (!IsDigit(p[0])) return notValid();

  qsizetype fracBegin = len, fracEnd = len;  // empty unless a "." ends the seconds
  // secBegin stays 0 when no colon is found, so the seconds then start at the first character.
  qsizetype secEnd = len, secBegin = 0, minBegin = 0, minEnd = 0, hourEnd = 0;
  // Trace of "1:02:03.45": the "." sets fracBegin 8 and secEnd 7, the first ":" sets secBegin 5
  // and minEnd 4, and the second sets minBegin 2 and hourEnd 1. The loop ends in state 6.
  for (qsizetype i = len - 1; i >= 0; --i) {
    const char16_t c = p[i];
    if (IsDigit(c)) {
      if (state == 0)
        state = 1;
      else if (state == 2)
        state = 3;
      else if (state == 4)
        state = 5;
      continue;
    }
    if (c == u'.' && state == 1) {
      fracBegin = i + 1;
      secEnd = i;
      state = 2;
      continue;
    }
    if (c == u':' && (state == 1 || state == 3)) {
      secBegin = i + 1;
      minEnd = i;
      state = 4;
      continue;
    }
    if (c == u':' && state == 5) {
      minBegin = i + 1;
      hourEnd = i;
      state = 6;
      continue;
    }
    // One character, kept whole when it is a surrogate pair.
    qsizetype from = i, n = 1;
    // Without this the reported character could be half of a surrogate pair.
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(p[i - 1])) {
      from = i - 1;
      n = 2;
    }
    // Any other character is refused, including a second "." or a third ":".
    return fail(TMsg::TimeBadChar, error ? trimmed.sliced(from, n).toString() : QString());
  }
  if (state < 2) return notValid();  // a bare number such as 12

  const int64_t ms = FractionPart(p, fracBegin, fracEnd, 0);
  const int64_t extraMicros = FractionPart(p, fracBegin, fracEnd, 3);  // past the sixth: dropped
  const int64_t seconds = DigitsValue(p, secBegin, secEnd);
  int64_t totalMs = 0;
  // States 2 and 3 mean no colon was read.
  if (state <= 3) {
    // Seconds only: 75.5 is 1:15.5. A day or more is not a time.
    totalMs = seconds * 1000 + ms;
    // "86399.99" passes; "86400." is one whole day and fails.
    if (totalMs >= 24 * 3600 * 1000) return notValid();
  } else {
    // With one colon (state 5) the minutes run from the first character to the colon. So "1:30" is
    // 90 s, while "75:00" fails the check below even though "4500." passes.
    const int64_t minutes = DigitsValue(p, state == 6 ? minBegin : 0, minEnd);
    const int64_t hours = state == 6 ? DigitsValue(p, 0, hourEnd) : 0;
    // "24:00:00", "0:60" and "1:00:60" all fail here.
    if (hours >= 24 || minutes >= 60 || seconds >= 60) return notValid();
    // For "1:02:03.45": ((1·60+2)·60+3)·1000+450 = 3 723 450 ms, then 3 723 450 000 µs below.
    totalMs = ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
  }
  micros = totalMs * 1000 + extraMicros;
  return true;
}

int64_t ParseMicrosOrThrow(QStringView trimmed) {
  int64_t micros = 0;
  TParseError error;
  if (!ParseMicros(trimmed, micros, &error)) {
    if (error.arg.isNull()) throw ETimeConversion(error.id);
    throw ETimeConversion(error.id, {error.arg});
  }
  return micros;
}

// ---- Time to text ----

char16_t* PutDigits(char16_t* p, int64_t v, int width) {
  // Writes v in decimal, zero-padded to width, and returns the position after it. tmp holds the 19
  // digits of any int64. The do/while writes "0" for v = 0.
  char16_t tmp[24];
  int n = 0;
  do {
    tmp[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n < width) tmp[n++] = u'0';
  while (n > 0) *p++ = tmp[--n];
  return p;
}

// "h:nn:ss.zzz" with the leading zeros and colons removed (never from the last five
// characters), then either the sub-millisecond digits, at least microDigits of them (digits
// < 0), or cut to 0..3 decimals.
QString FormatMicros(int64_t micros, int digits, int microDigits = gMicroDigits) {
  // Example 90.5 s: the buffer gets "0:01:30.500"; dot is index 7 and stripping stops at "1",
  // giving "1:30.500".
  const int64_t ms = micros / 1000;
  const int64_t micro = micros % 1000;
  char16_t buf[48];
  char16_t* p = PutDigits(buf, ms / 3'600'000, 1);
  *p++ = u':';
  p = PutDigits(p, ms / 60'000 % 60, 2);
  *p++ = u':';
  p = PutDigits(p, ms / 1000 % 60, 2);
  *p++ = u'.';
  p = PutDigits(p, ms % 1000, 3);
  const qsizetype dot = (p - buf) - 4;
  qsizetype start = 0;
  while (start < (p - buf) - 5 && (buf[start] == u'0' || buf[start] == u':')) ++start;
  qsizetype end = p - buf;
  if (digits >= 0) {
    // Cuts without rounding: 5.259 s with 2 digits gives "5.25", and 0 digits drops the point too
    // ("5").
    end = digits == 0 ? dot : dot + 1 + digits;
  } else if (micro != 0 || microDigits > 0) {
    // Three sub-millisecond digits with trailing zeros trimmed down to microDigits. Example 1.2345
    // s: "500" is trimmed to "5", giving "1.2345". With microDigits 3 and no sub-millisecond part,
    // the text ends in "000".
    p = PutDigits(p, micro, 3);
    end = p - buf;
    int kept = 3;
    while (kept > microDigits && buf[end - 1] == u'0') --end, --kept;
  }
  return QString(reinterpret_cast<const QChar*>(buf + start), end - start);
}

}  // namespace

// ---- Unit level ----

int64_t TimeToMicros(TDateTime t) {
  // NaN maps to -1, so it reads as no time in later checks.
  if (std::isnan(t)) return -1;
  // The added 0.1 µs keeps a product that lands just below a whole microsecond from dropping by
  // one. The clamp keeps the cast inside int64.
  double x = std::floor(t * static_cast<double>(kMicrosPerDay) + 0.1);
  if (x > kMicrosLimit) x = kMicrosLimit;
  if (x < -kMicrosLimit) x = -kMicrosLimit;
  return static_cast<int64_t>(x);
}

TDateTime MicrosToTime(int64_t micros) {
  return static_cast<double>(micros) / static_cast<double>(kMicrosPerDay);
}

bool IsNoTimeState(TRacerState s) {
  return s == TRacerState::DNS || s == TRacerState::DNF || s == TRacerState::DSQ || s == TRacerState::DNQ ||
         s == TRacerState::NPS;
}

QString RacerStateText(TRacerState s) {
  const int i = static_cast<int>(s);
  // Guards the StateWord table against indexes outside its eight slots. States without a word
  // return empty text.
  GL_ASSERT(i >= 0 && i <= static_cast<int>(TRacerState::NPS));
  return StateWord(s);
}

TDateTime StrToRunTime(const QString& text) {
  // State words are not times here: "DNF" fails the leading-digit check and raises
  // ETimeConversion.
  return MicrosToTime(ParseMicrosOrThrow(QStringView(text).trimmed()));
}

QString RunTimeToStr(TDateTime t) {
  // Written as !(t >= 0) so that NaN and negative values both give empty text.
  if (!(t >= 0)) return QString();
  return FormatMicros(TimeToMicros(t), -1);
}

QString RunTimeToStrMicroDigits(TDateTime t, int microDigits) {
  GL_ASSERT(microDigits >= 0 && microDigits <= 3);
  if (!(t >= 0)) return QString();
  return FormatMicros(TimeToMicros(t), -1, microDigits);
}

QString RunTimeToStrDigits(TDateTime t, int digits) {
  GL_ASSERT(digits >= 0 && digits <= 3);
  if (!(t >= 0)) return QString();
  return FormatMicros(TimeToMicros(t), digits);
}

QString RunTimeToHundredths(TDateTime t) {
  return RunTimeToStrDigits(t, 2);
}

bool IsValidRunTime(const QString& text) {
  // Rank 1 only says the text is neither empty nor a state word; parsing decides whether it is a
  // time.
  if (RunTimeStrRank(text) != 1) return false;
  int64_t micros = 0;
  return ParseMicros(QStringView(text).trimmed(), micros, nullptr);
}

// Sort rank: 1 time, 2 NPS, 3 DNQ, 4 DNS or empty, 5 DNF, 6 DSQ. Any non-empty text that is no
// state word ranks 1, even when it does not parse.
int RunTimeStrRank(const QString& text) {
  const QStringView t = QStringView(text).trimmed();
  if (t.isEmpty()) return 4;
  const auto s = StateOfWord(t);
  if (!s) return 1;
  switch (*s) {
    case TRacerState::NPS:
      return 2;
    case TRacerState::DNQ:
      return 3;
    case TRacerState::DNS:
      return 4;
    case TRacerState::DNF:
      return 5;
    default:
      return 6;  // DSQ
  }
}

int CompareRunTimeStr(const QString& a, const QString& b) {
  const int ra = RunTimeStrRank(a), rb = RunTimeStrRank(b);
  // Different ranks order by rank. Two equal state ranks compare equal. Only two times are parsed,
  // and that parse throws ETimeConversion when either text is not a time.
  if (ra != rb || ra != 1) return ra - rb;
  const int64_t d =
      ParseMicrosOrThrow(QStringView(a).trimmed()) - ParseMicrosOrThrow(QStringView(b).trimmed());
  // Times within kTieToleranceMicros of each other compare as a tie.
  if (d < -kTieToleranceMicros) return -1;
  if (d > kTieToleranceMicros) return 1;
  return 0;
}

QString CurrentTimeOfDayStr() {
  int64_t micros = TimeToMicros(gClock ? gClock() : SystemTimeOfDay());
  // Wraps into one day for negative values as well: -1 000 000 µs becomes 23:59:59.
  micros = ((micros % kMicrosPerDay) + kMicrosPerDay) % kMicrosPerDay;
  const int64_t secs = micros / kMicrosPerSecond;
  return FormatText(QStringLiteral("%d:%2.2d:%2.2d"), {secs / 3600, secs / 60 % 60, secs % 60});
}

TDateTime GetTieTolerance() {
  return TieTolerance;
}

void SetTimeMicroDigits(int digits) {
  GL_ASSERT(digits >= 0 && digits <= 3);
  gMicroDigits = digits;
}

int TimeMicroDigits() {
  return gMicroDigits;
}

void SetRunTimeDigitsHook(TRunTimeDigitsHook hook) {
  gDigitsHook = std::move(hook);
}
void ClearRunTimeDigitsHook() {
  gDigitsHook = nullptr;
}

// Returns the clock it replaces, so a caller can put it back afterwards.
TTimeOfDayClock SetTimeOfDayClock(TTimeOfDayClock clock) {
  TTimeOfDayClock previous = std::move(gClock);
  gClock = std::move(clock);
  return previous;
}

TDateTime CalcRunTime(TDateTime start, TDateTime finish, const QString& message, TNegativeRunReport report) {
  // A missing start or finish is no run at all, not a negative one.
  if (!(start >= 0) || !(finish >= 0)) return NoTime;
  const int64_t s = TimeToMicros(start), f = TimeToMicros(finish);
  int64_t run = 0;
  if (s <= f) {
    run = f - s;
  } else if (f + kMicrosPerDay - s < kMidnightWindowMicros) {
    run = f + kMicrosPerDay - s;
  } else if (!message.isEmpty()) {
    if (report == TNegativeRunReport::Raise) throw ENegativeRunTime(message);
    Prompt().Show(TMsgType::Error, message);
  }
  return MicrosToTime(TruncToHundredths(run));
}

// ---- TRunTime ----

struct TRunTime::TRunSnapshot {
  TRacerState state;
  TDateTime start, finish, runTime;
  TSplitTimeArray split, net;
  bool isNetSplit;
};

// Puts a run back as it was when a setter fails, so a refused text changes nothing.
class TRunTime::TRunGuard {
 public:
  // Counting uncaught exceptions, rather than testing for any, makes a guard created during
  // unwinding restore only on a new exception.
  TRunGuard(TRunTime& owner, int run)
      : fOwner(owner), fRun(run), fSnapshot(owner.Save(run)), fExceptions(std::uncaught_exceptions()) {}
  ~TRunGuard() {
    if (std::uncaught_exceptions() > fExceptions) fOwner.Restore(fRun, fSnapshot);
  }
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;

 private:
  TRunTime& fOwner;
  int fRun;
  TRunSnapshot fSnapshot;
  int fExceptions;
};

TRunTime::TRunSnapshot TRunTime::Save(int run) const {
  return {fRacerState[run], fStartTime[run], fFinishTime[run], fRunTime[run],
          fSplitTime[run],  fNetSplit[run],  fIsNetSplit[run]};
}

// Writes the fields directly, bypassing SetRacerState, so restoring triggers no recomputation.
void TRunTime::Restore(int run, const TRunSnapshot& s) {
  fRacerState[run] = s.state;
  fStartTime[run] = s.start;
  fFinishTime[run] = s.finish;
  fRunTime[run] = s.runTime;
  fSplitTime[run] = s.split;
  fNetSplit[run] = s.net;
  fIsNetSplit[run] = s.isNetSplit;
}

TRunTime::TRunTime() {
  // Every run starts as DNS with plain (time-of-day) splits.
  fRacerState.Fill(TRacerState::DNS);
  fIsNetSplit.Fill(false);
}

void TRunTime::Init(int run, TDateTime startTime, TDateTime finishTime) {
  fRacerState[run] = TRacerState::DNS;
  fStartTime[run] = startTime;
  fFinishTime[run] = finishTime;
  fRunTime[run] = NoTime;
  fIsNetSplit[run] = false;
  fSplitTime[run].Fill(NoTime);
  fNetSplit[run].Fill(NoTime);
}

void TRunTime::Init(int run, TRacerState state, TDateTime startTime, TDateTime finishTime,
                    TDateTime runTime) {
  // Times are stored before SetRacerState because that call recomputes them. Timed replaces
  // runTime from start and finish, and no-time states replace it with NoTime, so the argument
  // survives only in other states.
  fStartTime[run] = startTime;
  fFinishTime[run] = finishTime;
  fRunTime[run] = runTime;
  SetRacerState(run, state);
  fIsNetSplit[run] = false;
  fSplitTime[run].Fill(NoTime);
  fNetSplit[run].Fill(NoTime);
}

void TRunTime::Init(int run, TRacerState state, TDateTime startTime, TDateTime finishTime, TDateTime runTime,
                    bool isNetSplit, const TSplitTimeArray& splitTimes) {
  Init(run, state, startTime, finishTime, runTime);
  // The flag comes before SetSplitTimes, which stores the array according to it.
  fIsNetSplit[run] = isNetSplit;
  SetSplitTimes(run, splitTimes);
}

void TRunTime::Read(int run, TRacerState& state, TDateTime& startTime, TDateTime& finishTime,
                    TDateTime& runTime) const {
  state = fRacerState[run];
  startTime = fStartTime[run];
  finishTime = fFinishTime[run];
  // No-time states always read NoTime, whatever is stored.
  runTime = IsNoTimeState(state) ? NoTime : fRunTime[run];
}

void TRunTime::Read(int run, TRacerState& state, TDateTime& startTime, TDateTime& finishTime,
                    TDateTime& runTime, bool& isNetSplit, TSplitTimeArray& splitTimes) const {
  Read(run, state, startTime, finishTime, runTime);
  isNetSplit = fIsNetSplit[run];
  splitTimes = GetSplitTimes(run);
}

void TRunTime::Copy(const TRunTime& source) {
  // Runs are numbered 1..kRunCount.
  for (int run = 1; run <= kRunCount; ++run) Copy(source, run);
}

void TRunTime::Copy(const TRunTime& source, int run) {
  fStartTime[run] = source.fStartTime[run];
  fFinishTime[run] = source.fFinishTime[run];
  fRunTime[run] = source.fRunTime[run];
  // Set after the times, so a Timed run recomputes its run time from the copied start and finish,
  // silently.
  SetRacerState(run, source.fRacerState[run]);
  fIsNetSplit[run] = source.fIsNetSplit[run];
  fSplitTime[run] = source.fSplitTime[run];
  fNetSplit[run] = source.fNetSplit[run];
}

bool TRunTime::Match(const TRunTime& other) const {
  // Compares every run, split arrays included.
  return fRacerState == other.fRacerState && fStartTime == other.fStartTime &&
         fFinishTime == other.fFinishTime && fRunTime == other.fRunTime && fSplitTime == other.fSplitTime &&
         fNetSplit == other.fNetSplit && fIsNetSplit == other.fIsNetSplit;
}

QString TRunTime::Total() const {
  auto hasTime = [this](int run) {
    const TRacerState s = fRacerState[run];
    // Both runs need a positive run time in a timed or hand-entered state, or the total is empty.
    return (s == TRacerState::Timed || s == TRacerState::HandEntry) && fRunTime[run] > 0;
  };
  if (!hasTime(1) || !hasTime(2)) return QString();
  // Summed in microseconds and cut, not rounded, to hundredths.
  return FormatMicros(TimeToMicros(fRunTime[1]) + TimeToMicros(fRunTime[2]), 2);
}

QString TRunTime::Best() const {
  auto jumped = [this](int run) { return fRacerState[run] == TRacerState::HandEntry && fRunTime[run] >= 0; };
  if (!jumped(1) && !jumped(2)) return QString();
  // The stored day fraction times kSecondsPerDay, shown with two decimals, as in GetDistance.
  return FormatFixed(std::max(fRunTime[1], fRunTime[2]) * kSecondsPerDay, 2);
}

QString TRunTime::GetDistance(int run) const {
  switch (fRacerState[run]) {
    case TRacerState::HandEntry:
      return fRunTime[run] >= 0 ? FormatFixed(fRunTime[run] * kSecondsPerDay, 2) : QString();
    case TRacerState::DNS:
    case TRacerState::DSQ:
      return StateWord(fRacerState[run]);
    default:
      return QString();
  }
}

// Not const: a Timed run with a negative run time is recomputed here, which may raise or show its
// message.
QString TRunTime::GetRunTime(int run) {
  int digits = 2;
  if (gDigitsHook) gDigitsHook(digits);
  const TRacerState s = fRacerState[run];
  if (IsNoTimeState(s)) return StateWord(s);
  if (s == TRacerState::OnCourse) return QString();
  if (s == TRacerState::Timed && fRunTime[run] < 0) RecalcRunTime(run, MsgText(TMsg::TimeFinishBeforeStart));
  return RunTimeToStrDigits(fRunTime[run], digits);
}

void TRunTime::SetRunTime(int run, const QString& text) {
  // Only a hand-entered run takes a run time; any accepted state word replaces that state.
  if (fRacerState[run] != TRacerState::HandEntry) throw ETimeIllegalCall(TMsg::TimeRunNeedsEET);
  const QStringView t = QStringView(text).trimmed();
  const auto word = StateOfWord(t);
  // DNQ counts only in run 2. In run 1 the text goes on to parsing, which refuses it.
  if (word && (*word != TRacerState::DNQ || run == 2)) {
    SetRacerState(run, *word);
    return;
  }
  // Entered times are cut to hundredths.
  fRunTime[run] = MicrosToTime(TruncToHundredths(ParseMicrosOrThrow(t)));
}

TRacerState TRunTime::GetRacerState(int run) const {
  return fRacerState[run];
}

void TRunTime::SetRacerState(int run, TRacerState state) {
  fRacerState[run] = state;
  // Recomputing with an empty message gives 0 for a negative run without any report.
  if (IsNoTimeState(state))
    fRunTime[run] = NoTime;
  else if (state == TRacerState::Timed)
    RecalcRunTime(run, QString());
}

QString TRunTime::GetRacerStart(int run) const {
  const TRacerState s = fRacerState[run];
  if (IsStartless(s)) return StateWord(s);
  if (s == TRacerState::HandEntry) return QString();
  const TDateTime start = fStartTime[run];
  // A start is shown only within one day, 0 ≤ start < 1.
  return start >= 0 && start < 1 ? RunTimeToStr(start) : QString();
}

void TRunTime::SetRacerStart(int run, const QString& text) {
  // If recomputing raises ENegativeRunTime, the guard restores the previous start and state.
  TRunGuard guard(*this, run);
  const TDateTime before = fStartTime[run];
  SetRacerStartNoCalc(run, text, true);
  if (fRacerState[run] == TRacerState::Timed) RecalcRunTime(run, MsgText(TMsg::TimeFinishBeforeStart));
  // Net splits are measured from the start; keep them in step with a corrected start.
  if (fStartTime[run] != before) RecalcNetSplits(run);
}

void TRunTime::SetRacerStartNoCalc(int run, const QString& text, bool updateTime) {
  const QStringView t = QStringView(text).trimmed();
  const auto word = StateOfWord(t);
  // DNS is checked first, so it is accepted even for a hand-entered run.
  if (word == TRacerState::DNS) {
    SetRacerState(run, TRacerState::DNS);
    return;
  }
  if (fRacerState[run] == TRacerState::HandEntry) throw ETimeIllegalCall(TMsg::TimeStartWithEET);
  // DNQ in run 1 falls through to parsing and fails as not a time.
  if (word == TRacerState::NPS || (word == TRacerState::DNQ && run == 2)) {
    SetRacerState(run, *word);
    return;
  }
  if (word == TRacerState::DNF || word == TRacerState::DSQ)
    throw ETimeConversion(TMsg::TimeNotValidForStart, {t.toString()});
  const int64_t micros = ParseMicrosOrThrow(t);
  // With updateTime false the text is only checked, though a state change still happens.
  if (updateTime) fStartTime[run] = MicrosToTime(micros);
  // A startless racer who gets a valid start becomes DNF: started, with no finish yet.
  if (IsStartless(fRacerState[run])) SetRacerState(run, TRacerState::DNF);
}

QString TRunTime::GetRacerFinish(int run) const {
  const TRacerState s = fRacerState[run];
  if (s == TRacerState::DNF || s == TRacerState::DSQ) return StateWord(s);
  if (s == TRacerState::Timed) return RunTimeToStr(fFinishTime[run]);
  return QString();
}

void TRunTime::SetRacerFinish(int run, const QString& text) {
  const TRacerState s = fRacerState[run];
  if (s == TRacerState::HandEntry) throw ETimeIllegalCall(TMsg::TimeFinishWithEET);
  // States other than DNF, DSQ and Timed ignore a finish without error.
  if (s != TRacerState::DNF && s != TRacerState::DSQ && s != TRacerState::Timed) return;
  TRunGuard guard(*this, run);
  const QStringView t = QStringView(text).trimmed();
  const auto word = StateOfWord(t);
  if (word == TRacerState::DNF || word == TRacerState::DSQ) {
    SetRacerState(run, *word);
  } else if (word) {
    throw ETimeConversion(TMsg::TimeNotValidForFinish, {t.toString()});
  } else {
    fFinishTime[run] = MicrosToTime(ParseMicrosOrThrow(t));
    // Set directly rather than through SetRacerState, so the run time is computed once, below,
    // with the message.
    fRacerState[run] = TRacerState::Timed;
  }
  if (fRacerState[run] == TRacerState::Timed) RecalcRunTime(run, MsgText(TMsg::TimeFinishBeforeStart));
}

QString TRunTime::GetRacerSplit(int run, int splitNum) const {
  GL_ASSERT(splitNum >= 1 && splitNum <= kSplitCount);
  const TRacerState s = fRacerState[run];
  if (s != TRacerState::OnCourse && s != TRacerState::Timed) return QString();
  const TDateTime net = fNetSplit[run][splitNum];
  if (fIsNetSplit[run] && net > 0) {
    // Start + net split as a time of day; nothing to show without a start.
    if (!(fStartTime[run] >= 0)) return QString();
    // In net mode a split is shown as start plus net, wrapped into one day.
    const int64_t tod = (TimeToMicros(fStartTime[run]) + TimeToMicros(net)) % kMicrosPerDay;
    return FormatMicros(tod, -1);
  }
  const TDateTime split = fSplitTime[run][splitNum];
  return split >= 0 ? RunTimeToStr(split) : QString();
}

void TRunTime::SetRacerSplit(int run, int splitNum, const QString& text) {
  const TRacerState s = fRacerState[run];
  GL_ASSERT(splitNum >= 1 && splitNum <= kSplitCount);
  if (s == TRacerState::HandEntry) throw ETimeIllegalCall(TMsg::TimeSplitWithEET);
  if (s != TRacerState::OnCourse && s != TRacerState::Timed) return;
  TRunGuard guard(*this, run);
  const QStringView t = QStringView(text).trimmed();
  // An empty text clears both arrays in either mode. In net mode the parsed text is the net split
  // itself, with no time of day.
  if (t.isEmpty() || fIsNetSplit[run]) {
    const TDateTime net = t.isEmpty() ? NoTime : MicrosToTime(ParseMicrosOrThrow(t));
    fSplitTime[run][splitNum] = NoTime;
    fNetSplit[run][splitNum] = net;
    return;
  }
  fSplitTime[run][splitNum] = MicrosToTime(ParseMicrosOrThrow(t));
  // Raised or shown only when the split lies before the start beyond the midnight window.
  CalcNetSplit(run, splitNum, FormatMsg(TMsg::TimeSplitBeforeStart, {splitNum}));
}

QString TRunTime::GetNetSplit(int run, int splitNum) const {
  const TDateTime net = fNetSplit[run][splitNum];
  // Hidden for startless states and for non-positive values; cut to hundredths.
  if (net > 0 && !IsStartless(fRacerState[run])) return RunTimeToHundredths(net);
  return QString();
}

bool TRunTime::GetIsNetSplit(int run) const {
  return fIsNetSplit[run];
}

void TRunTime::SetIsNetSplit(int run, bool isNetSplit) {
  const bool was = fIsNetSplit[run];
  fIsNetSplit[run] = isNetSplit;
  // Turning net mode off overwrites the stored net splits with ones derived from the time-of-day
  // splits. Turning it on changes no array.
  if (was && !isNetSplit) RecalcNetSplits(run);
}

TSplitTimeArray TRunTime::GetSplitTimes(int run) const {
  return fIsNetSplit[run] ? fNetSplit[run] : fSplitTime[run];
}

void TRunTime::SetSplitTimes(int run, const TSplitTimeArray& splitTimes) {
  // In net mode the array is taken as net splits and the time-of-day array is left as it was.
  if (fIsNetSplit[run]) {
    fNetSplit[run] = splitTimes;
  } else {
    fSplitTime[run] = splitTimes;
    RecalcNetSplits(run);
  }
}

void TRunTime::RecalcRunTime(int run, const QString& message) {
  fRunTime[run] = CalcRunTime(fStartTime[run], fFinishTime[run], message, fNegativeRunReport);
}

void TRunTime::CalcNetSplit(int run, int splitNum, const QString& message) {
  // Net splits entered as such have no time of day to be computed from.
  if (fIsNetSplit[run]) return;
  const TDateTime split = fSplitTime[run][splitNum];
  // Start to split through CalcRunTime, with its midnight wrap and hundredths cut. NoTime when the
  // state is startless or the split is missing.
  fNetSplit[run][splitNum] = !IsStartless(fRacerState[run]) && split >= 0
                                 ? CalcRunTime(fStartTime[run], split, message, fNegativeRunReport)
                                 : NoTime;
}

void TRunTime::RecalcNetSplits(int run) {
  // An empty message lets a split before the start become 0 silently.
  for (int n = 1; n <= kSplitCount; ++n) CalcNetSplit(run, n, QString());
}
