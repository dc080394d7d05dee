#pragma once
// The race order of the age classes: young racers run and are listed class by class, the
// fourteen class/gender groups (U21 .. U8, women and men) in the order the organiser chose.
// One table for the whole program, read from the settings at first use and changed by the
// "Race Order Dialog". Also the two row comparisons that use age classes: by race order
// (class priority) and by the age number.
//
// Main thread only.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

#include "eventdata/Enums.h"

class IPersistenceServer;
class IRacerRows;

// Class indexes 0..6: U21 (also U19) .. U8; the dialog calls them J1 .. J7.
constexpr int kAgeClassCount = 7;
// Race order positions 0..13 (shown 1..14).
constexpr int kOrderCount = 14;

// The number of an age class text of the form "U" or "u" followed by one or two digits and
// nothing else ("U16" gives 16, "u8" 8, "U15" 15); -1 for every other text.
int AgeClassNumber(QStringView ageClass);
// The class index of an age class text: 19 or 21 -> 0, 18 -> 1, 16 -> 2, 14 -> 3, 12 -> 4,
// 10 -> 5, 8 -> 6; -1 for any other number or text.
int AgeClassIndex(QStringView ageClass);
// The age of class index c (21, 18, 16, 14, 12, 10, 8).
int AgeClassAge(int classIndex);

// A race order: one position per class index and gender (Women, Men).
class TRaceClassOrder {
 public:
  // Women first, U8 (position 0) to U21 (6), then men U8 (7) to U21 (13): the order in effect
  // when the settings hold none.
  TRaceClassOrder();
  // The order the dialog proposes when none is stored: U8 women, U8 men, U10 women, ...
  static TRaceClassOrder Proposed();

  // 0..13. gender must be Women or Men.
  int Position(int classIndex, TGender gender) const;
  void SetPosition(int classIndex, TGender gender, int position);

  // The position of a class text and gender, -1 when the text has no class index or the
  // gender is Both.
  int ClassPriority(QStringView ageClass, TGender gender) const;

  // Every position from the "Race Order Dialog" keys (a missing or out-of-range value reads
  // as the default above).
  void Load(IPersistenceServer& store);
  // Writes every position to the keys (not yet to disk).
  void Save(IPersistenceServer& store) const;

  bool operator==(const TRaceClassOrder&) const = default;

 private:
  std::array<std::array<int8_t, kAgeClassCount>, 2> fPositions;
};

// The program's race order. The first use reads it from the installed settings store (the
// defaults when there is none); afterwards only SetRaceClassOrder, LoadRaceClassOrder and
// SetRaceClassPriority change it.
const TRaceClassOrder& RaceClassOrder();
void SetRaceClassOrder(const TRaceClassOrder& order);
void LoadRaceClassOrder(IPersistenceServer& store);

// The position of a group shown 1..14 (stored position + 1), and setting it so.
int GetRaceClassPriority(int ageClass, TGender gender);
void SetRaceClassPriority(int ageClass, TGender gender, int value);

// The class priority of a row of racers: the position of its age class (column AgeClass)
// and gender (column Gender, read by StrToGender, which raises EGenderFailed for a text it
// cannot read), or -1 when the class text has no class index (the gender is not read then).
int RowClassPriority(const IRacerRows& rows, int row);

// Priority of a - priority of b: rows without a class first. 0 for equal priorities.
int CompareClassPriorityRows(const IRacerRows& rows, int a, int b);
// The rows at positions in race order (CompareClassPriorityRows, each priority read once);
// rows of one group keep their order.
std::vector<int> ClassPriorityOrder(const IRacerRows& rows, std::vector<int> positions);
// The age column's order: AgeClassNumber of a - that of b (a text not of the form counts
// -1); when both count -1, the texts without regard to case.
int CompareAgeRows(const IRacerRows& rows, int a, int b);
