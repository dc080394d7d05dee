// The FIS results file, written by TXMLSkiFile from the race it was filled with.
#include "scoring/xmlfiles/XMLResultsFile.h"

#include <QDate>

#include <charconv>

#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerStream.h"
#include "eventdata/TimeClass.h"
#include "scoring/xmlfiles/XMLConventions.h"
#include "scoring/xmlfiles/XMLSkiFile.h"

namespace {

// What the file says for a missing national number and a missing FIS code.
constexpr const char* kNoNatNumber = "M0000000";
constexpr const char* kNoFISCode = "999999";
// An amount or penalty equal to this is left out.
constexpr int64_t kNoHundredths = -100;  // -1.00
// Penalty written as the FIS penalty of a national race.
constexpr Currency kNationalAppliedPenalty = Currency::FromRaw(9'999'900);  // 999.99

// ---- appending elements (the document is new: every element is appended in file order)

pugi::xml_node AddText(pugi::xml_node parent, const char* name, const QString& text) {
  // The element is appended even for empty text, so AddText always writes the element;
  // AddTemperature relies on this to leave an unknown temperature as an empty element rather than
  // dropping it.
  pugi::xml_node e = parent.append_child(name);
  if (text.isEmpty()) return e;
  // Most texts are short and plain ASCII: straight in, without a heap copy.
  char buf[64];
  const qsizetype n = text.size();
  if (n < qsizetype(sizeof buf)) {
    qsizetype i = 0;
    for (; i < n && text.at(i).unicode() < 0x80; ++i) buf[i] = static_cast<char>(text.at(i).unicode());
    if (i == n) {
      buf[n] = '\0';
      e.text().set(buf);
      return e;
    }
  }
  // Longer or non-ASCII texts are converted to UTF-8. pugixml copies the string into the document,
  // so the temporary byte array may go at the end of the statement.
  e.text().set(text.toUtf8().constData());
  return e;
}

// Unlike AddText, an empty text writes no element at all.
void AddTextOrOmit(pugi::xml_node parent, const char* name, const QString& text) {
  if (!text.isEmpty()) AddText(parent, name, text);
}

void AddInt(pugi::xml_node parent, const char* name, int64_t value) {
  // Twenty characters cover any int64_t, with sign: the lowest value has nineteen digits and a
  // minus. to_chars is bounded one short of the buffer, so the terminator written at ptr always
  // fits.
  char buf[24];
  *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = '\0';
  parent.append_child(name).text().set(buf);
}

// The element is left out only when the value equals the sentinel exactly; callers pass -1 for
// counts and the F value.
void AddIntOrOmit(pugi::xml_node parent, const char* name, int64_t value, int64_t sentinel) {
  if (value != sentinel) AddInt(parent, name, value);
}

// Trimming comes first, so a blank text becomes empty. With AddTextOrOmit that drops the element,
// and with OrDefault it gives the placeholder.
QString Upper(const QString& text) {
  return text.trimmed().toUpper();
}

// Only an empty text is replaced, so callers trim before calling.
QString OrDefault(const QString& text, const char* def) {
  return text.isEmpty() ? QString::fromLatin1(def) : text;
}

// Two decimals; empty (the element left out) for -1.00.
QString PointsText(Currency value) {
  // The check is on the formatted text, so the caller's AddTextOrOmit drops any value that prints
  // as "-1.00".
  const QString text = value.ToText(2);
  return text == QLatin1String("-1.00") ? QString() : text;
}

// Metres as written: a value outside 0..9999 other than -1 is 0; -1 leaves the element out.
void AddMetres(pugi::xml_node parent, const char* name, int64_t metres) {
  // For example, 12000 and -5 are both written as 0, 1850 is written as is, and -1 writes no
  // element.
  if (metres != -1 && (metres < 0 || metres > 9999)) metres = 0;
  AddIntOrOmit(parent, name, metres, -1);
}

// A temperature; an unknown one leaves the element empty.
void AddTemperature(pugi::xml_node parent, const char* name, int temperature) {
  // The element is always written; it is only its text that is empty when the temperature is
  // unknown.
  AddText(parent, name, temperature == kNoTemperature ? QString() : QString::number(temperature));
}

// ---- names

struct TNameParts {
  QString last;
  QString first;
  QString nation;  // the country code in parentheses, upper case
};

// "LAST, First (USA)"; a name without a comma is read initial first ("J. Last" or "Last").
TNameParts SplitName(const QString& name) {
  // The absence of a comma picks the reading order handed to both name helpers. The country code
  // is upper-cased here, so callers need not do it.
  const bool initialFirst = !name.contains(u',');
  return {NameLastPart(name, initialFirst), NameFirstPart(name, initialFirst), NameCountryCode(name).toUpper()};
}

// The name of a course setter or forerunner: fitted to the width first.
TNameParts SplitFittedName(const QString& name) {
  // The name is trimmed and fitted before splitting, so the last and first parts come from the
  // shortened form.
  return SplitName(FitNameToWidthAuto(name.trimmed(), kNatFISNameWidth));
}

void AddNameParts(pugi::xml_node parent, const TNameParts& n, const char* last, const char* first,
                  const char* nation) {
  // The last name is written even when empty. The first name and the nation are left out when
  // empty, so the element order stays last, first, nation.
  AddText(parent, last, n.last);
  AddTextOrOmit(parent, first, n.first);
  AddTextOrOmit(parent, nation, n.nation);
}

// ---- the racers

// Why a racer has no place: the first run of the race whose state is none of on course,
// timed and hand entry. Its state word, with the run number after it for run 2.
struct TReason {
  // The Status attribute of the not-ranked entry; run goes into its Run element, and state decides
  // whether gate and rule are written.
  QString status;
  int run = 0;
  TRacerState state = TRacerState::DNS;
};

// Runs are checked in order, so a racer with a bad first run is reported on run 1 even if run 2
// also failed. If every run is on course, timed or hand entry, the result is none, and the caller
// treats that as an error.
std::optional<TReason> NotRankedReason(const TRunTime& times, int runs) {
  for (int run = 1; run <= runs; ++run) {
    const TRacerState s = times.GetRacerState(run);
    if (s == TRacerState::OnCourse || s == TRacerState::Timed || s == TRacerState::HandEntry) continue;
    QString status = RacerStateText(s);
    if (run == 2) status += u'2';
    return TReason{status, run, s};
  }
  return std::nullopt;
}

// A racer still on course counts as having no time here, so no Timerun element is written for that
// run.
bool HasRunTime(const TRunTime& times, int run) {
  const TRacerState s = times.GetRacerState(run);
  return s == TRacerState::Timed || s == TRacerState::HandEntry;
}

// Bib goes into the parent, before Competitor, and is left out when blank. The FIS code and
// national number fall back to the placeholders. The year of birth is always written.
void AddCompetitor(pugi::xml_node parent, const TSkiRacerRecord& r) {
  AddTextOrOmit(parent, "Bib", r.GetBib().trimmed());
  pugi::xml_node c = parent.append_child("Competitor");
  AddText(c, "Fiscode", OrDefault(r.GetFISNum().trimmed(), kNoFISCode));
  const TNameParts name = SplitName(r.GetName());
  AddTextOrOmit(c, "Lastname", name.last);
  AddTextOrOmit(c, "Firstname", name.first);
  AddTextOrOmit(c, "Gender", XMLGenderLetter(r.srGender));
  AddTextOrOmit(c, "Nation", r.GetNation().trimmed());
  AddTextOrOmit(c, "Clubname", r.GetTeam().trimmed());
  AddInt(c, "Yearofbirth", r.srYearOfBirth);
  AddText(c, "NAT_code", OrDefault(r.GetUSSANum().trimmed(), kNoNatNumber));
}

// The run times of a racer's result ("Timerun1", "Timerun2" of a two-run race).
void AddRunTimes(pugi::xml_node result, TRunTime& times, int runs) {
  // Each run's time is written only when that run was timed or hand entered; the second run is
  // considered only in a two-run race.
  if (HasRunTime(times, 1)) AddText(result, "Timerun1", times.GetRunTime(1));
  if (runs == 2 && HasRunTime(times, 2)) AddText(result, "Timerun2", times.GetRunTime(2));
}

// ---- officials

struct TJuryMember {
  const char* function;
  // Pointer to the member of the race info that holds this official, read as info.*field in
  // WriteResultsRace.
  TOfficialInfoRecord TFISRaceInfoRecord::*field;
  // Written only for speed events.
  bool speedOnly;
};

// In the order written.
constexpr TJuryMember kJury[] = {
    {"ChiefRace", &TFISRaceInfoRecord::friChiefOfRace, false},
    {"Referee", &TFISRaceInfoRecord::friRef, false},
    {"Assistantreferee", &TFISRaceInfoRecord::friAsstRef, true},
    {"ChiefCourse", &TFISRaceInfoRecord::friChiefOfCourse, false},
    {"Startreferee", &TFISRaceInfoRecord::friStartRef, false},
    {"Finishreferee", &TFISRaceInfoRecord::friFinishRef, false},
    {"Raceadmin", &TFISRaceInfoRecord::friRaceAdmin, false},
    {"ChiefTiming", &TFISRaceInfoRecord::friChiefOfTandC, false},
};

// Blank numbers become the placeholder; others are trimmed and upper-cased.
QString NatNumber(const TOfficialInfoRecord& official) {
  return OrDefault(Upper(official.GetUSSANum()), kNoNatNumber);
}

}  // namespace

