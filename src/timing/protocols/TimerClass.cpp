#include "timing/protocols/TimerClass.h"

#include "app/settings/PersistenceServer.h"
#include "timing/protocols/ProtocolKeys.h"

using namespace ProtocolKeys;

TTimerClass::TTimerClass(const TPortConfigRecord& config, const TTimerRecord& parameters,
                         IPortSettingsFrame* const* frameSlot)
    : TPortSettings(config, frameSlot), fTimerParameters(parameters) {
  fTimerParameters.trPortConfig = &PortConfig();
}

int TTimerClass::GetFinishChannel(bool useDefault) const {
  const int def = fTimerParameters.trDefaultFinishCh;
  if (useDefault) return def;
  return PersistenceServer().ReadInteger(GetSectionName(), kFinishChannel, def);
}

int TTimerClass::GetStartChannel(bool useDefault) const {
  const int def = fTimerParameters.trDefaultStartCh;
  if (useDefault) return def;
  return PersistenceServer().ReadInteger(GetSectionName(), kStartChannel, def);
}

int TTimerClass::GetSplitChannel(int n) const {
  if (n < 1 || n > 5) return -1;
  return PersistenceServer().ReadInteger(GetSectionName(), QString(kSplitChannel).arg(n), -1);
}

void TTimerClass::SetDual(bool dualCourse, bool dualDiffTime) {
  fDualCourse.store(dualCourse);
  fDualDiffTime.store(dualDiffTime);
}
