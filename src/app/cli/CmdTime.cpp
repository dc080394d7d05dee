// gatelog-cli time FILE --race ID --run N --timer MODEL [--master] [--settings FILE]
//   [--finish-queue N] (--port PATH | --replay CAPTURE) [--yes]
//
// Times run N of a race (it must be the race's current run; otherwise nothing is written).
// Timer A reads the port, or a capture (raw lines or "listen --raw" output) is handed to the
// same filter, queue and dispatch at full speed; a timer B named in the settings with a port
// goes on line too. Every event is printed as it is written:
//
//   # timing run 1 of race 2 "Men GS": 60 at the start, 0 on course, 0 in the finish area, 0 posted
//   10:00:40.7919  start     bib 12  on course
//   10:01:36.1632  finish    bib 12  55.37
//   10:01:38.2000  finish    -       ignored: nobody on course
//   # end: 58 posted, on course 31 44; logged A 180, B 3
//
// At the capture's end, on SIGINT or SIGTERM, or when the link goes down (exit code 1) the
// racers in the finish area are posted, oldest first, and the command ends. The racers' race
// state and timer log are kept as the main window keeps them (RunBookkeeping.h).

#include "app/cli/CmdTime.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <memory>
#include <optional>

#include "app/cli/CliEvent.h"
#include "app/cli/CmdDecode.h"
#include "app/cli/CmdSimulate.h"
#include "app/cli/ConsolePrompt.h"
#include "app/logic/RunBookkeeping.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "timing/console/RaceCourse.h"
#include "timing/protocols/Timers.h"
#include "timing/transport/Serial.h"

using namespace Settings;

namespace {

// The event lines: the impulse's time of day as the timer printed it (blank for a post of its
// own), the event, the bib or "-", then what happened.
class TTimePrinter : public IRaceCourseObserver {
 public:
  explicit TTimePrinter(QTextStream& out) : fOut(out) {}
  void Report(const TConsoleReport& r) override {
    const QString bib = r.bib.isEmpty() ? QStringLiteral("-") : QStringLiteral("bib ") + r.bib;
    fOut << r.time.leftJustified(13) << "  " << r.event.leftJustified(8) << "  " << bib.leftJustified(6) << "  "
         << r.result << "\n";
    fOut.flush();
  }

 private:
  QTextStream& fOut;
};

// Puts the timer port override back.
struct TPortOverrideScope {
  ~TPortOverrideScope() { SetTimerPortOverride(QString()); }
};

QString QueueCounts(const TRaceCourse& c) {
  return QStringLiteral("%1 at the start, %2 on course, %3 in the finish area, %4 posted")
      .arg(c.GetQueue(qiStart).Count())
      .arg(c.GetQueue(qiOnCourse).Count())
      .arg(c.GetQueue(qiFinish).Count())
      .arg(c.GetQueue(qiFinished).Count());
}

// The bibs on course, the first started first; "-" for nobody.
QString OnCourseBibs(const TRaceCourse& c) {
  const TSortList& course = c.GetQueue(qiOnCourse);
  QStringList bibs;
  for (int i = course.Count() - 1; i >= 0; --i) bibs << course[i].Bib;
  return bibs.isEmpty() ? QStringLiteral("-") : bibs.join(QLatin1Char(' '));
}

}  // namespace

