// gatelog-cli decode: what the program makes of the lines a timer sends. Reads raw timer
// lines (a capture file or standard input) and prints, for each, the timing event line of
// the model's filter and the event it dispatches to.

#include "app/cli/CmdDecode.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>

#include "app/settings/IniPersistenceServer.h"
#include "common/Format.h"
#include "timing/protocols/CaptureReplay.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/Timers.h"

QString Quoted(const QString& s) {
  const auto plain = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\'; };
  if (std::all_of(s.begin(), s.end(), plain)) return QLatin1Char('"') + s + QLatin1Char('"');
  QString q = QStringLiteral("\"");
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == '"' || u == '\\')
      q += QLatin1Char('\\') + c;
    else if (u < 0x20 || u >= 0x7f)
      q += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
    else
      q += c;
  }
  return q + QLatin1Char('"');
}

// Reads the quoted form back; returns nullopt for missing outer quotes, a bare inner quote, a
// backslash at the end, an unknown escape or bad hex. For example, the seven characters "a\x41"
// with their quotes give "aA".
std::optional<QString> Unquoted(QStringView q) {
  if (q.size() < 2 || q.front() != QLatin1Char('"') || q.back() != QLatin1Char('"')) return std::nullopt;
  QString s;
  for (qsizetype i = 1; i + 1 < q.size(); ++i) {
    const QChar c = q[i];
    if (c == QLatin1Char('"')) return std::nullopt;
    if (c != QLatin1Char('\\')) {
      s += c;
      continue;
    }
    // A backslash needs at least one character between it and the closing quote.
    if (i + 2 >= q.size()) return std::nullopt;
    const QChar e = q[++i];
    if (e == QLatin1Char('"') || e == QLatin1Char('\\')) {
      s += e;
    } else if (e == QLatin1Char('x') && i + 3 < q.size()) {
      bool ok = false;
      const int code = q.mid(i + 1, 2).toInt(&ok, 16);
      if (!ok) return std::nullopt;
      s += QChar(code);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return s;
}

// Short names a timing crew types for the models.
ITimer* ResolveTimer(const QString& model, bool master, bool timerB) {
  static const std::array<std::pair<const char*, const char*>, 8> aliases = {{{"comet", "Alge Comet"},
                                                                              {"s3", "Alge S3"},
                                                                              {"s4", "Alge S4"},
                                                                              {"tdc", "Alge TdC8000"},
                                                                              {"tdc8000", "Alge TdC8000"},
                                                                              {"tdc8001", "Alge TdC8000"},
                                                                              {"timy", "Alge Timy"},
                                                                              {"microgate", "Microgate"}}};
  QString name = model.trimmed();
  for (const auto& [alias, full] : aliases)
    if (name.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0) name = QString::fromLatin1(full);
  for (const QString& listed : TimerNames())
    if (name.compare(listed, Qt::CaseInsensitive) == 0) name = listed;
  // A name that already ends in " Master" is not given a second suffix.
  if (master && !name.endsWith(QLatin1String(" Master"))) name += QStringLiteral(" Master");
  if (timerB && name.endsWith(QLatin1String(" Master")))
    throw ECliUsage{QStringLiteral("a Master variant is never timer B")};
  if (ITimer* t = FindTimer(name, timerB)) return t;
  // A model that is known but has no Master variant gets its own message.
  if (master) throw ECliUsage{QStringLiteral("no Master variant of \"%1\"").arg(model)};
  throw ECliUsage{
      QStringLiteral("unknown timer model \"%1\" (one of: %2)").arg(model, TimerNames().join(", "))};
}

namespace {

int TakeChannel(QStringList& args, const QString& option, int current) {
  // The current channel is kept when the option is absent; values outside 0..255 are usage errors.
  return TakeIntOption(args, option, current, 0, 255, option + QStringLiteral(" needs a channel 0..255"));
}

const char* KindName(TTimingEventKind k) {
  switch (k) {
    case TTimingEventKind::None:
      return "nothing";
    case TTimingEventKind::Dropped:
      return "dropped";
    case TTimingEventKind::Start:
      return "start";
    case TTimingEventKind::Finish:
      return "finish";
    case TTimingEventKind::Split:
      return "split";
    case TTimingEventKind::DNF:
      return "DNF";
    case TTimingEventKind::FalseStart:
      return "false start";
    case TTimingEventKind::FalseFinish:
      return "false finish";
    case TTimingEventKind::FalseSplit:
      return "false split";
    case TTimingEventKind::Error:
      return "error";
    case TTimingEventKind::Unknown:
      return "unknown";
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

// Puts the Dual Course option of a timer back as it was.
struct TDualScope {
  ITimer& timer;
  bool course, diffTime;
  // Both settings are saved before any change; only --dual changes them, to dual course without
  // diff time.
  TDualScope(ITimer& t, bool dual) : timer(t), course(t.GetDualCourse()), diffTime(t.GetDualDiffTime()) {
    if (dual) timer.SetDual(true, false);
  }
  // Puts back the values saved at construction, whether or not --dual changed them.
  ~TDualScope() { timer.SetDual(course, diffTime); }
};

}  // namespace

int CmdDecode(TCliContext& ctx) {
  QStringList& args = ctx.args;
  const std::optional<QString> model = TakeOption(args, QStringLiteral("--timer"));
  const std::optional<QString> settingsFile = TakeOption(args, QStringLiteral("--settings"));
  const bool master = TakeFlag(args, QStringLiteral("--master"));
  const bool timerB = TakeFlag(args, QStringLiteral("--timer-b"));
  const bool dual = TakeFlag(args, QStringLiteral("--dual"));

  // The channels: the settings file's, else the model's defaults; options replace either.
  std::unique_ptr<TIniPersistenceServer> store;
  // The store is installed for the whole command. CurrentTimer, CurrentTimerB and
  // ReadTimerChannels are called only when it is.
  std::unique_ptr<TScopedPersistenceServer> storeScope;
  if (settingsFile) {
    if (!QFileInfo(*settingsFile).isFile()) {
      ctx.err << "gatelog-cli decode: no settings file " << *settingsFile << "\n";
      return 1;
    }
    store = std::make_unique<TIniPersistenceServer>(*settingsFile);
    storeScope = std::make_unique<TScopedPersistenceServer>(*store);
  }
  ITimer* timer = nullptr;
  if (model) {
    timer = ResolveTimer(*model, master, timerB);
  } else {
    // With neither --timer nor --settings, nothing names the timer.
    if (!settingsFile) throw ECliUsage{QStringLiteral("--timer is needed without --settings")};
    timer = timerB ? CurrentTimerB() : CurrentTimer();
    if (!timer) {
      ctx.err << "gatelog-cli decode: the settings file names no " << (timerB ? "timer B" : "timer") << "\n";
      return 1;
    }
  }
  TTimerChannels channels = settingsFile ? ReadTimerChannels(*timer) : DefaultTimerChannels(*timer);
  channels.start = TakeChannel(args, QStringLiteral("--start"), channels.start);
  channels.finish = TakeChannel(args, QStringLiteral("--finish"), channels.finish);
  if (args.contains(QStringLiteral("--split"))) {
    // Any --split replaces all split channels. "--split 3 --split 4" sets the first two to 3 and 4
    // and the rest to -1.
    channels.split.fill(-1);
    for (int n = 0; args.contains(QStringLiteral("--split")); ++n) {
      // Each TakeChannel removes one --split, so the loop stops when none is left. A sixth one is
      // refused.
      if (n == 5) throw ECliUsage{QStringLiteral("at most five --split channels")};
      channels.split[n] = TakeChannel(args, QStringLiteral("--split"), -1);
    }
  }
  // Once every known option is taken, any remaining "--" word is unknown.
  for (const QString& a : args)
    if (a.startsWith(QLatin1String("--"))) throw ECliUsage{QStringLiteral("unknown option ") + a};
  if (args.size() > 1) throw ECliUsage{QStringLiteral("one capture file at most")};

  QFile file;
  // No file argument, or "-", reads standard input.
  const QString path = args.isEmpty() ? QStringLiteral("-") : args.first();
  // For a named file, the comma expression sets the name and then opens it.
  const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                 : (file.setFileName(path), file.open(QIODevice::ReadOnly));
  if (!opened) {
    ctx.err << "gatelog-cli decode: cannot read " << path << ": " << file.errorString() << "\n";
    return 1;
  }
  const QStringList lines = SplitCaptureLines(file.readAll());

  // Set after the input is read and before the filter is made, so the filter sees the dual
  // setting. The timer is restored while the settings store is still installed.
  TDualScope dualScope(*timer, dual);
  TTimerFilter filter(*timer, channels);
  const TFieldLengths lengths = filter.FieldLengths();
  QString splits;
  // An unused split slot prints as "-".
  for (int ch : channels.split) splits += ch >= 0 ? QStringLiteral(" %1").arg(ch) : QStringLiteral(" -");
  ctx.out << "# " << timer->GetName() << (timer->IsSecondary() ? " (timer B)" : "") << ", start "
          << channels.start << ", finish " << channels.finish << ", splits" << splits
          << (timer->GetDualCourse() ? ", dual course" : "") << "\n";

  // One counter for each kind value from 0 through Unknown, all starting at zero.
  std::array<int, static_cast<int>(TTimingEventKind::Unknown) + 1> counts{};
  int number = 0;
  for (const QString& raw : lines) {
    const QString line = filter.Filter(raw);
    const TTimingEvent event = DecodeEventLine(line, lengths);
    ++counts[static_cast<int>(event.kind)];
    // The line number is right-aligned in five columns.
    ctx.out << QStringLiteral("%1").arg(++number, 5) << "  " << Quoted(raw) << "  ->  " << Quoted(line)
            << "  ->  " << DescribeTimingEvent(event) << "\n";
  }
  ctx.out << "# lines " << lines.size();
  // Kinds from Start onward are printed in enum order; dropped and nothing follow separately.
  for (int k = static_cast<int>(TTimingEventKind::Start); k < static_cast<int>(counts.size()); ++k)
    ctx.out << ", " << KindName(static_cast<TTimingEventKind>(k)) << " " << counts[k];
  ctx.out << ", dropped " << counts[static_cast<int>(TTimingEventKind::Dropped)] << ", nothing "
          << counts[static_cast<int>(TTimingEventKind::None)] << "\n";
  return 0;
}
