#pragma once
// An event file for the spreadsheet export's tests and the cells its race 1 gives.
//
// The event: race 1 "Men GS" (FIS code 5012, USSA code U0123) with three live racers of both
// genders (a timed racer with net splits in run 1 and split times of day in run 2, a DNF, a
// DSQ with a run time of 0) and a deleted one; race 2 with only a USSA code and one racer;
// race 3 without codes and one racer. The racer rows are written straight into the tables, so
// every value is exactly the one the test names.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "EventFileTestUtil.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/TimeClass.h"

namespace excel_test {

inline double T(const char* text) {
  return StrToRunTime(QString::fromLatin1(text));
}

struct TRunValues {
  std::optional<int> startNum = {};
  int state = 0;  // TRacerState
  std::optional<double> start = {};
  std::optional<double> finish = {};
  std::optional<double> runTime = {};
  bool netSplits = false;
  std::optional<double> split1 = {};
  std::optional<double> split2 = {};
  const char* dsqGate = nullptr;
  const char* dsqRule = nullptr;
};

struct TRacer {
  int raceID = 1;
  int bib = 1;
  const char* name = nullptr;
  int gender = 0;
  const char* fis = nullptr;
  const char* ussa = nullptr;
  std::optional<int> yob = {};
  const char* ageClass = nullptr;
  const char* nation = nullptr;
  const char* team = nullptr;
  bool deleted = false;
  TRunValues run1 = {};
  TRunValues run2 = {};
};

inline QVariant Text(const char* s) {
  return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}
template <class T>
QVariant Opt(const std::optional<T>& v) {
  return v ? QVariant::fromValue(*v) : QVariant();
}

// Writes the racer into its race as the event database lays it out; returns its RacerID.
inline int64_t InsertRacer(TSqliteConnection& db, const TRacer& r) {
  db.Exec(
      u"INSERT INTO Racers (Name, Gender, FISNum, USSANum, YOB, AgeClass, Nation, Team) VALUES (?, ?, ?, ?, "
      u"?, "
      u"?, ?, ?)",
      Text(r.name), r.gender, Text(r.fis), Text(r.ussa), Opt(r.yob), Text(r.ageClass), Text(r.nation),
      Text(r.team));
  const int64_t id = db.LastInsertRowId();
  db.Exec(u"INSERT INTO RaceData (RaceID, RacerID, Bib, Deleted) VALUES (?, ?, ?, ?)", r.raceID, id, r.bib,
          r.deleted ? 1 : 0);
  int number = 0;
  for (const TRunValues* run : {&r.run1, &r.run2}) {
    db.Exec(
        u"INSERT INTO RunData (RaceID, RacerID, RunNumber, StartNum, RacerState, StartTime, FinishTime, "
        u"RunTime, IsNetSplit, SplitTime1, SplitTime2, DSQGate, DSQRule) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
        u"?, ?, "
        u"?, ?)",
        r.raceID, id, ++number, Opt(run->startNum), run->state, Opt(run->start), Opt(run->finish),
        Opt(run->runTime), run->netSplits ? 1 : 0, Opt(run->split1), Opt(run->split2), Text(run->dsqGate),
        Text(run->dsqRule));
  }
  return id;
}

// The three live racers of race 1 in the view's order, then its deleted one.
inline std::vector<TRacer> Race1Racers() {
  TRacer timed{.bib = 7,
               .name = "LAST, First (USA)",
               .gender = 0,
               .fis = "0501234",
               .ussa = "E1234567",
               .yob = 2005,
               .ageClass = "U21",
               .nation = "USA",
               .team = "ABC"};
  timed.run1 = {.startNum = 2,
                .state = 4,
                .start = T("10:00:00"),
                .finish = T("10:01:05.129"),
                .runTime = T("1:05.129"),
                .netSplits = true,
                .split1 = T("30.456")};
  timed.run2 = {.startNum = 1,
                .state = 4,
                .start = T("13:00:00"),
                .finish = T("13:01:02.5"),
                .runTime = T("1:02.5"),
                .split1 = T("13:00:30.4567")};
  TRacer dnf{.bib = 12, .name = "Cher", .gender = 1, .ussa = "X7654321", .yob = 1999, .nation = "FRA"};
  dnf.run1 = {.startNum = 1, .state = 2, .start = T("10:00:40.791")};
  TRacer dsq{.bib = 3,
             .name = "SMITH, Anna",
             .gender = 0,
             .fis = "0409999",
             .yob = 2006,
             .ageClass = "U18",
             .nation = "CAN",
             .team = "XYZ"};
  dsq.run1 = {.startNum = 3,
              .state = 3,
              .start = T("10:01:20"),
              .finish = T("10:02:25.5"),
              .runTime = 0.0,
              .dsqGate = "12",
              .dsqRule = "614.2.1"};
  TRacer gone{.bib = 9, .name = "GONE, Deleted", .gender = 1, .fis = "0100001", .deleted = true};
  return {timed, dnf, dsq, gone};
}

// The event file at path.
inline void WriteExcelEvent(const QString& path) {
  TSkiRacerDB::SetTemplatePath(BlankTemplate());
  {
    TSkiRacerDB db(path, dmCreateBlank);
    const int second = db.AddRace();
    const int third = db.AddRace();
    const auto codes = [&db](int raceID, const char* name, const char* fis, const char* ussa) {
      TFISRaceInfoRecord info = db.GetRaceInfo(raceID);
      info.friRaceInfo.SetRaceName(QString::fromLatin1(name));
      info.friRaceInfo.SetFISCode(QString::fromLatin1(fis));
      info.friRaceInfo.SetUSSACode(QString::fromLatin1(ussa));
      db.SetRaceInfo(raceID, info);
    };
    codes(1, "Men GS", "5012", "U0123");
    codes(second, "Women SL", "", "U0456");
    codes(third, "Kids", "", "");
    db.SetRaceID(1);
  }
  TSkiRacerDB::ReleaseAllDBs();
  TSqliteConnection db(path, TSqliteOpenMode::ReadWrite);
  for (const TRacer& r : Race1Racers()) InsertRacer(db, r);
  InsertRacer(db, {.raceID = 2, .bib = 50, .name = "OTHER, Race", .gender = 0});
  InsertRacer(db, {.raceID = 3, .bib = 1, .name = "THIRD, Race", .gender = 1});
}

// One cell of a sheet: "s" text, "n" a number, "" none.
struct TSheetCell {
  QString type;
  QString text;
  double number = 0;
  bool operator==(const TSheetCell&) const = default;
};
inline void PrintTo(const TSheetCell& c, std::ostream* os) {
  if (c.type == "n")
    *os << "n:" << c.number;
  else if (c.type == "s")
    *os << "s:\"" << c.text.toStdString() << '"';
  else
    *os << "none";
}

inline TSheetCell S(const char* text) {
  return {QStringLiteral("s"), QString::fromUtf8(text), 0};
}
inline TSheetCell N(double v) {
  return {QStringLiteral("n"), QString(), v};
}
inline TSheetCell None() {
  return {};
}

// The cells race 1's live racers (in the view's order) give in a column.
inline std::vector<TSheetCell> ExpectedColumn(const QString& column) {
  static const std::map<QString, std::vector<TSheetCell>> cells = {
      {"Bib", {N(7), N(12), N(3)}},
      {"Name", {S("LAST, First (USA)"), S("Cher"), S("SMITH, Anna")}},
      {"LastName", {S("LAST"), S("Cher"), S("SMITH")}},
      {"FirstName", {S("First"), S("Cher"), S("Anna")}},
      {"USSANum", {S("E1234567"), S("X7654321"), None()}},
      {"FISNum", {S("0501234"), None(), S("0409999")}},
      {"Gender", {S("Women"), S("Men"), S("Women")}},
      {"YOB", {N(2005), N(1999), N(2006)}},
      {"AgeClass", {S("U21"), None(), S("U18")}},
      {"Nation", {S("USA"), S("FRA"), S("CAN")}},
      {"Team", {S("ABC"), None(), S("XYZ")}},
      {"StartNum1", {N(2), N(1), N(3)}},
      {"StartTime1", {S("10:00:00.0000"), S("10:00:40.7910"), S("10:01:20.0000")}},
      {"FinishTime1", {S("10:01:05.1290"), None(), S("10:02:25.5000")}},
      {"RunTime1", {S("1:05.12"), None(), N(0)}},
      {"RacerState1", {N(4), N(2), N(3)}},
      {"DSQGate1", {None(), None(), S("12")}},
      {"DSQRule1", {None(), None(), S("614.2.1")}},
      {"IsNetSplit1", {N(1), N(0), N(0)}},
      {"SplitTime1R1", {S("30.45"), None(), None()}},
      {"StartNum2", {N(1), None(), None()}},
      {"StartTime2", {S("13:00:00.0000"), None(), None()}},
      {"FinishTime2", {S("13:01:02.5000"), None(), None()}},
      {"RunTime2", {S("1:02.50"), None(), None()}},
      {"RacerState2", {N(4), N(0), N(0)}},
      {"DSQGate2", {None(), None(), None()}},
      {"DSQRule2", {None(), None(), None()}},
      {"IsNetSplit2", {N(0), N(0), N(0)}},
      {"SplitTime1R2", {S("13:00:30.4567"), None(), None()}},
  };
  return cells.at(column);
}

// The sheet of race 1 with these columns: the header row, then the racers.
inline std::vector<std::vector<TSheetCell>> ExpectedSheet(const QStringList& columns) {
  std::vector<std::vector<TSheetCell>> rows(4);
  for (const QString& c : columns) {
    rows[0].push_back({QStringLiteral("s"), c, 0});
    const std::vector<TSheetCell> cells = ExpectedColumn(c);
    for (size_t r = 0; r < cells.size(); ++r) rows[r + 1].push_back(cells[r]);
  }
  return rows;
}

}  // namespace excel_test
