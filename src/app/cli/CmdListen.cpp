// gatelog-cli listen: opens the timer's port through the same transport the timing console
// uses and prints each dispatched event with the time its line was received, until
// interrupted (SIGINT, SIGTERM), until --count events or --seconds have passed, or until the
// link goes down (exit code 1).

#include "app/cli/CmdListen.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>

#include "app/cli/CmdDecode.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/Serial.h"

using namespace Settings;

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

// Installs the interrupt handlers for the length of the command.
class TInterruptScope {
 public:
  TInterruptScope() {
    gInterrupted = 0;
    fInt = std::signal(SIGINT, OnInterrupt);
    fTerm = std::signal(SIGTERM, OnInterrupt);
  }
  ~TInterruptScope() {
    std::signal(SIGINT, fInt);
    std::signal(SIGTERM, fTerm);
  }

 private:
  void (*fInt)(int);
  void (*fTerm)(int);
};

// Puts the temporary port overrides back.
struct TPortOverrideScope {
  bool timerB;
  ~TPortOverrideScope() { timerB ? SetTimerBPortOverride(QString()) : SetTimerPortOverride(QString()); }
};

QString Stamp(const QDateTime& t) {
  return t.toString(QStringLiteral("hh:mm:ss.zzz"));
}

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
  QTemporaryDir dir;
  if (!dir.isValid()) {
    ctx.err << "gatelog-cli listen: no temporary folder\n";
    return 1;
  }
  const QString iniPath = dir.filePath(QStringLiteral("Gatelog.ini"));
  if (settingsFile) {
    if (!QFileInfo(*settingsFile).isFile() || !QFile::copy(*settingsFile, iniPath)) {
      ctx.err << "gatelog-cli listen: cannot read the settings file " << *settingsFile << "\n";
      return 1;
    }
    QFile::setPermissions(iniPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  TIniPersistenceServer store(iniPath);
  TScopedPersistenceServer storeScope(store);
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

  // The raw lines' handler is the reader thread's, so it is in place before the thread starts.
  const auto printRaw = [&](const QString& line) {
    ctx.out << Stamp(QDateTime::currentDateTime()) << "  raw " << Quoted(line) << "\n";
    ctx.out.flush();
  };
  std::unique_ptr<TBaseSerial> serial =
      CreateSerial(nullptr, nullptr, timerB, [&](TSerial& sender, bool isScoreBd) {
        if (raw && !isScoreBd) sender.TimerThread()->OnSyncString = printRaw;
        sender.DfltCreateCallback(isScoreBd);
      });
  if (!serial) return 1;
  const TTimerChannels channels = serial->Filter().Channels();
  QString splits;
  for (int ch : channels.split) splits += ch >= 0 ? QStringLiteral(" %1").arg(ch) : QStringLiteral(" -");
  ctx.out << "# listening on " << portName << ": " << timer->GetName() << (timerB ? " (timer B)" : "")
          << ", baud rate " << timer->GetBaudRate(false) << ", data bits " << timer->GetDataBits(false)
          << ", parity " << timer->GetParity(false) << ", stop bits " << timer->GetStopBits(false)
          << "; start " << channels.start << ", finish " << channels.finish << ", splits" << splits << "\n";
  ctx.out.flush();

  QEventLoop loop;
  int rc = 0;
  int events = 0;
  const TFieldLengths lengths = serial->Filter().FieldLengths();
  // Each line goes on through the dispatcher as it would for the console; a timer's error
  // line, which the dispatcher shows once more, is printed here only.
  serial->OnDispatchLine = [&](const TReceivedLine& line) {
    const TTimingEvent event = DecodeEventLine(line.line, lengths);
    ctx.out << Stamp(line.received) << "  " << DescribeTimingEvent(event) << "\n";
    ctx.out.flush();
    prompt.fPrinted = event.kind == TTimingEventKind::Error || event.kind == TTimingEventKind::Unknown
                          ? event.message
                          : QString();
    if (++events == count) loop.quit();
  };
  serial->OnSerialAbort = [&](TBaseSerial&) {
    ctx.out << Stamp(QDateTime::currentDateTime()) << "  link down\n";
    ctx.out.flush();
    rc = 1;
    loop.quit();
  };

  TInterruptScope interrupts;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (gInterrupted) loop.quit();
  });
  watch.start();
  if (seconds > 0) QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  serial.reset();
  ctx.out << "# events " << events << "\n";
  return rc;
}
