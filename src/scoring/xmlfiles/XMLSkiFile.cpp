/*
 * Reads and writes the NatFIS XML race file for one gender, and fills the race that a results
 * export writes. Loading clears the object and parses a document whose root must be kNatFISRoot.
 * ReadGender then fills fEntries, fSortList and fForerunners from the gender's part: header,
 * officials, run data, factors, then each "Comp" element. FillGaps then gives out missing bibs and
 * start numbers. Saving first copies race info, forerunners and racers out of a TSkiRacerDB with
 * SaveRaceData, then writes either the entry file through SaveXMLFile, which merges into an
 * existing file, or the results file.
 */
#include "scoring/xmlfiles/XMLSkiFile.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "common/Assert.h"
#include "common/Format.h"
#include "eventdata/RaceTypes.h"
#include "eventdata/SkiRacerDB.h"
#include "eventdata/SkiRacerStream.h"
#include "eventdata/TimeClass.h"
#include "scoring/xmlfiles/XMLConventions.h"

namespace {

// Bibs run 1..99999; fBibNumArray has kMaxBibNumber + 1 slots, so a bib is its own index.
constexpr int kMaxBibNumber = 99999;
// Start numbers run 0..9999, where 0 means none given; fStartNumArray is indexed by the number
// itself.
constexpr int kMaxStartNumber = 9999;
constexpr int64_t kMaxDayNumber = 2'958'465;  // 31 December 9999
// Splits longer than this are values; below kNetSplitLimit they are net splits.
constexpr int64_t kMinSplitMicros = 5'000'000;
// Worked cases in ReadRun: a 4 000 000 µs split is dropped, a 60 s split is kept and marks the
// whole run as net, and a 200 s split is kept without marking it.
constexpr int64_t kNetSplitLimit = 180'000'000;
// Course length none, as the unsigned field holds it.
constexpr CrsLengthRange kNoCrsLength = static_cast<CrsLengthRange>(-1);
// All bits set in the unsigned SeedPtRange stands for no maximum seed points; ReadFFactors stores
// it when the element is missing or outside 0..990.
constexpr SeedPtRange kNoMaxSeedPts = static_cast<SeedPtRange>(-1);

// Discipline numbers 1..6 in the file, as points types.
constexpr TRacePoints kPointsOfDiscipline[6] = {rpDownhill,       rpSlalom,      rpGiantSlalom,
                                                rpSuperG,         rpAlpineCombined, rpKinderKombi};

// Pairs an element name with a pointer to a member of TFISRaceInfoRecord, so ReadOfficials and
// WriteOfficials walk one table and handle the same officials in the same order.
struct TOfficialElement {
  const char* element;
  TOfficialInfoRecord TFISRaceInfoRecord::*field;
};

// In the order written.
constexpr TOfficialElement kOfficials[] = {
    {"TD", &TFISRaceInfoRecord::friTD},
    {"Ref", &TFISRaceInfoRecord::friRef},
    {"AsstRef", &TFISRaceInfoRecord::friAsstRef},
    {"ChiefOfRace", &TFISRaceInfoRecord::friChiefOfRace},
    {"ChiefOfCrs", &TFISRaceInfoRecord::friChiefOfCourse},
    {"StartRef", &TFISRaceInfoRecord::friStartRef},
    {"FinishRef", &TFISRaceInfoRecord::friFinishRef},
    {"RaceAdmin", &TFISRaceInfoRecord::friRaceAdmin},
    {"ChiefOfTC", &TFISRaceInfoRecord::friChiefOfTandC},
    {"PacketAssembler", &TFISRaceInfoRecord::friPacketMgr},
    {"DataManager", &TFISRaceInfoRecord::friDataMgr},
    {"CrsSetter1", &TFISRaceInfoRecord::friCourseSetter1},
    {"CrsSetter2", &TFISRaceInfoRecord::friCourseSetter2},
};

// Builds an element name with a decimal suffix, e.g. ("FNumber", 3) gives "FNumber3".
QByteArray Numbered(const char* name, int n) {
  return QByteArray(name) + QByteArray::number(n);
}

// The whole number of the child when it lies in low..high, else def.
int64_t IntInRange(pugi::xml_node parent, const char* name, int64_t low, int64_t high, int64_t def) {
  // A missing child, an unreadable value and an out-of-range value all give def; e.g. StartElev
  // 12000 with range 0..9999 and def -1 gives -1.
  const std::optional<int64_t> v = ChildInt(parent, name);
  return v && *v >= low && *v <= high ? *v : def;
}

// A text field from a node's text; plain ASCII goes straight in, without a heap copy.
template <std::size_t N>
void SetText(TSkiStrArray<N>& field, pugi::xml_node node) {
  // A missing node reads as pugixml's empty text. Each byte is widened one-for-one into a stack
  // buffer, and the loop stops after N + 1 characters, so a longer text hands Set N + 1
  // characters.
  const char* s = node.text().get();
  char16_t buf[N + 1];
  std::size_t n = 0;
  for (; n <= N && s[n] != '\0'; ++n) {
    const auto c = static_cast<unsigned char>(s[n]);
    // Any byte of 0x80 or above may start a multibyte UTF-8 sequence, which the byte-wise copy
    // cannot decode, so the whole text is decoded with fromUtf8 instead.
    if (c >= 0x80) {
      field.Set(QString::fromUtf8(s));
      return;
    }
    buf[n] = c;
  }
  field.Set(QStringView(buf, static_cast<qsizetype>(n)));
}

// The name of an official or forerunner as written: fitted to the width, initial first
// when it has no comma after its first character.
QString FittedName(const QString& name) {
  return FitNameToWidthAuto(name, kNatFISNameWidth);
}

// A points list name as written: without its file extension, then ".CSV" when more than
// three characters remain.
QString ListFileName(const QString& list) {
  QString name = list.trimmed();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  // Worked cases: " usfis12.txt " becomes "usfis12", then "usfis12.CSV"; "ab.csv" becomes "ab" and
  // stays without an extension.
  if (name.size() > 3) name += QStringLiteral(".CSV");
  return name;
}

// Points as written: hundredths, "99999" for no points (999.99 or an empty column's marker).
int64_t PointsHundredths(double points) {
  // The negated test also catches NaN as well as negatives; e.g. 12.34 points are written as 1234.
  if (!(points >= 0.0) || points >= kNoPoints) return 99999;
  return Hundredths(Currency::FromDouble(points));
}

double PointsFromFile(pugi::xml_node node) {
  if (!node) return kNoPoints;
  const std::optional<int64_t> v = NodeInt(node);
  // Values outside 0..99000 hundredths read as no points, so the "99999" that PointsHundredths
  // writes reads back as kNoPoints; e.g. 1234 reads as 12.34.
  return v && *v >= 0 && *v <= 99000 ? static_cast<double>(*v) / 100.0 : kNoPoints;
}

// The fields of a "Comp" element, found in one pass over its children.
enum TCompField : uint8_t {
  cfBib,
  cfName,
  cfStartNumber,
  cfUSSANumber,
  cfFISNumber,
  cfCompClass,
  cfTeam,
  cfYearOfBirth,
  cfUssaPoints1,
  // Six slots follow cfUssaPoints1, one per discipline, so cfUssaPoints1 + d - 1 addresses
  // UssaPoints{d}; the same holds for cfFisPoints1.
  cfFisPoints1 = cfUssaPoints1 + 6,
  cfAmountPaid = cfFisPoints1 + 6,
  cfNotes,
  cfSnowSeed,
  cfClubQuota,
  cfTime1,
  cfTime2,
  cfHidden,
  // cfCount sizes the node array in ReadComp. cfUnknown equals it, so an unknown name is never
  // stored.
  cfCount,
  cfUnknown = cfCount,
};

// "Prefix" followed by one digit 1..6: the digit's value; 0 otherwise.
int DisciplineSuffix(const char* name, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0) return 0;
  const char d = name[n];
  // Only one trailing digit is accepted: "FisPoints3" gives 3, while "FisPoints0", "FisPoints7"
  // and "FisPoints12" give 0.
  return d >= '1' && d <= '6' && name[n + 1] == '\0' ? d - '0' : 0;
}

