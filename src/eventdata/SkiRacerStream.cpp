/*
 * Wraps the event database in a handle that either owns a TSkiRacerDB or borrows the shared one,
 * and keeps a copy of the current race info. Most writes go through the database and then reread
 * the race info, so the copy, the run-time digits rule and the officials' nations stay in step
 * with the file; some setters patch a single field of the copy instead. The file also keeps
 * process-wide bib settings: an excluded-bib list parsed from text and a first-bib text, which the
 * next-bib functions read. Name helpers split names written "Last, First (CODE)" or "J. Last", fit
 * them to a width and lay out officials' lines. A handle borrowed through Instance must go back
 * through ReleaseInstance, which also releases the shared database.
 */
#include "eventdata/SkiRacerStream.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/Assert.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Prompt.h"
#include "eventdata/EventFile.h"
#include "eventdata/Schema.h"
#include "eventdata/TimeClass.h"

namespace {

// A function-local static: ParseExcludedBibs fills this one list and Excluded reads it, for every
// caller.
std::vector<TExcludedBib>& ExcludedList() {
  static std::vector<TExcludedBib> list;
  return list;
}

QString& FirstBibText() {
  static QString text = QStringLiteral("1");
  return text;
}

TExcludedBibsResult Failure(int position, TMsg msg) {
  // Only the too-large message gets kMaxBib filled in; the others are plain message texts.
  return {false, position, msg == TMsg::RacerListBibTooLarge ? FormatMsg(msg, {kMaxBib}) : MsgText(msg)};
}

// Whether bib i is excluded; after a range, i is the range's end.
bool Excluded(int& i) {
  // A single bib must match exactly. A range needs both ends above 0 and may be written in either
  // order, so 20-10 covers 10 through 20.
  for (const TExcludedBib& e : ExcludedList()) {
    if (!e.Range) {
      if (e.First == i) return true;
    } else if (e.First > 0 && e.Last > 0) {
      const int lo = std::min(e.First, e.Last), hi = std::max(e.First, e.Last);
      if (i >= lo && i <= hi) {
        i = hi;
        return true;
      }
    }
  }
  return false;
}

// Walks up from bib + 1, skipping excluded bibs. The 64-bit counter keeps bib + 1 from
// overflowing. With "5-8, 10" excluded, the walk after 4 tries 5, jumps past the range end 8, and
// returns "9". It throws once the walk passes kMaxBib.
QString NextBibAfter(int64_t bib) {
  int64_t i = bib + 1;
  while (i >= INT32_MIN && i <= kMaxBib) {
    int probe = static_cast<int>(i);
    if (!Excluded(probe)) break;
    i = int64_t{probe} + 1;
  }
  if (i > kMaxBib) throw ENextBib(TMsg::RacerListBibOutOfRange, {static_cast<int>(std::min<int64_t>(i, INT32_MAX))});
  return QString::number(i);
}

std::optional<int64_t> BibNumber(const QString& text) {
  return ParseInt(QStringView(text).trimmed());
}

}  // namespace

// A state machine over the text, with one blank appended so the last number gets closed. State 0
// skips blanks, state 1 needs a digit, state 2 reads digits until a blank, a comma or '-', and
// state 3 allows only blanks or a comma. For "3, 7-9" it yields {3,3,single} and {7,9,range}. A
// failure reports its character position counted from 1.
TExcludedBibsResult ParseExcludedBibs(const QString& text) {
  std::vector<TExcludedBib>& list = ExcludedList();
  list.clear();
  const QString scan = text + u' ';
  int state = 0;
  int number = 0;
  bool rangeOpen = false;
  for (int k = 0; k < scan.size();) {
    const QChar c = scan.at(k);
    const int position = k + 1;
    switch (state) {
      case 0:
        if (c == u' ') {
          ++k;
        } else {
          state = 1;
        }
        break;
      case 1:
        // isDigit also accepts other Unicode digits; the code-unit test keeps only '0' to '9'.
        if (!c.isDigit() || c.unicode() > u'9') return Failure(position, TMsg::RacerListExpectedDigit);
        number = c.unicode() - u'0';
        state = 2;
        ++k;
        break;
      case 2:
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
          number = number * 10 + (c.unicode() - u'0');
          // The check runs after every digit, so the position reported is the digit that pushed
          // the value past kMaxBib.
          if (number > kMaxBib) return Failure(position, TMsg::RacerListBibTooLarge);
        } else if (c == u' ' || c == u',') {
          if (rangeOpen) {
            list.back().Last = number;
            list.back().Range = true;
            rangeOpen = false;
          } else {
            list.push_back({number, number, false});
          }
          state = c == u',' ? 0 : 3;
        } else if (c == u'-' && !rangeOpen) {
          list.push_back({number, number, false});
          rangeOpen = true;
          state = 1;
        } else {
          return Failure(position, TMsg::RacerListInvalidCharacter);
        }
        ++k;
        break;
      default:  // 3: after a number and blanks
        if (c == u',') {
          state = 0;
        } else if (c != u' ') {
          return Failure(position, TMsg::RacerListCommaExpected);
        }
        ++k;
        break;
    }
  }
  return {};
}

