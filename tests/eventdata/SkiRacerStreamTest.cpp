/*
 * Checks the free functions that choose bibs and handle racer names. These are the parser of the
 * excluded-bib list, the next free bib after a bib or after a grid of bibs, and the splitting,
 * fitting, casing and formatting of names. The excluded bibs and the first-bib setting are
 * process-wide state, so BibTest puts both back after each test.
 */
#include <gtest/gtest.h>

#include "EventFileTestUtil.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "eventdata/SkiRacerStream.h"

namespace {

// Yields the message of an ENextBib thrown by NextBib, or "no error" when a bib comes back.
QString NextBibError(const QString& bib) {
  try {
    NextBib(bib);
  } catch (const ENextBib& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

class BibTest : public ::testing::Test {
 protected:
  ~BibTest() override {
    ClearExcludedBibs();
    SetFirstBibSetting(QStringLiteral("1"));
  }
};

}  // namespace

TEST_F(BibTest, ExcludedBibsParser) {
  const QString digit = MsgText(TMsg::RacerListExpectedDigit);
  const QString invalid = MsgText(TMsg::RacerListInvalidCharacter);
  const QString comma = MsgText(TMsg::RacerListCommaExpected);
  const QString large = FormatMsg(TMsg::RacerListBibTooLarge, {99999});
  struct TCase {
    const char* text;
    bool ok;
    int position;
    QString message;
    std::vector<TExcludedBib> entries;
  };
  // Position is 0 on success and otherwise the 1-based place where parsing stopped. "5 6" stops at
  // the 6 (3), "5-" one past the end (3), and a number that is too large at its last digit (12 in
  // "99999,100000"). Each entry holds first, last and whether it came from a range; "30-25" is
  // kept reversed.
  const TCase cases[] = {
      {"", true, 0, {}, {}},
      {"5, 10-12,20 ", true, 0, {}, {{5, 5, false}, {10, 12, true}, {20, 20, false}}},
      {"  7 ,8", true, 0, {}, {{7, 7, false}, {8, 8, false}}},
      {"30-25", true, 0, {}, {{30, 25, true}}},
      {"5,,6", false, 3, digit, {{5, 5, false}}},
      {"5 6", false, 3, comma, {{5, 5, false}}},
      {"5-", false, 3, digit, {{5, 5, false}}},
      {"a", false, 1, digit, {}},
      {"12 -14", false, 4, comma, {{12, 12, false}}},
      {"1-2-3", false, 4, invalid, {{1, 1, false}}},
      {"4;5", false, 2, invalid, {}},
      {"99999,100000", false, 12, large, {{99999, 99999, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TExcludedBibsResult r = ParseExcludedBibs(QString::fromUtf8(c.text));
    EXPECT_EQ(r.Ok, c.ok);
    EXPECT_EQ(r.Position, c.position);
    EXPECT_EQ(r.Message, c.message);
    // A failed parse still keeps the entries read before the error, as {5} for "5,,6".
    EXPECT_EQ(ExcludedBibs(), c.entries);
  }
}

TEST_F(BibTest, NextBibSkipsExclusionsAndRanges) {
  ASSERT_TRUE(ParseExcludedBibs("5, 10-12, 14").Ok);
  // The next bib steps past excluded bibs: 9 gives 10, which lies in 10-12, so 13; 13 gives 14,
  // which is excluded, so 15. Empty or non-numeric text starts at the first-bib setting, and
  // spaces around a number are ignored.
  const std::pair<const char*, const char*> cases[] = {
      {"4", "6"}, {"9", "13"}, {"12", "13"}, {"13", "15"}, {"", "1"}, {"abc", "1"}, {" 20 ", "21"}, {"0", "1"},
  };
  for (const auto& [bib, next] : cases) EXPECT_EQ(NextBib(bib), next) << bib;

  SetFirstBibSetting("100");
  EXPECT_EQ(NextBib(""), "100");  // the setting, not tested against the exclusions
  // In a grid, text that is not a number is ignored and the result is not below the first-bib
  // setting: the highest bib 40 gives 41, so 100 is used, while 140 gives 141.
  EXPECT_EQ(NextBibFromGrid({"3", "x", "", "40"}), "100");
  EXPECT_EQ(NextBibFromGrid({"3", "140", "99"}), "141");
  SetFirstBibSetting("5");
  EXPECT_EQ(NextBibFromGrid({}), "6");  // 5 is excluded
  // The highest bib 9 gives 10, and 10-12 are excluded, so 13.
  EXPECT_EQ(NextBibFromGrid({"2", "9"}), "13");
}

TEST_F(BibTest, NextBibAtTheEndOfTheRange) {
  // From 99998 and from 99989 every later bib up to 99999 is excluded, so the next would be 100000
  // and NextBib throws; from 99980 the bib 99981 is still free.
  ASSERT_TRUE(ParseExcludedBibs("99999").Ok);
  EXPECT_EQ(NextBibError("99998"), "Bib 100000 is out of range.");
  ASSERT_TRUE(ParseExcludedBibs("99990-99999").Ok);
  EXPECT_EQ(NextBibError("99980"), "no error");
  EXPECT_EQ(NextBibError("99989"), "Bib 100000 is out of range.");
  ClearExcludedBibs();
  EXPECT_EQ(NextBib("99998"), "99999");
  EXPECT_EQ(NextBibError("99999"), "Bib 100000 is out of range.");
}

TEST(RacerNames, CountryCodeAndParts) {
  struct TCase {
    const char* name;
    const char* code;
    const char* first;
    const char* last;
  };
  // Here "(USA)" and "(DE)" count as codes, while "(U A)" and "(CANA)" stay in the first name.
  // With no comma or an empty part, both parts are the whole name.
  const TCase cases[] = {
      {"SMITH, John (USA)", "USA", "John", "SMITH"},
      {"  SMITH,John  ", "", "John", "SMITH"},
      {"SMITH, John (U A)", "", "John (U A)", "SMITH"},
      {"SMITH, John (CANA)", "", "John (CANA)", "SMITH"},
      {"MUELLER, Eva (DE)", "DE", "Eva", "MUELLER"},
      {"Cher", "", "Cher", "Cher"},
      {",Prince", "", "Prince", "Prince"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameCountryCode(c.name), c.code);
    EXPECT_EQ(NameFirstPart(c.name, false), c.first);
    EXPECT_EQ(NameLastPart(c.name, false), c.last);
  }
  EXPECT_EQ(NameFirstPart("J. Smith (USA)", true), "J.");
  EXPECT_EQ(NameLastPart("J. Smith (USA)", true), "Smith");
  EXPECT_EQ(NameFirstPart("J. Li", true), "J.");
  // In first-last order, a name with no space before the last name has no first part.
  EXPECT_EQ(NameFirstPart("J.Li", true), "");
  EXPECT_EQ(StripNameCountry(" SMITH, John (USA) "), "SMITH, John");
}

TEST(RacerNames, FitToWidth) {
  EXPECT_EQ(FitNameToWidth("SMITH, John (USA)", false, 30), "SMITH, John (USA)");
  // The first name is cut so that name and code fill the width: the 15 characters of "SMITHERSON,
  // Jon" and the 5 of "(USA)" make 20.
  EXPECT_EQ(FitNameToWidth("SMITHERSON, Jonathan (USA)", false, 20), "SMITHERSON, Jon(USA)");
  EXPECT_EQ(FitNameToWidth("SMITHERSON,Jonathan", false, 15), "SMITHERSON, Jon");
  // In first-last order the name turns round to last name first, and at 16 the first name drops
  // out: 11 characters of "Smitherson," and 5 of "(CAN)".
  EXPECT_EQ(FitNameToWidth("J. Smitherson (CAN)", true, 16), "Smitherson,(CAN)");
  EXPECT_EQ(FitNameToWidthAuto("J. Smitherson (CAN)", 16), "Smitherson,(CAN)");
  EXPECT_EQ(FitNameToWidthAuto("SMITHERSONIAN", 10), "SMITHERSON");
}

TEST(RacerNames, ProperCase) {
  // A capital follows a space or a hyphen but not an apostrophe; leading spaces stay, and a word
  // starting with a digit is not changed.
  EXPECT_EQ(ProperCase("o'NEIL-SMITH mary ann"), "O'neil-Smith Mary Ann");
  EXPECT_EQ(ProperCase("  jean-luc 2nd"), "  Jean-Luc 2nd");
  EXPECT_EQ(ProperCase(""), "");
}

TEST(RacerNames, FormatOfficialInBothOrders) {
  QString looked;
  const TOfficialLookup lookup = [&](const QString& name) { looked = name; };
  // A name without a comma turns round to "Last, First", and the lookup receives the trimmed name.
  // The trailer ends the field, so 11 characters, 14 spaces and 5 make 30.
  EXPECT_EQ(FormatOfficial(" John Smith ", "(USA)", 30, lookup), QStringLiteral("Smith, John") + QString(14, u' ') + "(USA)");
  EXPECT_EQ(looked, "John Smith");
  EXPECT_EQ(FormatOfficial("SMITH, John", "(USA)", 30), QStringLiteral("SMITH, John") + QString(14, u' ') + "(USA)");
  EXPECT_EQ(FormatOfficial("Madonna", "(USA)", 15), "Madonna   (USA)");
  // A code already there moves to the end of the field; no trailer or no text: as typed.
  EXPECT_EQ(FormatOfficial("Smith, John (CAN)", "(USA)", 20), "Smith, John    (CAN)");
  EXPECT_EQ(FormatOfficial("John Smith", "", 30), "John Smith");
  EXPECT_EQ(FormatOfficial("   ", "(USA)", 30), "");
  // The name is cut to 21 characters, and never runs into the trailer.
  EXPECT_EQ(FormatOfficial("Maximilian Habsburg-Lothringen", "(AUT)", 40).size(), 40);
  EXPECT_EQ(FormatOfficial("Maximilian Habsburg-Lothringen", "(AUT)", 40).left(33),
            QStringLiteral("Habsburg-L, Maximilian") + QString(11, u' '));
  // At a width of 20, 13 characters of the name remain, then two spaces and the five of the
  // trailer.
  EXPECT_EQ(FormatOfficial("ABCDEFGHIJKL, Mnopqrstu", "(AUT)", 20), "ABCDEFGHIJKL,  (AUT)");
}
