/*
 * Runs the gatelog-cli subcommands from a fixed table of name, usage, summary and handler. RunCli
 * picks the entry named by the first word and gives it the remaining words in a TCliContext. It
 * maps the exceptions that come out to exit codes: 2 for usage errors (which also print the usage)
 * and 1 for failures. Handlers take their options with TakeFlag, TakeOption and TakeIntOption,
 * then call TakeFile, which rejects whatever is left. Interrupt handling, clock stamps, the
 * settings-file lookup and a private temporary copy of the settings complete the shared helpers.
 */
#include "app/cli/Cli.h"

#include "app/cli/CmdDecode.h"
#include "app/cli/CmdEET.h"
#include "app/cli/CmdEventFile.h"
#include "app/cli/CmdExcel.h"
#include "app/cli/CmdFisxml.h"
#include "app/cli/CmdListen.h"
#include "app/cli/CmdLive.h"
#include "app/cli/CmdNatfis.h"
#include "app/cli/CmdPoints.h"
#include "app/cli/CmdProgram.h"
#include "app/cli/CmdRacers.h"
#include "app/cli/CmdResults.h"
#include "app/cli/CmdSimulate.h"
#include "app/cli/CmdStartOrder.h"
#include "app/cli/CmdTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

#include "common/Exception.h"
#include "common/Format.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// Declared ahead because the command table names it, and its body reads that table.
int CmdHelp(TCliContext& ctx);

int CmdVersion(TCliContext& ctx) {
  // Version takes no words at all; the first stray one is named in the usage error.
  if (!ctx.args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + ctx.args.first()};
  ctx.out << "gatelog-cli " << GATELOG_VERSION << "\n";
  return 0;
}

}  // namespace

const std::vector<TCliCommand>& CliCommands() {
  // A function-local static, built on the first call and shared after; its order is the help
  // order. Only "eet" sets a pdfOption.
  static const std::vector<TCliCommand> commands = {
      {"help", "", "list the subcommands", CmdHelp},
      {"version", "", "print the program version", CmdVersion},
      {"new", "FILE [--yes] [--template BLANK]", "create an event file from the template", CmdNew},
      {"info", "FILE", "show an event file's format and races", CmdInfo},
      {"upgrade", "FILE [--yes]", "convert an event file to the current format", CmdUpgrade},
      {"decode",
       "--timer MODEL [--master] [--timer-b] [--dual] [--settings FILE] [--start CH] [--finish CH] "
       "[--split CH]... [FILE|-]",
       "show what the program makes of a timer's lines", CmdDecode},
      {"listen",
       "--timer MODEL --port PATH|Training [--master] [--timer-b] [--settings FILE] [--raw] [--count N] "
       "[--seconds S]",
       "print the events a timer sends on its port or the training link (cable check)", CmdListen},
      {"simulate",
       "--timer MODEL [--master] [--settings FILE] (--port PTY | --tcp HOST:PORT) [--racers N] [--interval S] "
       "[--seed N] [--speed F] [--replay CAPTURE]",
       "play a timer: a race of N racers, or a captured line file, into a port or the training link",
       CmdSimulate},
      {"time",
       "FILE --race ID --run N --timer MODEL [--master] [--settings FILE] [--finish-queue N] "
       "(--port PATH | --replay CAPTURE) [--yes]",
       "time a run of a race from a timer's port or a capture, printing every event as it is written",
       CmdTime},
      {"results", "FILE [--race ID] [--json | --list [--by-class]]",
       "score a race of an event file and print its results", CmdResults},
      {"fisxml", "FILE --race ID [--out F.xml]",
       "write a race's FIS results file (beside FILE under the proposed name without --out)", CmdFisxml},
      {"eet",
       "FILE --race ID --run N --bib B [--missing start|finish] [--tod TIME] [--precision 0..3] [--settings FILE] "
       "[--json] [--pdf OUT]",
       "work out the equivalent electronic time of a missed impulse", CmdEET, "--pdf"},
      {"excel",
       "FILE --race ID --columns LIST --out F.xlsx [--sheet NAME] [--sort COLUMN [--descending]] [--settings INI] "
       "[--print]",
       "write a race's racers as one sheet of an Excel file, with a saved column list or named columns", CmdExcel},
      {"live",
       "status [FILE] | register FILE | push FILE [--race ID] [--racer BIB] | schema [--version 1|2] [--install]"
       " [--settings INI]",
       "the live-results server: connection, registration, sending an event", CmdLive},
      {"natfis", "import FILE --race ID NATFIS.xml [--yes] | export FILE --race ID OUT.xml",
       "exchange a race with the federation's NatFIS race file (export merges into OUT)", CmdNatfis},
      {"racers", "FILE [--race ID] [--sort KEY [--descending]] [--seed N]",
       "list a race's racers as the racer grid shows them, in any of its orders", CmdRacers},
      {"marklosers", "FILE [--race ID] [--dry-run] [--yes]",
       "mark the losers of a dual round (--yes types YES)", CmdMarkLosers},
      {"points",
       "[--folder DIR] [--settings INI] list [--online | --browse DIR | --gender women|men|both] | "
       "download NAME...|--all | install ZIP... | combine NAME",
       "the points lists: list, download or install archives, build the combined gender file",
       CmdPoints},
      {"paths", "", "show the data folder, the settings file and the most recent event", CmdPaths},
      {"startorder",
       "FILE --run 1|2 [--race ID] [--seed N] [--dry-run] [--yes] [--json]; run 1: [--randomize] "
       "[--by-class | --top-seed N] [--bibs FIRST [--exclude LIST]] [--snow-seed K]; run 2: "
       "[--order as-displayed|reverse|reverse-by-class|bibbo] [--bibbo N] [--qualifiers N]",
       "assign a run's start order (drawn, seeded, by class, second-run order), bibs and snow seeds", CmdStartOrder},
      {"demo", "FILE [--races N] [--racers N] [--template BLANK]",
       "write a sample event to try the program with", CmdDemo},
  };
  return commands;
}

