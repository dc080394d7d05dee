#include "scoring/ScoreRace.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/Config.h"

namespace {

constexpr int64_t kMicrosPerTenThousandth = 100;  // Currency seconds to microseconds
constexpr uint16_t kMaxPlace = 9999;
constexpr int kBestFiveSize = 5;
constexpr int kTopTenPlaces = 10;
constexpr Currency kMaxZValue = Currency::FromRaw(999'900);  // 99.99
constexpr int kMaxCatAdder = 20;

// The rank CompareRunStatus uses: that of the result order of texts, a time moved last.
uint8_t RunStatusRank(const QString& text) {
  const int rank = RunTimeStrRank(text);
  return static_cast<uint8_t>(rank == 1 ? 7 : rank);
}

// The same rank for a run's result text (GetRunTime) without building the text: the state
// word, or a time when the run has one. A Timed run still without a run time goes through
// GetRunTime, which computes it first.
uint8_t RunStatusRank(TRunTime& rt, int run) {
  const TRacerState s = rt.GetRacerState(run);
  if (s == TRacerState::Timed && rt.RunResult()[run] < 0) return RunStatusRank(rt.GetRunTime(run));
  switch (s) {
    case TRacerState::NPS:
      return 2;
    case TRacerState::DNQ:
      return 3;
    case TRacerState::DNF:
      return 5;
    case TRacerState::DSQ:
      return 6;
    case TRacerState::Timed:
    case TRacerState::HandEntry:
      return rt.RunResult()[run] >= 0 ? 7 : 4;
    default:
      return 4;  // DNS, or on course (no text yet)
  }
}

int Sign(int64_t v) {
  return (v > 0) - (v < 0);
}

// raw / n to the nearest 1/10 000, half away from zero.
Currency DivideRounded(Currency value, int64_t n) {
  const int64_t raw = value.Raw();
  int64_t q = raw / n;
  const int64_t r = raw % n;
  if (2 * (r < 0 ? -r : r) >= n) q += raw < 0 ? -1 : 1;
  return Currency::FromRaw(q);
}

TDateTime TimeOfText(const QString& text) {
  return text.isEmpty() ? NoTime : StrToRunTime(text);
}

bool SeedBefore(const TScoreEntry* a, const TScoreEntry* b) {
  return CompareSeedEntries(*a, *b) < 0;
}

}  // namespace

// ---- Unit level ----

Currency RoundToHundredths(Currency x) {
  // In hundredths: Trunc(raw / 100 + 1/2) = Trunc((raw + 50) / 100); C++ division cuts toward 0.
  return Currency::FromRaw((x.Raw() + 50) / 100 * 100);
}

TDateTime RacerRaceTime(TRunTime& runTime, RunRange runs) {
  GL_ASSERT(runs == 1 || runs == 2);
  if (runs == 2) return TimeOfText(runTime.Total());
  const TRacerState s = runTime.GetRacerState(1);
  if (s != TRacerState::Timed && s != TRacerState::HandEntry) return NoTime;
  return TimeOfText(runTime.GetRunTime(1));
}

Currency TimeToSecondsCurrency(TDateTime t) {
  const int64_t micros = TimeToMicros(t);
  const int64_t half = micros < 0 ? -kMicrosPerTenThousandth / 2 : kMicrosPerTenThousandth / 2;
  return Currency::FromRaw((micros + half) / kMicrosPerTenThousandth);
}

Currency CalcRacePoints(int fValue, Currency bestTime, TDateTime raceTime) {
  if (bestTime.Raw() <= 0) return kNoRacePoints;
  // P * 100 = Trunc((T / To - 1) * F * 100 + 1/2) with T and To in microseconds
  //         = Trunc((200 (T - To) F + To) / (2 To)), exact in 128 bits.
  const __int128 to = static_cast<__int128>(bestTime.Raw()) * kMicrosPerTenThousandth;
  const __int128 t = TimeToMicros(raceTime);
  const __int128 hundredths = (200 * (t - to) * fValue + to) / (2 * to);
  if (hundredths > kNoRacePoints.Raw() / 100) return kNoRacePoints;
  return Currency::FromRaw(static_cast<int64_t>(hundredths) * 100);
}

TScoreEntry TScoreEntry::Make(TSkiRacerRecord& racer, RunRange runs) {
  GL_ASSERT(racer.srRunTime != nullptr);
  TRunTime& rt = *racer.srRunTime;
  TScoreEntry e;
  e.Racer = &racer;
  e.RunRank[0] = RunStatusRank(rt, 1);
  e.RunRank[1] = RunStatusRank(rt, 2);
  e.Run2DNQ = rt.GetRacerState(2) == TRacerState::DNQ;
  e.StartNumber = racer.srStartNumber;
  if (!racer.srIsHidden) e.RaceTime = RacerRaceTime(rt, runs);
  return e;
}

int CompareScoreEntries(const TScoreEntry& e1, const TScoreEntry& e2) {
  if (&e1 == &e2) return 0;
  const bool t1 = e1.RaceTime >= 0, t2 = e2.RaceTime >= 0;
  if (t1 != t2) return t1 ? -1 : 1;
  if (t1 && e1.RaceTime != e2.RaceTime) return e1.RaceTime < e2.RaceTime ? -1 : 1;
  const int r = CompareRunStatus(e1, e2, 1);
  return r != 0 ? r : CompareRunStatus(e1, e2, 2);
}

int CompareRunStatus(const TScoreEntry& e1, const TScoreEntry& e2, RunRange run) {
  GL_ASSERT(run == 1 || run == 2);
  if (run == 1 && e1.Run2DNQ != e2.Run2DNQ) return e1.Run2DNQ ? -1 : 1;
  if (e1.RunRank[run - 1] != e2.RunRank[run - 1]) return e1.RunRank[run - 1] < e2.RunRank[run - 1] ? -1 : 1;
  if (run == 2) return Sign(static_cast<int64_t>(e1.StartNumber) - e2.StartNumber);
  return 0;
}

int CompareSeedEntries(const TScoreEntry& e1, const TScoreEntry& e2) {
  if (e1.RacerPoints != e2.RacerPoints) return e1.RacerPoints < e2.RacerPoints ? -1 : 1;
  if (e1.RacePoints != e2.RacePoints) return e1.RacePoints > e2.RacePoints ? -1 : 1;
  return 0;
}

// ---- TScoreRace ----

TScoreRace::TScoreRace() = default;

void TScoreRace::SetCatAdder(int value) {
  fCatAdder = value >= 0 && value <= kMaxCatAdder ? value : 0;
}

void TScoreRace::SetRaceType(TRaceType type) {
  fRaceRuns = RaceTypeRuns(type);
  fRaceType = type;
}

void TScoreRace::SetZValue(Currency value) {
  fZValue = value >= -kMaxZValue && value <= kMaxZValue ? value : Currency();
}

Currency TScoreRace::CalcPenalty() const {
  return RoundToHundredths(DivideRounded(fPenaltyA + fPenaltyB - fPenaltyC, 10));
}

void TScoreRace::CalculatePoints() {
  BuildScoreList();
  CalcAllRacePoints();
  AssignPlaces();
  SelectBestFive();
  SelectTopTen();
  CalcRacePenalty();
}

void TScoreRace::BuildScoreList() {
  fBestTime = NoTime;
  fBestFive.clear();
  fScoreList.clear();
  fEntries.clear();
  if (!fRacerList) return;
  fEntries.reserve(fRacerList->size());
  for (PSkiRacerRecord racer : *fRacerList) {
    GL_ASSERT(racer != nullptr);
    fEntries.push_back(TScoreEntry::Make(*racer, fRaceRuns));
    const TDateTime t = fEntries.back().RaceTime;
    if (t >= 0 && (fBestTime < 0 || fBestTime > t)) fBestTime = t;
  }
  // Pointers into fEntries are taken only now that it no longer grows.
  fScoreList.reserve(fEntries.size());
  for (TScoreEntry& e : fEntries) fScoreList.push_back(&e);
}

void TScoreRace::CalcAllRacePoints() {
  const Currency bestTime = TimeToSecondsCurrency(fBestTime);
  const Currency cap = fUSSARace ? kNoRacePoints : kMaxFISRacePoints;
  for (TScoreEntry& e : fEntries) {
    if (e.RaceTime < fBestTime) continue;
    e.RacePoints = std::min(CalcRacePoints(fFValue, bestTime, e.RaceTime), cap);
  }
}

void TScoreRace::AssignPlaces() {
  // A stable sort keeps racers that compare equal in racer-list order.
  std::stable_sort(fScoreList.begin(), fScoreList.end(), [](const TScoreEntry* a, const TScoreEntry* b) {
    return CompareScoreEntries(*a, *b) < 0;
  });
  // Equal race times are neighbours now; marking them here, not in the comparison, makes the
  // marks independent of which pairs the sort happened to compare.
  for (size_t i = 1; i < fScoreList.size(); ++i) {
    TScoreEntry& prev = *fScoreList[i - 1];
    TScoreEntry& cur = *fScoreList[i];
    if (cur.RaceTime >= 0 && cur.RaceTime == prev.RaceTime) prev.Tie = cur.Tie = true;
  }
  for (size_t i = 0; i < fScoreList.size(); ++i) {
    TScoreEntry& e = *fScoreList[i];
    if (e.RaceTime < 0)
      e.Place = 0;
    else if (i > 0 && e.Tie && e.RaceTime == fScoreList[i - 1]->RaceTime)
      e.Place = fScoreList[i - 1]->Place;
    else
      e.Place = static_cast<uint16_t>(std::min<size_t>(i + 1, kMaxPlace));
  }
}

Currency TScoreRace::RacerListPoints(const TSkiRacerRecord& racer) const {
  const TPointsArray& points = fUSSARace ? racer.srUSSAPoints : racer.srFISPoints;
  const double p = points[GetPointsType(fRaceType)];
  // A negative value is the file's marker of a missing value: it must not seed as the best
  // points there are, so it counts as no points. Large values are kept uncapped.
  if (!(p >= 0)) return kNoRacePoints;
  // Fast path: when p * 10 000 lies within a quarter of a whole number, the decimal value p
  // stands for rounds to that number too; anything nearer a half takes the exact conversion.
  const double scaled = p * static_cast<double>(Currency::kScale);
  if (scaled < 1e15) {
    const double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - whole) < 0.25) return Currency::FromRaw(static_cast<int64_t>(whole));
  }
  return Currency::TryFromDouble(p).value_or(kNoRacePoints);
}