// Switches on the first letter before comparing whole names. Matching is case-sensitive, and every
// other name gives cfUnknown.
TCompField CompFieldOf(const char* name) {
  const auto is = [name](const char* s) { return std::strcmp(name, s) == 0; };
  switch (name[0]) {
    case 'A':
      if (is("AmountPaid")) return cfAmountPaid;
      break;
    case 'B':
      if (is("Bib")) return cfBib;
      break;
    case 'C':
      if (is("CompClass")) return cfCompClass;
      if (is("ClubQuota")) return cfClubQuota;
      break;
    case 'F':
      if (is("FISNumber")) return cfFISNumber;
      if (const int d = DisciplineSuffix(name, "FisPoints")) return static_cast<TCompField>(cfFisPoints1 + d - 1);
      break;
    case 'H':
      if (is("Hidden")) return cfHidden;
      break;
    case 'N':
      if (is("Name")) return cfName;
      if (is("Notes")) return cfNotes;
      break;
    case 'S':
      if (is("StartNumber")) return cfStartNumber;
      if (is("SnowSeed")) return cfSnowSeed;
      break;
    case 'T':
      if (is("Team")) return cfTeam;
      if (is("Time1")) return cfTime1;
      if (is("Time2")) return cfTime2;
      break;
    case 'U':
      if (is("USSANumber")) return cfUSSANumber;
      if (const int d = DisciplineSuffix(name, "UssaPoints")) return static_cast<TCompField>(cfUssaPoints1 + d - 1);
      break;
    case 'Y':
      if (is("YearOfBirth")) return cfYearOfBirth;
      break;
    default:
      break;
  }
  return cfUnknown;
}

// True for an empty text or one made only of spaces, tabs, CR and LF; a missing node also counts
// as blank.
bool IsBlank(pugi::xml_node node) {
  for (const char* s = node.text().get(); *s; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  }
  return true;
}

// A time of day in microseconds as the file gives it (0 .. 86 400 000 000, the end of the
// day being midnight again); none otherwise.
std::optional<int64_t> TimeOfDayOf(pugi::xml_node node) {
  // The modulo turns exactly kMicrosPerDay into 0, so the end of the day reads as midnight.
  const std::optional<int64_t> v = NodeInt(node);
  if (!v || *v < 0 || *v > kMicrosPerDay) return std::nullopt;
  return *v % kMicrosPerDay;
}

// Reads "Time1" or "Time2" into the run. False: a timed run whose times cannot be read.
bool ReadRun(pugi::xml_node time, int run, TSkiRacerRecord& racer, TRunTime& times) {
  // A run without a time element counts as not started and has no times.
  if (!time) {
    times.Init(run, TRacerState::DNS, NoTime, NoTime, NoTime);
    return true;
  }
  const TRacerState state = RunStateFromCode(ChildInt(time, "Status"));
  if (state == TRacerState::Timed) {
    const pugi::xml_node start = time.child("MicroStart");
    const pugi::xml_node finish = time.child("MicroFinish");
    // A MicroStart of exactly "1" marks a hand entry, which WriteRun encodes as MicroFinish = run
    // time + 1. E.g. MicroFinish 65 430 001 gives a run time of 65 430 000 µs.
    if (QByteArray(start.text().get()).trimmed() == "1") {
      const std::optional<int64_t> f = NodeInt(finish);
      if (!f || *f < 1 || *f > kMicrosPerDay) return false;
      times.Init(run, TRacerState::HandEntry, NoTime, NoTime, MicrosToTime(*f - 1));
      return true;
    }
    const std::optional<int64_t> s = TimeOfDayOf(start);
    const std::optional<int64_t> f = TimeOfDayOf(finish);
    // An unreadable start or finish makes ReadComp throw XmlRunTimeBad for this run.
    if (!s || !f) return false;
    TSplitTimeArray splits;
    bool net = false;
    for (int n = 1; n <= kSplitCount; ++n) {
      static constexpr const char* kIntervals[kSplitCount] = {"MicroInterval1", "MicroInterval2", "MicroInterval3",
                                                              "MicroInterval4", "MicroInterval5"};
      const std::optional<int64_t> v = ChildInt(time, kIntervals[n - 1]);
      // A split at or below 5 s, at or above a day, or unreadable is skipped, and that slot of
      // splits keeps its initial value.
      if (!v || *v <= kMinSplitMicros || *v >= kMicrosPerDay) continue;
      splits[n] = MicrosToTime(*v);
      if (*v < kNetSplitLimit) net = true;
    }
    times.Init(run, TRacerState::Timed, MicrosToTime(*s), MicrosToTime(*f), NoTime, net, splits);
    return true;
  }
  times.Init(run, state, NoTime, NoTime, NoTime);
  // Run 1 is read before run 2, so the gate and rule come from the first DSQ run only; WriteRun
  // likewise writes them only on dsqRun.
  if (state == TRacerState::DSQ && racer.srDSQGate.IsEmpty() && racer.srDSQRule.IsEmpty()) {
    SetText(racer.srDSQGate, time.child("GateNumber"));
    SetText(racer.srDSQRule, time.child("DSQRule"));
  }
  return true;
}