// ---- value rules

int ResultsListNumber(const QString& listName) {
  // The number sits between the first three and the last two characters. For a name "ABC12DE" of
  // size 7, mid(3, 2) gives "12", so the result is 12. Names of five characters or fewer, text
  // that does not parse, or numbers outside int all give 0.
  const QString name = listName.trimmed();
  if (name.size() <= 5) return 0;
  const std::optional<int64_t> n = ParseInt(QStringView(name).mid(3, name.size() - 5));
  return n && *n >= INT32_MIN && *n <= INT32_MAX ? static_cast<int>(*n) : 0;
}

// Only ASCII letters change. A letter after a space or tab becomes upper case, and every other
// letter becomes lower case. "ST-MORITZ east" becomes "St-moritz East", because a hyphen does not
// start a word.
QString CapitalisedPlace(const QString& text) {
  QString out = text;
  bool wordStart = true;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (wordStart && u >= u'a' && u <= u'z') {
      c = QChar(static_cast<char16_t>(u - u'a' + u'A'));
    } else if (!wordStart && u >= u'A' && u <= u'Z') {
      c = QChar(static_cast<char16_t>(u - u'A' + u'a'));
    }
    wordStart = u == u' ' || u == u'\t';
  }
  return out;
}

// A season runs from July to June and is named by its second year. Month 11 of year Y gives Y + 1,
// and month 3 gives Y.
int ResultsSeason(TDateTime date) {
  const QDate d = DateTimeToDate(date);
  return d.month() > 6 ? d.year() + 1 : d.year();
}

