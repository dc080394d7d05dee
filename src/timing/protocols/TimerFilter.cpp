/*
 * Turns raw serial lines from the supported timer models into the console's event lines: start,
 * finish, split, DNF, cancelled impulse or an error message. Each TTimerFilter registers itself in
 * a global list, so ResetTimerPatterns can push new channel settings into running filters. Filter
 * takes the filter's mutex and dispatches on the model. Each model's routine builds the channel
 * patterns once per timer name and reshapes the line. It then hands the line to ParseChannelLine
 * or ParseMicrogateLine, which match the patterns and check the line length. ComposeEventLine
 * validates the time and formats the result. An empty result means the line is ignored.
 */
#include "timing/protocols/TimerFilter.h"

#include <QMutexLocker>

#include <algorithm>
#include <mutex>
#include <vector>

#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/TimeClass.h"
#include "timing/protocols/Timers.h"

// Column numbers below are 1-based, as the timers' layouts are described; Pos() gives 0 for
// "not found".

namespace {

// Takes the racer field's place when no five-digit number is known.
const QString kFiveBlanks = QStringLiteral("     ");
constexpr int kMicrogateLineLength = 50;
// Character 16 opens every Microgate record.
constexpr QChar kDLE = QChar(16);

// First position of sub in s, 1-based; 0 when absent. An empty pattern is never found.
int Pos(const QString& sub, const QString& s) {
  // Because an empty pattern is never found, patterns a model does not use (such as the S3 DNF or
  // the Comet alternate) never match.
  if (sub.isEmpty()) return 0;
  return static_cast<int>(s.indexOf(sub)) + 1;
}

// count characters of s from the 1-based column index (fewer at the end of s).
QString Copy(const QString& s, int index, int count) {
  // Copy("ABCDEF", 5, 4) gives "EF"; an index below 1 starts at column 1.
  if (index < 1) index = 1;
  if (index > s.size() || count <= 0) return QString();
  return s.mid(index - 1, count);
}

// Whether sub stands at the 1-based column index of s.
bool StandsAt(const QString& sub, const QString& s, int index) {
  // Unlike Pos, this checks a single column, so a pattern elsewhere in the line does not count.
  return !sub.isEmpty() && index >= 1 && QStringView(s).mid(index - 1).startsWith(sub);
}

bool IsDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Blanks and control characters removed at both ends.
QString Trim(const QString& s) {
  qsizetype first = 0, last = s.size();
  while (first < last && s[first].unicode() <= ' ') ++first;
  while (last > first && s[last - 1].unicode() <= ' ') --last;
  return s.mid(first, last - first);
}

// Upper case for the ASCII letters only: the timers print ASCII, and other characters keep
// the line's length.
QString AsciiUpper(const QString& s) {
  // Converts ASCII letters only, so the result has the same length and columns as the input.
  QString u = s;
  for (QChar& c : u)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return u;
}

// The racer number of a line: the field, trimmed, digits only, zero-padded to five; empty
// when it is not a number.
QString SequenceField(const QString& field) {
  // " 42" becomes "00042". Six or more digits are kept as they are, and ComposeEventLine then
  // prints blanks instead.
  const QString t = Trim(field);
  for (QChar c : t)
    if (!IsDigit(c)) return QString();
  return t.rightJustified(5, QLatin1Char('0'));
}

// TdC and Timy: the number in columns 2..5 of a line longer than 7 characters.
QString ExtractSequence(const QString& line) {
  // Lines of seven characters or fewer carry no number.
  if (line.size() <= 7) return QString();
  return SequenceField(Copy(line, 2, 4));
}

// Microgate: the number in columns 13..17 of a 50-character record.
QString ExtractMicrogateSequence(const QString& line) {
  if (line.size() != kMicrogateLineLength) return QString();
  return SequenceField(Copy(line, 13, 5));
}

QString Msg(TMsg id) {
  return MsgText(id);
}

// The filters alive, so that a channel change reaches the running transports.
std::mutex gFiltersLock;
// Holds raw pointers, added and removed by the constructor and destructor under gFiltersLock.
std::vector<TTimerFilter*> gFilters;

}  // namespace

// Reads the settings, so it runs on the main thread as ITimer requires.
TTimerChannels ReadTimerChannels(const ITimer& timer) {
  TTimerChannels c;
  c.start = timer.GetStartChannel(false);
  c.finish = timer.GetFinishChannel(false);
  for (int n = 1; n <= 5; ++n) c.split[n - 1] = timer.GetSplitChannel(n);
  return c;
}

