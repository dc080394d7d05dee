/*
 * Holds the fixed table of the 56 export columns in natural order, with each column's kind and,
 * for split times, its run, and answers lookups on it: by position, by name through a hash built
 * on first use, and as name lists. Lists of names from outside are filtered against the table,
 * keeping known names once each in their order. The eight factory lists are built once, on the
 * first call, and reused. "Results" is the "Racers" columns followed by the run columns of both
 * runs.
 */
#include "app/logic/ExportColumns.h"

#include <QHash>

#include <string_view>

#include "common/Assert.h"

namespace {

using K = TExportKind;

// A column's position here is its index everywhere else (ExportCol, TExportRow, GridOrder, fRead),
// so inserting or moving an entry shifts every index after it. Split times carry their run in the
// third field so readers can find the matching IsNetSplit column.
constexpr std::array<TExportColumn, kExportColumnCount> kColumns = {{
    {"RaceID", K::Number},
    {"RacerID", K::Number},
    {"USSANum", K::Text},
    {"FISNum", K::Text},
    {"YOB", K::Number},
    {"AgeClass", K::Text},
    {"Gender", K::Gender},
    {"Nation", K::Text},
    {"Team", K::Text},
    {"Name", K::Text},
    {"LastName", K::LastName},
    {"FirstName", K::FirstName},
    {"Disabled", K::Number},
    {"Note", K::Text},
    {"Bib", K::Number},
    {"AmtPaid", K::Number},
    {"SnowSeed", K::Number},
    {"Deleted", K::Number},
    {"USSADownHill", K::Number},
    {"USSAGiantSlalom", K::Number},
    {"USSASlalom", K::Number},
    {"USSASuperG", K::Number},
    {"USSASuperCombi", K::Number},
    {"USSAKinderKombi", K::Number},
    {"FISDownHill", K::Number},
    {"FISGiantSlalom", K::Number},
    {"FISSlalom", K::Number},
    {"FISSuperG", K::Number},
    {"FISSuperCombi", K::Number},
    {"FISKinderKombi", K::Number},
    {"StartNum1", K::Number},
    {"StartTime1", K::TimeOfDay},
    {"FinishTime1", K::TimeOfDay},
    {"RunTime1", K::RunTime},
    {"RacerState1", K::Number},
    {"DSQGate1", K::Text},
    {"DSQRule1", K::Text},
    {"IsNetSplit1", K::Number},
    {"SplitTime1R1", K::SplitTime, 1},
    {"SplitTime2R1", K::SplitTime, 1},
    {"SplitTime3R1", K::SplitTime, 1},
    {"SplitTime4R1", K::SplitTime, 1},
    {"SplitTime5R1", K::SplitTime, 1},
    {"StartNum2", K::Number},
    {"StartTime2", K::TimeOfDay},
    {"FinishTime2", K::TimeOfDay},
    {"RunTime2", K::RunTime},
    {"RacerState2", K::Number},
    {"DSQGate2", K::Text},
    {"DSQRule2", K::Text},
    {"IsNetSplit2", K::Number},
    {"SplitTime1R2", K::SplitTime, 2},
    {"SplitTime2R2", K::SplitTime, 2},
    {"SplitTime3R2", K::SplitTime, 2},
    {"SplitTime4R2", K::SplitTime, 2},
    {"SplitTime5R2", K::SplitTime, 2},
}};

constexpr bool Named(int column, std::string_view name) {
  return kColumns[column].name == name;
}
// Checked at compile time, so an edit to the table that moves Gender, Name, LastName, FirstName or
// an IsNetSplit column fails the build instead of reading the wrong column.
static_assert(Named(ExportCol::Gender, "Gender") && Named(ExportCol::Name, "Name") &&
              Named(ExportCol::LastName, "LastName") && Named(ExportCol::FirstName, "FirstName") &&
              Named(ExportCol::IsNetSplit1, "IsNetSplit1") && Named(ExportCol::IsNetSplit2, "IsNetSplit2"));

const QHash<QString, int>& ColumnIndexes() {
  // A function-local static, filled from the table on the first call only. Keys are the exact
  // names, so lookup is case-sensitive: "gender" finds nothing.
  static const QHash<QString, int> indexes = [] {
    QHash<QString, int> h;
    for (int i = 0; i < kExportColumnCount; ++i) h.insert(QString::fromLatin1(kColumns[i].name), i);
    return h;
  }();
  return indexes;
}

QStringList Names(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromLatin1(n);
  return out;
}

}  // namespace

const std::array<TExportColumn, kExportColumnCount>& ExportColumns() {
  return kColumns;
}

int ExportColumnIndex(QStringView name) {
  // A missing name gives -1, never a valid column; callers test for < 0.
  return ColumnIndexes().value(name.toString(), -1);
}

QString ExportColumnName(int column) {
  GL_ASSERT(column >= 0 && column < kExportColumnCount);
  return QString::fromLatin1(kColumns[column].name);
}

QStringList ExportColumnNames() {
  QStringList out;
  out.reserve(kExportColumnCount);
  for (const TExportColumn& c : kColumns) out << QString::fromLatin1(c.name);
  return out;
}

QStringList KnownExportColumns(const QStringList& names) {
  QStringList out;
  // Example: ["Bib", "Foo", "Bib", "Name"] gives ["Bib", "Name"]. "Foo" is unknown and the second
  // "Bib" is a repeat.
  for (const QString& n : names)
    if (ExportColumnIndex(n) >= 0 && !out.contains(n)) out << n;
  return out;
}

const std::array<TFactoryExportList, kExportListCount>& FactoryExportLists() {
  static const std::array<TFactoryExportList, kExportListCount> lists = [] {
    const QStringList racers = Names({"Bib", "Name", "LastName", "FirstName", "USSANum", "FISNum", "Gender",
                                      "YOB", "AgeClass", "Nation", "Team"});
    const QStringList runs =
        Names({"StartTime1", "FinishTime1", "RunTime1", "RacerState1", "DSQGate1", "DSQRule1", "StartTime2",
               "FinishTime2", "RunTime2", "RacerState2", "DSQGate2", "DSQRule2"});
    // The array's order must stay in step with kResultsListIndex (1, "Results"), and
    // TExportColumnEditor::Default restores columns by position in this array. The two user lists
    // have no columns.
    return std::array<TFactoryExportList, kExportListCount>{{
        {QStringLiteral("Racers"), racers},
        {QStringLiteral("Results"), racers + runs},
        {QStringLiteral("Run 1"),
         Names({"Bib", "AgeClass", "Name", "StartTime1", "FinishTime1", "RunTime1"})},
        {QStringLiteral("Run 2"),
         Names({"Bib", "AgeClass", "Name", "StartTime2", "FinishTime2", "RunTime2"})},
        {QStringLiteral("Start Run 1"), Names({"StartNum1", "Bib", "LastName", "FirstName"})},
        {QStringLiteral("Start Run 2"), Names({"StartNum2", "Bib", "LastName", "FirstName"})},
        {QStringLiteral("User 1"), {}},
        {QStringLiteral("User 2"), {}},
    }};
  }();
  return lists;
}