namespace {

int CmdHelp(TCliContext& ctx) {
  ctx.out << "usage: gatelog-cli COMMAND [ARGS]\n\ncommands:\n";
  for (const auto& c : CliCommands()) {
    // trimmed() drops the trailing space of a command with an empty usage: "help" plus "" becomes
    // "help". leftJustified(44) pads shorter heads and does not cut longer ones.
    const QString head =
        QStringLiteral("%1 %2").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.usage)).trimmed();
    ctx.out << "  " << head.leftJustified(44) << " " << c.summary << "\n";
  }
  return 0;
}

}  // namespace

bool CliDrawsPages(const QStringList& args) {
  if (args.isEmpty()) return false;
  for (const auto& c : CliCommands()) {
    if (args.first() == QLatin1String(c.name))
      return c.pdfOption && args.contains(QLatin1String(c.pdfOption));
  }
  return false;
}

bool TakeFlag(QStringList& args, const QString& flag) {
  // Removes every copy, so a repeated flag counts once and leaves nothing behind for TakeFile.
  return args.removeAll(flag) > 0;
}

std::optional<QString> TakeOption(QStringList& args, const QString& option) {
  // Only the first occurrence is taken; a repeated option stays in args, and TakeFile later
  // reports it as an unknown option.
  const int i = args.indexOf(option);
  if (i < 0) return std::nullopt;
  if (i + 1 >= args.size()) throw ECliUsage{option + QStringLiteral(" needs a value")};
  QString value = args.at(i + 1);
  // Removes the option and its value together. The value is taken as it stands, even if it begins
  // with "--".
  args.remove(i, 2);
  return value;
}

int TakeIntOption(QStringList& args, const QString& option, int def, int low, int high,
                  const QString& message) {
  const std::optional<QString> text = TakeOption(args, option);
  if (!text) return def;
  const auto n = ParseInt(*text);
  // The range is checked on the 64-bit parse before the cast, so the cast to int stays in range.
  if (!n || *n < low || *n > high) {
    // Without a message, for example: "--count must be a number from 1 to 100".
    throw ECliUsage{message.isEmpty()
                        ? QStringLiteral("%1 must be a number from %2 to %3").arg(option).arg(low).arg(high)
                        : message};
  }
  return static_cast<int>(*n);
}

