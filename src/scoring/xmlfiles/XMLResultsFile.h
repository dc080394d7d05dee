#pragma once
// The FIS results file: one race's results in the federation's "Fisresults" layout (sector
// "AL"), extended by elements named "NAT_..." that carry the national federation's codes,
// points list and penalties. TXMLSkiFile writes it (SaveXMLResultsFile); this header holds
// what an export reports and the value rules of the results file's own.
//
// Every number and time is written with "." and ":", whatever the user's locale.

#include <QString>

#include <optional>

#include "eventdata/Currency.h"
#include "eventdata/DateTime.h"

// The root element of a FIS results file.
inline constexpr const char* kResultsRoot = "Fisresults";

// What one results export wrote.
struct TResultsSummary {
  bool written = false;  // false: the race lacks data the file needs (nothing written)
  int exported = 0;      // racers in the file; hidden racers are left out
  int ranked = 0;
  int notRanked = 0;
  // The four penalties as the file has them; empty when the element was left out.
  QString appliedPenalty;
  QString calculatedPenalty;
  QString natAppliedPenalty;
  QString natCalculatedPenalty;
};

// The number of a points list name ("Usedfislist", "NAT_list"): the name trimmed; 0 when it
// has five characters or fewer; otherwise the characters after the first three and before the
// last two read as a whole number (0 when they are not one).
int ResultsListNumber(const QString& listName);
// A place name with every word capitalised: a letter a-z at the start or after a blank or tab
// in upper case, every other letter A-Z in lower case; other characters as they are.
QString CapitalisedPlace(const QString& text);
// The season of a race date: its year, plus 1 when the month is after June.
int ResultsSeason(TDateTime date);
// A planned start time of day as "h:mm" (hours without a leading zero, whole minutes cut);
// empty for no time.
QString ResultsStartTime(TDateTime time);
// An applied penalty typed by the operator: the number when the text is one and not
// negative; none for an empty text, a negative number or anything else.
std::optional<Currency> PenaltyOverride(const QString& text);
