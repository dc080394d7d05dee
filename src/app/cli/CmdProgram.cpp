/*
 * Two subcommands about the desktop program's own files. paths prints the data folder and the
 * absolute settings path; it also prints the first recent file when the settings file exists and
 * lists one. demo writes the sample event into a path that must not exist yet.
 */
#include "app/cli/CmdProgram.h"

#include <QFileInfo>

#include "app/logic/AppConfig.h"
#include "app/logic/DemoEvent.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "common/Format.h"
#include "common/Prompt.h"
#include "eventdata/SkiRacerDB.h"

int CmdPaths(TCliContext& ctx) {
  if (!ctx.args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + ctx.args.first()};
  const TAppFolders folders = ComputeAppFolders(QString(), UserDocumentsFolder());
  const QString settings =
      QFileInfo(DefaultSettingsFolder() + QStringLiteral("/Gatelog.ini")).absoluteFilePath();
  ctx.out << "data-folder " << folders.dataFolder << "\n";
  ctx.out << "settings-file " << settings << "\n";
  // Read only: a missing settings file is no recent file, and nothing is created.
  if (QFileInfo(settings).isFile()) {
    TIniPersistenceServer store(settings);
    // Only the first entry of the list is printed.
    const QStringList recent = ReadSettingList(store, Settings::RecentFiles);
    if (!recent.isEmpty()) ctx.out << "recent-file " << recent.first() << "\n";
  }
  return 0;
}


int CmdDemo(TCliContext& ctx) {
  TDemoOptions options;
  // At least one race is needed, while zero racers are allowed. Both options keep the TDemoOptions
  // default when not given.
  options.races = TakeIntOption(ctx.args, QStringLiteral("--races"), options.races, 1, kMaxDemoRaces);
  options.racers = TakeIntOption(ctx.args, QStringLiteral("--racers"), options.racers, 0, kMaxDemoRacers);
  const std::optional<QString> blank = TakeOption(ctx.args, QStringLiteral("--template"));
  if (ctx.args.isEmpty()) throw ECliUsage{QStringLiteral("missing FILE")};
  // Exactly one argument must be left, and it must not be a leftover option such as an unknown
  // --foo.
  if (ctx.args.size() > 1 || ctx.args.first().startsWith(QLatin1String("--")))
    throw ECliUsage{QStringLiteral("unexpected argument: ") + ctx.args.last()};
  const QString path = ctx.args.first();
  // An existing file is never overwritten; the command exits with code 1 instead.
  if (QFileInfo::exists(path)) {
    ctx.err << "gatelog-cli demo: " << path << " exists; it was left as it was\n";
    return 1;
  }
  // The --template path is set before the event is written.
  if (blank) TSkiRacerDB::SetTemplatePath(*blank);
  TScriptedPrompt quiet;  // the sample event asks nothing
  TScopedPrompt scope(quiet);
  const int racers = WriteDemoEvent(path, MakeDemoEvent(options));
  TSkiRacerDB::ReleaseAllDBs();
  ctx.out << "created " << path << ": " << options.races << (options.races == 1 ? " race, " : " races, ")
          << racers << " racers\n";
  return 0;
}
