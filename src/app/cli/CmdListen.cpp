// gatelog-cli listen: opens the timer's port through the same transport the timing console
// uses and prints each dispatched event with the time its line was received, until
// interrupted (SIGINT, SIGTERM), until --count events or --seconds have passed, or until the
// link goes down (exit code 1).

#include "app/cli/CmdListen.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>

#include "app/cli/CmdDecode.h"
#include "app/logic/AppConfig.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/Serial.h"

using namespace Settings;

namespace {

// Puts the temporary port overrides back.
struct TPortOverrideScope {
  bool timerB;
  ~TPortOverrideScope() { timerB ? SetTimerBPortOverride(QString()) : SetTimerPortOverride(QString()); }
};

// The training link's port for the length of the command: the program's own rule over
// "GATELOG_TCP_PORT".
class TNetworkPortScope {
 public:
  TNetworkPortScope() : fPrevious(TimerNetworkPort()) {
    SetTimerNetworkPort(ReadNetworkTimer(qEnvironmentVariable("GATELOG_TCP_PORT"), {}).port);
  }
  ~TNetworkPortScope() { SetTimerNetworkPort(fPrevious); }

 private:
  int fPrevious;
};

// Messages of the transport (port errors, the link going down) go to the error stream; the
// message of a timer's error line is already part of the event printed.
class TListenPrompt : public IPrompt {
 public:
  explicit TListenPrompt(QTextStream& err) : fErr(err) {}
  void Show(TMsgType, const QString& text) override {
    if (!fPrinted.isNull() && text == fPrinted) {
      fPrinted.clear();
      return;
    }
    fErr << "gatelog-cli listen: " << text << "\n";
    fErr.flush();
  }
  TAnswer Ask(TMsgType type, const QString& text, TButtons buttons) override {
    Show(type, text);
    return CautiousAnswer(buttons);
  }
  // The text of the event being dispatched, printed already.
  QString fPrinted;

 private:
  QTextStream& fErr;
};

int TakeCount(QStringList& args) {
  return TakeIntOption(args, QStringLiteral("--count"), 0, 1, 1000000000,
                       QStringLiteral("--count needs a number of events"));
}

double TakeSeconds(QStringList& args) {
  const auto value = TakeOption(args, QStringLiteral("--seconds"));
  if (!value) return 0;
  const auto s = ParseDouble(*value);
  if (!s || *s <= 0 || *s > 86400 * 7) throw ECliUsage{QStringLiteral("--seconds needs a positive number")};
  return *s;
}

}  // namespace

int CmdListen(TCliContext& ctx) {
  QStringList& args = ctx.args;
  const std::optional<QString> model = TakeOption(args, QStringLiteral("--timer"));
  const std::optional<QString> port = TakeOption(args, QStringLiteral("--port"));
  const std::optional<QString> settingsFile = TakeOption(args, QStringLiteral("--settings"));
  const bool master = TakeFlag(args, QStringLiteral("--master"));
  const bool timerB = TakeFlag(args, QStringLiteral("--timer-b"));
  const bool raw = TakeFlag(args, QStringLiteral("--raw"));
  const int count = TakeCount(args);
  const double seconds = TakeSeconds(args);
  if (!args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + args.first()};
  if (!model && !settingsFile) throw ECliUsage{QStringLiteral("--timer is needed without --settings")};
  if (!port && !settingsFile) throw ECliUsage{QStringLiteral("--port is needed without --settings")};

  // A private copy of the settings: the model and the port are set there, and no scoreboard
  // port is opened.
  TPrivateSettings settings(settingsFile);
  TIniPersistenceServer& store = settings.Store();
  TListenPrompt prompt(ctx.err);
  TScopedPrompt promptScope(prompt);

  ITimer* timer = nullptr;
  if (model) {
    timer = ResolveTimer(*model, master, timerB);
    WriteSetting(store, timerB ? SetupDialog::TimerB : SetupDialog::Timer, timer->GetName());
  } else {
    timer = timerB ? CurrentTimerB() : CurrentTimer();
    if (!timer) {
      ctx.err << "gatelog-cli listen: the settings file names no " << (timerB ? "timer B" : "timer") << "\n";
      return 1;
    }
  }
  WriteSetting(store, SetupDialog::ScoreboardPort, SetupDialog::NoPort);
  TPortOverrideScope overrideScope{timerB};
  if (port) timerB ? SetTimerBPortOverride(*port) : SetTimerPortOverride(*port);
  const QString portName = timerB ? GetTimerBPort(QString()) : GetTimerPort(QString());
  const bool training = portName.compare(SetupDialog::TrainingPort, Qt::CaseInsensitive) == 0;
  std::optional<TNetworkPortScope> networkPort;
  if (training) networkPort.emplace();

  // The raw lines' handler is the reader thread's, so it is in place before the thread starts.
  const auto printRaw = [&](const QString& line) {
    ctx.out << ClockStamp(QDateTime::currentDateTime()) << "  raw " << Quoted(line) << "\n";
    ctx.out.flush();
  };
  std::unique_ptr<TBaseSerial> serial = CreateSerial(
      nullptr, nullptr, timerB,
      [&](TSerial& sender, bool isScoreBd) {
        if (raw && !isScoreBd) sender.TimerThread()->OnSyncString = printRaw;
        sender.DfltCreateCallback(isScoreBd);
      },
      {},
      [&](TVirtualSerial& sender) {
        if (raw) sender.OnSyncString = printRaw;
      });
  if (!serial) return 1;
  const TTimerChannels channels = serial->Filter().Channels();
  QString splits;
  for (int ch : channels.split) splits += ch >= 0 ? QStringLiteral(" %1").arg(ch) : QStringLiteral(" -");
  ctx.out << "# listening on " << portName;
  if (const auto* link = dynamic_cast<const TVirtualSerial*>(serial.get()))
    ctx.out << ", TCP port " << link->Port() << " (peer " << link->Peer().toString() << "): " << timer->GetName();
  else
    ctx.out << ": " << timer->GetName() << (timerB ? " (timer B)" : "") << ", baud rate "
            << timer->GetBaudRate(false) << ", data bits " << timer->GetDataBits(false) << ", parity "
            << timer->GetParity(false) << ", stop bits " << timer->GetStopBits(false);
  ctx.out << "; start " << channels.start << ", finish " << channels.finish << ", splits" << splits << "\n";
  ctx.out.flush();

  QEventLoop loop;
  int rc = 0;
  int events = 0;
  const TFieldLengths lengths = serial->Filter().FieldLengths();
  // Each line goes on through the dispatcher as it would for the console; a timer's error
  // line, which the dispatcher shows once more, is printed here only.
  serial->OnDispatchLine = [&](const TReceivedLine& line) {
    const TTimingEvent event = DecodeEventLine(line.line, lengths);
    ctx.out << ClockStamp(line.received) << "  " << DescribeTimingEvent(event) << "\n";
    ctx.out.flush();
    prompt.fPrinted = event.kind == TTimingEventKind::Error || event.kind == TTimingEventKind::Unknown
                          ? event.message
                          : QString();
    if (++events == count) loop.quit();
  };
  serial->OnSerialAbort = [&](TBaseSerial&) {
    ctx.out << ClockStamp(QDateTime::currentDateTime()) << "  link down\n";
    ctx.out.flush();
    rc = 1;
    loop.quit();
  };

  TInterruptScope interrupts;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (Interrupted()) loop.quit();
  });
  watch.start();
  if (seconds > 0) QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  serial.reset();
  ctx.out << "# events " << events << "\n";
  return rc;
}