QString ResultsStartTime(TDateTime time) {
  // Written this way, the test also turns NaN into an empty string, not only negative times.
  if (!(time >= 0)) return QString();
  // The modulo drops the date part, and the division truncates to whole minutes. 9.5 hours gives
  // 570 minutes, written "9:30", with the hour not padded.
  const int64_t minutes = TimeToMicros(time) % kMicrosPerDay / (60 * kMicrosPerSecond);
  return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<Currency> PenaltyOverride(const QString& text) {
  // Text that does not parse, or a negative amount, means no override; zero counts as an override.
  const std::optional<Currency> v = Currency::FromText(text);
  if (!v || *v < Currency()) return std::nullopt;
  return v;
}

// ---- the file

bool TXMLSkiFile::CheckResults() const {
  // The result is true when there are errors, which tells the caller to stop. A FIS race needs a
  // FIS code of four or more characters, a country and the TD's FIS number. A national race needs
  // a national code of at least five characters. All failures are shown together in one error
  // prompt.
  const TFISRaceInfoRecord& info = RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  QString lines;
  if (!ri.IsUSSARace()) {
    if (ri.GetFISCode().trimmed().size() < 4) lines += MsgText(TMsg::XmlResultsBadFISCode);
    if (ri.GetCountry().trimmed().isEmpty()) lines += MsgText(TMsg::XmlResultsNoCountry);
    if (info.friTD.GetFISNum().trimmed().isEmpty()) lines += MsgText(TMsg::XmlResultsNoTDNumber);
  } else if (ri.GetUSSACode().trimmed().size() < 5) {
    lines += MsgText(TMsg::XmlResultsBadNatCode);
  }
  if (lines.isEmpty()) return false;
  Prompt().Show(TMsgType::Error, MsgText(TMsg::XmlResultsErrors) + lines);
  return true;
}

bool TXMLSkiFile::SaveXMLResultsFile(const QString& destName) {
  // The summary is cleared first, so after an early return or a throw, written stays false.
  fResults = TResultsSummary();
  const TSkiRaceInfoRecord& ri = RaceInfo().friRaceInfo;
  // Kinder kombi has no discipline code, and the code table would call cross-country and
  // jump a giant slalom: such results are not sent at all.
  if (!HasXMLRaceType(ri.riRaceType) || XMLDiscipline(ri.riRaceType).isEmpty()) {
    throw EXMLSkiFile(TMsg::XmlResultsNoDiscipline, {RaceTypeDisciplineName(ri.riRaceType)});
  }
  if (CheckResults()) return false;

  // The guard empties the document on every way out, throws included; the reset below also clears
  // whatever was left from before.
  TResetDocument resetDocument{fXMLDocument};
  fXMLDocument.reset();
  TScoreRace score;
  score.SetRacerList(&fSortList);
  // The racer list must be set before scoring, and the scoring must be done before the FetchPlace
  // loop reads places from score.
  const TXMLPenalties penalties = ScoreForXMLResults(score, RaceInfo());

  pugi::xml_node root = fXMLDocument.append_child(kResultsRoot);
  WriteResultsHeader(root);
  WriteResultsRace(root.append_child("AL_race"), penalties);

  // Ranked racers while the places last, then the others; hidden racers in neither.
  const int runs = RaceTypeRuns(ri.riRaceType);
  // This finds the AL_race that WriteResultsRace filled. The two sections are appended after its
  // jury, courses and race info.
  pugi::xml_node race = root.child("AL_race");
  pugi::xml_node classified = race.append_child("AL_classified");
  pugi::xml_node notClassified = race.append_child("AL_notclassified");
  for (int i = 0; i < score.EntryCount(); ++i) {
    PSkiRacerRecord racer = nullptr;
    int place = 0;
    bool tie = false, topFinish = false;
    Currency seedPoints, racePoints;
    score.FetchPlace(i, racer, place, tie, topFinish, seedPoints, racePoints);
    // Hidden racers are counted in neither section. The exported count below is therefore taken as
    // Count() minus HiddenCount() rather than from the loop.
    if (racer->srIsHidden) continue;
    TRunTime& times = *racer->srRunTime;
    if (place > 0) {
      pugi::xml_node ranked = classified.append_child("AL_ranked");
      ranked.append_attribute("Status").set_value("QLF");
      AddInt(ranked, "Rank", place);
      AddCompetitor(ranked, *racer);
      pugi::xml_node result = ranked.append_child("AL_result");
      AddRunTimes(result, times, runs);
      // A two-run race writes the combined total; a one-run race writes the run-1 time as the
      // total.
      AddTextOrOmit(result, "Totaltime", runs == 2 ? times.Total() : times.GetRunTime(1));
      AddTextOrOmit(result, "Racepoints", PointsText(racePoints));
      ++fResults.ranked;
      continue;
    }
    const std::optional<TReason> reason = NotRankedReason(times, runs);
    // A racer with no place and no failed run aborts the whole export before anything is saved, so
    // the destination file is not touched.
    if (!reason) throw EXMLSkiFile(TMsg::XmlResultsNoReason, {racer->GetBib().trimmed()});
    pugi::xml_node notRanked = notClassified.append_child("AL_notranked");
    notRanked.append_attribute("Status").set_value(reason->status.toLatin1().constData());
    AddInt(notRanked, "Run", reason->run);
    AddCompetitor(notRanked, *racer);
    pugi::xml_node result = notRanked.append_child("AL_result");
    AddRunTimes(result, times, runs);
    // Gate and rule belong only to a disqualification; other reasons write only the run times.
    if (reason->state == TRacerState::DSQ) {
      AddTextOrOmit(result, "Gate", racer->GetDSQGate().trimmed());
      AddTextOrOmit(result, "Rule", racer->GetDSQRule().trimmed());
    }
    ++fResults.notRanked;
  }

  // The indent is 4 blanks per level. A failed write throws, so written and exported stay unset.
  SaveXMLDocument(fXMLDocument, destName, 4, TMsg::XmlResultsWriteFailed);
  fResults.written = true;
  fResults.exported = Count() - HiddenCount();
  Prompt().Show(TMsgType::Information, FormatMsg(TMsg::XmlResultsDone, {fResults.exported}));
  return true;
}

void TXMLSkiFile::WriteResultsHeader(pugi::xml_node root) const {
  const TFISRaceInfoRecord& info = RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  pugi::xml_node h = root.append_child("Raceheader");
  h.append_attribute("Sector").set_value("AL");
  h.append_attribute("Gender").set_value(XMLGenderLetter(ri.riRaceGender).toLatin1().constData());
  // A race without a date is dated today, as in the NatFIS file.
  const TDateTime date = ri.riRaceDate > 0 ? ri.riRaceDate : DateToDateTime(QDate::currentDate());
  const QDate day = DateTimeToDate(date);
  AddInt(h, "Season", ResultsSeason(date));
  AddText(h, "Codex", Upper(ri.GetFISCode()));
  AddText(h, "NAT_code", Upper(ri.GetUSSACode()));
  AddText(h, "Nation", Upper(ri.GetCountry()));
  AddText(h, "Discipline", XMLDiscipline(ri.riRaceType));
  // Unscored races write the category "NON" whatever their level.
  AddText(h, "Category", ri.riScored ? XMLCategory(ri.RaceLevel()) : QStringLiteral("NON"));
  pugi::xml_node racedate = h.append_child("Racedate");
  AddInt(racedate, "Day", day.day());
  AddInt(racedate, "Month", day.month());
  AddInt(racedate, "Year", day.year());
  AddTextOrOmit(h, "Eventname", Upper(ri.GetRaceName()));
  AddTextOrOmit(h, "Place", CapitalisedPlace(ri.GetSkiArea().trimmed()));
  AddTextOrOmit(h, "Clubname", Upper(ri.GetClub()));
  pugi::xml_node td = h.append_child("TD");
  td.append_attribute("Function").set_value("Delegate");
  AddText(td, "Tdnumber", Upper(info.friTD.GetFISNum()));
  AddNameParts(td, SplitName(info.friTD.GetName()), "Tdlastname", "Tdfirstname", "Tdnation");
  AddText(td, "NAT_tdnum", NatNumber(info.friTD));
}

void TXMLSkiFile::WriteResultsRace(pugi::xml_node race, const TXMLPenalties& penalties) {
  const TFISRaceInfoRecord& info = RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  // Only speed events keep the jury entry that is flagged speedOnly, the assistant referee.
  const bool speed = IsSpeedEvent(ri.riRaceType);
  for (const TJuryMember& m : kJury) {
    if (m.speedOnly && !speed) continue;
    const TOfficialInfoRecord& official = info.*m.field;
    pugi::xml_node jury = race.append_child("Jury");
    jury.append_attribute("Function").set_value(m.function);
    AddNameParts(jury, SplitName(official.GetName()), "Jurylastname", "Juryfirstname", "Jurynation");
    AddText(jury, "NAT_num", NatNumber(official));
  }
  // One Course element is written per run, in run order, before the race info.
  for (int run = 1; run <= RaceTypeRuns(ri.riRaceType); ++run) WriteCourse(race, run);

  pugi::xml_node r = race.append_child("AL_raceinfo");
  AddText(r, "Snow", Upper(info.GetSnow()));
  // The weather text goes inside a nested Weather element.
  AddText(r.append_child("Weather"), "Weather", Upper(info.GetWeather()));
  AddTemperature(r, "Temperaturestart", info.friTempStart);
  AddTemperature(r, "Temperaturefinish", info.friTempFinish);
  AddText(r, "Timingby", Upper(ri.GetTimer()));
  AddText(r, "Dataprocessingby", QStringLiteral("Gatelog Race Software"));
  AddText(r, "Softwarecompany", MsgText(TMsg::XmlSoftwareCompany));
  AddText(r, "Softwarename", QStringLiteral("Alpine"));
  AddText(r, "Version", MsgText(TMsg::MwVersionText));
  // The national list is written both as its trimmed name here and as the number taken from that
  // name in NAT_list.
  AddText(r, "Usednatlist", info.GetUSSAList().trimmed());
  AddInt(r, "Usedfislist", ResultsListNumber(info.GetFISList()));
  AddInt(r, "NAT_list", ResultsListNumber(info.GetUSSAList()));

  // A national race has no FIS penalty to apply; an override the operator typed is applied
  // in place of the computed penalty of its federation.
  const bool national = ri.IsUSSARace();
  const std::optional<Currency> fisOverride = PenaltyOverride(ri.GetFISOverride());
  const std::optional<Currency> natOverride = PenaltyOverride(ri.GetUSSAOverride());
  // A national race always writes the fixed applied penalty. Otherwise a valid override replaces
  // the computed FIS penalty. The calculated values are always the computed ones. All four texts
  // are kept in fResults for the caller.
  fResults.appliedPenalty =
      PointsText(national ? kNationalAppliedPenalty : fisOverride.value_or(penalties.FISPenalty));
  fResults.calculatedPenalty = PointsText(penalties.FISPenalty);
  fResults.natAppliedPenalty = PointsText(natOverride.value_or(penalties.USSAPenalty));
  fResults.natCalculatedPenalty = PointsText(penalties.USSAPenalty);
  AddTextOrOmit(r, "Appliedpenalty", fResults.appliedPenalty);
  AddTextOrOmit(r, "Calculatedpenalty", fResults.calculatedPenalty);
  AddTextOrOmit(r, "NAT_appliedpenalty", fResults.natAppliedPenalty);
  AddTextOrOmit(r, "NAT_calculatedpenalty", fResults.natCalculatedPenalty);
  AddIntOrOmit(r, "Fvalue", info.friFValue, -1);
  AddTextOrOmit(r, "State", Upper(ri.GetState()));
  const int32_t start = ri.riStartElevation, finish = ri.riFinishElevation;
  // Only known elevations with the start not below the finish give a drop; for example, 2500 and
  // 1900 give 600. Anything else writes 0.
  AddInt(r, "Vertical", start >= 0 && finish >= 0 && start >= finish ? start - finish : 0);
}

void TXMLSkiFile::WriteCourse(pugi::xml_node race, int run) const {
  const TFISRaceInfoRecord& info = RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  // run is 1 or 2 from the loop in WriteResultsRace, giving index 0 or 1.
  const TRaceRunDataRecord& data = info.friRunData[static_cast<size_t>(run - 1)];
  pugi::xml_node course = race.append_child("Course");
  course.append_attribute("Run").set_value(run);
  AddText(course, "Homologation", Upper(ri.GetCourseHomologation()));
  const TOfficialInfoRecord& setter = run == 1 ? info.friCourseSetter1 : info.friCourseSetter2;
  pugi::xml_node s = course.append_child("Coursesetter");
  AddNameParts(s, SplitFittedName(setter.GetName()), "Lastname", "Firstname", "Nation");
  AddText(s, "NAT_num", NatNumber(setter));
  AddText(course, "Starttime", ResultsStartTime(data.rrdStartTime));
  AddIntOrOmit(course, "Gates", data.rrdGates, -1);
  AddIntOrOmit(course, "Turninggates", data.rrdTurns, -1);
  AddMetres(course, "Startelev", ri.riStartElevation);
  AddMetres(course, "Finishelev", ri.riFinishElevation);
  // The -1 sentinel of the range type is turned into -1 here, so that AddMetres leaves the element
  // out.
  const int64_t length = info.friCrsLength == static_cast<CrsLengthRange>(-1) ? -1 : info.friCrsLength;
  // Races that are not speed events write Length as 0 whatever the course length.
  AddMetres(course, "Length", IsSpeedEvent(ri.riRaceType) ? length : 0);
  int order = 0;
  for (const TSkiRacerRecord& f : fForerunners[static_cast<size_t>(run - 1)]) {
    const TNameParts name = SplitFittedName(f.GetName());
    // Forerunners without a last name are skipped before order is incremented, so the Order
    // numbers written stay consecutive from 1.
    if (name.last.isEmpty()) continue;
    pugi::xml_node e = course.append_child("Forerunner");
    e.append_attribute("Order").set_value(++order);
    AddNameParts(e, name, "Lastname", "Firstname", "Nation");
  }
}
