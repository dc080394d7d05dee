#pragma once
// Every key of the settings file with its default, declared once. Code reads a setting with
// ReadSetting(PersistenceServer(), Settings::SetupDialog::DisplayTime) instead of spelling
// the section, the key and the default again.
//
// Settings kept by a settings link take the control's design value as default; their entries
// here carry the same value so that code reading them directly agrees with the dialog.
// The constants are ordinary globals: read them from code, not from other units' static
// initialisers.

#include <QString>
#include <QStringList>

#include <climits>

class IPersistenceServer;

struct TBoolSetting {
  QString section;
  QString key;
  bool def;
};

// A stored number outside low..high reads as the default.
struct TIntegerSetting {
  QString section;
  QString key;
  int def;
  int low = INT_MIN;
  int high = INT_MAX;
};

struct TStringSetting {
  QString section;
  QString key;
  QString def;
};

bool ReadSetting(IPersistenceServer& store, const TBoolSetting& s);
int ReadSetting(IPersistenceServer& store, const TIntegerSetting& s);
QString ReadSetting(IPersistenceServer& store, const TStringSetting& s);
// For the settings whose default is known only at run time (the first port, the event's folder).
QString ReadSetting(IPersistenceServer& store, const TStringSetting& s, const QString& def);
void WriteSetting(IPersistenceServer& store, const TBoolSetting& s, bool value);
void WriteSetting(IPersistenceServer& store, const TIntegerSetting& s, int value);
void WriteSetting(IPersistenceServer& store, const TStringSetting& s, const QString& value);

// A list kept as a whole section: values under the keys "0", "1", … in order. Reading takes
// the values of the consecutive keys from "0" on, trimmed; writing erases the section first
// and skips blank items unless keepBlanks.
QStringList ReadSettingList(IPersistenceServer& store, const QString& section);
void WriteSettingList(IPersistenceServer& store, const QString& section, const QStringList& items,
                      bool keepBlanks = false);