const std::vector<TExcludedBib>& ExcludedBibs() {
  return ExcludedList();
}

void ClearExcludedBibs() {
  ExcludedList().clear();
}

QString FirstBibSetting() {
  return FirstBibText();
}

void SetFirstBibSetting(const QString& text) {
  FirstBibText() = text;
}

QString NextBib(const QString& bib) {
  const std::optional<int64_t> n = BibNumber(bib);
  // Text that is not a number gives the first-bib setting. Otherwise the next bib that is not
  // excluded is returned.
  if (!n) return FirstBibSetting();
  return NextBibAfter(*n);
}

QString NextBibFromGrid(const QStringList& bibs) {
  // The search starts one below the first bib, or at 0 when the setting is not a number. So with
  // the first bib "1" and the grid {"3", "x", "12"}, m becomes 12 and the result is "13".
  int64_t m = BibNumber(FirstBibSetting()).value_or(1) - 1;
  for (const QString& b : bibs) {
    if (const std::optional<int64_t> n = BibNumber(b)) m = std::max(m, *n);
  }
  return NextBibAfter(m);
}

// Returns the text between the first '(' and the first ')' when it is 2 or 3 characters long and
// has no blank; "Smith (USA)" gives "USA".
QString NameCountryCode(const QString& name) {
  const qsizetype open = name.indexOf(u'(');
  const qsizetype close = name.indexOf(u')');
  if (open < 0 || close < open) return {};
  const QString code = name.mid(open + 1, close - open - 1);
  if (code.size() < 2 || code.size() > 3 || code.contains(u' ')) return {};
  return code;
}

QString StripNameCountry(const QString& name) {
  const QString code = NameCountryCode(name);
  if (code.isEmpty()) return name.trimmed();
  QString s = name;
  // Removes the code and both parentheses at the first '(', the same position NameCountryCode
  // read.
  s.remove(s.indexOf(u'('), code.size() + 2);
  return s.trimmed();
}

namespace {

// "J. " at the start of a name written initial first.
bool HasInitial(const QString& trimmed) {
  // Needs a dot as the second character and at least five characters.
  return trimmed.size() >= 5 && trimmed.at(1) == u'.';
}

}  // namespace

// An initial-first name gives its initial and dot, or empty when it has none. Otherwise the result
// is the part after the comma without a country code, or the whole name when there is no comma.
QString NameFirstPart(const QString& name, bool initialFirst) {
  const QString t = name.trimmed();
  if (initialFirst) return HasInitial(t) ? t.left(2) : QString();
  const qsizetype comma = t.indexOf(u',');
  if (comma < 0) return t;
  return StripNameCountry(t.mid(comma + 1));
}

QString NameLastPart(const QString& name, bool initialFirst) {
  const QString t = StripNameCountry(name);
  if (initialFirst) return HasInitial(t) ? t.mid(2).trimmed() : t;
  const qsizetype comma = t.indexOf(u',');
  if (comma < 0) return t;
  // A leading comma means the name has no last part before it, so the text after the comma is
  // used.
  if (comma == 0) return StripNameCountry(t.mid(1));
  return t.left(comma).trimmed();
}

// A name shorter than width comes back unchanged. Otherwise it is rebuilt as "Last, First", cut
// and padded to leave room for "(CODE)" at the end. With width 12, "Smith, John (USA)" gives
// "Smith, " plus "(USA)". A rebuilt name longer than the original is dropped in favour of the
// original.
QString FitNameToWidth(const QString& name, bool initialFirst, int width) {
  if (name.size() < width) return name;
  const QString code = NameCountryCode(name);
  const QString last = NameLastPart(name, initialFirst);
  const QString first = NameFirstPart(name, initialFirst);
  // A name of one part is not written twice.
  const bool onePart = first.isEmpty() || (!initialFirst && !name.contains(u','));
  const QString core = onePart ? last : last + QStringLiteral(", ") + first;
  const QString trailer = code.isEmpty() ? QString() : u'(' + code + u')';
  const int room = std::max(0, width - static_cast<int>(trailer.size()));
  const QString result = core.left(room).leftJustified(room) + trailer;
  return result.size() > name.size() ? name : result;
}

QString FitNameToWidthAuto(const QString& name, int width) {
  // A comma at index 1 or later selects last-name-first. Without one, the name is treated as
  // initial-first.
  return FitNameToWidth(name, name.indexOf(u',', 1) < 0, width);
}

