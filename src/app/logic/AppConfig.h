#pragma once
// What the program's start-up fixes before any window exists: its folders and files, the
// network timer port and training mode, and the event file named on the command line.
//
// Folders follow the Linux conventions: the event files live in the user's documents folder
// (XDG) under "Gatelog", the settings in the XDG configuration folder (see the settings
// store), and the program's own files ("Blank.db3", help) beside the executable. Every folder
// text ends with a "/".

#include <QString>
#include <QStringList>

#include "common/Exception.h"

GL_EXCEPTION(EStartupError, EGatelogError);

struct TAppFolders {
  QString programFolder;             // folder of the running executable
  QString documentsFolder;           // the user's documents folder
  QString dataFolder;                // documents + "Gatelog/": default folder of event files
  QString pointsFolder;              // data + "Points/"
  QString alpinePointsFolder;        // points + "Alpine/": the federation points lists
  QString crossCountryPointsFolder;  // points + "CrossCountry/"
  QString reportsFolder;             // data + "Reports/": custom report files
  QString helpFolder;                // program + "help/"
};

// The folders of a program folder and a documents folder (either with or without the
// trailing "/").
TAppFolders ComputeAppFolders(const QString& programFolder, const QString& documentsFolder);
// The user's documents folder: the XDG documents folder, else the home folder.
QString UserDocumentsFolder();
// Makes the data, alpine points, cross-country points and reports folders when they do not
// exist. A folder that cannot be made raises EStartupError
// "FATAL ERROR: Unable to create directory ...".
void CreateAppFolders(const TAppFolders& folders);

// The network timer link of training mode.
struct TNetworkTimer {
  int port = -1;          // -1: none
  bool training = false;  // "-t" on the command line
};
// port from the environment value ("GATELOG_TCP_PORT"; blank or not a number: -1), forced
// to 2100 when the arguments hold "-t".
TNetworkTimer ReadNetworkTimer(const QString& envValue, const QStringList& args);
inline constexpr int kTrainingPort = 2100;

// The command line of the program (without the program name): "-t" and at most one event
// file. Anything else is a usage error (EStartupError).
struct TStartupArgs {
  bool training = false;
  QString eventFile;  // absolute path; empty when none was given
};
TStartupArgs ParseStartupArgs(const QStringList& args);

// The program-wide values of the start-up.
struct TAppConfig {
  TAppFolders folders;
  TNetworkTimer networkTimer;
  QString settingsFile;        // "Gatelog.ini"
  QString reportSettingsFile;  // "Report.ini" beside it
  QString blankTemplate;       // "Blank.db3" beside the program
};

// The installed configuration. Before SetAppConfig: folders of the current executable and
// documents folder, no network timer.
const TAppConfig& AppConfig();
void SetAppConfig(const TAppConfig& config);

// The number of racers shown in the main window's grid (deleted racers excluded). Written only
// by the main window; read by the report and timing code.
int RacerCount();
void SetRacerCount(int count);
