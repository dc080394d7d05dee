#pragma once
// A scored race as text and as JSON, for the command line's results listing.

#include <QString>

#include "eventdata/Currency.h"

class TScoreRace;

// One line per racer in result order (place with "T" for a tie, bib, name, race time, race
// points; place, time and points blank without a race time), then A, B, C, the penalty (four
// decimals), the rounded and the calculated penalty.
QString ScoredRaceText(const TScoreRace& score);

// One JSON object, one line: the race's scoring values, the penalty block and every racer in
// result order. Points are JSON numbers with their decimals (at least one: 220.0), times the
// displayed texts ("" without a time).
QString ScoredRaceJson(const TScoreRace& score, int raceId);

// The decimal text of a Currency as a JSON number: trailing zeros dropped, one decimal kept.
QString CurrencyJsonNumber(Currency value);

// Appends s to out as a JSON string (quoted, escaped).
void AppendJsonString(QString& out, const QString& s);