// Writes run's time element: a timed run as its start and finish of day (or as a hand
// entry when it has a run time without them), a hand entry as its run time, DNF and DSQ as
// their status; nothing for the other states.
void WriteRun(pugi::xml_node comp, const char* name, int run, const TSkiRacerRecord& racer, int dsqRun) {
  // A racer without run times gets no Time element for either run.
  if (!racer.srRunTime) return;
  const TRunTime& t = *racer.srRunTime;
  const TRacerState state = t.GetRacerState(run);
  const int code = RunStatusCode(state);
  // A state with status code 0 gets no element.
  if (code == 0) return;
  const TDateTime start = t.StartTOD()[run], finish = t.FinishTOD()[run], runTime = t.RunResult()[run];
  // Times of day are written only when both start and finish are non-negative.
  const bool timesOfDay = state == TRacerState::Timed && start >= 0 && finish >= 0;
  // Status 1 with neither times of day nor a non-negative run time writes no element.
  if (code == 1 && !timesOfDay && !(runTime >= 0)) return;
  pugi::xml_node time = comp.append_child(name);
  SetValue(time, "Status", code);
  if (timesOfDay) {
    SetValue(time, "MicroStart", TimeOfDayMicros(start));
    SetValue(time, "MicroFinish", TimeOfDayMicros(finish));
  } else if (code == 1) {
    SetValue(time, "MicroStart", int64_t{1});
    SetValue(time, "MicroFinish", TimeOfDayMicros(runTime) + 1);
  } else if (state == TRacerState::DSQ && run == dsqRun) {
    SetTextOrRemove(time, "GateNumber", racer.GetDSQGate().trimmed());
    SetTextOrRemove(time, "DSQRule", racer.GetDSQRule().trimmed());
  }
}

// The head message is filled with the count, then closed by one of two endings: a plain one, or
// one that states the hidden count.
QString CountText(TMsg head, int count, int hidden) {
  QString text = FormatMsg(head, {count});
  text += hidden == 0 ? MsgText(TMsg::XmlCountEnd) : FormatMsg(TMsg::XmlCountHidden, {hidden});
  return text;
}

}  // namespace

// A file holds one gender part, so a race that is neither women nor men is refused, as is a race
// type with no XML code.
void CheckNatFISRace(const TSkiRaceInfoRecord& race) {
  if (race.riRaceGender != Women && race.riRaceGender != Men) throw EXMLSkiFile(TMsg::XmlBothGenders);
  if (!HasXMLRaceType(race.riRaceType)) {
    throw EXMLSkiFile(TMsg::XmlRaceTypeNotNatFIS, {RaceTypeDisciplineName(race.riRaceType)});
  }
}

// The document is held by reference, so it must outlive this object; ExportRaceXML keeps both as
// locals in one scope.
TXMLSkiFile::TXMLSkiFile(pugi::xml_document& doc) : fXMLDocument(doc) {}

// Resets the entries, the sort list, the forerunners, the counters, the issue flags and the
// results summary. A load or fill that follows therefore starts empty.
void TXMLSkiFile::Clear() {
  fEntries = TRaceEntries();
  fSortList.clear();
  for (TForerunnerArray& run : fForerunners) run = TForerunnerArray{};
  fHiddenCount = 0;
  fMaxBib = 0;
  fMaxStartNum = 0;
  fNoBibNum = false;
  fNoStartNum = false;
  fRenumbered = false;
  fGenderFound = false;
  fResults = TResultsSummary();
}

// ---- reading

void TXMLSkiFile::LoadXMLFile(const QString& fileName, TGender gender) {
  Clear();
  TResetDocument resetDocument{fXMLDocument};
  LoadXMLDocument(fXMLDocument, fileName, kNatFISRoot);
  // A gender without an element name, or a file without that gender's part, loads nothing, leaves
  // fGenderFound false and raises no error.
  ReadGender(fileName, gender);
}

void TXMLSkiFile::LoadXMLText(const QByteArray& text, const QString& fileName, TGender gender) {
  Clear();
  TResetDocument resetDocument{fXMLDocument};
  LoadXMLDocument(fXMLDocument, text, fileName, kNatFISRoot);
  ReadGender(fileName, gender);
}

void TXMLSkiFile::ReadGender(const QString& fileName, TGender gender) {
  // fGender is set first because ReadFFactors and ReadComp use it.
  fGender = gender;
  const char* genderName = GenderElementName(gender);
  if (!genderName) return;
  const pugi::xml_node part = fXMLDocument.document_element().child(genderName);
  if (!part) return;
  fGenderFound = true;

  // ReadHeader must come first: it resets the race info and sets the race type and level that
  // ReadFFactors uses.
  ReadHeader(part);
  // The part read decides the race's gender, whatever the header held.
  fEntries.RaceInfo().friRaceInfo.riRaceGender = gender;
  ReadOfficials(part.child("Officials"));
  ReadRunData(part.child("RunData1"), 1);
  ReadRunData(part.child("RunData2"), 2);
  ReadFFactors(part.child("FFactors"));

  // The seen bibs and start numbers cover their whole ranges; the count the file states is
  // only a hint for the list.
  fBibNumArray.assign(kMaxBibNumber + 1, false);
  fStartNumArray.assign(kMaxStartNumber + 1, false);
  // NumberComps only reserves space; the Comp elements decide how many racers are read.
  fSortList.reserve(static_cast<size_t>(IntInRange(part, "NumberComps", 0, kNatFISMaxRacers, 0)));
  for (pugi::xml_node comp = part.child("Comp"); comp; comp = comp.next_sibling("Comp")) {
    // The limit is checked before each Comp is read, so the racer after the last allowed one
    // throws.
    if (Count() >= kNatFISMaxRacers) throw EXMLSkiFile(TMsg::XmlTooManyRacers, {fileName, kNatFISMaxRacers});
    ReadComp(comp, fileName);
  }
  // Runs after every Comp is read, because the gaps are numbered above the largest bib and start
  // number seen.
  FillGaps(fileName);
}

