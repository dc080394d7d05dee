/*
 * Builds a scoreboard model whose record holds the line builder and points at the object's own
 * port configuration.
 */
#include "timing/scoreboard/ScoreBdClass.h"

TScoreBdClass::TScoreBdClass(const TPortConfigRecord& config, TScoreBdMapper mapper,
                             IPortSettingsFrame* const* frameSlot)
    : TPortSettings(config, frameSlot) {
  fScoreBdParameters.trMapperProc = std::move(mapper);
  fScoreBdParameters.trPortConfig = &PortConfig();
}
