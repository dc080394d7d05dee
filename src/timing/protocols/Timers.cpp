/*
 * Holds the fixed table of timer models and the process-wide list of timer objects built from it,
 * along with the port overrides, training mode and network port kept in file-scope globals. Models
 * returns one port and timer record per model. TTimerListHolder, created on the first TimerList
 * call, makes a Timer A object for each model and a secondary Timer B copy where hasTimerB is set.
 * FindTimer, CurrentTimer and the name lists walk that list, matching the name and the secondary
 * flag; CurrentTimer and CurrentTimerB take the selected name from the persistence server's
 * settings. None of the globals is locked.
 */
#include "timing/protocols/Timers.h"

#include <algorithm>
#include <memory>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/TimeClass.h"

using namespace Settings;

namespace {

// The timers get the address of these pointers, not their values, so a frame set later through
// SetTimerPortFrame is still reachable from them.
IPortSettingsFrame* gTimerAFrame = nullptr;
IPortSettingsFrame* gTimerBFrame = nullptr;
// An empty string means no override.
QString gTimerPortOverride;
QString gTimerBPortOverride;
bool gTrainingMode = false;
int gNetworkPort = -1;

const QString kMasterSuffix = QStringLiteral(" Master");

struct TModel {
  TPortConfigRecord port;
  TTimerRecord timer;
  bool hasTimerB;  // the Master variants are never Timer B
};

TPortConfigRecord Port(const char* name, TBaudRateSet bauds, TBaudRate baud) {
  return EightNoneOnePort(QString::fromLatin1(name), bauds, baud);
}

// Channels come as start, finish and split ranges, each with its first and last channel, start and
// finish with their default too. A first split above the last means the model has no splits.
TTimerRecord Timer(const QString& reportName, TFilterKind filter, int microDigits, int firstStart,
                   int lastStart, int defStart, int firstFinish, int lastFinish, int defFinish,
                   int firstSplit, int lastSplit, const char* term) {
  TTimerRecord t;
  t.trReportName = reportName;
  t.trSerialFilter = filter;
  t.trMicroDigits = microDigits;
  t.trFirstStartCh = firstStart;
  t.trLastStartCh = lastStart;
  t.trDefaultStartCh = defStart;
  t.trFirstFinishCh = firstFinish;
  t.trLastFinishCh = lastFinish;
  t.trDefaultFinishCh = defFinish;
  t.trFirstSplitCh = firstSplit;
  t.trLastSplitCh = lastSplit;
  t.trTermStr = QByteArray(term);
  return t;
}

std::vector<TModel> Models() {
  std::vector<TModel> m;
  const char* cr = "\r";

  TModel comet{Port("Alge Comet", {br2400, br4800}, br2400),
               Timer("Alge Comet", TFilterKind::Comet, 0, 1, 8, 1, 1, 8, 4, 1, 8, cr), true};
  // Bits 3, 5, 6 and 7 are set in the Comet's skip set.
  for (int ch : {3, 5, 6, 7}) comet.timer.trSkipChannels.set(ch);
  m.push_back(comet);

  TModel s3{Port("Alge S3", {br2400}, br2400),
            Timer("Alge S3", TFilterKind::S3, 0, 0, 0, 0, 1, 1, 1, 1, 0, cr), true};
  // The S3 replaces the port's data and stop bits with 7 data bits and 2 stop bits.
  s3.port.pcrDataBits = {db7};
  s3.port.pcrDefaultDataBits = db7;
  s3.port.pcrStopBits = {sb2};
  s3.port.pcrDefaultStopBits = sb2;
  m.push_back(s3);

  m.push_back({Port("Alge S4", {br2400, br4800, br9600}, br4800),
               Timer("Alge S4", TFilterKind::S4, 0, 0, 17, 0, 0, 17, 1, 0, 17, cr), true});

  const TBaudRateSet tdcBauds = TBaudRateSet::Range(br1200, br19200);
  const QString tdcReport = QStringLiteral("Alge TdC 8000/8001");
  m.push_back({Port("Alge TdC8000", tdcBauds, br9600),
               Timer(tdcReport, TFilterKind::TdC, 1, 0, 9, 0, 0, 9, 1, 0, 9, cr), true});
  // The TdC Master shares the TdC's report name and port settings, but its port name gets "
  // Master". It has start 0, finish 1 and splits 2..9, prints net splits and gets no Timer B copy.
  TModel tdcMaster{Port("Alge TdC8000", tdcBauds, br9600),
                   Timer(tdcReport, TFilterKind::TdC, 1, 0, 0, 0, 1, 1, 1, 2, 9, cr), false};
  tdcMaster.port.pcrName += kMasterSuffix;
  tdcMaster.timer.trMaster = true;
  tdcMaster.timer.trNetSplits = true;
  m.push_back(tdcMaster);

  m.push_back({Port("Alge Timy", TBaudRateSet::Range(br2400, br38400), br9600),
               Timer("Alge Timy", TFilterKind::Timy, 1, 0, 8, 0, 0, 8, 1, 0, 9, cr), true});

  const TBaudRateSet allBauds = TBaudRateSet::Range(br1200, br115200);
  m.push_back({Port("Microgate", allBauds, br9600),
               Timer("Microgate", TFilterKind::Microgate, 1, 0, 0, 0, 255, 255, 255, 1, 9, "\r\n"), true});
  // Unlike the TdC Master, the Microgate Master also adds the suffix to its report name.
  TModel mgMaster{
      Port("Microgate", allBauds, br9600),
      Timer("Microgate" + kMasterSuffix, TFilterKind::Microgate, 1, 0, 0, 0, 255, 255, 255, 1, 9, "\r\n"),
      false};
  mgMaster.port.pcrName += kMasterSuffix;
  mgMaster.timer.trMaster = true;
  m.push_back(mgMaster);
  return m;
}

struct TTimerListHolder {
  std::vector<std::unique_ptr<TTimerClass>> owned;
  std::vector<ITimer*> list;