void TXMLSkiFile::ReadHeader(pugi::xml_node part) {
  const pugi::xml_node h = part.child("Header");
  TFISRaceInfoRecord& info = fEntries.RaceInfo();
  // The record is reset first, so every field the header lacks takes its default value.
  info = TFISRaceInfoRecord();
  TSkiRaceInfoRecord& ri = info.friRaceInfo;
  SetText(ri.riCountry, h.child("Country"));
  SetText(ri.riGoverningBody, h.child("GoverningBody"));
  SetText(ri.riGoverningAbbr, h.child("LGB"));
  SetText(ri.riClub, h.child("ClubName"));
  SetText(ri.riSkiArea, h.child("SkiAreaName"));
  SetText(ri.riDivision, h.child("Division"));
  SetText(ri.riState, h.child("State"));
  SetText(ri.riTimer, h.child("TimingEquipment"));
  SetText(ri.riRaceName, h.child("RaceName"));
  SetText(ri.riUSSACode, h.child("USSARaceCode"));
  const std::optional<int64_t> date = ChildInt(h, "RaceDate");
  // A missing date, or one outside 1..kMaxDayNumber, is replaced by today's date.
  ri.riRaceDate = date && *date >= 1 && *date <= kMaxDayNumber ? static_cast<TDateTime>(*date)
                                                               : DateToDateTime(QDate::currentDate());
  ri.riRaceType = RaceTypeFromXML(ChildInt(h, "RaceType"), ChildInt(h, "NumRuns"));
  const TRaceLevel level = RaceLevelFromXML(ChildText(h, "RaceLevel"));
  ri.SetRaceLevel(RaceLevelName(level));
  ri.riRaceFee = FromHundredths(IntInRange(h, "RaceFee", 0, 999999, 0));
  SetText(ri.riCourseName, h.child("RaceLocation"));
  // -1 stands for no elevation when the value is missing or outside 0..9999.
  ri.riStartElevation = static_cast<int32_t>(IntInRange(h, "StartElev", 0, 9999, -1));
  ri.riFinishElevation = static_cast<int32_t>(IntInRange(h, "FinishElev", 0, 9999, -1));
  info.friCrsLength = static_cast<CrsLengthRange>(IntInRange(h, "CrsLength", 0, 9999, -1));
  SetText(info.friWeather, h.child("Weather"));
  SetText(info.friSnow, h.child("Snow"));
  info.friTempStart = static_cast<TemperatureRange>(IntInRange(h, "StartTemp", -100, 99, kNoTemperature));
  info.friTempFinish = static_cast<TemperatureRange>(IntInRange(h, "FinishTemp", -100, 99, kNoTemperature));
  SetText(ri.riFISCode, h.child("FisRaceCode"));
  // The defaults are 15 seeded racers and 30 to reverse when the value is missing or outside
  // 1..99.
  info.friTopSeed = static_cast<TopSeedRange>(IntInRange(h, "NumInTopSeed", 1, 99, 15));
  ri.riBibboSeed = static_cast<TopSeedRange>(IntInRange(h, "NumToReverse", 1, 99, 30));
  ri.riScored = ChildYesNo(h, "ScoredRace", false);
  // A penalty in hundredths from 1 to 98999 becomes a two-decimal text, e.g. 2550 becomes "25.50";
  // anything else becomes an empty text.
  const auto applied = [&h](const char* name) {
    const int64_t v = IntInRange(h, name, 1, 98999, 0);
    return v > 0 ? FromHundredths(v).ToText(2) : QString();
  };
  ri.SetUSSAOverride(applied("USSAAppPenalty"));
  ri.SetFISOverride(applied("FISAppPenalty"));
  ri.riRun2Count = static_cast<SkierRange>(IntInRange(h, "NumQual2ndRun", 0, 9999, 0));
  const bool national = IsUSSALevel(level);
  // A national level has no correction value. A FIS level without the element gets zero; an
  // unreadable value or one outside -9999..9999 hundredths gets kNoApplied.
  if (national) {
    info.friZValue = kNoApplied;
  } else if (const pugi::xml_node z = h.child("CorrectionValue"); !z) {
    info.friZValue = Currency();
  } else {
    const std::optional<int64_t> v = NodeInt(z);
    info.friZValue = v && *v >= -9999 && *v <= 9999 ? FromHundredths(*v) : kNoApplied;
  }
  // The applied penalty comes from the override of the race's own level, and is kNoApplied when
  // that text is not a number.
  const QString own = national ? ri.GetUSSAOverride() : ri.GetFISOverride();
  info.friApplied = Currency::FromText(own).value_or(kNoApplied);
}

void TXMLSkiFile::ReadOfficials(pugi::xml_node officials) {
  TFISRaceInfoRecord& info = fEntries.RaceInfo();
  for (const TOfficialElement& o : kOfficials) {
    TOfficialInfoRecord& official = info.*o.field;
    const pugi::xml_node e = officials.child(o.element);
    // A missing official element leaves that official at its default.
    if (!e) continue;
    SetText(official.oiName, e.child("Name"));
    SetText(official.oiUSSANum, e.child("USSANum"));
    // The nation is derived from the name just read.
    official.SetNation(NameCountryCode(official.GetName()));
  }
  // The TD's FIS number sits beside the officials' elements rather than inside "TD".
  SetText(info.friTD.oiFISNum, officials.child("TDFISNumber"));
  SetText(info.friPacketPhone, officials.child("PacketAssemblerPhone"));
}

void TXMLSkiFile::ReadRunData(pugi::xml_node runData, int run) {
  TFISRaceInfoRecord& info = fEntries.RaceInfo();
  TForerunnerArray& forerunners = fForerunners[static_cast<size_t>(run - 1)];
  for (int slot = 0; slot < kForerunnerCount; ++slot) {
    // "Forunner" is the element name as the file spells it; slot 0 reads "Forunner1".
    const pugi::xml_node e = runData.child(Numbered("Forunner", slot + 1).constData());
    if (!e) continue;
    TSkiRacerRecord& f = forerunners[static_cast<size_t>(slot)];
    SetText(f.srName, e.child("Name"));
    // A forerunner is someone with a name; an element without one holds nobody.
    if (f.GetName().trimmed().isEmpty()) {
      f = TSkiRacerRecord();
      continue;
    }
    // Bibs go by slot: slot 0 gets "FA", slot 2 gets "FC".
    f.SetBib(QStringLiteral("F") + QChar(u'A' + slot));
  }
  TRaceRunDataRecord& data = info.friRunData[static_cast<size_t>(run - 1)];
  if (run == 1) SetText(info.friRaceInfo.riCourseHomologation, runData.child("Homologation"));
  // The defaults are 36000 s for run 1 and 46800 s for run 2. They are stored as a fraction of a
  // day, e.g. 36000 / 86400 ≈ 0.4167.
  const int64_t seconds = IntInRange(runData, "StartTime", 0, 86399, run == 1 ? 36000 : 46800);
  data.rrdStartTime = static_cast<TDateTime>(seconds) / kSecondsPerDay;
  // Gates and turns outside 1..99 are none: the event file keeps no other value.
  data.rrdGates = static_cast<int32_t>(IntInRange(runData, "NumGates", 1, 99, -1));
  data.rrdTurns = static_cast<int32_t>(IntInRange(runData, "NumDirChanges", 1, 99, -1));
}

