/*
 * Turns racer rows into a result list, then into printable lines. BuildResultList orders the given
 * positions, numbers the places, and interleaves class headings and section starts with racer
 * items. FormatResultList walks that list and prints headings and fixed-width racer lines. The
 * Run2 and Total columns are added only for two-run races.
 */
#include "scoring/ResultList.h"

#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "scoring/RacerRows.h"

std::vector<TResultListItem> BuildResultList(const IRacerRows& rows, const std::vector<int>& positions,
                                             TResultType type, bool byClass, bool classFirst) {
  const TResultType ranked = RankedResultType(rows.RaceType(), type);
  const std::vector<int> order =
      byClass ? ClassGenderOrder(rows, positions, ranked, classFirst) : ResultOrder(rows, positions, ranked);
  const std::vector<TPlace> places = NumberPlaces(rows, order, ranked, byClass);
  // Result-state sections are used only for a ranking not split by class and ranked as one run or
  // combined.
  const bool sections = !byClass && (ranked == rtOneRun || ranked == rtCombined);

  std::vector<TResultListItem> list;
  TResultState current = rsTimed;
  // Emits a start for each section SectionsEntered yields between current and next, and moves
  // current only forward.
  auto enter = [&](TResultState next) {
    for (TResultState s : SectionsEntered(current, next, ranked))
      list.push_back({TResultListItem::SectionStart, -1, {}, s});
    if (next > current) current = next;
  };
  for (size_t i = 0; i < order.size(); ++i) {
    const int row = order[i];
    if (byClass && (i == 0 || IsClassChange(rows, order[i - 1], row)))
      list.push_back({TResultListItem::ClassStart, row, {}, rsTimed});
    if (sections) enter(ResultSectionOf(rows, row, ranked));
    list.push_back({TResultListItem::Racer, row, places[i], rsTimed});
  }
  // The list always ends at rsTD. Sectioned lists enter it like any other state; other lists get a
  // bare rsTD marker, for which FormatResultList prints nothing.
  if (sections)
    enter(rsTD);
  else
    list.push_back({TResultListItem::SectionStart, -1, {}, rsTD});
  return list;
}

QStringList FormatResultList(const IRacerRows& rows, const std::vector<TResultListItem>& list) {
  const int runs = RaceTypeRuns(rows.RaceType());
  QStringList lines;
  // Puts a blank line between a heading and earlier output, but never at the top of the list.
  auto blankBefore = [&] {
    if (!lines.isEmpty()) lines << QString();
  };
  for (const TResultListItem& item : list) {
    switch (item.Kind) {
      case TResultListItem::ClassStart: {
        const QString gender = rows.Cell(RacerCol::Gender, item.Row);
        blankBefore();
        lines << FormatMsg(TMsg::RankClassHeading,
                           {rows.Cell(RacerCol::AgeClass, item.Row), GenderName(StrToGender(gender))});
        break;
      }
      case TResultListItem::SectionStart:
        if (item.Section == rsTD) break;
        blankBefore();
        lines << ResultSectionHeading(item.Section);
        break;
      case TResultListItem::Racer: {
        auto cell = [&](int col) { return rows.Cell(col, item.Row); };
        QString line = FormatText(QStringLiteral("%-5s %5s  %-30.30s %-4.4s %-1.1s %9s"),
                                  {item.Place.Text(), cell(RacerCol::Bib), cell(RacerCol::Name),
                                   cell(RacerCol::AgeClass), cell(RacerCol::Gender), cell(RacerCol::Run1)});
        if (runs == 2)
          line += FormatText(QStringLiteral(" %9s %9s"), {cell(RacerCol::Run2), cell(RacerCol::Total)});
        lines << line;
        break;
      }
    }
  }
  return lines;
}