// Only start and finish get defaults; the splits keep TTimerChannels' initial values.
TTimerChannels DefaultTimerChannels(const ITimer& timer) {
  TTimerChannels c;
  c.start = timer.GetStartChannel(true);
  c.finish = timer.GetFinishChannel(true);
  return c;
}

// The time field is twelve characters plus the model's extra digits; net split fields are a fixed
// eleven.
TFieldLengths TimerFieldLengths(const ITimer& timer) {
  const int m = timer.GetMicroDigits();
  return {m + 12, timer.GetNetSplits() ? 11 : m + 12};
}

std::unique_ptr<TTimerFilter> CreateTimerFilter(const ITimer& timer) {
  return std::make_unique<TTimerFilter>(timer, ReadTimerChannels(timer));
}

void ResetTimerPatterns() {
  // Held throughout so that no filter goes away meanwhile; a reader thread never takes it.
  std::lock_guard<std::mutex> guard(gFiltersLock);
  // Swaps in channels read from settings; the cached patterns are cleared and rebuilt on the
  // filter's next line.
  for (TTimerFilter* f : gFilters) f->SetChannels(ReadTimerChannels(f->Timer()));
}

TTimerFilter::TTimerFilter(const ITimer& timer, const TTimerChannels& channels)
    : fTimer(timer),
      fParams(timer.GetTimerParameters()),
      fLengths(TimerFieldLengths(timer)),
      fChannels(channels) {
  // Registering under the lock keeps ResetTimerPatterns from seeing a half-built list.
  std::lock_guard<std::mutex> guard(gFiltersLock);
  gFilters.push_back(this);
}

TTimerFilter::~TTimerFilter() {
  std::lock_guard<std::mutex> guard(gFiltersLock);
  // Erase-remove drops this filter's entry so ResetTimerPatterns never reaches a destroyed filter.
  gFilters.erase(std::remove(gFilters.begin(), gFilters.end(), this), gFilters.end());
}

void TTimerFilter::SetChannels(const TTimerChannels& channels) {
  // fLock is also held by Filter, so a reader thread never parses a line with half-replaced
  // channels.
  QMutexLocker locker(&fLock);
  fChannels = channels;
  // Clearing the cached name makes BuildTimerPatterns rebuild instead of returning early.
  fPatternTimerName.clear();
  fStartPattern.clear();
  fFinishPattern.clear();
  fDNFPattern.clear();
  for (QString& p : fSplitPatterns) p.clear();
}

TTimerChannels TTimerFilter::Channels() const {
  QMutexLocker locker(&fLock);
  return fChannels;
}

// Filter and SetChannels serialize on fLock; everything it calls runs with the lock held.
QString TTimerFilter::Filter(const QString& line) {
  QMutexLocker locker(&fLock);
  try {
    return FilterLocked(line);
  } catch (...) {
    // A filter never raises on the reader thread; a line it cannot read is nothing.
    return QString();
  }
}

QString TTimerFilter::FilterLocked(const QString& line) {
  // A model without a filter yields nothing for every line.
  switch (fParams.trSerialFilter) {
    case TFilterKind::Comet:
      return AlgeCometFilter(line);
    case TFilterKind::S3:
      return AlgeS3Filter(line);
    case TFilterKind::S4:
      return AlgeS4Filter(line);
    case TFilterKind::TdC:
      return AlgeTdC8000Filter(line);
    case TFilterKind::Timy:
      return AlgeTimyFilter(line);
    case TFilterKind::Microgate:
      return MicrogateFilter(line);
    case TFilterKind::None:
      break;
  }
  return QString();
}

// Patterns and lengths --------------------------------------------------------------------

void TTimerFilter::SetTimerPatterns(const QString& name, const QString& start, const QString& finish,
                                    const QString& dnf) {
  // Patterns stay fixed while the name matches, so the per-line calls cost nothing after the
  // first. SetChannels and the S4 format switch clear the name to force a rebuild.
  if (name == fPatternTimerName) return;
  fStartPattern = start;
  fFinishPattern = finish;
  fDNFPattern = dnf;
  fPatternTimerName = name;
}