void TXMLSkiFile::ReadFFactors(pugi::xml_node factors) {
  TFISRaceInfoRecord& info = fEntries.RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  const TRaceLevel level = ri.RaceLevel();
  const int n = DisciplineNumber(GetPointsType(ri.riRaceType));
  // The discipline of the race type selects the suffix, so one race reads only its own FNumber{n}.
  // An F value outside 1..10000 becomes -1.
  info.friFValue = static_cast<int32_t>(IntInRange(factors, Numbered("FNumber", n).constData(), 1, 10000, -1));
  const char* seedName = IsUSSALevel(level) ? "USSAMaxSeed" : "FISMaxSeed";
  const int64_t maxSeed = IntInRange(factors, Numbered(seedName, n).constData(), 0, 990, -1);
  info.friMaxSeedPts = maxSeed < 0 ? kNoMaxSeedPts : static_cast<SeedPtRange>(maxSeed);
  int64_t adder = FixedCategoryAdder(level);
  // A level with a fixed adder uses it; a level with an element reads it, and a missing element
  // gives -1. Anything outside 0..20 is stored as -1.
  if (const char* element = CategoryAdderElement(level)) adder = ChildInt(factors, element).value_or(-1);
  info.friCatAdder = adder >= 0 && adder <= 20 ? static_cast<int32_t>(adder) : -1;
  const bool men = fGender == Men;
  // Men read SeedListUsed1 and SeedListUsed3; women read 2 and 4, the same elements WriteFFactors
  // picks.
  SetText(info.friUSSAList, factors.child(men ? "SeedListUsed1" : "SeedListUsed2"));
  SetText(info.friFISList, factors.child(men ? "SeedListUsed3" : "SeedListUsed4"));
}

void TXMLSkiFile::ReadComp(pugi::xml_node comp, const QString& fileName) {
  std::array<pugi::xml_node, cfCount> f{};
  // One pass over the children: non-element nodes are skipped, and the first element of each field
  // wins, so later duplicates are ignored.
  for (pugi::xml_node c = comp.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const TCompField id = CompFieldOf(c.name());
    if (id != cfUnknown && !f[id]) f[id] = c;
  }
  TSkiRacerRecord racer;
  TRunTime times;
  racer.srGender = fGender;
  SetText(racer.srName, f[cfName]);
  // ClubQuota fills srTeam and Team fills srNation (below); WriteComp maps them back the same way.
  SetText(racer.srTeam, f[cfClubQuota]);
  SetText(racer.srAgeClass, f[cfCompClass]);

  int startNumber = 0;
  // A missing or blank start number is stored as 0 and raises the no-start-number issue; FillGaps
  // numbers it later.
  if (!f[cfStartNumber] || IsBlank(f[cfStartNumber])) {
    fNoStartNum = true;
  } else {
    const std::optional<int64_t> v = NodeInt(f[cfStartNumber]);
    if (!v || *v < 0 || *v > kMaxStartNumber) {
      throw EXMLSkiFile(TMsg::XmlStartNumRange, {racer.GetName(), 1, kMaxStartNumber, fileName});
    }
    startNumber = static_cast<int>(*v);
    // 0 is accepted as none and never counted as a duplicate; a repeated non-zero start number
    // throws.
    if (startNumber > 0) {
      if (fStartNumArray[static_cast<size_t>(startNumber)]) {
        throw EXMLSkiFile(TMsg::XmlStartNumDuplicate, {racer.GetName(), startNumber, fileName});
      }
      fStartNumArray[static_cast<size_t>(startNumber)] = true;
    }
  }
  racer.srStartNumber = static_cast<SkierRange>(startNumber);
  racer.srStartNums[0] = racer.srStartNumber;

  for (int run = 1; run <= kRunCount; ++run) {
    if (!ReadRun(f[run == 1 ? cfTime1 : cfTime2], run, racer, times)) {
      throw EXMLSkiFile(TMsg::XmlRunTimeBad, {racer.GetName(), run, fileName});
    }
  }
  // Hidden must be read before the bib, because the duplicate check below depends on it.
  racer.srIsHidden = NodeYesNo(f[cfHidden], false);

  if (!f[cfBib] || IsBlank(f[cfBib])) {
    // A missing or blank bib is given out by FillGaps.
    fNoBibNum = true;
  } else {
    const std::optional<int64_t> v = NodeInt(f[cfBib]);
    if (!v || *v < 1 || *v > kMaxBibNumber) {
      throw EXMLSkiFile(TMsg::XmlBibRange, {racer.GetName(), 1, kMaxBibNumber, fileName});
    }
    const int bib = static_cast<int>(*v);
    // A hidden racer may repeat a bib: its bib is marked, never checked.
    if (fBibNumArray[static_cast<size_t>(bib)] && !racer.srIsHidden) {
      throw EXMLSkiFile(TMsg::XmlBibDuplicate, {racer.GetName(), bib, fileName});
    }
    fBibNumArray[static_cast<size_t>(bib)] = true;
    racer.SetBib(QString::number(bib));
    fMaxBib = std::max(fMaxBib, bib);
  }
  fMaxStartNum = std::max(fMaxStartNum, startNumber);

  SetText(racer.srFISNum, f[cfFISNumber]);
  SetText(racer.srUSSANum, f[cfUSSANumber]);
  // A missing AmountPaid keeps the record's default; a present one outside -100..999999 hundredths
  // becomes kNoAmount.
  if (f[cfAmountPaid]) {
    const std::optional<int64_t> v = NodeInt(f[cfAmountPaid]);
    racer.srAmtPaid = v && *v >= -100 && *v <= 999999 ? FromHundredths(*v) : kNoAmount;
  }
  SetText(racer.srNation, f[cfTeam]);
  if (f[cfYearOfBirth]) {
    const std::optional<int64_t> v = NodeInt(f[cfYearOfBirth]);
    // A year outside kBirthYearRange leaves the record's default.
    if (v && kBirthYearRange.Contains(*v)) racer.srYearOfBirth = static_cast<BirthYearRange>(*v);
  }
  racer.srSnowSeed = NodeYesNo(f[cfSnowSeed], false);
  SetText(racer.srNote, f[cfNotes]);
  for (int d = 0; d < 6; ++d) {
    // File discipline d + 1 maps to points type kPointsOfDiscipline[d], matching the order
    // WriteComp writes.
    racer.srFISPoints[kPointsOfDiscipline[d]] = PointsFromFile(f[cfFisPoints1 + d]);
    racer.srUSSAPoints[kPointsOfDiscipline[d]] = PointsFromFile(f[cfUssaPoints1 + d]);
  }
  // srRunTime points at the local times, which lives only until ReadComp returns.
  racer.srRunTime = &times;
  AddRacer(racer);
}