namespace Settings {

namespace Gatelog {
extern const QString Section;
extern const TBoolSetting HideOldMenuItems;
extern const TStringSetting Style;
// Default: the folder of the event (passed by the caller).
extern const TStringSetting XmlResults;
}  // namespace Gatelog

// List section: the recent event files, most recent first (keys "0" to "3").
extern const QString RecentFiles;

namespace SetupDialog {
extern const QString Section;
extern const TStringSetting Timer;       // "Alge S4"
extern const TStringSetting TimerB;      // empty: no timer B
extern const TStringSetting TimerPort;   // default: the first port (passed by the caller)
extern const TStringSetting TimerBPort;  // "None"
extern const TStringSetting Scoreboard;  // "Alge GAZ"
extern const TStringSetting ScoreboardPort;
extern const TIntegerSetting DisplayTime;
extern const TIntegerSetting DisplaySplitTime;
extern const TIntegerSetting DisplayTotalTime;
extern const TBoolSetting DisplayRunningTime;
extern const TBoolSetting DisplayRank;
extern const TBoolSetting DisplayForerunnerTime;
extern const TBoolSetting OneScoreboard;
// The port value that means "not connected".
extern const QString NoPort;
// The port value of the network training link in place of the timer.
extern const QString TrainingPort;
// The one address the training link takes a peer from ("127.0.0.1": this computer only).
extern const TStringSetting TrainingPeer;
}  // namespace SetupDialog

// Sections named after a timer or scoreboard model hold its serial settings and channels; their
// defaults come from the model.
namespace Device {
extern const QString BaudRate;
extern const QString DataBits;
extern const QString Parity;
extern const QString StopBits;
extern const QString StartChannel;
extern const QString FinishChannel;
// The section of a model used as timer B: the model's name followed by " B".
QString TimerBSection(const QString& modelName);
// "Split Channel 1" … "Split Channel 5"; default -1 (no split).
TIntegerSetting SplitChannel(const QString& timerSection, int n);
constexpr int SplitCount = 5;
}  // namespace Device

namespace RaceInformation {
extern const QString Section;
extern const TBoolSetting CrossCountry;
extern const TStringSetting GoverningBody;
extern const TStringSetting GoverningBodyAbbreviation;
extern const TStringSetting Country;
extern const TStringSetting State;
extern const TStringSetting Division;
extern const TStringSetting SkiArea;
extern const TStringSetting FISPointsList;
extern const TStringSetting OfficialsList;
extern const TStringSetting USSAPointsList;
extern const TStringSetting USSAFileDirectory;
}  // namespace RaceInformation

// List section of the ski area names (at most MaxSkiAreas).
extern const QString SkiAreas;
constexpr int MaxSkiAreas = 8;

namespace ForerunnerWizard {
extern const QString Section;
extern const TBoolSetting EnableTiming;
extern const TBoolSetting EnableSecondaryTiming;
extern const TBoolSetting QueueForerunners;
extern const TBoolSetting EnablePushBibs;
extern const TBoolSetting EnableRacePodex;
extern const TIntegerSetting FinishQueueMax;
}  // namespace ForerunnerWizard

namespace AssignDialog {
extern const QString Section;
extern const TStringSetting FirstBib;
extern const TStringSetting ExcludedBibs;
}  // namespace AssignDialog

namespace RaceOrderDialog {
extern const QString Section;
// "J1 Women Index" … "J7 Men Index" for class index 0..6: default 6 − c (women) and 13 − c (men).
TIntegerSetting ClassIndex(int classIndex, bool men);
}  // namespace RaceOrderDialog

namespace ReportOptions {
extern const QString Section;
extern const TBoolSetting ShowHeader;
extern const TBoolSetting IncludeClub;
extern const TBoolSetting ShowDNQs;
extern const TBoolSetting OfficialResults;
extern const TBoolSetting AgeClassFirst;
extern const TBoolSetting PrintPenalty;
extern const TBoolSetting ShowRunTime;
extern const TIntegerSetting NationOrClub;    // 0 club, 1 nation
extern const TIntegerSetting StartOrBib;      // 0 start number, 1 bib
extern const TIntegerSetting USSAFISResults;  // 0 FIS
}  // namespace ReportOptions

namespace ReportPreview {
extern const QString Section;
extern const TIntegerSetting ZoomIndex;  // 7: fit
extern const TIntegerSetting PaperSize;  // 1: Letter
extern const TBoolSetting ShowMargins;
extern const TStringSetting TextFileDirectory;
}  // namespace ReportPreview

// Both timing file dialogs keep the same two keys, each in its own section.
namespace TimingFiles {
extern const QString ImportSection;  // "Timing Import Dialog"
extern const QString ExportSection;  // "Timing Export Dialog"
TStringSetting WomensImportFile(const QString& section);
TStringSetting MensImportFile(const QString& section);
}  // namespace TimingFiles

namespace ExportDialog {
extern const QString Section;
extern const TIntegerSetting ExportSelect;
extern const TBoolSetting LaunchSpreadsheet;
extern const TStringSetting ExportDirectory;
}  // namespace ExportDialog

// List section of the saved column lists of the spreadsheet export.
extern const QString SavedExportLists;

namespace Reports {
extern const QString Section;
extern const TStringSetting ReportExportDirectory;
extern const TStringSetting ReportImportDirectory;
}  // namespace Reports

// List section of the installed custom reports (file names).
extern const QString CustomReportList;

// The live-results server. The password is not a setting: it lives in a file of its own
// beside the settings file, readable by its owner only (see liveresults/RemoteSiteConfig.h).
namespace RemoteSite {
extern const QString Section;  // "Remote Site Configuration"
extern const TStringSetting Server;
extern const TIntegerSetting Port;  // 5432
extern const TStringSetting Database;
extern const TStringSetting User;
extern const TStringSetting CAFile;  // empty: the system's certificate bundle
// A host that replaces Server (a server in the race office); TLS is checked all the same.
extern const TStringSetting LocalServer;
}  // namespace RemoteSite

// The federation's FTP server of the points lists. The host and the support address are left
// empty: a download with no server is refused, naming the setting. The password is never shown.
namespace PointsDownload {
extern const QString Section;  // "Points Download"
extern const TStringSetting Server;
extern const TStringSetting Directory;  // "/CompServices/Points/Alpine"
extern const TIntegerSetting Port;      // 7994
extern const TStringSetting User;       // "anonymous"
extern const TStringSetting Password;
extern const TStringSetting SupportAddress;  // named in the missing-folder message
}  // namespace PointsDownload

namespace RaceCopyOptions {
extern const QString Section;
extern const TBoolSetting CopyRacers;
extern const TBoolSetting CopyForerunners;
extern const TBoolSetting CopyDeletedRacers;
extern const TBoolSetting CopyRacerTimes;
}  // namespace RaceCopyOptions

// Checked options of the timing console's menu.
namespace RaceCourse {
extern const QString Section;
extern const TBoolSetting StartFilter;
extern const TBoolSetting DualCourse;
extern const TBoolSetting SingleRun;
extern const TBoolSetting PromptMode;
}  // namespace RaceCourse

}  // namespace Settings