// Gives the text a model prints for a channel; alternate selects the cancelled or DNF form, empty
// where the model has none. On the S4, channel 1 gives "K1 " with format 0 and "K01" with format
// 1, and channel 0 gives "SZ ".
QString TimerChannelPattern(TFilterKind model, int channel, bool alternate, int s4FormatIndex) {
  switch (model) {
    case TFilterKind::Comet:
      return alternate ? QString() : FormatText(QStringLiteral("C%.1d"), {channel});
    case TFilterKind::TdC:
    case TFilterKind::Timy:
      return FormatText(alternate ? QStringLiteral("C%.1dM") : QStringLiteral("C%.1d "), {channel});
    case TFilterKind::Microgate:
      return FormatText(alternate ? QStringLiteral("%.3dA") : QStringLiteral("%.3d0"), {channel});
    case TFilterKind::S4:
      if (alternate) return QString();
      if (channel == 0) return QStringLiteral("SZ ");
      return FormatText(s4FormatIndex == 0 ? QStringLiteral("K%-2d") : QStringLiteral("K%.2d"), {channel});
    case TFilterKind::S3:
    case TFilterKind::None:
      break;
  }
  return QString();
}

// Uses the S4 format the filter has currently settled on.
QString TTimerFilter::ChannelPattern(int channel, bool alternate) const {
  return TimerChannelPattern(fParams.trSerialFilter, channel, alternate, fS4FormatIndex.load());
}

// The DNF pattern is the finish channel in its alternate form. Splits with a negative channel keep
// their pattern, which SetChannels left empty.
void TTimerFilter::BuildTimerPatterns(const QString& name, bool withDNF) {
  if (name == fPatternTimerName) return;
  const QString dnf = withDNF ? ChannelPattern(fChannels.finish, true) : QString();
  SetTimerPatterns(name, ChannelPattern(fChannels.start, false), ChannelPattern(fChannels.finish, false),
                   dnf);
  for (int n = 0; n < 5; ++n)
    if (fChannels.split[n] >= 0) fSplitPatterns[n] = ChannelPattern(fChannels.split[n], false);
}

// A matched line must end exactly at the field. There are pos-1 characters before the pattern,
// then the pattern, one separator and the field, which adds up to pos + pattern length + field
// length. For a "C1 " found at column 6 with a 12-character field, that is 21.
bool TTimerFilter::ChannelLineLengthOK(const QString& line, int pos, TKind kind, int n) const {
  int patternLength = 0, fieldLength = fLengths.time;
  switch (kind) {
    case TKind::Start:
      patternLength = fStartPattern.size();
      break;
    case TKind::Finish:
      patternLength = fFinishPattern.size();
      break;
    case TKind::DNF:
      patternLength = fDNFPattern.size();
      break;
    case TKind::Split:
    case TKind::FalseSplit:
      patternLength = fSplitPatterns[n - 1].size();
      fieldLength = fLengths.split;
      break;
  }
  return line.size() == pos + patternLength + fieldLength;
}

// Composing and scanning -------------------------------------------------------------------

QString TTimerFilter::ComposeEventLine(const QString& line, const QString& bib, const QString& errMsg,
                                       int index, TKind kind, int splitNum) const {
  // The index points one column past the pattern's end, which skips the separator between the
  // pattern and the time.
  const QString time = Copy(line, index, fLengths.time);
  const QString bibField = (bib.size() == 5 ? bib : kFiveBlanks) + QLatin1Char(' ');
  // The DNF time is checked even though the DNF line does not print it.
  if (!IsValidRunTime(time)) {
    if (kind == TKind::Start || kind == TKind::Finish) return QStringLiteral("ERR: ") + errMsg;
    return QString();  // a split or DNF with an unusable time is dropped
  }
  switch (kind) {
    case TKind::Start:
      return QStringLiteral("SZ ") + bibField + time;
    case TKind::Finish:
      return QStringLiteral("ZZ ") + bibField + time;
    case TKind::Split:
      return QStringLiteral("S%1 ").arg(splitNum) + bibField + time;
    case TKind::DNF:
      return QStringLiteral("TA ") + bibField;
    case TKind::FalseSplit:
      break;
  }
  return QString();
}