void TXMLSkiFile::FillGaps(const QString& fileName) {
  // Gaps are filled in file order above the largest number seen; e.g. with bibs 3 and 7 seen, a
  // racer without a bib gets 8.
  for (PSkiRacerRecord r : fSortList) {
    if (r->srBib.IsEmpty()) {
      // A bib given out past the range would be cut to another racer's.
      if (fMaxBib >= kMaxBibNumber) throw EXMLSkiFile(TMsg::XmlBibRange, {r->GetName(), 1, kMaxBibNumber, fileName});
      r->SetBib(QString::number(++fMaxBib));
    }
    if (r->srStartNumber == 0) r->srStartNumber = static_cast<SkierRange>(++fMaxStartNum);
  }
  // Start numbers are unique at this point, since duplicates threw and gap numbers lie above the
  // largest. The stable sort then gives the start order.
  std::stable_sort(fSortList.begin(), fSortList.end(),
                   [](PSkiRacerRecord a, PSkiRacerRecord b) { return a->srStartNumber < b->srStartNumber; });
  // Start numbers become 1..n in that order; e.g. 5, 9, 12 become 1, 2, 3. Any change sets
  // fRenumbered.
  for (size_t i = 0; i < fSortList.size(); ++i) {
    const auto n = static_cast<SkierRange>(i + 1);
    if (fSortList[i]->srStartNumber != n) fRenumbered = true;
    fSortList[i]->srStartNumber = n;
    fSortList[i]->srStartNums[0] = n;
  }
}

// Lists each issue that occurred after the count line.
QString TXMLSkiFile::ImportMessage() const {
  QString text = CountText(TMsg::XmlImportDone, Count(), fHiddenCount);
  if (fNoBibNum || fNoStartNum || fRenumbered) {
    text += MsgText(TMsg::XmlImportIssues);
    if (fNoBibNum) text += MsgText(TMsg::XmlIssueNoBib);
    if (fNoStartNum) text += MsgText(TMsg::XmlIssueNoStartNum);
    if (fRenumbered) text += MsgText(TMsg::XmlIssueRenumbered);
  }
  return text;
}

TMsgType TXMLSkiFile::ImportMessageType() const {
  // Any import issue turns the message into a warning.
  return fNoBibNum || fNoStartNum || fRenumbered ? TMsgType::Warning : TMsgType::Information;
}

// ---- filling from the event and writing

void TXMLSkiFile::SaveRaceData(const QString& destFile, TSkiRacerDB& event, bool results) {
  Clear();
  fEntries.RaceInfo() = event.FISRaceInfo();
  const TRaceState state = event.RaceState();
  try {
    for (int run = 1; run <= kRunCount; ++run) {
      // The event is switched to each run so that its forerunner entries are that run's. The saved
      // state is put back on any exception and after the loop.
      event.SetTempRaceState(run == 1 ? rsRun1 : rsRun2);
      for (int i = event.FirstForerunnerIndex(); i <= event.LastForerunnerIndex(); ++i) {
        SetForerunner(i, run, event.GetForerunnerEntry(i));
      }
    }
  } catch (...) {
    event.SetTempRaceState(state);
    throw;
  }
  event.SetTempRaceState(state);
  const int count = event.NumberOfRacers();
  // The event numbers its racers from 1.
  for (int i = 1; i <= count; ++i) AddRacer(event.GetRaceEntry(i));
  if (results) {
    SaveXMLResultsFile(destFile);
  } else {
    // The destination is also the source, so an existing file is updated in place.
    SaveXMLFile(destFile, destFile, RaceInfo().friRaceInfo.riRaceGender);
  }
}

void TXMLSkiFile::SaveRaceData(const QString& destFile, TSkiRacerStream& event, bool results) {
  SaveRaceData(destFile, event.SkiRacerDB(), results);
}

void TXMLSkiFile::SaveXMLFile(const QString& srcName, const QString& destName, TGender gender) {
  // Refuses an unsupported race before the document is touched.
  CheckNatFISRace(RaceInfo().friRaceInfo);
  const char* genderName = GenderElementName(gender);
  if (!genderName) throw EXMLSkiFile(TMsg::XmlBothGenders);
  TResetDocument resetDocument{fXMLDocument};
  fXMLDocument.reset();
  // An empty file is a new one; anything else must be a NatFIS file.
  const QFileInfo source(srcName);
  // A non-empty existing file is loaded and updated, so elements this writer leaves alone, such as
  // the other gender's part, remain.
  if (!srcName.isEmpty() && source.exists() && source.size() > 0) LoadXMLDocument(fXMLDocument, srcName, kNatFISRoot);
  pugi::xml_node root = fXMLDocument.document_element();
  if (!root) root = fXMLDocument.append_child(kNatFISRoot);

  // Visible racers first, each part in start order.
  TRacerRefList order;
  // Only racers of the written gender go in: visible ones first, and each group in start number
  // order.
  for (PSkiRacerRecord r : fSortList) {
    if (r->srGender == gender) order.push_back(r);
  }
  std::stable_sort(order.begin(), order.end(), [](PSkiRacerRecord a, PSkiRacerRecord b) {
    if (a->srIsHidden != b->srIsHidden) return !a->srIsHidden;
    return a->srStartNumber < b->srStartNumber;
  });
  const auto hidden = std::count_if(order.begin(), order.end(), [](PSkiRacerRecord r) { return r->srIsHidden; });

  SetValue(root, "CurrentSex", QString::fromLatin1(genderName));
  pugi::xml_node part = EnsureElement(root, genderName);
  // NumberComps counts visible racers only, although hidden ones are also written.
  SetValue(part, "NumberComps", static_cast<int64_t>(order.size()) - hidden);
  WriteHeader(EnsureElement(part, "Header"));
  WriteOfficials(EnsureElement(part, "Officials"));
  WriteRunData(EnsureElement(part, "RunData1"), 1);
  WriteRunData(EnsureElement(part, "RunData2"), 2);
  WriteFFactors(EnsureElement(part, "FFactors"), gender);
  // Every old Comp element is removed, so the racers written are exactly those in order.
  RemoveElement(part, "Comp");
  for (PSkiRacerRecord r : order) WriteComp(part.append_child("Comp"), *r);

  SaveXMLDocument(fXMLDocument, destName, 2);
  // The counts are set after a successful save, and ExportMessage reports them.
  fExported = static_cast<int>(order.size());
  fExportedHidden = static_cast<int>(hidden);
  Prompt().Show(TMsgType::Information, ExportMessage());
}

QString TXMLSkiFile::ExportMessage() const {
  return CountText(TMsg::XmlExportDone, fExported, fExportedHidden);
}

