/*
 * Turns one filter output line into a TTimingEvent, hands that event to a transport's handlers,
 * checks whether a line has the exact layout a filter produces, and words an event for the command
 * line. DecodeEventLine is lenient: it looks for tags anywhere in the line, in a fixed order, and
 * takes times from the line's right end. IsTimingEventLine is strict about positions and lengths.
 * DispatchEventLine decodes first, then records times and calls at most one handler.
 * DescribeTimingEvent only formats what DecodeEventLine produced.
 */
#include "timing/protocols/EventLine.h"

#include "common/Messages.h"
#include "common/Prompt.h"
#include "eventdata/TimeClass.h"

namespace {

bool IsDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool IsSplitDigit(QChar c) {
  return c >= QLatin1Char('1') && c <= QLatin1Char('5');
}

// The five characters after the three-character tag, trimmed, as a number; -1 when empty or
// not a number.
int LineSequence(const QString& line) {
  // For "SZ 00012 ..." the field is "00012", giving 12. A blank field trims to empty and gives -1,
  // as does any non-digit.
  const QString field = line.mid(3, 5).trimmed();
  if (field.isEmpty() || field.size() > 9) return -1;
  int v = 0;
  for (QChar c : field) {
    if (!IsDigit(c)) return -1;
    v = v * 10 + (c.unicode() - '0');
  }
  return v;
}

TTimingEvent SeqEvent(TTimingEventKind kind, int sequence, int splitNum = 0) {
  TTimingEvent e;
  // A DNF or false event without a number becomes Dropped, which the dispatcher ignores.
  e.kind = sequence >= 0 ? kind : TTimingEventKind::Dropped;
  e.sequence = sequence;
  e.splitNum = splitNum;
  return e;
}

bool IsBibField(QStringView s) {
  if (s.size() != 5) return false;
  // Five blanks count as a bib (no number), while IsSequenceField rejects them and so demands five
  // digits.
  if (s == QLatin1String("     ")) return true;
  for (QChar c : s)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsSequenceField(QStringView s) {
  return s.size() == 5 && s != QLatin1String("     ") && IsBibField(s);
}

bool IsTimeField(QStringView s, int length) {
  // The time must fill exactly the configured length and be a valid run time.
  return s.size() == length && IsValidRunTime(s.toString());
}

}  // namespace

TTimingEvent DecodeEventLine(const QString& line, const TFieldLengths& lengths) {
  TTimingEvent e;
  // An empty line stays None and is ignored by the dispatcher.
  if (line.isEmpty()) return e;
  // A filter's message is shown whatever words it holds ("TA " in a message is no DNF).
  if (line.startsWith(QLatin1String("ERR: "))) {
    e.kind = TTimingEventKind::Error;
    e.message = line.mid(5);
    return e;
  }
  const int sequence = LineSequence(line);
  // The tags are found anywhere in the line, so the order of the checks decides which one wins:
  // start, finish, DNF, false start, false finish, then the split forms. The time is the last
  // lengths.time characters.
  if (line.contains(QLatin1String("SZ "))) {
    e.kind = TTimingEventKind::Start;
    e.time = line.right(lengths.time);
    e.sequence = sequence;
    return e;
  }
  if (line.contains(QLatin1String("ZZ "))) {
    e.kind = TTimingEventKind::Finish;
    e.time = line.right(lengths.time);
    e.sequence = sequence;
    return e;
  }
  if (line.contains(QLatin1String("TA "))) return SeqEvent(TTimingEventKind::DNF, sequence);
  if (line.contains(QLatin1String("FS "))) return SeqEvent(TTimingEventKind::FalseStart, sequence);
  if (line.contains(QLatin1String("FF "))) return SeqEvent(TTimingEventKind::FalseFinish, sequence);
  // "S3..." is split 3 and "F3..." is false split 3. Only digits 1 to 5 qualify; any other first
  // letter falls through.
  if (line.size() >= 2 && IsSplitDigit(line[1])) {
    const int splitNum = line[1].unicode() - '0';
    if (line[0] == QLatin1Char('S')) {
      e.kind = TTimingEventKind::Split;
      e.time = line.right(lengths.split);
      e.splitNum = splitNum;
      e.sequence = sequence;
      return e;
    }
    if (line[0] == QLatin1Char('F')) return SeqEvent(TTimingEventKind::FalseSplit, sequence, splitNum);
  }
  // An "ERR: " that is not at the start still counts once no tag matched; the message is
  // everything after it.
  if (const qsizetype at = line.indexOf(QLatin1String("ERR: ")); at >= 0) {
    e.kind = TTimingEventKind::Error;
    e.message = line.mid(at + 5);
    return e;
  }
  // Any other line is reported to the operator as an unknown filter string.
  e.kind = TTimingEventKind::Unknown;
  e.message = MsgText(TMsg::UnknownFilterString);
  return e;
}

void DispatchEventLine(const QString& line, const TFieldLengths& lengths,
                       const TTimingEventHandlers& handlers, QStringList* startTimes,
                       QStringList* finishTimes) {
  // The run's time lists are appended before the handler runs, so a handler already sees the new
  // time in them.
  const TTimingEvent e = DecodeEventLine(line, lengths);
  switch (e.kind) {
    case TTimingEventKind::None:
    case TTimingEventKind::Dropped:
      break;
    case TTimingEventKind::Start:
      if (startTimes) startTimes->append(e.time);
      if (handlers.OnSerialStart) handlers.OnSerialStart(e.time, e.sequence);
      break;
    case TTimingEventKind::Finish:
      if (finishTimes) finishTimes->append(e.time);
      if (handlers.OnSerialFinish) handlers.OnSerialFinish(e.time, e.sequence);
      break;
    case TTimingEventKind::Split:
      if (handlers.OnSerialSplit) handlers.OnSerialSplit(e.time, e.splitNum, e.sequence);
      break;
    case TTimingEventKind::DNF:
      if (handlers.OnSerialDNF) handlers.OnSerialDNF(e.sequence);
      break;
    case TTimingEventKind::FalseStart:
      if (handlers.OnSerialFalseStart) handlers.OnSerialFalseStart(e.sequence);
      break;
    case TTimingEventKind::FalseFinish:
      if (handlers.OnSerialFalseFinish) handlers.OnSerialFalseFinish(e.sequence);
      break;
    case TTimingEventKind::FalseSplit:
      // A false split carries no time, so the handler gets an empty string.
      if (handlers.OnSerialFalseSplit) handlers.OnSerialFalseSplit(QString(), e.splitNum, e.sequence);
      break;
    case TTimingEventKind::Error:
    case TTimingEventKind::Unknown:
      // Both Error and Unknown reach the operator as an error prompt; no handler is called.
      Prompt().Show(TMsgType::Error, e.message);
      break;
  }
}

bool IsTimingEventLine(const QString& line, const TFieldLengths& lengths) {
  const QStringView s(line);
  // The length check also makes s[1] and s[2] safe to read below.
  if (s.size() < 5) return false;
  const QStringView tag = s.left(3);
  // Layout: tag, five-character bib at 3..7 (digits or blank), a space at 8, then a time of
  // exactly lengths.time characters from 9.
  if (tag == QLatin1String("SZ ") || tag == QLatin1String("ZZ "))
    return s.size() >= 9 && IsBibField(s.mid(3, 5)) && s[8] == QLatin1Char(' ') &&
           IsTimeField(s.mid(9), lengths.time);
  // A DNF line is exactly 9 characters long: tag, bib, and a trailing space.
  if (tag == QLatin1String("TA "))
    return s.size() == 9 && IsBibField(s.mid(3, 5)) && s[8] == QLatin1Char(' ');
  // The rest must be exactly five digits, so the whole line is 8 characters long.
  if (tag == QLatin1String("FS ") || tag == QLatin1String("FF ")) return IsSequenceField(s.mid(3));
  if (IsSplitDigit(s[1]) && s[2] == QLatin1Char(' ')) {
    if (s[0] == QLatin1Char('S'))
      return s.size() >= 9 && IsBibField(s.mid(3, 5)) && s[8] == QLatin1Char(' ') &&
             IsTimeField(s.mid(9), lengths.split);
    if (s[0] == QLatin1Char('F')) return IsSequenceField(s.mid(3));
  }
  // Unlike DecodeEventLine, an error counts only at the line's start, and only with a non-empty
  // message.
  return s.startsWith(QLatin1String("ERR: ")) && s.size() > 5;
}

QString DescribeTimingEvent(const TTimingEvent& e) {
  // The " #n" suffix appears only when the event carries a racer number.
  const QString number = e.sequence >= 0 ? QStringLiteral(" #%1").arg(e.sequence) : QString();
  switch (e.kind) {
    case TTimingEventKind::None:
      return QStringLiteral("nothing");
    case TTimingEventKind::Dropped:
      return QStringLiteral("dropped (no racer number)");
    case TTimingEventKind::Start:
      return QStringLiteral("start ") + e.time + number;
    case TTimingEventKind::Finish:
      return QStringLiteral("finish ") + e.time + number;
    case TTimingEventKind::Split:
      return QStringLiteral("split %1 ").arg(e.splitNum) + e.time + number;
    case TTimingEventKind::DNF:
      return QStringLiteral("DNF") + number;
    case TTimingEventKind::FalseStart:
      return QStringLiteral("false start") + number;
    case TTimingEventKind::FalseFinish:
      return QStringLiteral("false finish") + number;
    case TTimingEventKind::FalseSplit:
      return QStringLiteral("false split %1").arg(e.splitNum) + number;
    case TTimingEventKind::Error:
      return QStringLiteral("error: ") + e.message;
    case TTimingEventKind::Unknown:
      return QStringLiteral("unknown: ") + e.message;
  }
  return QString();
}
