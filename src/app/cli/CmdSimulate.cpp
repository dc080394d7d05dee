// gatelog-cli simulate: plays a race (or replays a capture) in a timer model's line layouts into
// a serial device or pseudo-terminal (--port), or as the peer of the network training link
// (--tcp). Prints each line sent and each text received, until every line is out, the link
// fails (exit code 1) or it is interrupted (SIGINT, SIGTERM).

#include "app/cli/CmdSimulate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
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
#include "timing/protocols/TimerLineComposer.h"
#include "timing/protocols/Timers.h"

namespace {

// How long a run of sends at speed 0 may keep the event loop waiting.
constexpr qint64 kSliceNs = 20'000'000;
// What one send hands the link at most.
constexpr qsizetype kBatchBytes = 4096;
constexpr int kWatchMs = 50;

// "# done" and "# stopped": the line that ends every run.
QString CountLine(const char* how, int sent) {
  return QStringLiteral("# %1: %2 line%3 sent").arg(QLatin1String(how)).arg(sent).arg(sent == 1 ? "" : "s");
}

// Sends the lines at their pace and prints what goes and comes.
class TPlayer {
 public:
  // describe: what a line without its own description stands for (described as it is sent).
  TPlayer(TCliContext& ctx, TSimulatorLink& link, const std::vector<TPlayLine>& lines, double speed,
          std::function<QString(const QString&)> describe)
      : fCtx(ctx), fLink(link), fLines(lines), fSpeed(speed), fDescribe(std::move(describe)) {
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
    fStartOfDay = int64_t(QTime::currentTime().msecsSinceStartOfDay()) * 1000;
    fClock.start();
    QTimer::singleShot(0, [this] { Pump(); });
    fLoop.exec();
    return fRc;
  }

 private:
  // Sends what is due: the lines due at the same moment (at speed 0: as many as the link
  // takes) go out in one piece.
  void Pump() {
    fWaitingForLink = false;
    if (fEnding) return;
    const qint64 sliceEnd = fClock.nsecsElapsed() + kSliceNs;
    while (fNext < fLines.size()) {
      QStringList batch;
      qsizetype bytes = 0;
      const qint64 now = fClock.nsecsElapsed();
      qint64 waitNs = 0;
      for (size_t i = fNext; i < fLines.size() && bytes < kBatchBytes; ++i) {
        if (fSpeed > 0) {
          waitNs = static_cast<qint64>(static_cast<double>(fLines[i].due) * 1000.0 / fSpeed) - now;
          if (waitNs > 0) break;
        }
        batch.append(fLines[i].text);
        bytes += fLines[i].text.size();
      }
      if (batch.isEmpty()) {
        fTimer.start(static_cast<int>(std::min<qint64>((waitNs + 999'999) / 1'000'000, 24 * 3600 * 1000)));
        break;
      }
      if (!fLink.Ready()) {
        fWaitingForLink = true;
        break;
      }
      if (!fLink.Send(batch)) break;
      const QString stamp = Stamp();
      for (qsizetype i = 0; i < batch.size(); ++i, ++fNext) {
        const TPlayLine& line = fLines[fNext];
        const QString what = line.what.isEmpty() && fDescribe ? fDescribe(line.text) : line.what;
        fCtx.out << stamp << "  sent  " << Quoted(line.text);
        if (!what.isEmpty()) fCtx.out << "  " << what;
        fCtx.out << "\n";
      }
      if (fSpeed == 0 && fClock.nsecsElapsed() > sliceEnd) {
        fTimer.start(0);  // the event loop turns before the next run
        break;
      }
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

  // The wall clock's time of day, "hh:mm:ss.zzz", from the run's own clock.
  QString Stamp() const { return TimerTimeText(fStartOfDay + fClock.nsecsElapsed() / 1000, 3); }

  void PrintReceived() {
    PrintTexts();
    fCtx.out.flush();
    if (!fLink.Error().isEmpty()) Fail();
  }

  void PrintTexts() {
    for (const QString& t : fLink.Received()) fCtx.out << Stamp() << "  recv  " << Quoted(t) << "\n";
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
  const std::function<QString(const QString&)> fDescribe;
  size_t fNext = 0;
  int64_t fStartOfDay = 0;  // microseconds, when fClock started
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

std::vector<TPlayLine> ReadReplay(const QByteArray& capture, const ITimer& timer) {
  const QStringList all = SplitCaptureLines(capture);
  bool listenOutput = false;
  for (const QString& l : all)
    if (l.contains(QLatin1String("  raw \"")) && kListenRawLine.match(l).hasMatch()) {
      listenOutput = true;
      break;
    }

  std::vector<TPlayLine> play;
  std::vector<std::optional<int64_t>> times;
  play.reserve(static_cast<size_t>(all.size()));
  times.reserve(static_cast<size_t>(all.size()));
  for (const QString& l : all) {
    if (listenOutput) {
      // Only the raw lines; the events and remarks around them are listen's own.
      const QRegularExpressionMatch m = kListenRawLine.match(l);
      if (!m.hasMatch()) continue;
      const std::optional<QString> raw = Unquoted(m.captured(5));
      if (!raw) continue;
      play.push_back({0, *raw, {}});
      times.push_back((((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) *
                           1000 +
                       m.captured(4).toLongLong()) *
                      1000);
    } else {
      // An empty line carries nothing on a serial line either.
      if (l.isEmpty()) continue;
      play.push_back({0, l, {}});
      times.push_back(LineTimeOfDay(timer, l));
    }
  }
  const std::vector<int64_t> due = PaceByTimesOfDay(times);
  for (size_t i = 0; i < play.size(); ++i) play[i].due = due[i];
  return play;
}

TReplayDescriber::TReplayDescriber(const ITimer& timer, const TTimerChannels& channels)
    : fFilter(std::make_shared<TTimerFilter>(timer, channels)) {}

QString TReplayDescriber::operator()(const QString& line) {
  return DescribeTimingEvent(DecodeEventLine(fFilter->Filter(line), fFilter->FieldLengths()));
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
    lines = ReadReplay(capture, *timer);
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

  TPlayer player(ctx, *link, lines, speed, TReplayDescriber(*timer, channels));
  return player.Run();
}
