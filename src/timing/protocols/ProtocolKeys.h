#pragma once
// Settings sections and keys read and written by the device models.

#include <QLatin1StringView>

namespace ProtocolKeys {

inline constexpr QLatin1StringView kSetupSection{"Setup Dialog"};
inline constexpr QLatin1StringView kTimer{"Timer"};
inline constexpr QLatin1StringView kTimerB{"Timer B"};
inline constexpr QLatin1StringView kTimerPort{"Timer Port"};
inline constexpr QLatin1StringView kTimerBPort{"Timer B Port"};

// In the device's own section (the model name, " B" appended for Timer B).
inline constexpr QLatin1StringView kBaudRate{"Baud Rate"};
inline constexpr QLatin1StringView kDataBits{"Data Bits"};
inline constexpr QLatin1StringView kParity{"Parity"};
inline constexpr QLatin1StringView kStopBits{"Stop Bits"};
inline constexpr QLatin1StringView kStartChannel{"Start Channel"};
inline constexpr QLatin1StringView kFinishChannel{"Finish Channel"};
inline constexpr QLatin1StringView kSplitChannel{"Split Channel %1"};  // 1..5

}  // namespace ProtocolKeys