QString TTimerFilter::ScanSplitPatterns(const QString& line, const QString& bib, const QString& errMsg,
                                        TKind kind) const {
  // Tries splits 1 to 5 in turn. A match that fails the length check or yields an empty line moves
  // on to the next split, so the first usable one wins.
  for (int n = 1; n <= 5; ++n) {
    const QString& pattern = fSplitPatterns[n - 1];
    const int p = Pos(pattern, line);
    if (p == 0) continue;
    QString result;
    if (kind == TKind::Split) {
      if (ChannelLineLengthOK(line, p, TKind::Split, n))
        result = ComposeEventLine(line, bib, errMsg, p + pattern.size() + 1, TKind::Split, n);
    } else if (kind == TKind::FalseSplit) {
      // A cancelled split carries no time, only its number and the racer.
      result = QStringLiteral("F%1 ").arg(n) + bib;
    }
    if (!result.isEmpty()) return result;
  }
  return QString();
}

QString TTimerFilter::ParseChannelLine(const QString& line, const QString& errMsg, const QString& bib) const {
  // Checks start, finish, DNF and then splits, in that order. A start or finish with the wrong
  // length is reported as an error, while a DNF with the wrong length is dropped.
  const QString l = Trim(line);
  if (l.isEmpty()) return QString();
  const QString err = QStringLiteral("ERR: ") + errMsg;

  int p = Pos(fStartPattern, l);
  if (p > 0) {
    if (!ChannelLineLengthOK(l, p, TKind::Start, 0)) return err;
    return ComposeEventLine(l, bib, errMsg, p + fStartPattern.size() + 1, TKind::Start, 0);
  }
  p = Pos(fFinishPattern, l);
  if (p > 0) {
    if (!ChannelLineLengthOK(l, p, TKind::Finish, 0)) return err;
    return ComposeEventLine(l, bib, errMsg, p + fFinishPattern.size() + 1, TKind::Finish, 0);
  }
  p = Pos(fDNFPattern, l);
  if (p > 0) {
    if (!ChannelLineLengthOK(l, p, TKind::DNF, 0)) return QString();
    return ComposeEventLine(l, bib, errMsg, p + fDNFPattern.size() + 1, TKind::DNF, 0);
  }
  return ScanSplitPatterns(l, bib, errMsg, TKind::Split);
}

QString TTimerFilter::NormalizeChannelLine(const QString& line) const {
  // Finds the first 'C' followed by a digit and keeps only a fixed span after it. This drops
  // anything the timer prints beyond the time field; without such a 'C' the line is ignored.
  const QString u = AsciiUpper(line);
  const int p = Pos(QStringLiteral("C"), u);
  if (p == 0 || p == u.size() || !IsDigit(u[p])) return QString();
  return u.left(std::min<qsizetype>(p + 4 + fLengths.time, u.size()));
}

QString TTimerFilter::ParseCancelledLine(const QString& line, const QString& seq) const {
  // Needs a racer number and a leading 'C' in either case.
  if (seq.isEmpty() || line.isEmpty() || AsciiUpper(line.left(1)) != QLatin1String("C")) return QString();
  // The leading 'C' is blanked first, because otherwise NormalizeChannelLine would take it for the
  // channel's 'C'.
  const QString l = Trim(NormalizeChannelLine(QLatin1Char(' ') + line.mid(1)));
  if (Pos(fStartPattern, l) > 0) return QStringLiteral("FS ") + seq;
  if (Pos(fFinishPattern, l) > 0) return QStringLiteral("FF ") + seq;
  return ScanSplitPatterns(l, seq, QString(), TKind::FalseSplit);
}

// The models -------------------------------------------------------------------------------

QString TTimerFilter::AlgeCometFilter(const QString& line) {
  // The Comet has no DNF form, so its finish channel is matched in one form only.
  BuildTimerPatterns(QStringLiteral("Alge Comet"), false);
  QString l = AsciiUpper(line);
  const int c = Pos(QStringLiteral("C"), l);
  // A line without any 'C' is the stopwatch layout. It is rewritten into the channel layout so
  // ParseChannelLine reads both, and channel 5 is read as 8.
  if (c == 0 && l.size() >= 4) {
    // Stopwatch layout: the channel in column 4, the time from column 9.
    if (!IsDigit(l[3]) || l.size() < 20) return QString();
    const QChar channel = l[3] == QLatin1Char('5') ? QLatin1Char('8') : l[3];
    l = QStringLiteral("0000  C") + channel + QLatin1Char(' ') + Copy(l, 9, fLengths.time);
  } else if (c > 0 && (c == l.size() || !IsDigit(l[c]))) {
    return QString();
  }
  return ParseChannelLine(l, Msg(TMsg::InvalidTimeComet), QString());
}

