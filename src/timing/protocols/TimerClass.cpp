/*
 * Implements the per-model timer object. It reads the start, finish and split channels from the
 * persistent settings, or falls back to the model's defaults. It keeps the dual course flags in
 * atomics so a reader thread can see what the main thread sets.
 */
#include "timing/protocols/TimerClass.h"

#include "app/settings/PersistenceServer.h"
#include "app/settings/SettingsKeys.h"

using namespace Settings;

TTimerClass::TTimerClass(const TPortConfigRecord& config, const TTimerRecord& parameters,
                         IPortSettingsFrame* const* frameSlot)
    : TPortSettings(config, frameSlot), fTimerParameters(parameters) {
  // The copied record points at this object's own port configuration rather than the one passed
  // in.
  fTimerParameters.trPortConfig = &PortConfig();
}

int TTimerClass::GetFinishChannel(bool useDefault) const {
  const int def = fTimerParameters.trDefaultFinishCh;
  if (useDefault) return def;
  // The model's default also serves as the fallback when the setting is absent.
  return PersistenceServer().ReadInteger(GetSectionName(), Device::FinishChannel, def);
}

int TTimerClass::GetStartChannel(bool useDefault) const {
  const int def = fTimerParameters.trDefaultStartCh;
  if (useDefault) return def;
  return PersistenceServer().ReadInteger(GetSectionName(), Device::StartChannel, def);
}

int TTimerClass::GetSplitChannel(int n) const {
  // Split numbers outside the range are answered with -1 without touching the settings.
  if (n < 1 || n > Device::SplitCount) return -1;
  return ReadSetting(PersistenceServer(), Device::SplitChannel(GetSectionName(), n));
}

void TTimerClass::SetDual(bool dualCourse, bool dualDiffTime) {
  fDualCourse.store(dualCourse);
  fDualDiffTime.store(dualDiffTime);
}
