// gatelog-cli simulate: plays a race (or replays a capture) in a timer model's line layouts into
// a serial device or pseudo-terminal (--port), or as the peer of the network training link
// (--tcp). Prints each line sent and each text received, until every line is out, the link
// fails (exit code 1) or it is interrupted (SIGINT, SIGTERM).

#include "app/cli/CmdSimulate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include "app/cli/CmdDecode.h"
#include "app/cli/SimulatorLink.h"
#include "common/Exception.h"
#include "common/Format.h"
#include "timing/protocols/CaptureReplay.h"
#include "timing/protocols/EventLine.h"
#include "timing/protocols/RaceSimulation.h"
#include "timing/protocols/Timers.h"

namespace {

// How long a run of sends at speed 0 may keep the event loop waiting.
constexpr qint64 kSliceNs = 20'000'000;
constexpr int kWatchMs = 50;

// "# done" and "# stopped": the line that ends every run.
QString CountLine(const char* how, int sent) {
  return QStringLiteral("# %1: %2 line%3 sent").arg(QLatin1String(how)).arg(sent).arg(sent == 1 ? "" : "s");
}

// Sends the lines at their pace and prints what goes and comes.
class TPlayer {
 public:
  TPlayer(TCliContext& ctx, TSimulatorLink& link, const std::vector<TPlayLine>& lines, double speed)
      : fCtx(ctx), fLink(link), fLines(lines), fSpeed(speed) {
    fTimer.setSingleShot(true);
    fTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Pump(); });
    fLink.OnReady = [this] {
      if (fWaitingForLink) Pump();
    };
    fLink.OnReceived = [this] { PrintReceived(); };
  }

  // Interrupts must be caught already (TInterruptScope).
  int Run() {
    QTimer watch;
    watch.setInterval(kWatchMs);
    QObject::connect(&watch, &QTimer::timeout, [this] {
      PrintReceived();
      if (Interrupted()) Stop("stopped", 0);
    });
    watch.start();
    fClock.start();
    QTimer::singleShot(0, [this] { Pump(); });
    fLoop.exec();
    return fRc;
  }

 private:
  void Pump() {
    fWaitingForLink = false;
    if (fEnding) return;
    const qint64 sliceEnd = fClock.nsecsElapsed() + kSliceNs;
    while (fNext < fLines.size()) {
      const TPlayLine& line = fLines[fNext];
      if (fSpeed > 0) {
        const qint64 dueNs = static_cast<qint64>(static_cast<double>(line.due) * 1000.0 / fSpeed);
        const qint64 waitNs = dueNs - fClock.nsecsElapsed();
        if (waitNs > 0) {
          fTimer.start(static_cast<int>(std::min<qint64>((waitNs + 999'999) / 1'000'000, 24 * 3600 * 1000)));
          break;
        }
      } else if (fClock.nsecsElapsed() > sliceEnd) {
        fTimer.start(0);  // the event loop turns before the next run
        break;
      }
      if (!fLink.Ready()) {
        fWaitingForLink = true;
        break;
      }
      if (!fLink.Send(line.text)) break;
      ++fNext;
      fCtx.out << ClockStamp(QDateTime::currentDateTime()) << "  sent  " << Quoted(line.text);
      if (!line.what.isEmpty()) fCtx.out << "  " << line.what;
      fCtx.out << "\n";
    }
    fCtx.out.flush();
    if (!fLink.Error().isEmpty()) {
      Fail();
      return;
    }
    if (fNext == fLines.size()) {
      // The texts still to come for the last lines.
      fEnding = true;
      QTimer::singleShot(fLink.LingerMs(), [this] { Stop("done", 0); });
    }
  }

  void PrintReceived() {
    PrintTexts();
    fCtx.out.flush();
    if (!fLink.Error().isEmpty()) Fail();
  }

  void PrintTexts() {
    for (const QString& t : fLink.Received())
      fCtx.out << ClockStamp(QDateTime::currentDateTime()) << "  recv  " << Quoted(t) << "\n";
  }

  void Fail() {
    if (fStopped) return;
    // A link that goes once every line is out (listen has had its count) ends the run.
    if (fNext == fLines.size()) {
      Stop("done", 0);
      return;
    }
    fCtx.err << "gatelog-cli simulate: " << fLink.Error() << "\n";
    Stop("stopped", 1);
  }

  void Stop(const char* how, int rc) {
    if (fStopped) return;
    fStopped = true;
    fEnding = true;
    fTimer.stop();
    PrintTexts();
    fCtx.out << CountLine(how, static_cast<int>(fNext)) << "\n";
    fCtx.out.flush();
    fRc = rc;
    fLoop.quit();
  }

  TCliContext& fCtx;
  TSimulatorLink& fLink;
  const std::vector<TPlayLine>& fLines;
  const double fSpeed;
  size_t fNext = 0;
  QElapsedTimer fClock;
  QTimer fTimer;
  QEventLoop fLoop;
  bool fWaitingForLink = false;
  bool fEnding = false;
  bool fStopped = false;
  int fRc = 0;
};

double TakeDoubleOption(QStringList& args, const QString& option, double def, double low, double high,
                        bool lowIncluded) {
  const std::optional<QString> text = TakeOption(args, option);
  if (!text) return def;
  const auto v = ParseDouble(*text);
  if (!v || (lowIncluded ? *v < low : *v <= low) || *v > high)
    throw ECliUsage{QStringLiteral("%1 must be a number %2 %3 up to %4")
                        .arg(option, lowIncluded ? QStringLiteral("from") : QStringLiteral("above"))
                        .arg(low)
                        .arg(high)};
  return *v;
}

uint32_t TakeSeed(QStringList& args) {
  const std::optional<QString> text = TakeOption(args, QStringLiteral("--seed"));
  if (!text) return std::random_device{}();
  const auto v = ParseInt(*text);
  if (!v || *v < 0 || *v > 4294967295LL) throw ECliUsage{QStringLiteral("--seed must be a number from 0 to 4294967295")};
  return static_cast<uint32_t>(*v);
}

// "host:port"; the host may be a name, an IPv4 or a bracketed IPv6 address.
std::pair<QString, quint16> SplitHostPort(const QString& text) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  const auto port = colon > 0 ? ParseInt(QStringView(text).mid(colon + 1)) : std::nullopt;
  if (!port || *port < 1 || *port > 65535) throw ECliUsage{QStringLiteral("--tcp needs HOST:PORT")};
  QString host = text.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  return {host, static_cast<quint16>(*port)};
}

QString ChannelsText(const TTimerChannels& c) {
  QString text = QStringLiteral("start %1, finish %2").arg(c.start).arg(c.finish);
  QString splits;
  for (int ch : c.split)
    if (ch >= 0) splits += QStringLiteral(" %1").arg(ch);
  if (!splits.isEmpty()) text += QStringLiteral(", splits") + splits;
  return text;
}

QString NumberText(double v) {
  return QString::number(v, 'g', 10);
}

const QRegularExpression kListenRawLine(QStringLiteral(R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d)  raw (".*")$)"));

}  // namespace

std::vector<TPlayLine> ReadReplay(const QByteArray& capture, const ITimer& timer, const TTimerChannels& channels) {
  const QStringList all = SplitCaptureLines(capture);
  bool listenOutput = false;
  for (const QString& l : all)
    if (kListenRawLine.match(l).hasMatch()) {
      listenOutput = true;
      break;
    }

  QStringList lines;
  std::vector<std::optional<int64_t>> times;
  for (const QString& l : all) {
    if (listenOutput) {
      // Only the raw lines; the events and remarks around them are listen's own.
      const QRegularExpressionMatch m = kListenRawLine.match(l);
      if (!m.hasMatch()) continue;
      const std::optional<QString> raw = Unquoted(m.captured(5));
      if (!raw) continue;
      lines.append(*raw);
      times.push_back((((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) *
                           1000 +
                       m.captured(4).toLongLong()) *
                      1000);
    } else {
      // An empty line carries nothing on a serial line either.
      if (l.isEmpty()) continue;
      lines.append(l);
      times.push_back(LineTimeOfDay(timer, l));
    }
  }

  const std::vector<int64_t> due = PaceByTimesOfDay(times);
  TTimerFilter filter(timer, channels);
  const TFieldLengths lengths = filter.FieldLengths();
  std::vector<TPlayLine> play;
  play.reserve(static_cast<size_t>(lines.size()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const TTimingEvent event = DecodeEventLine(filter.Filter(lines[i]), lengths);
    play.push_back({due[static_cast<size_t>(i)], lines[i], DescribeTimingEvent(event)});
  }
  return play;
}

int CmdSimulate(TCliContext& ctx) {
  QStringList& args = ctx.args;
  const std::optional<QString> model = TakeOption(args, QStringLiteral("--timer"));
  const bool master = TakeFlag(args, QStringLiteral("--master"));
  const std::optional<QString> settingsFile = TakeOption(args, QStringLiteral("--settings"));
  const std::optional<QString> port = TakeOption(args, QStringLiteral("--port"));
  const std::optional<QString> tcp = TakeOption(args, QStringLiteral("--tcp"));
  const std::optional<QString> replay = TakeOption(args, QStringLiteral("--replay"));
  const bool raceOptions = args.contains(QStringLiteral("--racers")) || args.contains(QStringLiteral("--interval")) ||
                           args.contains(QStringLiteral("--seed"));
  TRaceSimulationOptions race;
  race.racers = TakeIntOption(args, QStringLiteral("--racers"), 20, 1, 9999);
  race.interval = TakeDoubleOption(args, QStringLiteral("--interval"), 30, 0, 3600, false);
  race.seed = TakeSeed(args);
  const double speed = TakeDoubleOption(args, QStringLiteral("--speed"), 1, 0, 100000, true);
  if (!args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + args.first()};
  if (!model) throw ECliUsage{QStringLiteral("--timer is needed")};
  if (port.has_value() == tcp.has_value()) throw ECliUsage{QStringLiteral("one of --port and --tcp is needed")};
  if (replay && raceOptions) throw ECliUsage{QStringLiteral("--racers, --interval and --seed play a race, not a --replay")};
  std::optional<std::pair<QString, quint16>> hostPort;
  if (tcp) hostPort = SplitHostPort(*tcp);
  // From here on an interrupt ends the run in order, even before the first line.
  TInterruptScope interrupts;

  TPrivateSettings settings(settingsFile);
  ITimer* timer = ResolveTimer(*model, master, false);
  const TTimerChannels channels = ReadTimerChannels(*timer);
  const TTimerLineComposer composer(*timer, channels);

  QByteArray capture;
  if (replay) {
    QFile file(*replay);
    if (!file.open(QIODevice::ReadOnly))
      throw EGatelogError(QStringLiteral("cannot read %1: %2").arg(*replay, file.errorString()));
    capture = file.readAll();
  }

  std::unique_ptr<TSimulatorLink> link;
  if (port)
    link = std::make_unique<TPortSimulatorLink>(*port, PortParams(*timer), composer.Terminator());
  else
    link = std::make_unique<TTcpSimulatorLink>(hostPort->first, hostPort->second);
  const QString target = port ? *port : *tcp;

  std::vector<TPlayLine> lines;
  if (replay) {
    lines = ReadReplay(capture, *timer, channels);
    ctx.out << "# replaying " << QFileInfo(*replay).fileName() << " as " << timer->GetName() << " on " << target
            << ": " << lines.size() << " lines at speed " << NumberText(speed) << " (" << ChannelsText(channels)
            << ")\n";
  } else {
    // The race's times of day run from now.
    const int64_t startOfDay = int64_t(QTime::currentTime().msecsSinceStartOfDay()) * 1000;
    for (TSimulatedLine& l : SimulateRace(composer, race, startOfDay))
      lines.push_back({l.offset, std::move(l.text), std::move(l.what)});
    ctx.out << "# simulating " << timer->GetName() << " on " << target << ": " << race.racers << " racers every "
            << NumberText(race.interval) << " s, seed " << race.seed << " (" << ChannelsText(channels) << ")\n";
  }
  ctx.out.flush();

  TPlayer player(ctx, *link, lines, speed);
  return player.Run();
}