QString TakeFile(QStringList& args) {
  if (args.isEmpty()) throw ECliUsage{QStringLiteral("missing FILE")};
  for (const QString& a : args) {
    // Leftover options are reported before the word count, so "--foo a b" names --foo.
    if (a.startsWith(QLatin1String("--"))) throw ECliUsage{QStringLiteral("unknown option: ") + a};
  }
  if (args.size() > 1) throw ECliUsage{QStringLiteral("unexpected argument: ") + args.at(1)};
  return args.takeFirst();
}

int RunCli(const QStringList& argsIn, QTextStream& out, QTextStream& err, QTextStream* in) {
  QStringList args = argsIn;
  // An empty command line prints the help as a usage error (code 2); -h and --help print it as
  // success (code 0).
  if (args.isEmpty() || args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")) {
    TCliContext ctx{{}, out, err};
    CmdHelp(ctx);
    return args.isEmpty() ? 2 : 0;
  }
  const QString name = args.takeFirst();
  for (const auto& c : CliCommands()) {
    if (name != QLatin1String(c.name)) continue;
    // ctx.args no longer holds the command word; the first entry with a matching name wins.
    TCliContext ctx{args, out, err, in};
    try {
      return c.run(ctx);
    } catch (const ECliUsage& e) {
      err << "gatelog-cli " << c.name << ": " << e.message << "\n"
          << "usage: gatelog-cli " << c.name << " " << c.usage << "\n";
      return 2;
    } catch (const EGatelogError& e) {
      err << "gatelog-cli " << c.name << ": " << e.Message() << "\n";
      return 1;
    } catch (const std::exception& e) {
      err << "gatelog-cli " << c.name << ": " << e.what() << "\n";
      return 1;
    }
  }
  // No entry matched the first word.
  err << "gatelog-cli: unknown command \"" << name << "\" (try gatelog-cli help)\n";
  return 2;
}

namespace {

// A volatile std::sig_atomic_t is the kind of object a signal handler may write; the handler only
// sets it.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

}  // namespace

TInterruptScope::TInterruptScope() {
  // Reset so an interrupt from an earlier scope does not end a new command at once. The previous
  // handlers are kept for the destructor.
  gInterrupted = 0;
  fInt = std::signal(SIGINT, OnInterrupt);
  fTerm = std::signal(SIGTERM, OnInterrupt);
}

TInterruptScope::~TInterruptScope() {
  std::signal(SIGINT, fInt);
  std::signal(SIGTERM, fTerm);
}

bool Interrupted() {
  return gInterrupted != 0;
}

QString ClockStamp(const QDateTime& t) {
  // For example "14:03:07.250".
  return t.toString(QStringLiteral("hh:mm:ss.zzz"));
}

std::optional<QString> SettingsFileToRead(const std::optional<QString>& given) {
  // A given file is returned even if it does not exist; TPrivateSettings reports that case.
  if (given) return given;
  const QString own = QDir(DefaultSettingsFolder()).filePath(QStringLiteral("Gatelog.ini"));
  // Without a given file, the user's Gatelog.ini is used only if it exists as a file; nullopt
  // leads to an empty store.
  if (QFileInfo(own).isFile()) return own;
  return std::nullopt;
}

TPrivateSettings::TPrivateSettings(const std::optional<QString>& settingsFile) {
  // fDir is created before the body runs; invalid means no temporary folder could be made.
  if (!fDir.isValid()) throw EGatelogError(QStringLiteral("no temporary folder"));
  const QString iniPath = fDir.filePath(QStringLiteral("Gatelog.ini"));
  if (settingsFile) {
    // Commands write only to the copy, so the user's file is never changed.
    if (!QFileInfo(*settingsFile).isFile() || !QFile::copy(*settingsFile, iniPath))
      throw EGatelogError(QStringLiteral("cannot read the settings file ") + *settingsFile);
    // Makes the copy writable for the store even when the source file was read-only.
    QFile::setPermissions(iniPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // Without settingsFile, iniPath does not exist yet, so the store starts empty.
  fStore = std::make_unique<TIniPersistenceServer>(iniPath);
  fScope = std::make_unique<TScopedPersistenceServer>(*fStore);
}

TPrivateSettings::~TPrivateSettings() {
  // The scope goes before the store it installs; fDir, and with it the copy, goes last as a
  // member.
  fScope.reset();
  fStore.reset();
}