QString TTimerFilter::AlgeS3Filter(const QString& line) {
  // The S3 prints fixed start and finish marks rather than numbered channels, so no channel
  // settings are used.
  SetTimerPatterns(QStringLiteral("Alge S3"), QStringLiteral("SZ "), QStringLiteral("ZZ "), QString());
  return ParseChannelLine(line, Msg(TMsg::InvalidTimeS3), QString());
}

QString TTimerFilter::AlgeS4Filter(const QString& line) {
  const QString name = QStringLiteral("Alge S4");
  BuildTimerPatterns(name, false);
  QString result = ParseChannelLine(line, Msg(TMsg::InvalidTimeS4), QString());
  // The S4 is tried in the other channel format when the line was not understood. With format 0
  // that happens only when "K0" appears; with format 1, when any 'K' appears. There is one retry
  // per line, and the switch persists for later lines.
  const QString marker = fS4FormatIndex.load() == 0 ? QStringLiteral("K0") : QStringLiteral("K");
  if (result.isEmpty() && line.contains(marker)) {
    // The S4 prints its channels the other way ("K1 " or "K01"): follow it.
    fS4FormatIndex.store(1 - fS4FormatIndex.load());
    // Forces BuildTimerPatterns past its name check so the patterns are rebuilt in the new format.
    fPatternTimerName.clear();
    BuildTimerPatterns(name, false);
    result = ParseChannelLine(line, Msg(TMsg::InvalidTimeS4), QString());
  }
  return result;
}

void TTimerFilter::DualCourseStep(QString& line, const QString& seq) {
  // Column 6 marks the course. An 'r' records the racer as the right course's last number,
  // anything else as the left's, and -1 when there is no number.
  if (line.size() < 23) return;
  const int n = seq.isEmpty() ? -1 : static_cast<int>(ParseInt(seq).value_or(-1));
  if (line[5] == QLatin1Char('r'))
    fLastRightSequence.store(n);
  else
    fLastLeftSequence.store(n);
  if (line[5] == QLatin1Char('L') || line[5] == QLatin1Char('b') || line[5] == QLatin1Char('r'))
    line[5] = QLatin1Char(' ');
  // The right course's start and finish channels are read as the left course's.
  if (line.indexOf(QLatin1String("C3  "), 6) >= 0)
    line.replace(QLatin1String("C3  "), QLatin1String("C0  "));
  else if (line.indexOf(QLatin1String("C4  "), 6) >= 0)
    line.replace(QLatin1String("C4  "), QLatin1String("C1  "));
}

// In the Master variant, the first character decides the line. 'I' and 'i' are always impulses.
// '?' is blanked outside dual course only, but it is still parsed as a channel line. 'P' and 'p'
// count only in dual course. Any other first character goes to the cancelled-line parser, which
// needs a racer number.
QString TTimerFilter::AlgeTdC8000Filter(const QString& line) {
  if (line.isEmpty()) return QString();
  BuildTimerPatterns(QStringLiteral("Alge TdC8000"), true);
  QString l = line;
  QString seq;
  QString errMsg;
  if (fParams.trMaster) {
    seq = ExtractSequence(l);
    const bool dual = fTimer.GetDualCourse();
    const QChar first = l[0];
    if (first == QLatin1Char('I') || first == QLatin1Char('i')) l[0] = QLatin1Char(' ');
    if (first == QLatin1Char('?') && !dual) l[0] = QLatin1Char(' ');
    if ((first == QLatin1Char('P') || first == QLatin1Char('p')) && dual) l[0] = QLatin1Char(' ');
    if (dual) {
      DualCourseStep(l, seq);
      errMsg = Msg(TMsg::InvalidTimeTdC5);
    } else {
      errMsg = Msg(TMsg::InvalidTimeTdC1);
    }
  } else {
    // Non-Master lines never carry a number, so their cancelled lines give nothing.
    errMsg = Msg(TMsg::InvalidTimeTdC101);
  }
  if (l[0] == QLatin1Char(' ') || l[0] == QLatin1Char('?'))
    return ParseChannelLine(NormalizeChannelLine(l), errMsg, seq);
  return ParseCancelledLine(l, seq);
}