// Raises the first letter of the text and each letter after a blank or hyphen, and lowers the
// rest, so "o'neil-SMITH" becomes "O'neil-Smith".
QString ProperCase(const QString& text) {
  QString s = text;
  bool start = true;
  for (QChar& c : s) {
    if (c.isLetter()) {
      c = start ? c.toUpper() : c.toLower();
      start = false;
    } else {
      start = c == u' ' || c == u'-';
    }
  }
  return s;
}

QString FormatOfficial(const QString& text, const QString& trailer, int maxLength,
                       const TOfficialLookup& numberLookup) {
  QString t = text.trimmed();
  const qsizetype open = t.lastIndexOf(u'(');
  // size - open - 2 is the length of the text inside the final parentheses, which may be at most
  // 7.
  const bool hasCode = t.endsWith(u')') && open >= 0 && t.size() - open - 2 <= 7;
  if (hasCode || t.isEmpty() || trailer.isEmpty()) {
    // Text that already has its code is padded before the '(' up to maxLength and is not changed
    // further.
    if (hasCode && t.size() < maxLength) t.insert(open, QString(maxLength - t.size(), u' '));
    return t;
  }
  if (numberLookup) numberLookup(t);
  // After the optional lookup, "John Smith" is turned into "Smith, John". With trailer "(USA)" and
  // maxLength 20, room is 15, so the name is padded to 15 and the trailer follows.
  t = t.left(21);
  if (!t.contains(u',')) {
    const qsizetype blank = t.indexOf(u' ', 1);
    if (blank > 0) {
      const QString last = t.mid(blank + 1).trimmed();
      if (!last.isEmpty()) t = last + QStringLiteral(", ") + t.left(blank).trimmed();
    }
  }
  // At least one blank before the trailer, even when the name fills the field.
  const int room = maxLength - static_cast<int>(trailer.size());
  if (t.size() >= room) t = t.left(std::max(0, room - 1));
  return t.leftJustified(std::max(room, static_cast<int>(t.size()) + 1)) + trailer;
}

// ---- the handle

namespace {

// The race type of the current race, for the run-time digits rule.
TRaceType gDigitsRaceType = TwoRunGS;

// Installed on every read, so a rule another part cleared comes back with the next race.
void InstallDigitsRule(TRaceType type) {
  gDigitsRaceType = type;
  // The hook reads gDigitsRaceType each time it runs, so SetRaceType can change the digits without
  // installing the hook again.
  SetRunTimeDigitsHook([](int& digits) { digits = RaceTypeTimeDigits(gDigitsRaceType); });
}

void SetOfficialNations(TFISRaceInfoRecord& info) {
  TOfficialInfoRecord* officials[] = {
      &info.friTD,       &info.friAsstTD,         &info.friChiefOfRace,   &info.friRef,
      &info.friAsstRef,  &info.friChiefOfCourse,  &info.friStartRef,      &info.friFinishRef,
      &info.friCourseSetter1, &info.friCourseSetter2, &info.friRaceAdmin, &info.friChiefOfTandC,
      &info.friDataMgr,  &info.friPacketMgr,
  };
  // Each official's nation comes from the "(CODE)" in its name; a name without a code gives an
  // empty nation.
  for (TOfficialInfoRecord* o : officials) o->SetNation(NameCountryCode(o->GetName()));
}

}  // namespace

TSkiRacerStream::TSkiRacerStream(const QString& fileName, TStreamMode mode, bool newRace) {
  // Any mode except create opens the file for reading and writing. Create makes a blank database
  // for a new race and a copy otherwise. The race info is not read when creating a copy or when
  // the database reports IsCopySource.
  const TDatabaseMode dbMode = mode != fmCreate ? dmOpenReadWrite : newRace ? dmCreateBlank : dmCreateCopy;
  fOwned = std::make_unique<TSkiRacerDB>(fileName, dbMode);
  fDB = fOwned.get();
  if (dbMode != dmCreateCopy && !fDB->IsCopySource()) ReadRaceInfo();
}

// fCanFree false marks a borrowed handle; ReleaseInstance asserts this before deleting it.
TSkiRacerStream::TSkiRacerStream(TSkiRacerDB& shared) : fDB(&shared), fCanFree(false) {
  ReadRaceInfo();
}

TSkiRacerStream::~TSkiRacerStream() = default;

void TSkiRacerStream::TRelease::operator()(TSkiRacerStream* handle) const {
  ReleaseInstance(handle);
}

