#pragma once
// The program's start-up before any window exists: the command line, the folders, the
// settings store and the network timer, in that order. Everything it needs from the process
// comes in TStartupEnvironment, so tests start the program in folders of their own.

#include <QString>
#include <QStringList>

#include <memory>

#include "app/logic/AppConfig.h"
#include "app/settings/IniPersistenceServer.h"

struct TStartupEnvironment {
  QString programFolder;    // folder of the executable
  QString documentsFolder;  // the user's documents folder
  QString settingsFolder;   // where "Gatelog.ini" lives
  QString tcpPortText;      // "GATELOG_TCP_PORT"
  QStringList args;         // command line without the program name
};

// The environment of the running process.
TStartupEnvironment ProcessStartupEnvironment();

struct TStartedProgram {
  TStartupArgs args;
  std::unique_ptr<TIniPersistenceServer> store;  // installed; release it last
};

// Reads the command line, makes the program's folders, starts and installs the settings
// store, reads the network timer and installs the program's configuration (AppConfig).
// Raises EStartupError (bad command line, a folder that cannot be made) or the settings
// store's error; nothing is installed then.
TStartedProgram StartProgram(const TStartupEnvironment& env);
