/*
 * Builds a sample event in memory and then writes it into a new event file. MakeDemoEvent draws
 * every random choice from one engine seeded by options.seed, in a fixed order. For each race it
 * fills in the race info and makes the racers. It sorts them by seed points and times run 1. For
 * two-run races it then orders and times run 2. WriteDemoEvent takes the finished races and loads
 * each into the event database, attaching each racer's TRunTime to its record while that racer is
 * added.
 */
#include "app/logic/DemoEvent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "common/Assert.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"

namespace {

// The pools are drawn uniformly by index; kNations lists USA three times and CAN twice, so those
// nations come up 3 and 2 times in 15.
constexpr const char* kLastNames[] = {
    "MOSER",    "SCHMID",    "BAKER",    "NILSSON",  "ROSSI",    "DUBOIS",  "KELLER",   "HOLM",     "FISCHER",
    "WEBER",    "MEYER",     "BRUNNER",  "GASSER",   "HUBER",    "STEINER", "MAIER",    "OLSEN",    "BERG",
    "JOHANSEN", "LINDQVIST", "ERIKSSON", "BIANCHI",  "COLOMBO",  "FERRARI", "MARTIN",   "BERNARD",  "LAURENT",
    "GIRARD",   "SMITH",     "JOHNSON",  "WILLIAMS", "BROWN",    "TAYLOR",  "ANDERSON", "THOMPSON", "CLARK",
    "WALKER",   "YOUNG",     "ALLEN",    "WRIGHT",   "TREMBLAY", "GAGNON",  "ROY",      "COTE",     "NOVAK",
    "KRANJC",   "HORVAT",    "KOVAC",    "SATO",     "TANAKA",   "HAUSER",  "LECHNER",  "PICHLER",  "ZANETTI",
};
constexpr const char* kWomenNames[] = {"Anna",    "Lea",   "Emma",   "Frida", "Giulia", "Chloe",  "Mia",
                                       "Sara",    "Laura", "Nina",   "Sofia", "Ella",   "Julia",  "Maja",
                                       "Camille", "Alice", "Ingrid", "Katja", "Hannah", "Olivia", "Zoe"};
constexpr const char* kMenNames[] = {"Lukas", "Jonas",  "Marco", "Henrik", "Pierre", "Noah",  "Felix",
                                     "Elias", "Luca",   "Leon",  "Magnus", "Oscar",  "Jakob", "Matteo",
                                     "Hugo",  "Tobias", "Ryan",  "Ethan",  "Liam",   "Simon", "Anton"};
constexpr const char* kNations[] = {"USA", "USA", "USA", "CAN", "CAN", "AUT", "SUI", "ITA",
                                    "FRA", "NOR", "SWE", "GER", "SLO", "JPN", "CZE"};
constexpr const char* kClubs[] = {"SVSEF", "RMST", "BMA",  "PCSS", "SUN", "WVSC", "ASEA", "MMSC",
                                  "BBTS",  "GMVS", "SVAT", "SCK",  "TSV", "ALP",  "CSCS"};
constexpr const char* kDsqRules[] = {"614.2.2", "661.4.1", "614.2.1"};

// One of the race kinds; race ri uses kKinds[ri % 6], so kinds repeat after six races and women
// and men alternate.
struct TRaceKind {
  TRaceType type;
  TGender gender;
  TRaceLevel level;
  int fValue;
  double baseSeconds;  // a good run
  const char* course;
};

constexpr TRaceKind kKinds[] = {
    {TwoRunGS, Women, rlNorAm, 1010, 68.0, "Gold Rush"}, {TwoRunGS, Men, rlNorAm, 1010, 65.0, "Gold Rush"},
    {TwoRunSL, Women, rlUSSA, 730, 48.0, "Ptarmigan"},   {TwoRunSL, Men, rlUSSA, 730, 46.0, "Ptarmigan"},
    {OneRunSG, Women, rlUSSA, 1190, 74.0, "Lynx"},       {OneRunSG, Men, rlUSSA, 1190, 71.0, "Lynx"},
};

// Age is season minus year of birth; for example, season 2027 and yob 2013 give age 14, which is
// U16; 16 or 17 give U18; 18 and up give U21.
QString AgeClassOf(int yob, int season) {
  const int age = season - yob;
  if (age <= 15) return QStringLiteral("U16");
  if (age <= 17) return QStringLiteral("U18");
  return QStringLiteral("U21");
}

// Rounds to whole hundredths, then scales to microseconds; for example, 68.004 s becomes 6800
// hundredths, which is 68,000,000 µs.
TDateTime Seconds(double s) {
  // Timing keeps hundredths.
  return MicrosToTime(static_cast<int64_t>(std::llround(s * 100.0)) * 10'000);
}

// A run: Timed with a start and a finish, or one of the ends of a run.
void SetRun(TRunTime& rt, int run, TRacerState state, double startSecondsOfDay, double runSeconds) {
  // A Timed run gets a start and a finish, and RecalcRunTime derives the run time from them. DNF
  // and DSQ keep only the start, and any other state gets no times.
  const TDateTime start = Seconds(startSecondsOfDay);
  switch (state) {
    case TRacerState::Timed:
      rt.Init(run, TRacerState::Timed, start, Seconds(startSecondsOfDay + runSeconds), NoTime);
      rt.RecalcRunTime(run, QString());
      break;
    case TRacerState::DNF:
    case TRacerState::DSQ:
      rt.Init(run, state, start, NoTime, NoTime);
      break;
    default:
      rt.Init(run, state, NoTime, NoTime, NoTime);
      break;
  }
}

}  // namespace

std::vector<TDemoRace> MakeDemoEvent(const TDemoOptions& options) {
  // The bounds match kMaxDemoRaces and kMaxDemoRacers; zero racers is allowed and gives races with
  // empty racer lists.
  GL_ASSERT(options.races >= 1 && options.races <= kMaxDemoRaces);
  GL_ASSERT(options.racers >= 0 && options.racers <= kMaxDemoRacers);
  std::mt19937 rng(options.seed);
  auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // pick(n) returns 0..n-1, so n must be at least 1.
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int season = options.firstDate.year();

  std::vector<TDemoRace> races(options.races);
  for (int ri = 0; ri < options.races; ++ri) {
    const TRaceKind& kind = kKinds[ri % std::size(kKinds)];
    const bool last = ri == options.races - 1;
    const int runs = RaceTypeRuns(kind.type);
    TDemoRace& race = races[ri];

    TFISRaceInfoRecord& info = race.info;
    TSkiRaceInfoRecord& r = info.friRaceInfo;
    r.SetRaceName(QStringLiteral("Gatelog Demo Cup"));
    r.SetGoverningBody(QStringLiteral("U.S. Ski & Snowboard"));
    r.SetGoverningAbbr(QStringLiteral("USSA"));
    r.SetCountry(QStringLiteral("USA"));
    r.SetState(QStringLiteral("CO"));
    r.SetDivision(QStringLiteral("Rocky/Central"));
    r.SetClub(QStringLiteral("Summit Ski Club"));
    r.SetSkiArea(QStringLiteral("Copper Mountain"));
    r.SetTimer(QStringLiteral("Alge S4"));
    r.SetRaceLevel(RaceLevelName(kind.level));
    r.riScored = true;
    r.riRunOrder = roReverse;
    r.riBibboSeed = 15;
    r.riRaceType = kind.type;
    // Two races share each day (ri / 2), so with the alternating kinds the women's and men's race
    // of a discipline fall on the same date.
    r.riRaceDate = DateToDateTime(options.firstDate.addDays(ri / 2));
    r.riRaceGender = kind.gender;
    r.SetUSSACode(QStringLiteral("U%1").arg(1100 + ri));
    r.SetFISCode(QStringLiteral("%1").arg(5100 + ri));
    r.SetCourseName(QStringLiteral("%1").arg(QString::fromLatin1(kind.course)));
    r.SetCourseHomologation(QStringLiteral("12345/12/19"));
    r.riStartElevation = 3210;
    r.riFinishElevation = 2890;
    // Two-run races are stored as in run 2, and one-run races as in run 1.
    r.riRaceState = runs == 2 ? rsRun2 : rsRun1;
    info.friTopSeed = 30;
    info.friMaxSeedPts = 330;
    info.friFValue = kind.fValue;
    info.friCatAdder = 0;
    info.SetFISList(QStringLiteral("FIS 7"));
    info.SetUSSAList(QStringLiteral("NAT 10"));
    info.SetSnow(QStringLiteral("Packed powder"));
    info.SetWeather(QStringLiteral("Sunny"));
    info.friTempStart = -8;
    info.friTempFinish = -5;

    // The racers, seeded by their points: the best points start first.
    const int n = options.racers;
    struct TPerson {
      double skill;  // 0 best .. 1
      TDemoRacer* racer;
    };
    std::vector<TPerson> people;
    people.reserve(n);
    for (int i = 0; i < n; ++i) {
      TDemoRacer& d = race.racers.emplace_back();
      TSkiRacerRecord& rec = d.rec;
      const char* first = kind.gender == Women ? kWomenNames[pick(std::size(kWomenNames))]
                                               : kMenNames[pick(std::size(kMenNames))];
      rec.SetName(QStringLiteral("%1, %2").arg(QString::fromLatin1(kLastNames[pick(std::size(kLastNames))]),
                                               QString::fromLatin1(first)));
      rec.srGender = kind.gender;
      const int nation = pick(std::size(kNations));
      rec.SetNation(QString::fromLatin1(kNations[nation]));
      rec.SetTeam(QString::fromLatin1(kClubs[pick(std::size(kClubs))]));
      // Years of birth span season-14 down to season-20, so ages run 14..20; only the age-14 draw
      // (about one in seven) later loses its FIS points.
      rec.srYearOfBirth = static_cast<BirthYearRange>(season - 14 - pick(7));
      rec.SetAgeClass(AgeClassOf(rec.srYearOfBirth, season));
      // The multiplication comes before the modulo; for example, ri = 1 and i = 2 give 6,530,000 +
      // 10,000 + 74 = 6,540,074.
      rec.SetFISNum(QString::number(6'530'000 + ri * 10'000 + i * 37 % 9973));
      rec.SetUSSANum(QStringLiteral("E%1").arg(6'400'000 + ri * 10'000 + i * 53 % 9973));
      InitPoints(rec);
      // Raising a uniform draw to the power 1.3 skews skill toward 0 (better); for example, a draw
      // of 0.5 gives about 0.41.
      const double skill = std::pow(uniform(0.0, 1.0), 1.3);
      for (int p = 0; p < kRacePointsCount; ++p) {
        // FIS points fall in 12..297 and USSA points in 8..338. Each is rounded to hundredths, and
        // every points slot gets a fresh noise draw.
        rec.srFISPoints[p] = std::round((12.0 + skill * 260.0 + uniform(0.0, 25.0)) * 100.0) / 100.0;
        rec.srUSSAPoints[p] = std::round((8.0 + skill * 300.0 + uniform(0.0, 30.0)) * 100.0) / 100.0;
      }
      // A few young racers without FIS points.
      if (rec.srYearOfBirth > season - 15) rec.srFISPoints = kNoPointsArray;
      people.push_back({skill, &d});
    }
    const bool fis = !IsUSSALevel(kind.level);
    // The sort is ascending by seed points, so the lowest points start first; stable_sort keeps
    // creation order for equal points.
    std::stable_sort(people.begin(), people.end(), [&](const TPerson& a, const TPerson& b) {
      return RacerSeedPoints(a.racer->rec, fis, kind.type) < RacerSeedPoints(b.racer->rec, fis, kind.type);
    });
    // The racers are copied in seed order, and skills stays index-aligned with race.racers for the
    // timing below.
    std::deque<TDemoRacer> ordered;
    std::vector<double> skills;
    for (const TPerson& p : people) {
      ordered.push_back(*p.racer);
      skills.push_back(p.skill);
    }
    race.racers = std::move(ordered);

    // Run 1 in seed order, one racer a minute from 10:00.
    std::vector<double> run1(n, -1.0);
    for (int i = 0; i < n; ++i) {
      TDemoRacer& d = race.racers[i];
      d.rec.srStartNums = {static_cast<SkierRange>(i + 1), 0};
      d.rec.srStartNumber = static_cast<SkierRange>(i + 1);
      d.rec.SetBib(QString::number(i + 1));
      // The roll splits into DNS 2%, DNF 5%, DSQ 2% and Timed 91%.
      const double roll = uniform(0.0, 1.0);
      TRacerState s = TRacerState::Timed;
      if (roll < 0.02)
        s = TRacerState::DNS;
      else if (roll < 0.07)
        s = TRacerState::DNF;
      else if (roll < 0.09)
        s = TRacerState::DSQ;
      // For example, base 68 s, skill 0.5 and noise 0.01 give 68 × 1.055 = 71.74 s; a weaker skill
      // adds up to 9%.
      const double t = kind.baseSeconds * (1.0 + 0.09 * skills[i] + uniform(0.0, 0.025));
      // Starts are 10:00 plus i minutes; for example, i = 3 starts at 36,180 s of the day.
      SetRun(d.times, 1, s, 10 * 3600 + i * 60.0, t);
      if (s == TRacerState::Timed) run1[i] = t;
      if (s == TRacerState::DSQ) {
        d.rec.SetDSQGate(QString::number(3 + pick(40)));
        d.rec.SetDSQRule(QString::fromLatin1(kDsqRules[pick(std::size(kDsqRules))]));
      }
      // Every racer starts with run 2 as DNS. Run 2 below overwrites only the timed finishers, so
      // one-run races and racers not yet started in the last race keep DNS.
      SetRun(d.times, 2, TRacerState::DNS, 0, 0);
    }
    if (runs == 1) continue;

    // Run 2: the run-1 finishers, the best 30 reversed, then the others in run-1 order. The
    // last race is half way through its second run.
    std::vector<int> finishers;
    for (int i = 0; i < n; ++i) {
      if (run1[i] > 0) finishers.push_back(i);
    }
    // Finishers are sorted by run-1 time, and the fastest min(30, count) are reversed. With 36
    // finishers, the 30th fastest starts first and the fastest starts 30th, then the 31st..36th
    // follow.
    std::stable_sort(finishers.begin(), finishers.end(), [&](int a, int b) { return run1[a] < run1[b]; });
    const int flip = std::min<int>(30, static_cast<int>(finishers.size()));
    std::reverse(finishers.begin(), finishers.begin() + flip);
    // In the last race only the first half of the run-2 order is timed; for example, 36 finishers
    // give 18 timed.
    const int timed = last ? static_cast<int>(finishers.size()) / 2 : static_cast<int>(finishers.size());
    for (int k = 0; k < static_cast<int>(finishers.size()); ++k) {
      TDemoRacer& d = race.racers[finishers[k]];
      d.rec.srStartNums[1] = static_cast<SkierRange>(k + 1);
      // Racers past the timed half still get a run-2 start number but keep their DNS run 2.
      if (k >= timed) continue;
      const double roll = uniform(0.0, 1.0);
      TRacerState s = TRacerState::Timed;
      // The run-2 roll gives DNF 5%, DSQ 1% and Timed 94%.
      if (roll < 0.05)
        s = TRacerState::DNF;
      else if (roll < 0.06)
        s = TRacerState::DSQ;
      const double t = kind.baseSeconds * (1.0 + 0.09 * skills[finishers[k]] + uniform(0.0, 0.03));
      // Run 2 starts at 13:00, one racer a minute in run-2 order.
      SetRun(d.times, 2, s, 13 * 3600 + k * 60.0, t);
      if (s == TRacerState::DSQ && d.rec.GetDSQGate().isEmpty()) {
        d.rec.SetDSQGate(QString::number(3 + pick(40)));
        d.rec.SetDSQRule(QString::fromLatin1(kDsqRules[pick(std::size(kDsqRules))]));
      }
    }
  }
  return races;
}

// races is taken by value, so the TRunTime objects that srRunTime points to live until the end of
// this function.
int WriteDemoEvent(const QString& path, std::vector<TDemoRace> races) {
  TSkiRacerDB db(path, dmCreateBlank);
  int written = 0;
  for (std::size_t i = 0; i < races.size(); ++i) {
    TDemoRace& race = races[i];
    // The blank file already holds one race, which takes the first TDemoRace; each later race is
    // added.
    const int raceID = i == 0 ? db.RaceID() : db.AddRace();
    db.SetRaceID(raceID);
    // Loaded before run 1, then put in its running state.
    TFISRaceInfoRecord info = race.info;
    const TRaceState state = info.friRaceInfo.riRaceState;
    // The race info is stored as rsLoadRun1 while the racers are loaded, and the saved state is
    // applied by SetRaceState only after CommitRacerLoad.
    info.friRaceInfo.riRaceState = rsLoadRun1;
    db.SetRaceInfo(raceID, info);
    db.StartTransaction();
    for (TDemoRacer& r : race.racers) {
      TSkiRacerRecord rec = r.rec;
      rec.srRunTime = &r.times;
      db.AddSkiRacer(rec, false);
      ++written;
    }
    db.CommitRacerLoad();
    db.SetRaceState(state);
  }
  // The first race in file order is left current, and the count returned covers the racers of all
  // races.
  db.SetRaceID(db.GetRaceID(0));
  return written;
}
