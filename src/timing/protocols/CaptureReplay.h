#pragma once
// Replaying a capture of timer lines at the pace the timer printed them: the lines of a
// capture file, and when each is due from the times of day the lines carry.

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The lines of a capture: CR LF, CR or LF end a line; a last line without an end counts.
QStringList SplitCaptureLines(const QByteArray& data);

// A step back of more than this between two times of day starts a new session: the capture
// goes on from there without a wait. A smaller one (a time typed in later) waits nothing.
inline constexpr int64_t kReplayNewSessionMicros = 10 * 60 * 1'000'000LL;

// When each line is due, in microseconds after the first line, from the time of day each line
// carries (nullopt: none; such a line goes with the one before). Times run on across midnight;
// a step forward of 12 hours or more counts as a step back.
std::vector<int64_t> PaceByTimesOfDay(const std::vector<std::optional<int64_t>>& times);