TSkiRacerStream::TBorrowed TSkiRacerStream::Instance(const QString& fileName, TStreamMode mode) {
  // Create mode is refused. When the handle's constructor throws, the shared database is released
  // again, so each TSkiRacerDB::Instance stays paired with one ReleaseInstance.
  if (mode == fmCreate) throw ESkiRaceDB(TMsg::RacerListInstanceCreate);
  TSkiRacerDB& shared = TSkiRacerDB::Instance(fileName, dmOpenReadWrite);
  try {
    return TBorrowed(new TSkiRacerStream(shared));
  } catch (...) {
    TSkiRacerDB::ReleaseInstance();
    throw;
  }
}

void TSkiRacerStream::ReleaseInstance(TSkiRacerStream* handle) {
  if (!handle) return;
  GL_ASSERT(!handle->fCanFree);
  delete handle;
  TSkiRacerDB::ReleaseInstance();
}

// Returns true when no upgrade is needed. Otherwise the user is asked, and the result is false on
// Cancel or when the upgrade is cancelled.
bool TSkiRacerStream::CheckFileVersion(const QString& fileName) {
  TSqliteConnection db = OpenEventFile(fileName);
  if (!ReadEventFileFormat(db).NeedsUpgrade()) return true;
  const TAnswer a = Prompt().Ask(TMsgType::Confirmation,
                                 FormatMsg(TMsg::RacerListOldVersion, {QString::fromLatin1(kEventFileProgram), fileName}),
                                 TButtons::OKCancel);
  if (a != TAnswer::OK) return false;
  return UpgradeEventFile(db) != TUpgradeResult::Cancelled;
}

void TSkiRacerStream::SetRaceID(int raceID) {
  fDB->SetRaceID(raceID);
  ReadRaceInfo();
}

// Any raceID below 1 is passed on as 0, which the database reads as the current race.
TFISRaceInfoRecord TSkiRacerStream::ReadRaceInfo(int raceID) {
  fInfo = fDB->GetRaceInfo(raceID < 1 ? 0 : raceID);
  InstallDigitsRule(fInfo.friRaceInfo.riRaceType);
  SetOfficialNations(fInfo);
  return fInfo;
}

void TSkiRacerStream::SetFISRaceInfo(const TFISRaceInfoRecord& info) {
  fDB->SetRaceInfo(0, info);
  ReadRaceInfo();
}

void TSkiRacerStream::SetRaceInfo(const TSkiRaceInfoRecord& info) {
  fDB->SetRaceInfo(info);
  ReadRaceInfo();
}

void TSkiRacerStream::SaveRunSettings(const TForerunnersRecord& settings, TRaceState state) {
  fDB->SaveRunSettings(settings, state);
  ReadRaceInfo();
}

void TSkiRacerStream::SetRaceState(TRaceState state) {
  // Only the state field of the copy is patched here, rather than the whole record being reread.
  fDB->SetRaceState(state);
  fInfo.friRaceInfo.riRaceState = state;
}

void TSkiRacerStream::SetTempRaceState(TRaceState state) {
  fDB->SetTempRaceState(state);
  fInfo.friRaceInfo.riRaceState = state;
}

void TSkiRacerStream::SetRaceType(TRaceType type) {
  fDB->SetRaceType(type);
  fInfo.friRaceInfo.riRaceType = type;
  // Updating the global lets the installed digits rule use the new type right away.
  gDigitsRaceType = type;
}

void TSkiRacerStream::SetRaceDate(TDateTime date) {
  fDB->SetRaceDate(date);
  fInfo.friRaceInfo.riRaceDate = date;
}

void TSkiRacerStream::SetTimer(const QString& timer) {
  fDB->SetTimer(timer);
  ReadRaceInfo();
}

QString TSkiRacerStream::GetCountryTrailer() const {
  const QString country = fInfo.friRaceInfo.GetCountry().trimmed();
  return country.isEmpty() ? QString() : u'(' + country + u')';
}

void TSkiRacerStream::SetNumberOfRacers(int n) {
  // The count is compared only outside a transaction. A mismatch throws with both counts.
  if (fDB->InTransaction()) return;
  const int actual = fDB->NumberOfRacers();
  if (n != actual) throw ESkiRaceDB(TMsg::RacerListCountMismatch, {n, actual});
}

void TSkiRacerStream::DeleteRace(int raceID) {
  fDB->DeleteRace(raceID);
  ReadRaceInfo();
}

void TSkiRacerStream::CommitRaceInfo() {
  fDB->CommitRaceInfo();
  ReadRaceInfo();
}

void TSkiRacerStream::RollbackRaceInfo() {
  fDB->RollbackRaceInfo();
  ReadRaceInfo();
}

QString TSkiRacerStream::RaceCode() const {
  // The USSA code is used for USSA races and the FIS code for all others, trimmed in both cases.
  return (IsUSSARace() ? fInfo.friRaceInfo.GetUSSACode() : fInfo.friRaceInfo.GetFISCode()).trimmed();
}
