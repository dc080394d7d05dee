#pragma once
// gatelog-cli simulate: a timer of our own, so the crew can train and the timing is tested end
// to end without one. It plays a race, or replays a capture, in a timer model's line layouts.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/cli/Cli.h"
#include "timing/protocols/TimerFilter.h"

int CmdSimulate(TCliContext& ctx);

// One line to play.
struct TPlayLine {
  int64_t due = 0;  // microseconds after the start, at speed 1
  QString text;     // without its line end
  QString what;     // what it stands for, printed after it (empty: the describer's)
};

// The lines of a capture to replay, each due when it came: a raw capture (as decode reads
// one) paced by the times of day its lines carry, or the output of "listen --raw", paced by
// the receive stamps of its raw lines.
std::vector<TPlayLine> ReadReplay(const QByteArray& capture, const ITimer& timer);

// What a replayed line stands for: the event the model's filter (with these channels) makes
// of it, as decode and listen describe events.
class TReplayDescriber {
 public:
  TReplayDescriber(const ITimer& timer, const TTimerChannels& channels);
  QString operator()(const QString& line);

 private:
  std::shared_ptr<TTimerFilter> fFilter;
};
