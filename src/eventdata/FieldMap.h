#pragma once
// Field maps: declarative descriptions of how the columns of one table (or of the racer
// list view) map onto the fields of a row buffer in memory, with each column's null marker,
// its range check and the message of that check.
//
// Reading turns NULL into the column's null marker; writing turns the marker back into NULL
// and assigns only the columns whose value changed; the range checks run before a row is
// written and raise EConstraintViolation with the column's message.

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/Exception.h"
#include "common/Messages.h"
#include "eventdata/Currency.h"
#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"
#include "eventdata/Records.h"
#include "eventdata/SkiStr.h"

class TSqliteStatement;

// A range check failed before a row was written.
GL_EXCEPTION(EConstraintViolation, EGatelogError);

enum class TFieldType : uint8_t {
  ftString,
  ftInteger,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftTime,
  ftTypedBinary,  // an enumeration, stored as its ordinal
};

// Which map CheckConstraint uses.
enum TConstraintDS : uint8_t { cdsForerunner, cdsRaceInfo, cdsRacers, cdsRaceData, cdsRunData };

// A text validity check.
using TStrCheckFunc = bool (*)(QStringView);
// "1".."99999" (blanks around allowed).
bool IsValidBibText(QStringView text);
// "1".."99".
bool IsValidGateText(QStringView text);

// A value as it goes to or comes from a column: NULL, integer, real or text.
using TDbValue = std::variant<std::monostate, int64_t, double, QString>;

// One column.
struct TFieldMapRecord {
  const char* fmrName = "";
  void* (*fmrValPtr)(void* row) = nullptr;  // where the value lives in the row buffer
  int fmrLength = 0;                        // bytes in memory
  bool fmrConstrain = false;
  bool fmrAllowNull = true;
  TMsg fmrErrorMsg = TMsg::MsgCount;
  TFieldType fmrType = TFieldType::ftString;
  // Integers and enumerations: the null marker (fmrHasNull), the range.
  bool fmrHasNull = false;
  int64_t fmrIntegerNull = 0;
  int64_t fmrIntMinValue = 0;
  int64_t fmrIntMaxValue = 0;
  // Floats and times.
  double fmrFloatNull = 0;
  double fmrFloatMin = 0;
  double fmrFloatMax = 0;
  // Currency.
  Currency fmrCurrencyNull;
  Currency fmrCurrencyMin;
  Currency fmrCurrencyMax;
  // Text.
  TStrCheckFunc fmrStrCheckFunc = nullptr;
  bool fmrIntegerText = false;  // an integer column written from its text (the bib)
  // Enumerations: the value NULL reads as, and the range.
  int fmrTypedDflt = 0;
  int fmrMinType = 0;
  int fmrMaxType = 0;
  TDateTime fmrTimeNull = NoTime;

  // Typed access to the buffer, made by the builders below.
  QString (*fGetText)(const void*) = nullptr;
  void (*fSetText)(void*, QStringView) = nullptr;
  int64_t (*fGetInt)(const void*) = nullptr;
  void (*fSetInt)(void*, int64_t) = nullptr;
};

using TFieldMap = std::vector<TFieldMapRecord>;

// The maps. Row buffers below.
const TFieldMap& RaceInfoMap();
const TFieldMap& RacersMap();
const TFieldMap& RaceDataMap();
const TFieldMap& RunDataMap(int run);  // the run's messages; buffer TRunRow
const TFieldMap& RacerViewMap();       // the per-run columns of RacerView; buffer TRacerRow
const TFieldMap& ForerunnerMap();      // buffer TForerunnerRow

// The map of a constraint set (cdsRunData: run 1 or 2).
const TFieldMap& ConstraintMap(TConstraintDS ds, int run = 1);
// The range check of one column for a value given as it would be stored: ESkiRaceDB
// "Constraint not found in CheckConstraint" for a column the map does not have,
// EConstraintViolation when the value breaks the rule.
void CheckConstraint(const QString& column, const TDbValue& value, TConstraintDS ds, int run = 1);

// ---- row buffers

// One run of one racer (a RunData row).
struct TRunRow {
  int32_t raceID = 0;
  int32_t racerID = 0;
  int32_t runNumber = 0;
  SkierRange startNum = 0;
  TSkiStrArray3 dsqGate;
  TSkiStrArray14 dsqRule;
  TRacerState state = TRacerState::DNS;
  TDateTime startTime = NoTime;
  TDateTime finishTime = NoTime;
  TDateTime runTime = NoTime;
  bool isNetSplit = false;
  std::array<TDateTime, 5> splits{NoTime, NoTime, NoTime, NoTime, NoTime};
};

// One racer in one race: the Racers, RaceData and two RunData rows, or one RacerView row.
struct TRacerRow {
  int32_t raceID = 0;
  int32_t racerID = 0;
  TSkiRacerRecord racer;  // srRunTime unused here
  std::array<TRunRow, 2> runs{};
};

// A RaceInfo row: the record plus what the file keeps beside it.
struct TRaceInfoRow {
  int32_t raceID = 0;
  TFISRaceInfoRecord info;
  Currency ussaApplied = kNoApplied;
  Currency fisApplied = kNoApplied;
};

// A Forerunners row.
struct TForerunnerRow {
  int32_t raceID = 0;
  int32_t runNumber = 0;
  int32_t forerunnerNum = 0;
  TSkiStrArray5 bib;
  TSkiStrArray31 name;
  TSkiStrArray5 nation;
  TRacerState state = TRacerState::DNS;
  TDateTime startTime = NoTime;
  TDateTime finishTime = NoTime;
  TDateTime runTime = NoTime;
  bool isNetSplit = false;
  std::array<TDateTime, 5> splits{NoTime, NoTime, NoTime, NoTime, NoTime};
};

// ---- using a map

// A map bound to the columns of a prepared statement (column indexes found once).
class TBoundMap {
 public:
  TBoundMap(const TFieldMap& map, const TSqliteStatement& st);
  // Reads the current row of st into the buffer.
  void Read(const TSqliteStatement& st, void* row) const;

 private:
  const TFieldMap* fMap;
  std::vector<int> fColumns;  // -1: the statement has no such column (older formats)
};

// Reads one column of the current row into the buffer.
void ReadField(const TFieldMapRecord& f, const TSqliteStatement& st, int col, void* row);
// The value the column gets from the buffer (null markers become NULL).
TDbValue FieldValue(const TFieldMapRecord& f, const void* row);
// The range check of the column for the buffer's value.
void CheckField(const TFieldMapRecord& f, const void* row);
// The range checks of every column of the map.
void CheckRow(const TFieldMap& map, const void* row);
// The columns whose value differs between the two buffers, with the new values.
std::vector<std::pair<const char*, TDbValue>> ChangedColumns(const TFieldMap& map, const void* oldRow,
                                                             const void* newRow);
// "Col1, Col2, ..." of the map (for SELECT lists).
QString ColumnList(const TFieldMap& map);
// Binds a value to a parameter.
void BindValue(TSqliteStatement& st, int index, const TDbValue& value);
