/*
 * Checks FormatLayout, the report layout formatter, against tables of layout strings, arguments
 * and expected text, covering where it departs from C: width digits pad with blanks, precision
 * cuts text, Currency rounds half away from zero, and widths count characters. Mismatched layouts
 * and arguments throw EAssertionFailed. Sp, L and R build expected padding, and C parses Currency
 * text. Apply spreads a row's argument vector into the initializer list FormatLayout takes. A
 * failing row is reported with its layout string.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/Assert.h"
#include "scoring/reports/LayoutFormat.h"

namespace {

// Gives n blanks, used to spell out expected padding.
QString Sp(int n) {
  return QString(n, QLatin1Char(' '));
}
// Left- and right-aligned in a field of w blanks (ASCII texts only).
QString L(const char* s, int w) {
  const QString t = QString::fromUtf8(s);
  return t + Sp(w - t.size());
}
QString R(const char* s, int w) {
  const QString t = QString::fromUtf8(s);
  return Sp(w - t.size()) + t;
}
// The result of FromText is dereferenced directly, so every text given here is a valid amount.
Currency C(const char* text) {
  return *Currency::FromText(QString::fromLatin1(text));
}

// One table row: a layout, its arguments in order, and the expected text.
struct TCase {
  const char* layout;
  std::vector<TLayoutArg> args;
  QString expected;
};

// Rows with 1 to 11 arguments reach FormatLayout. Any other count, zero included, records a
// failure and returns an empty string.
QString Apply(const TCase& c) {
  // The formatter takes an initializer list; spread the table's arguments into one.
  const auto& a = c.args;
  const QString f = QString::fromUtf8(c.layout);
  switch (a.size()) {
    case 1:
      return FormatLayout(f, {a[0]});
    case 2:
      return FormatLayout(f, {a[0], a[1]});
    case 3:
      return FormatLayout(f, {a[0], a[1], a[2]});
    case 4:
      return FormatLayout(f, {a[0], a[1], a[2], a[3]});
    case 5:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4]});
    case 6:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4], a[5]});
    case 7:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    case 8:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
    case 9:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
    case 10:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]});
    case 11:
      return FormatLayout(f, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]});
    default:
      ADD_FAILURE() << "too many arguments";
      return {};
  }
}

}  // namespace

// The rules that differ from C, one by one.
TEST(LayoutFormat, RulesOfTheReportLayouts) {
  // Worked examples: "%06.2f" with 33.67 gives five characters padded to six with a blank. "%3.3d"
  // with -5 pads the digits to three and puts the sign in front ("-005"). "%-02.2s" cuts "1985" to
  // "19". Rounding is exact and half away from zero, so 12.345 gives 12.35 and -12.345 gives
  // -12.35. -0.004 prints as "0.00".
  const std::vector<TCase> cases = {
      {"%06.2f", {C("33.67")}, " 33.67"},    // "0" is a width digit, never a zero flag
      {"%06.2f", {C("999.99")}, "999.99"},   // exact width
      {"%06.2f", {C("1234.5")}, "1234.50"},  // a width never cuts
      {"%08s", {"DNF"}, "     DNF"},         // blanks, not zeros
      {"%-02.2s", {"85"}, "85"},
      {"%-02.2s", {"1985"}, "19"},  // the precision cuts text
      {"%-02.2s", {"5"}, "5 "},
      {"%2d/(%2d)", {45, 12}, "45/(12)"},
      {"%2d/(%2d)", {7, 123}, " 7/(123)"},
      {"%7.2f", {C("-12.345")}, " -12.35"},  // half away from zero, exactly
      {"%7.2f", {C("12.345")}, "  12.35"},
      {"%7.2f", {C("-0.004")}, "   0.00"},  // no "-0.00"
      {"%.3f", {C("0.0005")}, "0.001"},
      {"%f", {C("5")}, "5.00"},  // two decimals unless told
      {"%.6f", {C("1.2345")}, "1.234500"},
      {"%3.3d", {-5}, "-005"},  // the precision is the least digits
      {"%3.3d", {7}, "007"},
      {"%5.3d", {42}, "  042"},
      {"%-5d|", {42}, "42   |"},
      {"%d", {-2147483648LL}, "-2147483648"},
      {"%x", {255}, "FF"},
      {"100%% %s", {"done"}, "100% done"},
      {"%5d M", {1234}, " 1234 M"},
      {"%5d M", {123456}, "123456 M"},
  };
  // The layout string names the failing row.
  for (const TCase& c : cases) EXPECT_EQ(Apply(c), c.expected) << c.layout;
}

// Widths and precisions count characters: an accented name is as wide as an unaccented one,
// and a character outside the basic plane is one character, never cut in half.
TEST(LayoutFormat, CountsCharactersNotCodeUnits) {
  // "Müller" counts six characters, so two blanks bring it to eight.
  EXPECT_EQ(FormatLayout("%-08s|", {QStringLiteral("Müller")}), QStringLiteral("Müller  |"));
  EXPECT_EQ(FormatLayout("%08s|", {QStringLiteral("Ørsted")}), QStringLiteral("  Ørsted|"));
  EXPECT_EQ(FormatLayout("%-3.3s|", {QStringLiteral("ÅÄÖÜ")}), QStringLiteral("ÅÄÖ|"));
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // one character, two UTF-16 units
  // The clef counts as one character, so two blanks pad it to width 3.
  EXPECT_EQ(FormatLayout("%-3s|", {clef}), clef + QStringLiteral("  |"));
  // Precision 2 keeps "a" and the whole clef and drops "b".
  EXPECT_EQ(FormatLayout("%.2s|", {QStringLiteral("a") + clef + QStringLiteral("b")}),
            QStringLiteral("a") + clef + QStringLiteral("|"));
  // Length counts characters: "a" plus the clef is 2.
  EXPECT_EQ(LayoutLength(QStringLiteral("a") + clef), 2);
}

// Every layout of the printed lists with short, exact and over-long texts.
TEST(LayoutFormat, LayoutsOfThePrintedLists) {
  // In the footer, "%-029.29s" cuts "Killington Resort Mountain Area East" to its first 29
  // characters. "%-015s" has no precision, so the 21-character "LIST: USSA 2024 No. 7" overflows
  // and pushes later fields right. Likewise the 13-character race code overflows "%12s".
  const std::vector<TCase> cases = {
      // Page footer: date, ski area (cut at 29), points list, race code, page.
      {"%-08s / %-029.29s %-015s %12s     %-06s",
       {"12-01-24", "Mount Snow", "LIST: FIS 331", "USA1234.5678", "Page 3"},
       "12-01-24 / " + L("Mount Snow", 29) + " " + L("LIST: FIS 331", 15) + " USA1234.5678     Page 3"},
      {"%-08s / %-029.29s %-015s %12s     %-06s",
       {"1-1-24", "Killington Resort Mountain Area East", "LIST: USSA 2024 No. 7", "U0123456789AB",
        "Page 12"},
       "1-1-24   / Killington Resort Mountain Ar LIST: USSA 2024 No. 7 U0123456789AB     Page 12"},
      // Race-data block.
      {"%-016s %-026.26s   %-06s %027.27s",
       {"JURY", "", "TECHNICAL DATA", ""},
       L("JURY", 16) + " " + Sp(26) + "   TECHNICAL DATA " + Sp(27)},
      {"%-016s %-026.26s   %-06s %027.27s",
       {"TD", "Alexandria Konstantinopoulou", "COURSE", "Upper Challenger Downhill Course"},
       L("TD", 16) + " Alexandria Konstantinopoul   COURSE Upper Challenger Downhill C"},
      {"%-016s %-026.26s   %-013s              %5d M",
       {"REFEREE", "Smith John", "START", 1234},
       L("REFEREE", 16) + " " + L("Smith John", 26) + "   " + L("START", 13) + Sp(14) + " 1234 M"},
      {"%045s %-011s %022.22s",
       {"", "HOMOLOG.Nr.", "12345/12/20"},
       Sp(45) + " HOMOLOG.Nr. " + R("12345/12/20", 22)},
      {"%045s %-011s %022.22s",
       {"", "HOMOLOG.Nr.", "0123456789012345678901234"},
       Sp(45) + " HOMOLOG.Nr. 0123456789012345678901"},
      {"%-013s%-03s %-026.26s      %-03s %-026.26s",
       {"FORERUNNERS", "-A-", "Olsen Kari", "-A-", "Jean-Baptiste de la Montagne-Blanche"},
       L("FORERUNNERS", 13) + "-A- " + L("Olsen Kari", 26) + "      -A- Jean-Baptiste de la Montag"},
      {"%-08s %-20.20s %-05s %-20.20s  %-08s%3s %-04s%3s %-01s",
       {"WEATHER:", "Sunny", "SNOW:", "Hard packed granular and icy", "TEMP. S:", "-5", "C F:", "", "C"},
       "WEATHER: " + L("Sunny", 20) + " SNOW: Hard packed granular  TEMP. S: -5 C F:    C"},
      {"%-023s    %-018s %7.2f    %-23s",
       {"-----------------------", "UNOFFICIAL PENALTY", C("23.456"), "-----------------------"},
       "-----------------------    UNOFFICIAL PENALTY   23.46    -----------------------"},
      // Start lists.
      {"%08s %05s  %-027.27s %-03.3s  %-03.3s/%-05.5s/%-02.2s           %06s",
       {"1", "101", "SHIFFRIN Mikaela", "U21", "USA", "Burke Mountain", "95", "999.99"},
       R("1", 8) + "   101  " + L("SHIFFRIN Mikaela", 27) + " U21  USA/Burke/95           999.99"},
      {"%08s %05s  %-033.33s %-03.3s  %-03.3s/%-02.2s           %06s",
       {"12", "12345", "VON DER LEYEN-SCHWARZENBERG Maximiliane", "", "GER", "2001", "12.5"},
       R("12", 8) + " 12345  VON DER LEYEN-SCHWARZENBERG Maxim " + Sp(3) + "  GER/20           " +
           R("12.5", 6)},
      {"%03s %04s  %-025.25s %-03.3s/%1s  %-03.3s/%-05.5s/%-02.2s  %07s %07s %07s",
       {"3", "17", "Ødegaard Åse", "U16", "F", "NOR", "Oslo", "08", "1:02.34", "______", "______"},
       "  3   17  " + QStringLiteral("Ødegaard Åse") + Sp(13) +
           " U16/F  NOR/Oslo /08  1:02.34  ______  ______"},
      {"%03s %04s  %-031.31s %-03.3s/%1s  %-03.3s/%-02.2s  %07s %07s %07s",
       {"100", "1000", "A", "J2", "M", "CAN", "99", "59.99", "DNQ", "______"},
       "100 1000  " + L("A", 31) + " J2 /M  CAN/99    59.99     DNQ  ______"},
      // Results.
      {"%03s %03s %-08s %-023.23s%08s %7s %7s %7s  %6s",
       {"1T", "7", "E1234567", "Kristoffersen Henrik Olav", "NOR/94", "52.11", "53.02", "1:45.13", "0.00"},
       " 1T   7 E1234567 Kristoffersen Henrik Ol  NOR/94   52.11   53.02 1:45.13    0.00"},
      {"%03s %03s %-08s %-023.23s%08s   %4s   %-14s",
       {"", "23", "6543210", "Doe Jane", "Club/05", "GATE", "12"},
       Sp(3) + "  23 6543210  " + L("Doe Jane", 23) + " Club/05   GATE   " + L("12", 14)},
      {"%05s %04s %-08s  %-027.27s%04s%09s   %7s  %6s",
       {"10", "5", "123", "Name", "U14", "USA/10", "1:01.01", "N/A"},
       R("10", 5) + "    5 " + L("123", 8) + "  " + L("Name", 27) + " U14   USA/10   1:01.01     N/A"},
      {"%011s %05s  %-027.27s%04s%09s   %7s",
       {"", "", "", "", "", ""},
       Sp(11) + " " + Sp(5) + "  " + Sp(27) + Sp(4) + Sp(9) + "   " + Sp(7)},
      {"%47s %-23s",
       {"TECHNICAL DELEGATE", "Hansen Per"},
       R("TECHNICAL DELEGATE", 47) + " " + L("Hansen Per", 23)},
      {"%02s", {"7"}, " 7"},
      // Penalty calculation.
      {"%06s %05s  %08s  %-026s %-05s  %06s  %06s  %06s",
       {" RACE ", "  BIB", "CODE ", "COMPETITOR  ", "FIS", "POINTS", "BEST 5", " RACE "},
       " RACE    BIB     CODE   " + L("COMPETITOR  ", 26) + " FIS    POINTS  BEST 5   RACE "},
      {"%-056s  %06s  %06s  %06s",
       {"(B)   FIS POINTS OF BEST 5 AT START", "", "", "123.45"},
       L("(B)   FIS POINTS OF BEST 5 AT START", 56) + "  " + Sp(6) + "  " + Sp(6) + "  123.45"},
      {"A (%07s) + B (%07s) - C (%07s) = %07s : 10 =",
       {"123.45", "234.56", "1012.34", "-654.33"},
       "A ( 123.45) + B ( 234.56) - C (1012.34) = -654.33 : 10 ="},
      {"%032s %-31s %-08s",
       {"", "Nr: 12345", "Jones"},
       Sp(32) + " " + L("Nr: 12345", 31) + " " + L("Jones", 8)},
      // Time of day, splits, transmittal.
      {"%09s %05s  %15s  %15s  %8s  %-4s",
       {"  ST", "  BIB", "Start   ", "Finish   ", " Run", "Backup"},
       R("  ST", 9) + "   BIB  " + R("Start   ", 15) + "  " + R("Finish   ", 15) + "       Run  Backup"},
      {"%04s %05s  %-026s  %07s %07s %7s %07s %07s",
       {"1", "2", "Very Long Racer Name Beyond Width", "10.00", "20.00", "30.00", "40.00", "1:00.00"},
       "   1     2  Very Long Racer Name Beyond Width    10.00   20.00   30.00   40.00 1:00.00"},
      {"%-025.25s %-034.34s %-09.9s",
       {"Course Setter Run 1", "Jean-Baptiste Emmanuel Zorg de Lyon-Sud", "1234567890"},
       L("Course Setter Run 1", 25) + " Jean-Baptiste Emmanuel Zorg de Lyo 123456789"},
      {"%s RACE CODE No. %s", {"FIS", "1234"}, "FIS RACE CODE No. 1234"},
      {"F=%d", {1010}, "F=1010"},
      {"FIS Level %d - %s", {3, "Juniors"}, "FIS Level 3 - Juniors"},
      {"CLASS: %s/%s", {"U16", "Ladies"}, "CLASS: U16/Ladies"},
      {"USA%s.%s", {"1234", "U123"}, "USA1234.U123"},
  };
  // The layout string names the failing row.
  for (const TCase& c : cases) EXPECT_EQ(Apply(c), c.expected) << c.layout;
}

// Each layout must match its arguments exactly.
TEST(LayoutFormat, MismatchedArgumentsAreProgrammingErrors) {
  // Too few arguments.
  EXPECT_THROW(FormatLayout("%s %s", {"one"}), EAssertionFailed);
  // Too many arguments.
  EXPECT_THROW(FormatLayout("%s", {"one", "two"}), EAssertionFailed);
  // Text given for "%d".
  EXPECT_THROW(FormatLayout("%d", {"seven"}), EAssertionFailed);
  // An integer given for "%f".
  EXPECT_THROW(FormatLayout("%f", {7}), EAssertionFailed);
  // An integer given for "%s".
  EXPECT_THROW(FormatLayout("%s", {7}), EAssertionFailed);
  // An unknown conversion letter.
  EXPECT_THROW(FormatLayout("%q", {7}), EAssertionFailed);
  // A lone "%" at the end of the layout.
  EXPECT_THROW(FormatLayout("50%", {}), EAssertionFailed);
}
