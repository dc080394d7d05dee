/*
 * Builds raw timer lines in each model's own layout from an event, and reads the time of day back
 * out of raw lines so a capture can be replayed at its pace. Compose first asks Prints whether the
 * model has such a line at all, takes the channel from ChannelOf and the time texts from
 * TimerTimeText, then hands over to AlgeLine, MicrogateLine or the short Comet, S4 and S3 layouts.
 * Channel text comes from TimerChannelPattern, the same function the filters match against.
 * LineTimeOfDay needs no composer: it checks a Microgate record at fixed columns, or scans any
 * other model's line for its first "hh:mm:ss".
 */
#include "timing/protocols/TimerLineComposer.h"

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/TimeClass.h"

namespace {

constexpr QChar kDLE = QChar(16);
const QString kAlgeTail = QStringLiteral("00");  // group and rank
const QString kMicrogateMiddle = QStringLiteral("000001000");
const QString kMicrogateDate = QStringLiteral("00000000  ");
const QString kMicrogateNetTail = QStringLiteral("+0000000  ");
constexpr int kNetDecimals = 2;  // run, total and net split times: hundredths

// The C++ remainder keeps the dividend's sign, so a negative time is shifted up by one day: -1 µs
// gives -1, then 86,399,999,999, which is 23:59:59.999999.
int64_t DayMicros(int64_t micros) {
  const int64_t t = micros % kMicrosPerDay;
  return t < 0 ? t + kMicrosPerDay : t;
}

// QString::arg pads to at least width digits but never cuts a longer number, so callers reduce the
// value first (number % 10000 for a four-digit field).
QString Digits(int value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

bool IsDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A model marks "no split channels" with a first split channel above its last one, as the S3 does
// with 1 and 0.
bool HasSplits(const TTimerRecord& r) {
  return r.trFirstSplitCh <= r.trLastSplitCh;
}

}  // namespace

// With a one-character flag and a four-digit number, the channel is padded to three columns so the
// time always starts at column 11: 1 + 4 + 1 + 3 + 1 = 10 characters come before it.
QString AlgeChannelRecord(const QString& flag, const QString& number, const QString& channel,
                          const QString& time, const QString& tail) {
  return flag + number + QLatin1Char(' ') + channel.leftJustified(3) + QLatin1Char(' ') + time +
         QLatin1Char(' ') + tail;
}

// Fields are joined as given, so the 50-character length holds only when each field already has
// its width.
QString MicrogateRecord(const QString& head, const QString& number, const QString& middle,
                        const QString& channel, QChar status, const QString& time, const QString& tail) {
  return kDLE + QStringLiteral("R") + head + number + middle + channel + status + time + tail;
}

// The fraction is cut, not rounded. For example, 3,723,456,789 µs with 2 decimals gives hours 1,
// minutes 62 % 60 = 2, seconds 3723 % 60 = 3 and fraction "456789", so the text is "01:02:03.45".
// Hours stay two digits because DayMicros keeps the value below one day.
QString TimerTimeText(int64_t micros, int decimals) {
  GL_ASSERT(decimals >= 0 && decimals <= 6);
  const int64_t t = DayMicros(micros);
  QString text = Digits(static_cast<int>(t / 3'600'000'000), 2) + QLatin1Char(':') +
                 Digits(static_cast<int>(t / 60'000'000 % 60), 2) + QLatin1Char(':') +
                 Digits(static_cast<int>(t / 1'000'000 % 60), 2);
  if (decimals > 0) text += QLatin1Char('.') + Digits(static_cast<int>(t % 1'000'000), 6).left(decimals);
  return text;
}

TTimerLineComposer::TTimerLineComposer(const ITimer& timer, const TTimerChannels& channels)
    : fTimer(timer), fModel(timer.GetSerialFilter()), fLengths(TimerFieldLengths(timer)), fChannels(channels) {}

QByteArray TTimerLineComposer::Terminator() const {
  return fTimer.GetTermStr();
}

// The 9 is "hh:mm:ss." itself, so a 12-column field gets 3 decimals; the assert in TimerTimeText
// caps the field at 15 columns.
QString TTimerLineComposer::TimeOfDayText(int64_t micros) const {
  // The field is hh:mm:ss, the point and the decimals.
  return TimerTimeText(micros, fLengths.time - 9);
}

// A split needs the model's split range, a number in 1..5 and a channel set to 0 or more. The
// range check also keeps ChannelOf's split[split - 1] inside the array.
bool TTimerLineComposer::Prints(TTimerLineKind kind, int split) const {
  switch (kind) {
    case TTimerLineKind::Start:
    case TTimerLineKind::Finish:
      return true;
    case TTimerLineKind::Split:
      return HasSplits(fTimer.GetTimerParameters()) && split >= 1 && split <= 5 && fChannels.split[split - 1] >= 0;
    case TTimerLineKind::DNF:
      return fModel == TFilterKind::TdC || fModel == TFilterKind::Timy || fModel == TFilterKind::Microgate;
    case TTimerLineKind::Bib:
      return fModel == TFilterKind::TdC;
    case TTimerLineKind::RunTime:
    case TTimerLineKind::TotalTime:
      return fModel == TFilterKind::TdC || fModel == TFilterKind::Microgate;
  }
  return false;
}

// Bib lines have no channel and get -1; Compose never uses the channel for them.
int TTimerLineComposer::ChannelOf(const TTimerLineEvent& event) const {
  // The TdC in dual course (Program 5) prints the right course's start and finish on 3 and 4.
  const bool right = event.rightCourse && fModel == TFilterKind::TdC;
  switch (event.kind) {
    case TTimerLineKind::Start:
      return right ? 3 : fChannels.start;
    case TTimerLineKind::Finish:
      return right ? 4 : fChannels.finish;
    case TTimerLineKind::DNF:  // read on the finish channel's DNF form on either course
    case TTimerLineKind::RunTime:
    case TTimerLineKind::TotalTime:
      return fChannels.finish;
    case TTimerLineKind::Split:
      return fChannels.split[event.split - 1];
    case TTimerLineKind::Bib:
      break;
  }
  return -1;
}

// The number keeps its last four digits (12345 prints "2345"). A net time of 11 characters is
// padded with blanks to the time field length, so the tail stays in its column.
QString TTimerLineComposer::AlgeLine(const TTimerLineEvent& event, const QString& channel,
                                     const QString& time) const {
  QString line = AlgeChannelRecord(QStringLiteral(" "), Digits(event.number % 10000, 4), channel,
                                   time.leftJustified(fLengths.time), kAlgeTail);
  // Program 5 marks the course in column 6.
  if (fModel == TFilterKind::TdC && fTimer.GetDualCourse())
    line[5] = event.rightCourse ? QLatin1Char('r') : QLatin1Char('L');
  return line;
}

// Four decimals with the colons and point removed give the 10-character "hhmmssffff" field. Status
// '1' or '2' marks a run or total record and takes the net tail; '0', 'A' and the others take the
// date tail.
QString TTimerLineComposer::MicrogateLine(const TTimerLineEvent& event, const QString& channel, QChar status,
                                          int64_t micros) const {
  const QString time = TimerTimeText(micros, 4).remove(QLatin1Char(':')).remove(QLatin1Char('.'));
  const bool net = status.isDigit() && status != QLatin1Char('0');
  return MicrogateRecord(QStringLiteral("  SO") + Digits(event.memory % 1000000, 6),
                         Digits(event.number % 100000, 5), kMicrogateMiddle, channel, status, time,
                         net ? kMicrogateNetTail : kMicrogateDate);
}

// All three time texts and the four-digit number are built for every event, even when the chosen
// layout uses only one of them.
QString TTimerLineComposer::Compose(const TTimerLineEvent& event) const {
  if (!Prints(event.kind, event.split)) return QString();
  const int channel = ChannelOf(event);
  const QString tod = TimeOfDayText(event.micros);
  const QString net = TimerTimeText(event.micros, kNetDecimals);
  const QString number4 = Digits(event.number % 10000, 4);
  switch (fModel) {
    case TFilterKind::TdC:
    case TFilterKind::Timy:
      switch (event.kind) {
        // Only the TdC reaches this case, and only it reaches RunTime and TotalTime here; Prints
        // refuses these kinds for the Timy.
        case TTimerLineKind::Bib:
          return QStringLiteral("n") + number4;
        case TTimerLineKind::RunTime:
          return AlgeLine(event, QStringLiteral("RT"), net);
        case TTimerLineKind::TotalTime:
          return AlgeLine(event, QStringLiteral("TT"), net);
        case TTimerLineKind::DNF:
          return AlgeLine(event, TimerChannelPattern(fModel, channel, true), tod);
        case TTimerLineKind::Split:
          return AlgeLine(event, TimerChannelPattern(fModel, channel, false), fTimer.GetNetSplits() ? net : tod);
        default:
          return AlgeLine(event, TimerChannelPattern(fModel, channel, false), tod);
      }
    case TFilterKind::Microgate: {
      // Microgate records use event.micros unchanged for every kind, so the event must already
      // hold a net time for run and total records.
      const QString ch = Digits(channel, 3);
      switch (event.kind) {
        case TTimerLineKind::RunTime:
          return MicrogateLine(event, ch, QLatin1Char('1'), event.micros);
        case TTimerLineKind::TotalTime:
          return MicrogateLine(event, ch, QLatin1Char('2'), event.micros);
        case TTimerLineKind::DNF:
          return MicrogateLine(event, ch, QLatin1Char('A'), event.micros);
        default:
          return MicrogateLine(event, ch, QLatin1Char('0'), event.micros);
      }
    }
    case TFilterKind::Comet:
      return number4 + QLatin1Char(' ') + TimerChannelPattern(fModel, channel, false) + QLatin1Char(' ') + tod;
    case TFilterKind::S4:
      return number4 + QLatin1Char(' ') + TimerChannelPattern(fModel, channel, false) + QLatin1Char(' ') + tod;
    // Prints lets only Start and Finish through for the S3 (no split range, no DNF or bib form),
    // so every non-start line here is a finish.
    case TFilterKind::S3:
      return number4 + (event.kind == TTimerLineKind::Start ? QStringLiteral(" SZ  ") : QStringLiteral(" ZZ  ")) +
             tod;
    case TFilterKind::None:
      break;
  }
  return QString();
}

// Replay pacing -----------------------------------------------------------------------------

namespace {

// The line is taken by value, so the repair insert changes only this copy.
std::optional<int64_t> MicrogateTimeOfDay(QString line) {
  // The same repair and checks as the filter's.
  if (line.indexOf(QLatin1String("  ")) == 23) line.insert(23, QLatin1Char(' '));
  if (line.size() != 50 || line[0] != kDLE || line[1] != QLatin1Char('R')) return std::nullopt;
  const QChar status = line[29];
  // Index 29 is column 30, the status.
  if (status.isDigit() && status != QLatin1Char('0')) return std::nullopt;  // a run or total time
  const QString t = line.mid(30, 10);
  for (QChar c : t)
    if (!IsDigit(c)) return std::nullopt;
  const int64_t h = t.mid(0, 2).toInt(), m = t.mid(2, 2).toInt(), s = t.mid(4, 2).toInt(), f = t.mid(6, 4).toInt();
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  // The last four digits are ten-thousandths, hence × 100 µs. For example, "0102034567" gives 3723
  // s and 456,700 µs, which is 3,723,456,700 µs.
  return ((h * 60 + m) * 60 + s) * 1'000'000 + f * 100;
}

}  // namespace

std::optional<int64_t> LineTimeOfDay(const ITimer& timer, const QString& line) {
  const TFilterKind model = timer.GetSerialFilter();
  if (model == TFilterKind::Microgate) return MicrogateTimeOfDay(line);

  // The first "hh:mm:ss", with its fraction when a point and digits follow.
  const auto digit = [&line](qsizetype i) { return i < line.size() && IsDigit(line[i]); };
  qsizetype at = -1;
  // The loop stops at the first match; i + 8 <= size keeps the ':' reads in range, while digit
  // checks its own bounds.
  for (qsizetype i = 0; i + 8 <= line.size() && at < 0; ++i)
    if (digit(i) && digit(i + 1) && line[i + 2] == QLatin1Char(':') && digit(i + 3) && digit(i + 4) &&
        line[i + 5] == QLatin1Char(':') && digit(i + 6) && digit(i + 7))
      at = i;
  // Lines without a time, such as the TdC's "n" bib line, end here.
  if (at < 0) return std::nullopt;
  const auto number = [&line](qsizetype i) { return (line[i].unicode() - '0') * 10 + (line[i + 1].unicode() - '0'); };
  const int h = number(at), min = number(at + 3), s = number(at + 6);
  if (h > 23 || min > 59 || s > 59) return std::nullopt;
  QString fraction;
  if (at + 8 < line.size() && line[at + 8] == QLatin1Char('.'))
    for (qsizetype i = at + 9; digit(i) && fraction.size() < 6; ++i) fraction += line[i];

  if (model == TFilterKind::TdC || model == TFilterKind::Timy) {
    // The field before the time, from column 7 (column 6 holds the course in dual course): a
    // channel ("C1", "C1M") is an impulse; a record's letters ("RT", "TT", "RTM") give a run or
    // total time.
    constexpr int kFieldColumn = 6;
    // A time found at or before column 7 leaves no room for a field, and the field is taken as
    // empty.
    const QString field = at > kFieldColumn
                              ? line.mid(kFieldColumn, at - kFieldColumn).trimmed().toUpper()
                              : QString();
    const bool channel = field.size() >= 2 && field[0] == QLatin1Char('C') && IsDigit(field[1]);
    if (!field.isEmpty() && !channel) {
      bool letters = true;
      for (QChar c : field) letters = letters && c.isLetter();
      if (letters) return std::nullopt;
    }
    // A model that prints net splits prints them in hundredths, its times of day finer.
    if (channel && timer.GetNetSplits() && fraction.size() == kNetDecimals) return std::nullopt;
  }
  // The fraction is padded on the right, so ".5" means 500,000 µs and ".23" means 230,000 µs.
  const int64_t micros = fraction.isEmpty() ? 0 : fraction.leftJustified(6, QLatin1Char('0')).toLongLong();
  return ((int64_t(h) * 60 + min) * 60 + s) * 1'000'000 + micros;
}
