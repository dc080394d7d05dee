/*
 * Converts between race data and the XML file's conventions. Setters write a value, or remove the
 * element when the value equals its default or sentinel. Readers parse text loosely and fall back
 * to defaults. Fixed-point and day-fraction values are rounded half to even into the file's
 * integer units, and lookup tables map race types, levels, genders and run states to file codes
 * and back.
 */
#include "scoring/xmlfiles/XMLConventions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/Assert.h"
#include "eventdata/RaceTypes.h"

namespace {

struct TTypeCode {
  int code;
  int runs;
  const char* discipline;
};

// Indexed by TRaceType; cross-country and jump have no code (0).
constexpr std::array<TTypeCode, kRaceTypeCount> kTypeCodes{{
    {1, 1, "DH"},  // OneRunDownhill
    {3, 2, "GS"},  // TwoRunGS
    {2, 2, "SL"},  // TwoRunSL
    {4, 1, "SG"},  // OneRunSG
    {1, 2, "DH"},  // TwoRunDownhill
    {3, 1, "GS"},  // OneRunGS
    {2, 1, "SL"},  // OneRunSL
    {5, 2, "SC"},  // AlpineCombined
    {6, 1, ""},    // OneRunKinderK
    {6, 2, ""},    // TwoRunKinderK
    {0, 0, ""},    // CrossCountry
    {0, 0, ""},    // Jump
}};

// Code (1..6) and runs (1..2) back to the race type.
constexpr TRaceType kTypeOfCode[6][2] = {
    {OneRunDownhill, TwoRunDownhill}, {OneRunSL, TwoRunSL},         {OneRunGS, TwoRunGS},
    {OneRunSG, TwoRunGS},             {TwoRunGS, AlpineCombined},   {OneRunKinderK, TwoRunKinderK},
};

struct TLevelCode {
  const char* letter;
  const char* adderElement;
  int fixedAdder;
  const char* category;
};

// Indexed by TRaceLevel.
constexpr std::array<TLevelCode, kRaceLevelCount> kLevelCodes{{
    {"U", nullptr, -1, "NAT"},
    {"W", nullptr, 0, "WC"},
    {"A", "CategoryAdder1", 0, "NAC"},
    {"C", "CategoryAdder2", 0, "NC"},
    {"N", nullptr, 3, "UNI"},
    {"F", "CategoryAdder3", 0, "FIS"},
    {"F", nullptr, 13, "ENL"},
}};

// Indexed by TRacePoints.
constexpr std::array<int, kRacePointsCount> kDisciplineNumbers{1, 3, 2, 4, 5, 6, 0};

QByteArray Utf8(const QString& text) {
  return text.toUtf8();
}

}  // namespace

// ---- setting values

pugi::xml_node EnsureElement(pugi::xml_node parent, const char* name) {
  // The first child of that name is reused, so repeated calls overwrite one element rather than
  // adding more.
  pugi::xml_node child = parent.child(name);
  return child ? child : parent.append_child(name);
}

// Removes every child of that name, not only the first.
void RemoveElement(pugi::xml_node parent, const char* name) {
  while (pugi::xml_node child = parent.child(name)) parent.remove_child(child);
}

void SetValue(pugi::xml_node parent, const char* name, const QString& text) {
  EnsureElement(parent, name).text().set(Utf8(text).constData());
}

void SetValue(pugi::xml_node parent, const char* name, int64_t value) {
  // buf holds the longest int64 (20 characters); the last byte is kept out of to_chars' range for
  // the terminator.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, value);
  *res.ptr = '\0';
  EnsureElement(parent, name).text().set(buf);
}

// An empty string removes the element instead of writing an empty one.
void SetTextOrRemove(pugi::xml_node parent, const char* name, const QString& text) {
  if (text.isEmpty()) {
    RemoveElement(parent, name);
  } else {
    SetValue(parent, name, text);
  }
}

