// Lines per second through each timer model's filter and through the dispatcher. A serial
// line delivers at most a few hundred lines a second; the filter runs on the reader thread.
#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

#include "timing/protocols/EventLine.h"
#include "timing/protocols/TimerLineComposer.h"
#include "timing/protocols/Timers.h"

namespace {

// One timer model to benchmark: the name FindTimer looks up, the channel numbers its filter is
// built with, and a race's sample lines, which BM_Filter feeds one per iteration.
struct TBenchModel {
  const char* timer;
  TTimerChannels channels;
  std::vector<QString> lines;  // a race's mix: impulses and lines that are nothing
};

// Only start, finish and the first split slot are set; any other split slots keep whatever
// TTimerChannels starts with.
TTimerChannels Ch(int start, int finish, int split1) {
  TTimerChannels c;
  c.start = start;
  c.finish = finish;
  c.split[0] = split1;
  return c;
}

// Only the racer number, channel, status and time vary between these records; every other field is
// the same fixed text, so each model's lines differ only where the filter decides.
QString Mg(const char* number, const char* channel, char status, const char* time) {
  return MicrogateRecord(QStringLiteral("01 23 45 6"), QString::fromLatin1(number), QStringLiteral(" 123456  "),
                         QString::fromLatin1(channel), QLatin1Char(status), QString::fromLatin1(time),
                         QStringLiteral(" 12 34 56 "));
}

// Built once on first call and kept for the program's life; BM_Filter indexes it by
// state.range(0), so the seven entries must stay in step with DenseRange(0, 6) below.
const std::vector<TBenchModel>& Models() {
  static const std::vector<TBenchModel> models = {
      {"Alge Comet",
       Ch(1, 4, 2),
       {"0012 C1 10:00:01.234", "0012 C2 10:00:30.123", "0012 C4 10:00:59.123", "   1    10:01:01.234"}},
      {"Alge S3", Ch(0, 1, -1), {"0012 SZ  10:00:01.234", "0012 ZZ  10:00:59.123", "S3 READY"}},
      {"Alge S4",
       Ch(0, 1, 5),
       {"0012 SZ  10:00:01.234", "0012 K5  10:00:30.123", "0012 K1  10:00:59.123", "0012 K7  10:00:59.123"}},
      {"Alge TdC8000",
       Ch(0, 1, 2),
       {"n0012", " 0012 C0  10:00:01.2340 10", " 0012 C2  10:00:30.1230 10", " 0012 C1  10:00:59.1230 10",
        " 0012 RT  00:00:57.88   10", " 0012 TT  00:01:55.76   10"}},
      {"Alge TdC8000 Master",
       Ch(0, 1, 2),
       {" 0012 C0  10:00:01.2340 01", " 0012 C2  00:00:28.89   01", " 0012 C1  10:00:59.1230 01",
        "c0012 C1  10:00:59.1230 01", "i0012 C1  10:00:59.2230 01", " 0012 RT  00:00:57.88   01"}},
      {"Alge Timy",
       Ch(0, 1, 2),
       {" 0012 C0  10:00:01.2340 000001", " 0012 C2  10:00:30.1230 000001", " 0012 C1  10:00:59.1230 000001",
        " 0012 C1M 10:00:59.1230 000001"}},
      {"Microgate",
       Ch(0, 255, 1),
       {Mg("00012", "000", '0', "1000012340"), Mg("00012", "001", '0', "1000301230"),
        Mg("00012", "255", '0', "1000591230")}},
  };
  return models;
}

void BM_Filter(benchmark::State& state) {
  const TBenchModel& m = Models()[state.range(0)];
  // The timer name must be one FindTimer knows, since its result is dereferenced at once.
  TTimerFilter filter(*FindTimer(QString::fromLatin1(m.timer), false), m.channels);
  state.SetLabel(m.timer);
  // Cycles through the model's lines, wrapping to 0 after the last, so the time per item averages
  // over the whole mix. For example, with Alge S3's three lines the iterations go 0, 1, 2, 0, …
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.Filter(m.lines[i]));
    if (++i == m.lines.size()) i = 0;
  }
  // One line per iteration, so items per second reads as lines per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Filter)->DenseRange(0, 6);

void BM_DecodeEventLine(benchmark::State& state) {
  // The mix includes short lines: "FF 00012" has no time and "TA 00012 " ends in a space.
  const std::vector<QString> lines = {"SZ 00012 10:00:01.2340", "S1 00012 00:00:28.89",
                                      "ZZ 00012 10:00:59.1230", "FF 00012", "TA 00012 "};
  const TFieldLengths lengths{13, 11};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeEventLine(lines[i], lengths));
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeEventLine);

}  // namespace
