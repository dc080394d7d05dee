#include "scoring/ScoredRaceOutput.h"

#include "common/Format.h"
#include "eventdata/TimeClass.h"
#include "scoring/ScoreRace.h"

namespace {

// Race times are shown as the run-time texts show them: one decimal for cross-country.
QString RaceTimeText(const TScoreRace& score, TDateTime t) {
  return RunTimeToStrDigits(t, score.RaceType() == CrossCountry ? 1 : 2);
}

QString PlaceText(const TScoreEntry& e) {
  if (e.Place == 0) return QString();
  return QString::number(e.Place) + (e.Tie ? QStringLiteral("T") : QString());
}

QString JsonString(const QString& s) {
  QString out = QStringLiteral("\"");
  for (QChar c : s) {
    switch (c.unicode()) {
      case u'"':
        out += QStringLiteral("\\\"");
        break;
      case u'\\':
        out += QStringLiteral("\\\\");
        break;
      case u'\n':
        out += QStringLiteral("\\n");
        break;
      case u'\r':
        out += QStringLiteral("\\r");
        break;
      case u'\t':
        out += QStringLiteral("\\t");
        break;
      default:
        if (c.unicode() < 0x20)
          out += FormatText(QStringLiteral("\\u%4.4x"), {static_cast<int>(c.unicode())});
        else
          out += c;
    }
  }
  return out + u'"';
}

QString JsonBool(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

QString CurrencyJsonNumber(Currency value) {
  QString s = value.ToText(4);
  while (s.endsWith(u'0') && s.at(s.size() - 2) != u'.') s.chop(1);
  return s;
}

QString ScoredRaceText(const TScoreRace& score) {
  QString out;
  for (int i = 0; i < score.EntryCount(); ++i) {
    const TScoreEntry& e = score.Entry(i);
    const bool timed = e.RaceTime >= 0;
    QString line = FormatText(
        QStringLiteral("%5s %5s  %-31s %10s %7s"),
        {PlaceText(e), e.Racer->GetBib(), e.Racer->GetName(),
         timed ? RaceTimeText(score, e.RaceTime) : QString(), timed ? e.RacePoints.ToText(2) : QString()});
    while (line.endsWith(u' ')) line.chop(1);
    out += line + u'\n';
  }
  auto total = [&out](TMsg label, const QString& value) {
    out += FormatText(QStringLiteral("%-19s %10s\n"), {MsgText(label), value});
  };
  total(TMsg::ScoreLabelA, score.PenaltyA().ToText(2));
  total(TMsg::ScoreLabelB, score.PenaltyB().ToText(2));
  total(TMsg::ScoreLabelC, score.PenaltyC().ToText(2));
  total(TMsg::ScoreLabelPenalty, score.Penalty().ToText(4));
  total(TMsg::ScoreLabelRounded, score.RoundedPenalty().ToText(2));
  total(TMsg::ScoreLabelCalculated, score.CalcPenalty().ToText(2));
  return out;
}

QString ScoredRaceJson(const TScoreRace& score, int raceId) {
  QString out;
  out += QStringLiteral("{\"race_id\": %1, \"fvalue\": %2, \"ussa_race\": %3, \"max_seed\": %4, ")
             .arg(QString::number(raceId), QString::number(score.FValue()), JsonBool(score.USSARace()),
                  CurrencyJsonNumber(score.MaxSeed()));
  out += QStringLiteral("\"cat_adder\": %1, \"z_value\": %2, \"best_time\": %3, ")
             .arg(QString::number(score.CatAdder()), CurrencyJsonNumber(score.ZValue()),
                  JsonString(RaceTimeText(score, score.BestTime())));
  out += QStringLiteral(
             "\"penalty\": {\"a\": %1, \"b\": %2, \"c\": %3, \"penalty\": %4, \"rounded\": %5, "
             "\"calculated\": %6}, ")
             .arg(CurrencyJsonNumber(score.PenaltyA()), CurrencyJsonNumber(score.PenaltyB()),
                  CurrencyJsonNumber(score.PenaltyC()), CurrencyJsonNumber(score.Penalty()),
                  CurrencyJsonNumber(score.RoundedPenalty()), CurrencyJsonNumber(score.CalcPenalty()));
  out += QStringLiteral("\"top10_count\": %1, \"racers\": [").arg(score.Top10Count());
  for (int i = 0; i < score.EntryCount(); ++i) {
    const TScoreEntry& e = score.Entry(i);
    if (i > 0) out += QStringLiteral(", ");
    out += QStringLiteral("{\"bib\": %1, \"name\": %2, \"place\": %3, \"tie\": %4, \"race_time\": %5, ")
               .arg(JsonString(e.Racer->GetBib()), JsonString(e.Racer->GetName()), QString::number(e.Place),
                    JsonBool(e.Tie), JsonString(RaceTimeText(score, e.RaceTime)));
    out += QStringLiteral(
               "\"race_points\": %1, \"racer_points\": %2, \"seed_points\": %3, \"in_best_five\": %4, "
               "\"top_finish\": %5}")
               .arg(CurrencyJsonNumber(e.RacePoints), CurrencyJsonNumber(e.RacerPoints),
                    CurrencyJsonNumber(e.SeedPoints), JsonBool(e.InBestFive), JsonBool(e.TopFinish));
  }
  out += QStringLiteral("]}\n");
  return out;
}