void TXMLSkiFile::WriteHeader(pugi::xml_node h) const {
  const TFISRaceInfoRecord& info = RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  const TRaceLevel level = ri.RaceLevel();
  const bool national = IsUSSALevel(level);
  SetUpperOrRemove(h, "Country", ri.GetCountry());
  SetUpperOrRemove(h, "GoverningBody", ri.GetGoverningBody());
  SetUpperOrRemove(h, "LGB", ri.GetGoverningAbbr());
  SetUpperOrRemove(h, "ClubName", ri.GetClub());
  SetUpperOrRemove(h, "SkiAreaName", ri.GetSkiArea());
  SetUpperOrRemove(h, "Division", ri.GetDivision());
  SetUpperOrRemove(h, "State", ri.GetState());
  SetUpperOrRemove(h, "TimingEquipment", ri.GetTimer());
  SetUpperOrRemove(h, "RaceName", ri.GetRaceName());
  SetUpperOrRemove(h, "USSARaceCode", ri.GetUSSACode());
  // A race date of zero or below is written as today.
  const TDateTime date = ri.riRaceDate > 0 ? ri.riRaceDate : DateToDateTime(QDate::currentDate());
  SetValue(h, "RaceDate", DayNumber(date));
  SetValue(h, "RaceType", static_cast<int64_t>(XMLRaceTypeCode(ri.riRaceType)));
  SetValue(h, "RaceLevel", XMLRaceLevelLetter(level));
  SetIntOrRemove(h, "RaceFee", Hundredths(ri.riRaceFee), 0);
  SetUpperOrRemove(h, "RaceLocation", ri.GetCourseName());
  // -1 means none and removes the element; any other value outside 0..9999 is written as 0, e.g.
  // 12000 becomes 0.
  const auto metres = [&h](const char* name, int64_t v) {
    if (v != -1 && (v < 0 || v > 9999)) v = 0;
    SetIntOrRemove(h, name, v, -1);
  };
  metres("StartElev", ri.riStartElevation);
  metres("FinishElev", ri.riFinishElevation);
  // The unsigned none value of the course length maps to -1, which removes the element.
  metres("CrsLength", info.friCrsLength == kNoCrsLength ? -1 : info.friCrsLength);
  SetUpperOrRemove(h, "Weather", info.GetWeather());
  SetUpperOrRemove(h, "Snow", info.GetSnow());
  SetIntOrRemove(h, "StartTemp", info.friTempStart, kNoTemperature);
  SetIntOrRemove(h, "FinishTemp", info.friTempFinish, kNoTemperature);
  SetValue(h, "NumRuns", static_cast<int64_t>(XMLRaceTypeRuns(ri.riRaceType)));
  SetUpperOrRemove(h, "FisRaceCode", ri.GetFISCode());
  SetIntOrRemove(h, "NumInTopSeed", info.friTopSeed, 0);
  SetIntOrRemove(h, "NumToReverse", ri.riBibboSeed, 0);
  SetYesNo(h, "ScoredRace", ri.riScored, false);
  const char* applied = national ? "USSAAppPenalty" : "FISAppPenalty";
  // Only a positive applied penalty below the upper limit is written; any other value removes the
  // element.
  if (info.friApplied > Currency() && info.friApplied < Currency::FromRaw(9'999'900)) {
    SetValue(h, applied, Hundredths(info.friApplied));
  } else {
    RemoveElement(h, applied);
  }
  SetIntOrRemove(h, "NumQual2ndRun", ri.riRun2Count, 0);
  // A national level writes no correction value; a FIS level always writes its hundredths.
  if (national) {
    RemoveElement(h, "CorrectionValue");
  } else {
    SetValue(h, "CorrectionValue", Hundredths(info.friZValue));
  }
}

void TXMLSkiFile::WriteOfficials(pugi::xml_node officials) const {
  const TFISRaceInfoRecord& info = RaceInfo();
  for (const TOfficialElement& o : kOfficials) {
    const TOfficialInfoRecord& official = info.*o.field;
    const QString name = official.GetName().trimmed();
    // An official with a blank name loses the element.
    if (name.isEmpty()) {
      RemoveElement(officials, o.element);
    } else {
      pugi::xml_node e = EnsureElement(officials, o.element);
      SetTextOrRemove(e, "Name", FittedName(name));
      SetUpperOrRemove(e, "USSANum", official.GetUSSANum());
    }
    // The TD's FIS number is written whether or not the TD has a name.
    if (o.field == &TFISRaceInfoRecord::friTD) SetUpperOrRemove(officials, "TDFISNumber", official.GetFISNum());
  }
  SetTextOrRemove(officials, "PacketAssemblerPhone", info.GetPacketPhone().trimmed());
}

void TXMLSkiFile::WriteRunData(pugi::xml_node runData, int run) const {
  const TFISRaceInfoRecord& info = RaceInfo();
  const TForerunnerArray& forerunners = fForerunners[static_cast<size_t>(run - 1)];
  // Five forerunner slots are written per run; a blank name removes the slot's element.
  for (int slot = 0; slot < 5; ++slot) {
    const QByteArray element = Numbered("Forunner", slot + 1);
    const QString name = forerunners[static_cast<size_t>(slot)].GetName().trimmed();
    if (name.isEmpty()) {
      RemoveElement(runData, element.constData());
    } else {
      SetTextOrRemove(EnsureElement(runData, element.constData()), "Name", FittedName(name));
    }
  }
  if (run == 1) {
    const QString homologation = info.friRaceInfo.GetCourseHomologation().trimmed();
    // An empty homologation leaves any existing element as it is.
    if (!homologation.isEmpty()) SetValue(runData, "Homologation", homologation.toUpper());
  }
  const TRaceRunDataRecord& data = info.friRunData[static_cast<size_t>(run - 1)];
  // A run without a planned start time has no element (never a negative count).
  if (data.rrdStartTime >= 0) {
    SetIntOrRemove(runData, "StartTime", TimeOfDaySeconds(data.rrdStartTime), 0);
  } else {
    RemoveElement(runData, "StartTime");
  }
  // -1 means none and removes the element; any other value outside 1..99 is written as 1.
  const auto count = [&runData](const char* name, int64_t v) {
    if (v != -1 && (v < 1 || v > 99)) v = 1;
    SetIntOrRemove(runData, name, v, -1);
  };
  count("NumGates", data.rrdGates);
  count("NumDirChanges", data.rrdTurns);
}

