#pragma once
// What the federations' XML files (the NatFIS race file and the FIS results file) share: how
// a value is set on an element and read back, the number forms (hundredths, day numbers,
// microseconds of the day) and the code tables of race types, points disciplines, race
// levels, genders and run states.
//
// Every value is the text of a child element. Setting one finds the child by name (or
// appends it at the end) and replaces its text, so elements this program does not know stay
// where they are. Numbers are written and read with "." whatever the user's locale.

#include <pugixml.hpp>

#include <QString>

#include <cstdint>
#include <optional>

#include "eventdata/Currency.h"
#include "eventdata/DateTime.h"
#include "eventdata/Enums.h"

// ---- setting values

// The child named name of parent, appended empty at the end when there is none. A child
// that is there is left as it is (with whatever it holds).
pugi::xml_node EnsureElement(pugi::xml_node parent, const char* name);
// Removes every child named name.
void RemoveElement(pugi::xml_node parent, const char* name);
// Replaces the text of the child named name.
void SetValue(pugi::xml_node parent, const char* name, const QString& text);
void SetValue(pugi::xml_node parent, const char* name, int64_t value);
// The text, or the child removed when the text is empty.
void SetTextOrRemove(pugi::xml_node parent, const char* name, const QString& text);
// The text in upper case, or the child removed when the text is blank.
void SetUpperOrRemove(pugi::xml_node parent, const char* name, const QString& text);
// The integer, or the child removed when it equals the sentinel.
void SetIntOrRemove(pugi::xml_node parent, const char* name, int64_t value, int64_t sentinel);
// "Y" or "N", or the child removed when the value is the default.
void SetYesNo(pugi::xml_node parent, const char* name, bool value, bool defaultValue);

// ---- reading values

// The text of the first child named name ("" when there is none).
QString ChildText(pugi::xml_node parent, const char* name);
// The whole number of a node's trimmed text; none when it is empty or not a number.
std::optional<int64_t> NodeInt(pugi::xml_node node);
std::optional<int64_t> ChildInt(pugi::xml_node parent, const char* name);
// "Y" is yes and "N" no (any case, blanks around allowed); anything else or no child the default.
bool NodeYesNo(pugi::xml_node node, bool defaultValue);
bool ChildYesNo(pugi::xml_node parent, const char* name, bool defaultValue);

// ---- number forms

// Round half to even to a whole number.
int64_t RoundHalfEven(double value);
// An amount or points value as whole hundredths, half to even (12.345 is 1234, 12.355 1236).
int64_t Hundredths(Currency value);
// Hundredths back to an amount.
Currency FromHundredths(int64_t hundredths);
// The whole day number of a date (days since 30 December 1899).
int64_t DayNumber(TDateTime date);
// A time of day as microseconds since midnight, half to even.
int64_t TimeOfDayMicros(TDateTime time);
// A time of day as whole seconds since midnight, half to even.
int64_t TimeOfDaySeconds(TDateTime time);

// ---- code tables

// The NatFIS race type code and number of runs. Race types without a code of their own
// (cross-country, jump) have none: HasXMLRaceType tells.
bool HasXMLRaceType(TRaceType type);
int XMLRaceTypeCode(TRaceType type);
int XMLRaceTypeRuns(TRaceType type);
// The race type of a code and a number of runs: a missing code is 1; a code outside 1..6 or
// runs outside 1..2 give the two-run giant slalom.
TRaceType RaceTypeFromXML(std::optional<int64_t> code, std::optional<int64_t> runs);
// "DH", "GS", "SL", "SG", "SC"; empty for the kinder kombi types.
QString XMLDiscipline(TRaceType type);

// The discipline number of a points type (downhill 1, slalom 2, giant slalom 3, super-G 4,
// alpine combined 5, kinder kombi 6; cross-country 0).
int DisciplineNumber(TRacePoints points);

// The level letter written: "U", "W", "A", "C", "N", "F" (entry level writes "F" too).
QString XMLRaceLevelLetter(TRaceLevel level);
// The level of a letter read; any other letter is the national level.
TRaceLevel RaceLevelFromXML(const QString& letter);
// The category adder element of a level ("CategoryAdder1" .. "3"); nullptr for levels
// whose adder is fixed.
const char* CategoryAdderElement(TRaceLevel level);
// The adder of levels without an element: national -1 (none), World Cup 0, university 3,
// entry level 13.
int FixedCategoryAdder(TRaceLevel level);
// "NAT", "WC", "NAC", "NC", "UNI", "FIS", "ENL".
QString XMLCategory(TRaceLevel level);

// "L", "M", "B".
QString XMLGenderLetter(TGender gender);
// "Women" or "Men"; nullptr for both genders.
const char* GenderElementName(TGender gender);

// The status code of a run: 1 timed (Timed, HandEntry), 2 DNF, 4 DSQ; 0 for a state that
// has no time element.
int RunStatusCode(TRacerState state);
// A status code read: 1 Timed, 2 DNF, 4 DSQ, anything else DNS.
TRacerState RunStateFromCode(std::optional<int64_t> code);
