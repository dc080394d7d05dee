#include "app/cli/CmdProgram.h"

#include <QFileInfo>

#include "app/logic/AppConfig.h"
#include "app/settings/IniPersistenceServer.h"
#include "app/settings/SettingsKeys.h"

int CmdPaths(TCliContext& ctx) {
  if (!ctx.args.isEmpty()) throw ECliUsage{QStringLiteral("unexpected argument: ") + ctx.args.first()};
  const TAppFolders folders = ComputeAppFolders(QString(), UserDocumentsFolder());
  const QString settings = QFileInfo(DefaultSettingsFolder() + QStringLiteral("/Gatelog.ini")).absoluteFilePath();
  ctx.out << "data-folder " << folders.dataFolder << "\n";
  ctx.out << "settings-file " << settings << "\n";
  // Read only: a missing settings file is no recent file, and nothing is created.
  if (QFileInfo(settings).isFile()) {
    TIniPersistenceServer store(settings);
    const QStringList recent = ReadSettingList(store, Settings::RecentFiles);
    if (!recent.isEmpty()) ctx.out << "recent-file " << recent.first() << "\n";
  }
  return 0;
}