QString TTimerFilter::AlgeTimyFilter(const QString& line) {
  if (line.isEmpty()) return QString();
  BuildTimerPatterns(QStringLiteral("Alge Timy"), true);
  const QString seq = fParams.trMaster ? ExtractSequence(line) : QString();
  // Like the TdC without the dual course handling; a cancelled line needs the Master variant's
  // number.
  if (line[0] != QLatin1Char(' ') && line[0] != QLatin1Char('?')) return ParseCancelledLine(line, seq);
  return ParseChannelLine(NormalizeChannelLine(line), Msg(TMsg::InvalidTimeTimy), seq);
}

QString TTimerFilter::MicrogateFilter(const QString& line) {
  QString l = line;
  // Some units print the record one blank short: the first pair of blanks then begins at
  // column 24.
  if (l.indexOf(QLatin1String("  ")) == 23) l.insert(23, QLatin1Char(' '));
  // The length is checked after the one-blank fix, so a corrected short record passes.
  if (l.size() != kMicrogateLineLength || l[0] != kDLE || l[1] != QLatin1Char('R')) return QString();
  BuildTimerPatterns(QStringLiteral("Microgate"), true);
  const QString seq = fParams.trMaster ? ExtractMicrogateSequence(l) : QString();
  // Column 30 holds the status. 'C' is read as '0'; '0' and 'A' are impulses, and other statuses
  // count only as cancellations in the Master variant.
  if (l[29] == QLatin1Char('C')) l[29] = QLatin1Char('0');
  const QChar status = l[29];
  const QString errMsg = Msg(TMsg::InvalidTimeMicrogate);
  if (status == QLatin1Char('0') || status == QLatin1Char('A')) return ParseMicrogateLine(l, errMsg, seq);
  if (seq.isEmpty()) return QString();

  // A cancelled impulse (lower-case status) of the Master variant.
  const QString field = Copy(l, 27, 4);
  // Columns 27..30 hold the channel as three digits and the status, so only an 'a' status can
  // match here.
  if (field == FormatText(QStringLiteral("%.3da"), {fChannels.start})) return QStringLiteral("FS ") + seq;
  if (field == FormatText(QStringLiteral("%.3da"), {fChannels.finish})) return QStringLiteral("FF ") + seq;
  if (status == QLatin1Char('a')) {
    for (int n = 1; n <= 5; ++n) {
      const QString& pattern = fSplitPatterns[n - 1];
      // Compares the split's three channel digits with an 'a' status in place of its fourth
      // character.
      if (!pattern.isEmpty() && field == pattern.left(3) + QLatin1Char('a'))
        return QStringLiteral("F%1 ").arg(n) + seq;
    }
  }
  return QString();
}

QString TTimerFilter::ParseMicrogateLine(const QString& line, const QString& errMsg,
                                         const QString& seq) const {
  const QString t = Copy(line, 31, 10);  // hhmmssffff
  const QString time = t.mid(0, 2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2) +
                       QLatin1Char('.') + t.mid(6, 4);
  // The rebuilt time starts at column 32, which is column 27 plus a four-character pattern plus
  // one separator, as compose expects.
  const QString l = line.left(30) + QLatin1Char(' ') + time;

  // Each pattern counts only where the channel stands, at column 27: the racer number and
  // the time's digits may hold the same four characters.
  constexpr int kChannelColumn = 27;
  auto compose = [&](const QString& pattern, TKind kind, int n) {
    return ComposeEventLine(l, seq, errMsg, kChannelColumn + pattern.size() + 1, kind, n);
  };
  if (StandsAt(fStartPattern, l, kChannelColumn)) return compose(fStartPattern, TKind::Start, 0);
  if (StandsAt(fFinishPattern, l, kChannelColumn)) return compose(fFinishPattern, TKind::Finish, 0);
  if (StandsAt(fDNFPattern, l, kChannelColumn)) return compose(fDNFPattern, TKind::DNF, 0);
  for (int n = 1; n <= 5; ++n)
    if (StandsAt(fSplitPatterns[n - 1], l, kChannelColumn))
      return compose(fSplitPatterns[n - 1], TKind::Split, n);

  // A start or finish channel right of the time field means the record is laid out in
  // another way than this program reads: tell the user.
  constexpr int kAfterTimeField = 41;
  // Searches the raw record from column 41, past the time field.
  for (const QString* pattern : {&fStartPattern, &fFinishPattern}) {
    if (pattern->isEmpty()) continue;
    if (line.indexOf(*pattern, kAfterTimeField - 1) >= 0) return QStringLiteral("ERR: ") + errMsg;
  }
  return QString();
}