void SetUpperOrRemove(pugi::xml_node parent, const char* name, const QString& text) {
  // The text is trimmed and upper-cased first, so whitespace-only text also removes the element.
  SetTextOrRemove(parent, name, text.trimmed().toUpper());
}

// The sentinel means no value: with a sentinel of -1, a value of -1 leaves no element.
void SetIntOrRemove(pugi::xml_node parent, const char* name, int64_t value, int64_t sentinel) {
  if (value == sentinel) {
    RemoveElement(parent, name);
  } else {
    SetValue(parent, name, value);
  }
}

void SetYesNo(pugi::xml_node parent, const char* name, bool value, bool defaultValue) {
  // The default is never written; only the other value appears, as Y or N.
  if (value == defaultValue) {
    RemoveElement(parent, name);
  } else {
    SetValue(parent, name, QString::fromLatin1(value ? "Y" : "N"));
  }
}

// ---- reading values

QString ChildText(pugi::xml_node parent, const char* name) {
  return QString::fromUtf8(parent.child(name).text().get());
}

// Surrounding blanks are skipped and one leading + is allowed, since from_chars accepts only a
// minus sign. " +42 " gives 42; "+-4", "", "12a" and values out of int64 range give no value.
std::optional<int64_t> NodeInt(pugi::xml_node node) {
  const char* s = node.text().get();
  const char* end = s + std::strlen(s);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (s < end && blank(*s)) ++s;
  while (end > s && blank(end[-1])) --end;
  if (s < end && *s == '+') {
    ++s;
    if (s < end && (*s == '-' || *s == '+')) return std::nullopt;
  }
  if (s == end) return std::nullopt;
  int64_t v = 0;
  const auto res = std::from_chars(s, end, v);
  if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
  return v;
}

std::optional<int64_t> ChildInt(pugi::xml_node parent, const char* name) {
  const pugi::xml_node child = parent.child(name);
  if (!child) return std::nullopt;
  return NodeInt(child);
}

bool NodeYesNo(pugi::xml_node node, bool defaultValue) {
  if (!node) return defaultValue;
  // Y and N match case-insensitively after trimming; any other text, or a missing node, gives
  // defaultValue.
  const QString t = QString::fromUtf8(node.text().get()).trimmed();
  if (t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) return false;
  return defaultValue;
}

bool ChildYesNo(pugi::xml_node parent, const char* name, bool defaultValue) {
  return NodeYesNo(parent.child(name), defaultValue);
}

// ---- number forms

int64_t RoundHalfEven(double value) {
  const double whole = std::floor(value);
  const double diff = value - whole;
  auto n = static_cast<int64_t>(whole);
  if (diff > 0.5 || (diff == 0.5 && (n % 2 != 0))) ++n;
  return n;
}

int64_t Hundredths(Currency value) {
  // 1/10 000 to 1/100: the remainder decides, a remainder of exactly 50 goes to the even one.
  const int64_t raw = value.Raw();
  // Division truncates toward zero, so a negative remainder is moved into 0..99 and q lowered by
  // one. Raw -150: q -1, r -50 becomes r 50, q -2; q is even, so -2. Raw 12350: q 123 is odd, so
  // the result is 124.
  int64_t q = raw / 100;
  int64_t r = raw % 100;
  if (r < 0) {
    r += 100;
    --q;
  }
  if (r > 50 || (r == 50 && (q % 2 != 0))) ++q;
  return q;
}

Currency FromHundredths(int64_t hundredths) {
  return Currency::FromRaw(hundredths * 100);
}

int64_t DayNumber(TDateTime date) {
  // floor keeps times before day 0 on the earlier day: -0.25 gives -1.
  return static_cast<int64_t>(std::floor(date));
}