void TScoreRace::SelectBestFive() {
  fPenaltyB = Currency();
  fBestFive.clear();
  for (TScoreEntry* e : fScoreList) {
    const TSkiRacerRecord& racer = *e->Racer;
    if (racer.srIsHidden || racer.srRunTime->GetRacerState(1) == TRacerState::DNS) continue;
    e->RacerPoints = RacerListPoints(racer);
    e->SeedPoints = std::min(e->RacerPoints, fMaxSeed);
    fBestFive.push_back(e);
  }
  std::stable_sort(fBestFive.begin(), fBestFive.end(), SeedBefore);
  if (fBestFive.size() > kBestFiveSize) fBestFive.resize(kBestFiveSize);
  for (TScoreEntry* e : fBestFive) {
    e->InBestFive = true;
    fPenaltyB += e->SeedPoints;
  }
}

void TScoreRace::SelectTopTen() {
  fPenaltyA = Currency();
  fPenaltyC = Currency();
  std::vector<TScoreEntry*> top;
  for (TScoreEntry* e : fScoreList) {
    if (e->Place > kTopTenPlaces) break;
    if (e->Place > 0) top.push_back(e);
  }
  fTop10Cnt = static_cast<int>(top.size());
  std::stable_sort(top.begin(), top.end(), SeedBefore);
  const size_t counted = std::min<size_t>(top.size(), kBestFiveSize);
  for (size_t i = 0; i < counted; ++i) {
    top[i]->TopFinish = true;
    fPenaltyA += top[i]->SeedPoints;
    fPenaltyC += top[i]->RacePoints;
  }
}

