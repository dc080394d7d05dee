// The points lists' two costs against their floors:
// - the combined gender file of a 25 000 + 25 000-line publication against a bare memchr split
//   of the 50 000-line result read from disk, timed side by side in one loop; beside them the
//   floor of the combine itself: both lists read and their lines counted, the result written
//   to a new file and renamed over the last one, with the C library only;
// - a 5 MB archive fetched into the points folder by our FTP client (log in, change folder,
//   SIZE, RETR into a temporary file, rename) against "curl -s -o FILE" of the same URL, from
//   the same loopback server started here, run alternately; the medians and their ratio.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BenchUtil.h"
#include "FtpTestServer.h"
#include "scoring/pointslists/FtpClient.h"
#include "scoring/pointslists/PointsLists.h"

namespace {

void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

// A points list of n racers in lines shaped like the federation's (about 120 bytes).
QByteArray PointsList(char gender, int n) {
  QByteArray out;
  out.reserve(n * 128);
  for (int i = 0; i < n; ++i) {
    out += "5524,FIS points list 2024-2025," + QByteArray::number(100000 + i) + ',' +
           QByteArray::number(500000 + i) + ",LASTNAME" + QByteArray::number(i) +
           ",Firstname,USA,M" + gender + ",2004,DH,54.21,12,SL,33.10,9,GS,40.02,11,SG,61.70,4\n";
  }
  return out;
}

// What a reader of the combined file does at the least: read it and find every line.
int64_t BareSplit(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray data = f.readAll();
  int64_t lines = 0, bytes = 0;
  const char* p = data.constData();
  const char* end = p + data.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = nl ? nl : end;
    bytes += stop - p;
    ++lines;
    p = nl ? nl + 1 : end;
  }
  benchmark::DoNotOptimize(bytes);
  return lines;
}

// The least a combine does: read both lists, count their lines, write the result to a new file
// and rename it over the old one.
int64_t BareCombine(const QByteArray& men, const QByteArray& women, const QByteArray& tmp,
                    const QByteArray& target) {
  auto slurp = [](const QByteArray& path, std::vector<char>& out) {
    FILE* f = std::fopen(path.constData(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    out.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
  };
  auto count = [](const std::vector<char>& d) {
    int64_t n = 0;
    for (const char* p = d.data(); (p = static_cast<const char*>(std::memchr(
                                        p, '\n', static_cast<size_t>(d.data() + d.size() - p))));
         ++p)
      ++n;
    return n;
  };
  std::vector<char> m, w;
  if (!slurp(men, m) || !slurp(women, w)) return -1;
  const int64_t lines = count(m) + count(w);
  FILE* out = std::fopen(tmp.constData(), "wb");
  if (!out) return -1;
  const bool ok = std::fwrite(m.data(), 1, m.size(), out) == m.size() &&
                  std::fwrite(w.data(), 1, w.size(), out) == w.size();
  if (std::fclose(out) != 0 || !ok || std::rename(tmp.constData(), target.constData()) != 0) return -1;
  return lines;
}

void BM_CombineGenderFile(benchmark::State& state) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("FLM0524"), PointsList('M', 25000));
  WriteFile(dir.filePath("FLW0524"), PointsList('W', 25000));
  const QString combined = dir.filePath("FLB0524");
  const QByteArray men = QFile::encodeName(dir.filePath("FLM0524"));
  const QByteArray women = QFile::encodeName(dir.filePath("FLW0524"));
  const QByteArray floorTmp = QFile::encodeName(dir.filePath("floor.tmp"));
  const QByteArray floorTarget = QFile::encodeName(dir.filePath("floor"));
  TClock::duration ours{}, bare{}, floor{};
  for (auto _ : state) {
    const auto t0 = TClock::now();
    const TCombineResult r = BuildCombinedGenderFile(dir.path(), QStringLiteral("flx0524.zip"));
    const auto t1 = TClock::now();
    const int64_t lines = BareSplit(combined);
    const auto t2 = TClock::now();
    const int64_t floorLines = BareCombine(men, women, floorTmp, floorTarget);
    const auto t3 = TClock::now();
    if (!r.built || r.menLines + r.womenLines != 50000 || lines != 50000 || floorLines != 50000) {
      state.SkipWithError("combined file wrong");
      return;
    }
    ours += t1 - t0;
    bare += t2 - t1;
    floor += t3 - t2;
  }
  ReportPairedTiming(state, ours, bare);
  state.counters["floor_ms"] = Seconds(floor) / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio_floor"] = Seconds(ours) / Seconds(floor);
}
BENCHMARK(BM_CombineGenderFile)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_FetchArchive(benchmark::State& state) {
  QTemporaryDir root;
  const QString serverDir = root.filePath("server/CompServices/Points/Alpine");
  const QString folder = root.filePath("Alpine");
  const QString curlOut = root.filePath("curl.zip");
  QDir().mkpath(serverDir);
  QDir().mkpath(folder);
  QByteArray data(5'000'000, '\0');
  QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
  WriteFile(QDir(serverDir).filePath("flx0524.zip"), data);  // the fetch does not unpack it
  TFtpTestServer server(root.filePath("server"));
  TFtpOptions options;
  options.server = QStringLiteral("127.0.0.1");
  options.port = server.Port();
  const QString url =
      QStringLiteral("ftp://127.0.0.1:%1/CompServices/Points/Alpine/flx0524.zip").arg(server.Port());

  std::vector<double> oursMs, curlMs;
  for (auto _ : state) {
    auto t0 = TClock::now();
    {
      TFtpClient client(options);
      client.BeginConnect();
      client.Wait();
      client.BeginSize(QStringLiteral("flx0524.zip"));
      client.Wait();
      client.BeginRetrieve(QStringLiteral("flx0524.zip"), folder);
      client.Wait();
      client.Close();
    }
    auto t1 = TClock::now();
    oursMs.push_back(Seconds(t1 - t0) * 1e3);
    if (QFileInfo(QDir(folder).filePath("flx0524.zip")).size() != data.size()) {
      state.SkipWithError("our fetch incomplete");
      return;
    }
    QFile::remove(QDir(folder).filePath("flx0524.zip"));

    t0 = TClock::now();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), curlOut, url});
    const bool ok = curl.waitForFinished(60000) && curl.exitCode() == 0;
    t1 = TClock::now();
    curlMs.push_back(Seconds(t1 - t0) * 1e3);
    if (!ok || QFileInfo(curlOut).size() != data.size()) {
      state.SkipWithError("curl fetch failed");
      return;
    }
    QFile::remove(curlOut);
  }
  state.counters["ours_median_ms"] = Median(oursMs);
  state.counters["curl_median_ms"] = Median(curlMs);
  state.counters["ratio"] = Median(oursMs) / Median(curlMs);
}
BENCHMARK(BM_FetchArchive)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
