#pragma once
// gatelog-cli: subcommands over the logic libraries. RunCli is the whole program minus
// main(), so tests run it in-process.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/settings/IniPersistenceServer.h"

struct TCliContext {
  QStringList args;  // the words after the subcommand
  QTextStream& out;
  QTextStream& err;
  QTextStream* in = nullptr;  // the operator's answers; nullptr when nobody can type them
};

// A usage error of a subcommand: printed with the subcommand's usage, exit code 2.
struct ECliUsage {
  QString message;
};

struct TCliCommand {
  const char* name;
  const char* usage;    // the arguments, as shown in the help
  const char* summary;  // one line
  std::function<int(TCliContext&)> run;
  // The option after which the command writes PDF (nullptr: none). Drawing pages needs a
  // graphical application, which the program then makes instead of a core one.
  const char* pdfOption = nullptr;
};

// Every subcommand, in the order the help lists them.
const std::vector<TCliCommand>& CliCommands();

// Whether the command line (without the program name) asks its command for PDF.
bool CliDrawsPages(const QStringList& args);

// Runs the command line (without the program name). Returns the exit code: 0 success,
// 1 a failure reported on the error stream, 2 a usage error.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err, QTextStream* in = nullptr);

// Helpers for subcommands: take "--name value" or "--flag" out of the arguments.
bool TakeFlag(QStringList& args, const QString& flag);
std::optional<QString> TakeOption(QStringList& args, const QString& option);
// The whole number of "--name value", def without the option; a value that is not a number
// from low to high is a usage error with the given text ("--name must be a number from low to
// high" when none is given).
int TakeIntOption(QStringList& args, const QString& option, int def, int low, int high,
                  const QString& message = {});
// The one FILE argument left once the options are taken; anything else is a usage error.
QString TakeFile(QStringList& args);

// For the commands that run until interrupted: SIGINT and SIGTERM are caught for the life of
// the scope, and Interrupted() tells whether one came.
class TInterruptScope {
 public:
  TInterruptScope();
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

 private:
  void (*fInt)(int);
  void (*fTerm)(int);
};
bool Interrupted();

// A wall-clock time as the timing commands print it: "hh:mm:ss.zzz".
QString ClockStamp(const QDateTime& t);

// The settings file a command reads: the one given, else the user's own when there is one.
std::optional<QString> SettingsFileToRead(const std::optional<QString>& given);

// A private copy of a settings file (an empty store without one), installed for the life of
// the object: a command sets what it needs there and never writes the user's settings. A file
// that cannot be read raises EGatelogError "cannot read the settings file FILE".
class TPrivateSettings {
 public:
  explicit TPrivateSettings(const std::optional<QString>& settingsFile);
  ~TPrivateSettings();
  TIniPersistenceServer& Store() { return *fStore; }

 private:
  QTemporaryDir fDir;
  std::unique_ptr<TIniPersistenceServer> fStore;
  std::unique_ptr<TScopedPersistenceServer> fScope;
};
