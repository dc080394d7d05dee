/*
 * Keeps the two ALGE scoreboard models in a list built on first call, and resolves the current
 * model and the scoreboard port from the stored settings. The frame pointer and the port override
 * are file globals that the setup dialog sets. Each model is given the address of the frame
 * global, not its value, so a later SetScoreboardPortFrame call reaches both models.
 */
#include "timing/scoreboard/Scoreboards.h"

#include <memory>

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"
#include "timing/scoreboard/ScoreboardLine.h"

using namespace Settings;

const QString kSharedSuffix = QStringLiteral(" Shared");

namespace {

IPortSettingsFrame* gScoreboardFrame = nullptr;
QString gScoreboardPortOverride;

TPortConfigRecord AlgePort(const char* name, TBaudRateSet bauds) {
  return EightNoneOnePort(QString::fromLatin1(name), bauds, br2400);
}

struct TScoreboardListHolder {
  std::vector<std::unique_ptr<TScoreBdClass>> owned;
  std::vector<IScoreBoard*> list;

  TScoreboardListHolder() {
    owned.push_back(std::make_unique<TScoreBdClass>(AlgePort("Alge GAZ", {br2400}), AlgeScoreboardLine,
                                                    &gScoreboardFrame));
    owned.push_back(std::make_unique<TScoreBdClass>(
        AlgePort("Alge D-Line", {br2400, br4800, br9600, br19200}), AlgeScoreboardLine, &gScoreboardFrame));
    for (const auto& s : owned) list.push_back(s.get());
  }
};

}  // namespace

const std::vector<IScoreBoard*>& ScoreboardList() {
  // The static is built once, on the first call, and kept until the process ends, so the returned
  // pointers stay valid.
  static const TScoreboardListHolder holder;
  return holder.list;
}

IScoreBoard* FindScoreboard(const QString& name) {
  for (IScoreBoard* s : ScoreboardList())
    if (s->GetName() == name) return s;
  return nullptr;
}

IScoreBoard* CurrentScoreboard() {
  return FindScoreboard(ReadSetting(PersistenceServer(), SetupDialog::Scoreboard));
}

QStringList ScoreboardNames() {
  QStringList names;
  for (IScoreBoard* s : ScoreboardList()) names.append(s->GetName());
  return names;
}

QString GetScoreboardPort(const QString& def, bool stripShared) {
  QString port = ReadSetting(PersistenceServer(), SetupDialog::ScoreboardPort, def);
  if (!gScoreboardPortOverride.isEmpty()) port = gScoreboardPortOverride;
  // QString::remove drops every occurrence, so "COM1 Shared" becomes "COM1 ", and then "COM1"
  // after the trim below.
  if (stripShared) port.remove(kSharedSuffix);
  port = port.trimmed();
  // The check runs after trimming, so " none " also falls back to def.
  if (port.compare(SetupDialog::NoPort, Qt::CaseInsensitive) == 0) return def;
  return port;
}

void SetScoreboardPortOverride(const QString& port) {
  gScoreboardPortOverride = port;
}

QString ScoreboardPortOverride() {
  return gScoreboardPortOverride;
}

void SetScoreboardPortFrame(IPortSettingsFrame* frame) {
  gScoreboardFrame = frame;
}