int64_t TimeOfDayMicros(TDateTime time) {
  // There are 86 400 000 000 microseconds per day, and the product is rounded half to even.
  return RoundHalfEven(time * 86'400'000'000.0);
}

int64_t TimeOfDaySeconds(TDateTime time) {
  return RoundHalfEven(time * 86'400.0);
}

// ---- code tables

bool HasXMLRaceType(TRaceType type) {
  // Only types with a nonzero code have an XML form; in the table, that is every type except
  // cross-country and jump.
  return type < kRaceTypeCount && kTypeCodes[type].code != 0;
}

int XMLRaceTypeCode(TRaceType type) {
  GL_ASSERT(HasXMLRaceType(type));
  return kTypeCodes[type].code;
}

int XMLRaceTypeRuns(TRaceType type) {
  GL_ASSERT(HasXMLRaceType(type));
  return kTypeCodes[type].runs;
}

TRaceType RaceTypeFromXML(std::optional<int64_t> code, std::optional<int64_t> runs) {
  // A missing code reads as 1 and missing runs as 0. So missing runs always give TwoRunGS, as does
  // a code outside 1..6 or a run count outside 1..2.
  const int64_t c = code.value_or(1);
  const int64_t r = runs.value_or(0);
  if (c < 1 || c > 6 || r < 1 || r > 2) return TwoRunGS;
  return kTypeOfCode[c - 1][r - 1];
}

QString XMLDiscipline(TRaceType type) {
  GL_ASSERT(type < kRaceTypeCount);
  return QString::fromLatin1(kTypeCodes[type].discipline);
}

int DisciplineNumber(TRacePoints points) {
  GL_ASSERT(points < kRacePointsCount);
  return kDisciplineNumbers[points];
}

QString XMLRaceLevelLetter(TRaceLevel level) {
  GL_ASSERT(level < kRaceLevelCount);
  return QString::fromLatin1(kLevelCodes[level].letter);
}

TRaceLevel RaceLevelFromXML(const QString& letter) {
  const QString t = letter.trimmed().toUpper();
  // Letters are compared trimmed and upper-cased. Where two levels in the searched range share a
  // letter, the earlier one wins; a letter that none of them has gives rlUSSA.
  for (int l = rlWorldCup; l <= rlJuniors; ++l) {
    if (t == QLatin1String(kLevelCodes[l].letter)) return static_cast<TRaceLevel>(l);
  }
  return rlUSSA;
}

const char* CategoryAdderElement(TRaceLevel level) {
  GL_ASSERT(level < kRaceLevelCount);
  return kLevelCodes[level].adderElement;
}

int FixedCategoryAdder(TRaceLevel level) {
  GL_ASSERT(level < kRaceLevelCount);
  return kLevelCodes[level].fixedAdder;
}

QString XMLCategory(TRaceLevel level) {
  GL_ASSERT(level < kRaceLevelCount);
  return QString::fromLatin1(kLevelCodes[level].category);
}

QString XMLGenderLetter(TGender gender) {
  switch (gender) {
    case Women:
      return QStringLiteral("L");
    case Men:
      return QStringLiteral("M");
    case Both:
      return QStringLiteral("B");
  }
  GL_ASSERT(false);
  return QString();
}

const char* GenderElementName(TGender gender) {
  switch (gender) {
    case Women:
      return "Women";
    case Men:
      return "Men";
    case Both:
      break;
  }
  // Both has no element name, so nullptr is returned.
  return nullptr;
}

// HandEntry writes 1 like Timed, so it reads back as Timed; any state not listed writes 0.
int RunStatusCode(TRacerState state) {
  switch (state) {
    case TRacerState::Timed:
    case TRacerState::HandEntry:
      return 1;
    case TRacerState::DNF:
      return 2;
    case TRacerState::DSQ:
      return 4;
    default:
      return 0;
  }
}

TRacerState RunStateFromCode(std::optional<int64_t> code) {
  // A missing code, 0 or any unknown code reads as DNS.
  switch (code.value_or(0)) {
    case 1:
      return TRacerState::Timed;
    case 2:
      return TRacerState::DNF;
    case 4:
      return TRacerState::DSQ;
    default:
      return TRacerState::DNS;
  }
}
