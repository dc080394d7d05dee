/*
 * Turns the process environment into a running configuration. ProcessStartupEnvironment gathers
 * the paths, the port variable and the arguments. StartProgram then validates them, makes the
 * folders, prepares the settings files, and installs the config, settings store and timer settings
 * globally. Callers must keep the returned store alive, because the global persistence server
 * points into it.
 */
#include "app/logic/AppStartup.h"

#include <QCoreApplication>
#include <QDir>

#include "eventdata/EventFile.h"
#include "eventdata/SkiRacerDB.h"
#include "timing/protocols/Timers.h"

TStartupEnvironment ProcessStartupEnvironment() {
  TStartupEnvironment env;
  env.programFolder = QCoreApplication::applicationDirPath();
  env.documentsFolder = UserDocumentsFolder();
  env.settingsFolder = DefaultSettingsFolder();
  env.tcpPortText = qEnvironmentVariable("GATELOG_TCP_PORT");
  // mid(1) drops the program name.
  env.args = QCoreApplication::arguments().mid(1);
  return env;
}

TStartedProgram StartProgram(const TStartupEnvironment& env) {
  TStartedProgram started;
  // Arguments are parsed first, so a usage error stops start-up before any folder is made.
  started.args = ParseStartupArgs(env.args);

  TAppConfig config;
  config.folders = ComputeAppFolders(env.programFolder, env.documentsFolder);
  CreateAppFolders(config.folders);
  const TSettingsFiles files = PrepareSettingsFiles(env.settingsFolder, config.folders.programFolder);
  config.settingsFile = files.settingsFile;
  config.reportSettingsFile = files.reportSettingsFile;
  config.networkTimer = ReadNetworkTimer(env.tcpPortText, env.args);
  config.blankTemplate = QDir(config.folders.programFolder).filePath(QStringLiteral("Blank.db3"));
  TSkiRacerDB::SetTemplatePath(config.blankTemplate);  // new event files are made from it

  started.store = std::make_unique<TIniPersistenceServer>(files.settingsFile);
  SetPersistenceServer(started.store.get());
  SetAppConfig(config);
  // The timing library reads no configuration of the program: it is handed the training link.
  SetTimerTrainingMode(config.networkTimer.training);
  SetTimerNetworkPort(config.networkTimer.port);
  return started;
}
