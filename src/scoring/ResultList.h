#pragma once
// A result list as the printed results order it, without the page layout: the racers in
// result order (overall, or grouped by class with places restarting in each class), their
// places with ties, and where the section headings and the closing block go. The printed
// reports lay it out on pages; FormatResultList writes it as plain text lines.

#include <QString>
#include <QStringList>

#include <vector>

#include "scoring/ResultRanking.h"

class IRacerRows;

struct TResultListItem {
  enum TKind : uint8_t {
    ClassStart,    // a list by class enters the class of Row
    SectionStart,  // the list enters Section: its heading, or the closing block for rsTD
    Racer,         // Row with its Place
  };
  TKind Kind = Racer;
  int Row = -1;
  TPlace Place;
  TResultState Section = rsTimed;
};

// The list of the rows at positions (the rows to print, in any order).
// Overall: ordered by CompareResultRows; one-run and combined lists walk through the
// sections (ResultSectionOf, SectionsEntered) and end with the closing block. By class:
// ordered by CompareClassGenderRows, a ClassStart at every class change, places restarting
// at 1, no section headings, and the closing block at the end.
std::vector<TResultListItem> BuildResultList(const IRacerRows& rows, const std::vector<int>& positions,
                                             TResultType type, bool byClass, bool classFirst = false);

// The list as text lines: a heading line for each section and a "CLASS: U16/Ladies" line for
// each class (each after an empty line), and one line per racer: place, bib, name, class, gender, then run 1,
// and for two runs run 2 and the total (the best distance in a Jump race). The closing block
// prints nothing.
QStringList FormatResultList(const IRacerRows& rows, const std::vector<TResultListItem>& list);