void TScoreRace::CalcRacePenalty() {
  fPenalty = DivideRounded(fPenaltyA + fPenaltyB - fPenaltyC, 10);
  if (!fUSSARace) fPenalty = fPenalty + Currency::FromInt(fCatAdder) - fZValue;
}

void TScoreRace::FetchPlace(int index, PSkiRacerRecord& racerData, int& place, bool& tie, bool& topFinish,
                            Currency& seedPoints, Currency& racePoints) const {
  if (index < 0 || index >= EntryCount()) {
    racerData = nullptr;
    place = 0;
    tie = false;
    topFinish = false;
    seedPoints = kNoRacePoints;
    racePoints = kNoFetchedPoints;
    return;
  }
  const TScoreEntry& e = *fScoreList[static_cast<size_t>(index)];
  racerData = e.Racer;
  place = e.Place;
  tie = e.Tie;
  topFinish = e.TopFinish;
  seedPoints = e.SeedPoints;
  racePoints = e.RacePoints;
}

void TScoreRace::FetchTopSeed(int entry, PSkiRacerRecord& racerData, int& place, Currency& seedPoints) const {
  if (entry < 0 || entry >= Best5Count()) {
    racerData = nullptr;
    seedPoints = kNoFetchedPoints;
    return;
  }
  const TScoreEntry& e = *fBestFive[static_cast<size_t>(entry)];
  racerData = e.Racer;
  place = e.Place;
  seedPoints = e.SeedPoints;
}

