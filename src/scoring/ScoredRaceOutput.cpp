/*
 * Renders a scored race two ways: a fixed-column text listing and a one-line JSON object. Both
 * walk the race's entries in index order. The listing ends with the penalty totals. The JSON nests
 * the same penalty values after the race's scoring values and before the racer array. Race times
 * go through RaceTimeText in both outputs, so they use the race type's digit count. In the JSON,
 * Currency values go through CurrencyJsonNumber.
 */
#include "scoring/ScoredRaceOutput.h"

#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/TimeClass.h"
#include "scoring/ResultRanking.h"
#include "scoring/ScoreRace.h"

namespace {

// Race times are shown as the run-time texts show them.
QString RaceTimeText(const TScoreRace& score, TDateTime t) {
  return RunTimeToStrDigits(t, RaceTypeTimeDigits(score.RaceType()));
}

// Returns the bare literals, which are appended unquoted so JSON reads them as booleans.
QLatin1String JsonBool(bool b) {
  return b ? QLatin1String("true") : QLatin1String("false");
}

}  // namespace

void AppendJsonString(QString& out, const QString& s) {
  out += JsonString(s);
}

QString CurrencyJsonNumber(Currency value) {
  QString s = value.ToText(4);
  while (s.endsWith(u'0') && s.at(s.size() - 2) != u'.') s.chop(1);
  return s;
}

QString ScoredRaceText(const TScoreRace& score) {
  QString out;
  for (int i = 0; i < score.EntryCount(); ++i) {
    const TScoreEntry& e = score.Entry(i);
    // A negative race time means the racer has none; the place, time and points columns are then
    // left blank.
    const bool timed = e.RaceTime >= 0;
    QString line = FormatText(
        QStringLiteral("%5s %5s  %-31s %10s %7s"),
        {TPlace{e.Place, e.Tie}.Text(), e.Racer->GetBib(), e.Racer->GetName(),
         timed ? RaceTimeText(score, e.RaceTime) : QString(), timed ? e.RacePoints.ToText(2) : QString()});
    while (line.endsWith(u' ')) line.chop(1);
    out += line + u'\n';
  }
  // Each total line has its label left-justified in 19 columns and its value right-justified in
  // 10.
  auto total = [&out](TMsg label, const QString& value) {
    out += FormatText(QStringLiteral("%-19s %10s\n"), {MsgText(label), value});
  };
  total(TMsg::ScoreLabelA, score.PenaltyA().ToText(2));
  total(TMsg::ScoreLabelB, score.PenaltyB().ToText(2));
  total(TMsg::ScoreLabelC, score.PenaltyC().ToText(2));
  // The penalty alone is shown with four decimals; the other totals are shown with two.
  total(TMsg::ScoreLabelPenalty, score.Penalty().ToText(4));
  total(TMsg::ScoreLabelRounded, score.RoundedPenalty().ToText(2));
  total(TMsg::ScoreLabelCalculated, score.CalcPenalty().ToText(2));
  return out;
}

// Written piece by piece into one buffer: a race of thousands of racers is one string.
QString ScoredRaceJson(const TScoreRace& score, int raceId) {
  QString out;
  // A size estimate so that appending thousands of entries does not keep reallocating; it is not a
  // limit.
  out.reserve(512 + 256 * static_cast<qsizetype>(score.EntryCount()));
  // Appends literal JSON text, including the punctuation and the quoted key names, exactly as
  // written.
  const auto key = [&out](const char* name) { out += QLatin1String(name); };
  const auto number = [&out](Currency v) { out += CurrencyJsonNumber(v); };
  key("{\"race_id\": ");
  out += QString::number(raceId);
  key(", \"fvalue\": ");
  out += QString::number(score.FValue());
  key(", \"ussa_race\": ");
  out += JsonBool(score.USSARace());
  key(", \"max_seed\": ");
  number(score.MaxSeed());
  key(", \"cat_adder\": ");
  out += QString::number(score.CatAdder());
  key(", \"z_value\": ");
  number(score.ZValue());
  key(", \"best_time\": ");
  // The best time is written as a quoted string, as shown in the listing, not as a number.
  AppendJsonString(out, RaceTimeText(score, score.BestTime()));
  key(", \"penalty\": {\"a\": ");
  number(score.PenaltyA());
  key(", \"b\": ");
  number(score.PenaltyB());
  key(", \"c\": ");
  number(score.PenaltyC());
  key(", \"penalty\": ");
  number(score.Penalty());
  key(", \"rounded\": ");
  number(score.RoundedPenalty());
  key(", \"calculated\": ");
  number(score.CalcPenalty());
  key("}, \"top10_count\": ");
  out += QString::number(score.Top10Count());
  key(", \"racers\": [");
  for (int i = 0; i < score.EntryCount(); ++i) {
    const TScoreEntry& e = score.Entry(i);
    // A comma goes before every racer object except the first.
    if (i > 0) key(", ");
    key("{\"bib\": ");
    AppendJsonString(out, e.Racer->GetBib());
    key(", \"name\": ");
    AppendJsonString(out, e.Racer->GetName());
    key(", \"place\": ");
    out += QString::number(e.Place);
    key(", \"tie\": ");
    out += JsonBool(e.Tie);
    key(", \"race_time\": ");
    AppendJsonString(out, RaceTimeText(score, e.RaceTime));
    key(", \"race_points\": ");
    number(e.RacePoints);
    key(", \"racer_points\": ");
    number(e.RacerPoints);
    key(", \"seed_points\": ");
    number(e.SeedPoints);
    key(", \"in_best_five\": ");
    out += JsonBool(e.InBestFive);
    key(", \"top_finish\": ");
    out += JsonBool(e.TopFinish);
    out += u'}';
  }
  // Closes the racer array and the outer object; the newline ends the single JSON line.
  key("]}\n");
  return out;
}