  // Each model's Timer A object is followed by its Timer B copy, if any. The raw pointers in list
  // stay valid because owned lives in the same static holder.
  TTimerListHolder() {
    for (const TModel& model : Models()) {
      owned.push_back(std::make_unique<TTimerClass>(model.port, model.timer, &gTimerAFrame));
      if (!model.hasTimerB) continue;
      TPortConfigRecord secondary = model.port;
      secondary.pcrSecondary = true;
      owned.push_back(std::make_unique<TTimerClass>(secondary, model.timer, &gTimerBFrame));
    }
    for (const auto& t : owned) list.push_back(t.get());
    // Split times are written as the timer in use reports them: net times or times of day.
    SetNetSplitProvider([] {
      // A missing persistence server, or no timer selected, counts as times of day.
      const ITimer* timer = HasPersistenceServer() ? CurrentTimer() : nullptr;
      return timer && timer->GetNetSplits();
    });
  }
};

QStringList NamesOf(bool secondary) {
  QStringList names;
  for (ITimer* t : TimerList())
    if (t->IsSecondary() == secondary) names.append(t->GetName());
  return names;
}

}  // namespace

const std::vector<ITimer*>& TimerList() {
  // A function-local static is built once, even with concurrent first calls, and lives until the
  // program ends.
  static const TTimerListHolder holder;
  return holder.list;
}

ITimer* FindTimer(const QString& name, bool secondary) {
  // A name can belong to both a Timer A and a Timer B object, so the secondary flag decides which
  // one is found; the result is null when neither matches.
  for (ITimer* t : TimerList())
    if (t->IsSecondary() == secondary && t->GetName() == name) return t;
  return nullptr;
}

QString DefaultTimerName() {
  return SetupDialog::Timer.def;
}

ITimer* CurrentTimer() {
  return FindTimer(ReadSetting(PersistenceServer(), SetupDialog::Timer), false);
}

ITimer* CurrentTimerB() {
  return FindTimer(ReadSetting(PersistenceServer(), SetupDialog::TimerB), true);
}

QStringList TimerNames() {
  return NamesOf(false);
}
QStringList TimerBNames() {
  return NamesOf(true);
}

// An explicit override wins, then the training port, then the saved setting. Timer B has no
// training step.
QString GetTimerPort(const QString& def) {
  QString port = ReadSetting(PersistenceServer(), SetupDialog::TimerPort, def);
  if (!gTimerPortOverride.isEmpty())
    port = gTimerPortOverride;
  else if (gTrainingMode)
    port = SetupDialog::TrainingPort;
  return port.trimmed();
}

QString GetTimerBPort(const QString& def) {
  QString port = ReadSetting(PersistenceServer(), SetupDialog::TimerBPort, def);
  if (!gTimerBPortOverride.isEmpty()) port = gTimerBPortOverride;
  return port.trimmed();
}

void SetTimerPortOverride(const QString& port) {
  gTimerPortOverride = port;
}
void SetTimerBPortOverride(const QString& port) {
  gTimerBPortOverride = port;
}
void SetTimerTrainingMode(bool training) {
  gTrainingMode = training;
}
bool TimerTrainingMode() {
  return gTrainingMode;
}
void SetTimerNetworkPort(int port) {
  gNetworkPort = port;
}
int TimerNetworkPort() {
  return gNetworkPort;
}

void SetTimerPortFrame(IPortSettingsFrame* frame) {
  gTimerAFrame = frame;
}
void SetTimerBPortFrame(IPortSettingsFrame* frame) {
  gTimerBFrame = frame;
}

int TimerAMicroDigits() {
  const ITimer* t = CurrentTimer();
  return t ? t->GetMicroDigits() : 0;
}

// A timer that is not configured counts as 0 digits, so the result is the finer of A and B.
int ConfiguredTimersMicroDigits() {
  const ITimer* b = CurrentTimerB();
  return std::max(TimerAMicroDigits(), b ? b->GetMicroDigits() : 0);
}

// Only Timer A's precision is applied, even when Timer B has more digits.
void ApplyTimerMicroDigits() {
  SetTimeMicroDigits(TimerAMicroDigits());
}
