// Cost per call of the time-text functions that lists, results and the timing console use.
#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

#include "eventdata/TimeClass.h"

namespace {

// Ten texts in mixed forms: seconds only, minutes and hours, four fractional digits, a trailing
// dot and surrounding spaces. The static list is built once on the first call and shared by the
// first three benchmarks.
const std::vector<QString>& Texts() {
  static const std::vector<QString> texts = {"5.12", "1:05.13",      "59.9995", "1:02:03.456", "10:15:30.1",
                                             "75.5", "23:59:59.999", "12.",     "1:05.1234",   "  0:48.07 "};
  return texts;
}

void BM_StrToRunTime(benchmark::State& state) {
  const auto& texts = Texts();
  size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the parsed value alive, so the compiler cannot drop the call being
    // measured.
    benchmark::DoNotOptimize(StrToRunTime(texts[i]));
    // Wraps to 0 after the last text, so the iterations cycle through all ten inputs in turn.
    if (++i == texts.size()) i = 0;
  }
}
BENCHMARK(BM_StrToRunTime);

void BM_RunTimeToStr(benchmark::State& state) {
  std::vector<TDateTime> values;
  // Parsing happens once, before the timed loop, so only the formatting is measured.
  for (const QString& t : Texts()) values.push_back(StrToRunTime(t));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunTimeToStr(values[i]));
    if (++i == values.size()) i = 0;
  }
}
BENCHMARK(BM_RunTimeToStr);

void BM_RunTimeToHundredths(benchmark::State& state) {
  std::vector<TDateTime> values;
  for (const QString& t : Texts()) values.push_back(StrToRunTime(t));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunTimeToHundredths(values[i]));
    if (++i == values.size()) i = 0;
  }
}
BENCHMARK(BM_RunTimeToHundredths);

// Results order mixes times and words, as a results list does.
void BM_CompareRunTimeStr(benchmark::State& state) {
  const std::vector<QString> texts = {"1:05.13", "1:05.14", "DNF", "1:04.99", "",   "59.87",
                                      "DSQ",     "1:05.12", "DNS", "1:10.00", "NPS"};
  size_t i = 0;
  for (auto _ : state) {
    // j is the next index, wrapping to 0, so each iteration compares two neighbours, e.g. the
    // last, "NPS", with the first, "1:05.13".
    const size_t j = i + 1 == texts.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(CompareRunTimeStr(texts[i], texts[j]));
    i = j;
  }
}
BENCHMARK(BM_CompareRunTimeStr);

}  // namespace