const TScoreEntry& TScoreRace::Entry(int index) const {
  GL_ASSERT(index >= 0 && index < EntryCount());
  return *fScoreList[static_cast<size_t>(index)];
}

// ---- Configurations ----

void ConfigureForReport(TScoreRace& score, const TFISRaceInfoRecord& info, TRaceLevel level) {
  const TRaceType type = info.friRaceInfo.riRaceType;
  const bool ussa = IsUSSALevel(level);
  score.SetRaceType(type);
  score.SetUSSARace(ussa);
  score.SetFValue(info.friFValue);
  score.SetMaxSeed(MaxSeedPoints(ussa, GetPointsType(type)));
  score.SetCatAdder(info.friCatAdder);
  score.SetZValue(info.friZValue);
}

void ConfigureForReport(TScoreRace& score, const TFISRaceInfoRecord& info) {
  ConfigureForReport(score, info, info.friRaceInfo.RaceLevel());
}

TXMLPenalties ScoreForXMLResults(TScoreRace& score, const TFISRaceInfoRecord& info) {
  const TRaceType type = info.friRaceInfo.riRaceType;
  score.SetRaceType(type);
  score.SetFValue(info.friFValue);
  score.SetCatAdder(info.friCatAdder);
  score.SetZValue(info.friZValue);

  TXMLPenalties result;
  // Pass 1: the other federation's rules with its table maximum; only a FIS race has one.
  const bool pass1USSA = !info.friRaceInfo.IsUSSARace();
  score.SetUSSARace(pass1USSA);
  score.SetMaxSeed(MaxSeedPoints(pass1USSA, GetPointsType(type)));
  if (pass1USSA) {
    score.CalculatePoints();
    result.USSAPenalty = score.RoundedPenalty();
  } else {
    result.FISPenalty = Currency();
  }
  // Pass 2: the race's own rules with the race's maximum seed points.
  score.SetMaxSeed(Currency::FromInt(info.friMaxSeedPts));
  score.SetUSSARace(!pass1USSA);
  score.CalculatePoints();
  if (score.USSARace())
    result.USSAPenalty = score.RoundedPenalty();
  else
    result.FISPenalty = score.RoundedPenalty();
  return result;
}
