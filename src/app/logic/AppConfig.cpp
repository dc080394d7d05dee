/*
 * Computes the program's folder layout and start-up options, and holds the program-wide
 * configuration and racer count. The configuration lives in a function-local static that is built
 * on first use from the executable's folder and the user's documents folder. SetAppConfig replaces
 * it wholesale, and AppConfig returns a reference to that same object.
 */
#include "app/logic/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/Format.h"
#include "eventdata/EventFile.h"

namespace {

QString WithSlash(const QString& folder) {
  // cleanPath strips a trailing slash and one is then added back, so "/opt/x/" and "/opt/x" both
  // give "/opt/x/", and "/" stays "/".
  QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f;
}

TAppConfig DefaultConfig() {
  TAppConfig c;
  c.folders = ComputeAppFolders(QCoreApplication::applicationDirPath(), UserDocumentsFolder());
  c.blankTemplate = BlankTemplatePath();
  return c;
}

TAppConfig& Config() {
  static TAppConfig config = DefaultConfig();
  return config;
}

int gRacerCount = 0;

}  // namespace

TAppFolders ComputeAppFolders(const QString& programFolder, const QString& documentsFolder) {
  TAppFolders f;
  f.programFolder = WithSlash(programFolder);
  f.documentsFolder = WithSlash(documentsFolder);
  f.dataFolder = f.documentsFolder + QStringLiteral("Gatelog/");
  f.pointsFolder = f.dataFolder + QStringLiteral("Points/");
  f.alpinePointsFolder = f.pointsFolder + QStringLiteral("Alpine/");
  f.crossCountryPointsFolder = f.pointsFolder + QStringLiteral("CrossCountry/");
  f.reportsFolder = f.dataFolder + QStringLiteral("Reports/");
  f.helpFolder = f.programFolder + QStringLiteral("help/");
  return f;
}

QString UserDocumentsFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QDir::homePath() : docs;
}

void CreateAppFolders(const TAppFolders& folders) {
  // pointsFolder is not listed because mkpath makes it as a parent of the alpine folder.
  for (const QString* folder : {&folders.dataFolder, &folders.alpinePointsFolder,
                                &folders.crossCountryPointsFolder, &folders.reportsFolder}) {
    if (QFileInfo(*folder).isDir()) continue;
    if (!QDir().mkpath(*folder)) {
      throw EStartupError(TMsg::SettingsFolderFailed, {QDir::toNativeSeparators(*folder)});
    }
  }
}

TNetworkTimer ReadNetworkTimer(const QString& envValue, const QStringList& args) {
  TNetworkTimer t;
  // A value outside 0..65535 leaves the port at -1.
  if (const auto port = ParseInt(envValue); port && *port >= 0 && *port <= 65535)
    t.port = static_cast<int>(*port);
  // This is checked after the environment value, so "-t" wins over any port given there.
  if (args.contains(QStringLiteral("-t"))) {
    t.training = true;
    t.port = kTrainingPort;
  }
  return t;
}

TStartupArgs ParseStartupArgs(const QStringList& args) {
  TStartupArgs s;
  for (const QString& a : args) {
    if (a == QLatin1String("-t")) {
      s.training = true;
    } else if (a.startsWith(QLatin1Char('-')) || !s.eventFile.isEmpty()) {
      throw EStartupError(TMsg::MwStartupArgs);
    } else {
      // Relative names resolve against the current directory.
      s.eventFile = QFileInfo(a).absoluteFilePath();
    }
  }
  return s;
}

const TAppConfig& AppConfig() {
  return Config();
}

void SetAppConfig(const TAppConfig& config) {
  Config() = config;
}

int RacerCount() {
  return gRacerCount;
}

void SetRacerCount(int count) {
  gRacerCount = count;
}
