/*
 * Tests the field maps and the checks on column values. A table of cases passes a column name, a
 * value, a table kind and a run number to CheckConstraint and compares the error message it
 * raises, with empty meaning the value was accepted; most cases sit just inside or just outside a
 * limit. Date conversion is checked against a day count that starts at the end of 1899. Finally,
 * every field name in every map is looked up among the columns of the blank template's table or
 * view.
 */
#include <gtest/gtest.h>

#include "EventFileTestUtil.h"
#include "eventdata/EventFile.h"
#include "eventdata/FieldMap.h"

namespace {

// One check: column, value, table kind, run number and the message expected.
struct TCheckCase {
  const char* column;
  TDbValue value;
  TConstraintDS ds;
  int run;
  QString message;  // empty: accepted
};

// Only EGatelogError is caught. Any other exception leaves the test and fails it.
QString CheckOf(const TCheckCase& c) {
  try {
    CheckConstraint(QString::fromLatin1(c.column), c.value, c.ds, c.run);
  } catch (const EGatelogError& e) {
    return e.Message();
  }
  return {};
}

// Times are stored as fractions of a day, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;
// An empty variant stands for a database NULL.
const TDbValue kNull = std::monostate();

TEST(FieldMapTest, RangeChecksOfTheColumnsAtTheirBounds) {
  // Limits are tested on both sides. For example, YOB 2050 passes and 1899 fails, and a run time
  // of 1800 seconds passes but 1800.01 fails. The run number shows up in the StartNum and
  // IsNetSplit messages.
  const TCheckCase cases[] = {
      {"Bib", QStringLiteral("1"), cdsRaceData, 1, {}},
      {"Bib", int64_t{99999}, cdsRaceData, 1, {}},
      {"Bib", QStringLiteral("100000"), cdsRaceData, 1, "Bib must be an integer between 1 and 99999"},
      {"Bib", QStringLiteral("0"), cdsRaceData, 1, "Bib must be an integer between 1 and 99999"},
      {"Bib", QStringLiteral("12a"), cdsRaceData, 1, "Bib must be an integer between 1 and 99999"},
      {"bib", kNull, cdsRaceData, 1, {}},  // column names as the database sees them
      {"AmtPaid", 9999.99, cdsRaceData, 1, {}},
      {"AmtPaid", 10000.0, cdsRaceData, 1, "Amount Paid must be between 0.00 and 9999.99."},
      {"FISSlalom", 999.99, cdsRaceData, 1, {}},
      {"FISSlalom", 1000.0, cdsRaceData, 1, "FIS Slalom race points must be between 0 and 999.99."},
      {"USSADownHill", -0.01, cdsRaceData, 1, "USSS Downhill race points must be between 0 and 999.99."},
      {"Deleted", int64_t{2}, cdsRaceData, 1, "Deleted must be 0 or 1."},
      {"RacerID", kNull, cdsRaceData, 1, "Racer ID cannot be blank."},
      {"Gender", int64_t{2}, cdsRacers, 1, "Gender must be 0 or 1"},
      {"YOB", int64_t{1899}, cdsRacers, 1, "Year Of Birth must be between 1900 and 2050."},
      {"YOB", int64_t{2050}, cdsRacers, 1, {}},
      {"YOB", kNull, cdsRacers, 1, {}},
      {"StartNum", int64_t{10000}, cdsRunData, 1, "Start Number for run 1 must be between 1 and 9999."},
      {"StartNum", int64_t{0}, cdsRunData, 2, "Start Number for run 2 must be between 1 and 9999."},
      {"StartNum", kNull, cdsRunData, 2, {}},
      {"DSQGate", QStringLiteral("99"), cdsRunData, 1, {}},
      {"DSQGate", QStringLiteral("100"), cdsRunData, 1, "Gate number must be between 1 and 99."},
      {"RacerState", int64_t{8}, cdsRunData, 1, "RacerState must be between 0 and 7."},
      {"IsNetSplit", int64_t{3}, cdsRunData, 2, "IsNetSplit for Run 2 must be 0 or 1."},
      {"RunTime", 0.001 * kSecond, cdsRunData, 1, {}},
      {"RunTime", 1800 * kSecond, cdsRunData, 1, {}},
      {"RunTime", 0.0, cdsRunData, 1,
       "Minimum run time must be more than 0 seconds and maximum run time must be less than 30 minutes."},
      {"RunTime", 1800.01 * kSecond, cdsRunData, 1,
       "Minimum run time must be more than 0 seconds and maximum run time must be less than 30 minutes."},
      {"RaceLevel", kNull, cdsRaceInfo, 1, "Race Level cannot be blank."},
      {"StartElev", kNull, cdsRaceInfo, 1, {}},
      {"StartElev", int64_t{10000}, cdsRaceInfo, 1, "Start Elevation must be between 0 and 9999 Meters."},
      {"TempStart", int64_t{-99}, cdsRaceInfo, 1, {}},
      {"TempStart", int64_t{-100}, cdsRaceInfo, 1, "Start Temperature must be between -99 and 99 Celsius."},
      {"ZValue", -99.99, cdsRaceInfo, 1, {}},
      {"ZValue", 99.991, cdsRaceInfo, 1, "ZValue must be between -99.99 and 99.99."},
      {"Event", int64_t{12}, cdsRaceInfo, 1, "Event must be between 0 and 11."},
      {"RaceDate", kNull, cdsRaceInfo, 1, "Race Date cannot be blank."},
      {"ForerunnerNum", int64_t{10}, cdsForerunner, 1, "Forerunner Number must be 0 and 9."},
      {"ForerunnerBib", kNull, cdsForerunner, 1, "Forerunner Bib cannot be blank."},
      {"IsNetSplit", int64_t{-1}, cdsForerunner, 1, "IsNetSplit for forerunner must be 0 or 1."},
      {"NoSuchColumn", int64_t{1}, cdsRacers, 1, "Constraint not found in CheckConstraint"},
  };
  // Streaming the column name labels the case that failed.
  for (const TCheckCase& c : cases) EXPECT_EQ(CheckOf(c), c.message) << c.column;
}

TEST(FieldMapTest, DatesCountDaysFromTheEndOf1899) {
  // Day 0 is 1899-12-30, so 2025-01-01 is day 45658. The .75 of 45658.75 is a time of day, 18:00,
  // which DateTimeToDate drops.
  EXPECT_EQ(DateToDateTime(QDate(1899, 12, 30)), 0.0);
  EXPECT_EQ(DateToDateTime(QDate(2025, 1, 1)), 45658.0);
  EXPECT_EQ(DateTimeToDate(45658.75), QDate(2025, 1, 1));
}

// Every map names only columns its table (or the racer list view) has.
TEST(FieldMapTest, EveryMappedColumnExists) {
  TSqliteConnection db(QStringLiteral(GATELOG_BLANK_DB3), TSqliteOpenMode::ReadOnly);
  // RacerView is checked against its own map and against the Racers and RaceData maps, since the
  // view carries those columns as well.
  const std::pair<const char*, const TFieldMap*> maps[] = {
      {"RaceInfo", &RaceInfoMap()}, {"Racers", &RacersMap()},      {"RaceData", &RaceDataMap()},
      {"RunData", &RunDataMap(1)},  {"RunData", &RunDataMap(2)},   {"RacerView", &RacerViewMap()},
      {"RacerView", &RacersMap()},  {"RacerView", &RaceDataMap()}, {"Forerunners", &ForerunnerMap()},
  };
  for (const auto& [table, map] : maps) {
    const std::vector<QString> columns = ColumnsOf(db, QString::fromLatin1(table));
    for (const TFieldMapRecord& f : *map) {
      EXPECT_NE(std::find(columns.begin(), columns.end(), QString::fromLatin1(f.fmrName)), columns.end())
          << table << "." << f.fmrName;
    }
  }
  // The RaceInfo map covers every column of the table except one.
  EXPECT_EQ(RaceInfoMap().size(), ColumnsOf(db, "RaceInfo").size() - 1);  // all but RacePodexID
}

}  // namespace