int CmdTime(TCliContext& ctx) {
  QStringList& args = ctx.args;
  const std::optional<int> raceID = TakeRaceOption(args);
  const int run = TakeIntOption(args, QStringLiteral("--run"), 0, 1, 2, QStringLiteral("--run must be 1 or 2"));
  const std::optional<QString> model = TakeOption(args, QStringLiteral("--timer"));
  const bool master = TakeFlag(args, QStringLiteral("--master"));
  const std::optional<QString> settingsFile = TakeOption(args, QStringLiteral("--settings"));
  const int finishQueue = TakeIntOption(args, QStringLiteral("--finish-queue"), 0, 0, 9999);
  const std::optional<QString> port = TakeOption(args, QStringLiteral("--port"));
  const std::optional<QString> replay = TakeOption(args, QStringLiteral("--replay"));
  const bool yes = TakeFlag(args, QStringLiteral("--yes"));
  const QString path = TakeFile(args);
  if (!raceID) throw ECliUsage{QStringLiteral("--race is needed")};
  if (run == 0) throw ECliUsage{QStringLiteral("--run is needed")};
  if (!model) throw ECliUsage{QStringLiteral("--timer is needed")};
  if (port.has_value() == replay.has_value()) throw ECliUsage{QStringLiteral("one of --port and --replay is needed")};

  // A private copy of the settings: the model and the port are set there.
  TPrivateSettings settings(settingsFile);
  IPersistenceServer& store = settings.Store();
  ITimer* timer = ResolveTimer(*model, master, false);
  WriteSetting(store, SetupDialog::Timer, timer->GetName());
  QByteArray capture;
  if (replay) {
    QFile file(*replay);
    if (!file.open(QIODevice::ReadOnly)) {
      ctx.err << "gatelog-cli time: " << FormatMsg(TMsg::CliTimeCannotRead, {*replay, file.errorString()}) << "\n";
      return 1;
    }
    capture = file.readAll();
  }
  TPortOverrideScope overrideScope;
  if (port) SetTimerPortOverride(*port);

  TConsolePrompt prompt(ctx.out, ctx.err, ctx.in, yes);
  TScopedPrompt promptScope(prompt);

  // The checks read the file without writing to it.
  {
    TSkiRacerDB reader(path, dmOpenReadWrite, TConnectionScope::Reader);
    const int id = CheckedRace(reader, path, raceID, TMsg::CliOldFormat);
    const TSkiRaceInfoRecord info = reader.GetRaceInfo(id).friRaceInfo;
    const int current = RaceStateRun(info.riRaceState);
    if (current != run) {
      ctx.err << "gatelog-cli time: " << FormatMsg(TMsg::CliTimeWrongRun, {id, info.GetRaceName(), current, run})
              << "\n";
      return 1;
    }
  }

  // The event file is closed when the command ends, however it ends.
  struct TCloseEvent {
    ~TCloseEvent() { TSkiRacerDB::ReleaseAllDBs(); }
  } close;
  auto stream = TSkiRacerStream::Instance(path);
  const TKeepCurrentRace back(*stream);
  if (stream->RaceID() != *raceID) stream->SetRaceID(*raceID);
  TRaceDigitsScope digits(stream->RaceType());
  TRunBookkeeper books(path);

  TSystemConsoleClock clock;
  TRaceCourse course(clock);
  course.SetFileName(path);
  TTimePrinter printer(ctx.out);
  course.AddObserver(printer);
  TBaseSerial* replayed = nullptr;
  if (replay) {
    // The capture takes the port's place: nothing was buffered, nothing is discarded.
    course.SetIgnoreWindowMs(0);
    course.SetTransportFactory(
        [&](QStringList* starts, QStringList* finishes, bool timerB) -> std::unique_ptr<TBaseSerial> {
          if (timerB) return CreateSerial(starts, finishes, true);
          auto serial = std::make_unique<TBaseSerial>(starts, finishes, false);
          replayed = serial.get();
          return serial;
        });
  }
  course.LoadRun();
  const QString portB = GetTimerBPort(QString());
  const bool timerB = course.TimerBAvailable() && !portB.isEmpty() &&
                      !portB.startsWith(SetupDialog::NoPort, Qt::CaseInsensitive);
  course.SetupForRun(true, timerB, false, false, false, finishQueue);
  if (!course.OnLine()) {
    ctx.err << "gatelog-cli time: " << MsgText(TMsg::CliTimeNotOnLine) << "\n";
    course.CloseRun();
    return 1;
  }
  ctx.out << "# timing run " << course.Run() << " of race " << stream->RaceID() << " "
          << Quoted(stream->RaceInfo().GetRaceName()) << ": " << QueueCounts(course) << "\n";
  ctx.out.flush();

  if (replayed) {
    for (const TPlayLine& line : ReadReplay(capture, *timer)) replayed->FilterIncoming(line.text, -1);
  }
  QEventLoop loop;
  int rc = 0;
  TInterruptScope interrupts;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (Interrupted()) {
      loop.quit();
    } else if (!course.OnLine()) {
      rc = 1;  // the link went down
      loop.quit();
    } else if (replayed && replayed->PendingLines() == 0 && !course.Guard().Busy() &&
               course.Guard().WaitingJobs() == 0) {
      loop.quit();  // the capture's end
    }
  });
  watch.start();
  loop.exec();
  watch.stop();

  // The finish area is posted, the oldest first.
  for (;;) {
    const int waiting = course.GetQueue(qiFinish).Count();
    if (waiting == 0) break;
    course.PostRacer(waiting - 1);
    if (course.GetQueue(qiFinish).Count() == waiting) break;  // the post failed (shown)
  }
  ctx.out << "# end: " << course.GetQueue(qiFinished).Count() << " posted, on course " << OnCourseBibs(course)
          << "; logged A " << course.LoggedA() << ", B " << course.LoggedB() << "\n";
  course.CloseRun();
  return rc;
}