void TXMLSkiFile::WriteFFactors(pugi::xml_node factors, TGender gender) const {
  const TFISRaceInfoRecord& info = RaceInfo();
  const TSkiRaceInfoRecord& ri = info.friRaceInfo;
  const TRaceLevel level = ri.RaceLevel();
  const int n = DisciplineNumber(GetPointsType(ri.riRaceType));
  SetIntOrRemove(factors, Numbered("FNumber", n).constData(), info.friFValue, -1);
  // The maximum seed points are always written under the level's element name for the discipline.
  SetValue(factors, Numbered(IsUSSALevel(level) ? "USSAMaxSeed" : "FISMaxSeed", n).constData(),
           static_cast<int64_t>(info.friMaxSeedPts));
  // The category adder is written only for a level that has an element and a value in 0..20;
  // otherwise an existing element is left.
  if (const char* element = CategoryAdderElement(level); element && info.friCatAdder >= 0 && info.friCatAdder <= 20) {
    SetValue(factors, element, static_cast<int64_t>(info.friCatAdder));
  }
  const bool men = gender == Men;
  // List names are written without their extension and with ".CSV" added, as ListFileName gives
  // them.
  SetTextOrRemove(factors, men ? "SeedListUsed1" : "SeedListUsed2", ListFileName(info.GetUSSAList()));
  SetTextOrRemove(factors, men ? "SeedListUsed3" : "SeedListUsed4", ListFileName(info.GetFISList()));
}

void TXMLSkiFile::WriteComp(pugi::xml_node comp, const TSkiRacerRecord& r) const {
  SetTextOrRemove(comp, "Bib", r.GetBib().trimmed());
  SetTextOrRemove(comp, "Name", r.GetName());
  // The start number written is srStartNums[0], which FillGaps keeps equal to srStartNumber on
  // import.
  SetValue(comp, "StartNumber", static_cast<int64_t>(r.srStartNums[0]));
  SetTextOrRemove(comp, "USSANumber", r.GetUSSANum());
  SetTextOrRemove(comp, "FISNumber", r.GetFISNum());
  SetTextOrRemove(comp, "CompClass", r.GetAgeClass());
  SetTextOrRemove(comp, "Team", r.GetNation());
  SetValue(comp, "YearOfBirth", static_cast<int64_t>(r.srYearOfBirth));
  for (int d = 0; d < 6; ++d) {
    SetValue(comp, Numbered("UssaPoints", d + 1).constData(), PointsHundredths(r.srUSSAPoints[kPointsOfDiscipline[d]]));
  }
  for (int d = 0; d < 6; ++d) {
    SetValue(comp, Numbered("FisPoints", d + 1).constData(), PointsHundredths(r.srFISPoints[kPointsOfDiscipline[d]]));
  }
  SetIntOrRemove(comp, "AmountPaid", Hundredths(r.srAmtPaid), -100);
  SetTextOrRemove(comp, "Notes", r.GetNote());
  SetYesNo(comp, "SnowSeed", r.srSnowSeed, false);
  SetTextOrRemove(comp, "ClubQuota", r.GetTeam());
  int dsqRun = 0;
  // Finds the first DSQ run, so that only that run's element carries the gate and rule.
  for (int run = 1; run <= kRunCount && r.srRunTime && dsqRun == 0; ++run) {
    if (r.srRunTime->GetRacerState(run) == TRacerState::DSQ) dsqRun = run;
  }
  WriteRun(comp, "Time1", 1, r, dsqRun);
  WriteRun(comp, "Time2", 2, r, dsqRun);
  SetYesNo(comp, "Hidden", r.srIsHidden, false);
}

// ---- the race held

void TXMLSkiFile::AddRacer(const TSkiRacerRecord& racer) {
  // fSortList keeps the address of the record stored in fEntries, not that of the argument.
  TSkiRacerRecord& copy = fEntries.Add(racer);
  fSortList.push_back(&copy);
  if (copy.srIsHidden) ++fHiddenCount;
}

TSkiRacerRecord TXMLSkiFile::GetForerunner(int index, int run) const {
  // Forerunner indexes are 0-based and runs are 1-based.
  GL_ASSERT(index >= 0 && index < kForerunnerCount && run >= 1 && run <= kRecordRuns);
  return fForerunners[static_cast<size_t>(run - 1)][static_cast<size_t>(index)];
}

void TXMLSkiFile::SetForerunner(int index, int run, const TSkiRacerRecord& racer) {
  GL_ASSERT(index >= 0 && index < kForerunnerCount && run >= 1 && run <= kRecordRuns);
  TSkiRacerRecord& slot = fForerunners[static_cast<size_t>(run - 1)][static_cast<size_t>(index)];
  slot = racer;
  slot.srRunTime = nullptr;  // the times are not the object's to keep
}

TSkiRacerRecord TXMLSkiFile::GetRacerEntry(int index) const {
  if (fSortList.empty()) throw EXMLSkiFile(TMsg::XmlNoEntries);
  // Indexes here are 0-based positions in fSortList, unlike the event's 1-based racer numbers.
  if (index < 0 || index >= Count()) throw EXMLSkiFile(TMsg::XmlIndexRange);
  return *fSortList[static_cast<size_t>(index)];
}

TSkiRacerRecord TXMLSkiFile::GetSkiRacer(const QString& bib) const {
  if (fSortList.empty()) throw EXMLSkiFile(TMsg::XmlNoEntries);
  for (PSkiRacerRecord r : fSortList) {
    // Returns the first racer whose bib text matches exactly, without trimming.
    if (r->GetBib() == bib) return *r;
  }
  throw EXMLSkiFile(TMsg::XmlBibNotFound);
}

// ---- export

namespace {

void CheckDestFile(const QString& destFile) {
  // A blank or relative path is refused before any document work starts.
  if (destFile.trimmed().isEmpty()) throw EXMLSkiFile(TMsg::XmlBlankFileName);
  if (!QFileInfo(destFile).isAbsolute()) throw EXMLSkiFile(TMsg::XmlLinkNotAbsolute, {destFile});
}

}  // namespace

void ExportRaceXML(const QString& destFile, TSkiRacerDB& event, bool results) {
  if (results) {
    ExportResultsXML(destFile, event);
    return;
  }
  // Results exports take the other branch and return their summary; this path only writes the
  // entry file.
  CheckDestFile(destFile);
  pugi::xml_document doc;
  TXMLSkiFile file(doc);
  file.SaveRaceData(destFile, event, false);
}

TResultsSummary ExportResultsXML(const QString& destFile, TSkiRacerDB& event) {
  CheckDestFile(destFile);
  pugi::xml_document doc;
  TXMLSkiFile file(doc);
  // The summary is read after the save, which fills it.
  file.SaveRaceData(destFile, event, true);
  return file.ResultsSummary();
}

void ExportRaceXML(const QString& destFile, TSkiRacerStream& event, bool results) {
  // A stream exports through the racer database it holds.
  ExportRaceXML(destFile, event.SkiRacerDB(), results);
}
