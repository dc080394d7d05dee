/*
 * Tests the pure check functions behind the dialog checks. CheckIntegerText, CheckTimeText and
 * CheckCurrencyText each return a state, the trimmed text and a message that is empty when the
 * text is valid. StrToTimeOfDay, StrToCurr and CurrToStrSymbol convert between text and values.
 * Times are fractions of a day, and amounts are whole ten-thousandths of a unit.
 */
#include <gtest/gtest.h>

#include "ui/logic/CheckRules.h"

namespace {

const QString kRange = QStringLiteral("Must be between %d and %d.");
// A time is a fraction of a day, so an hour is 1/24.
constexpr TDateTime kHour = 1.0 / 24;

}  // namespace

TEST(CheckRules, IntegerField) {
  struct {
    const char* text;
    bool allowBlank;
    TCheckState state;
    const char* trimmed;
  } cases[] = {
      {"42", false, csValid, "42"},
      {"  7 ", false, csValid, "7"},
      {"1", false, csValid, "1"},
      {"99", false, csValid, "99"},
      {"0", false, csOutOfRange, "0"},
      {"100", false, csOutOfRange, "100"},
      {"", false, csOutOfRange, ""},     // blank not allowed: counts as LowVal - 1
      {"  ", false, csOutOfRange, ""},
      {"", true, csValid, ""},
      {"   ", true, csValid, ""},
      {"abc", false, csOutOfRange, "abc"},  // LowVal - 1
      {"abc", true, csOutOfRange, "abc"},   // AllowBlank covers blanks only
      {"4 2", false, csOutOfRange, "4 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The range is 1..99 inclusive for every case.
    const auto r = CheckIntegerText(QString::fromLatin1(c.text), kRange, 1, 99, c.allowBlank);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.text, QString::fromLatin1(c.trimmed));
    // The message is filled with the range only for invalid text, and it is empty when the text is
    // valid.
    EXPECT_EQ(r.message, c.state == csValid ? QString() : QStringLiteral("Must be between 1 and 99."));
  }
}

TEST(CheckRules, UnparsableIntegerIsLowValMinusOne) {
  // With a range that starts at LowVal - 1 + 1, "abc" must still fail, and a converter
  // decides for itself.
  EXPECT_FALSE(CheckIntegerText("abc", kRange, 0, 10, false).Valid());
  // The converter's 5 is used in place of parsing, so "abc" passes.
  EXPECT_TRUE(CheckIntegerText("abc", kRange, -1, 10, false, [](const QString&) { return int64_t{5}; }).Valid());
  // The converter overrides even a number: "5" becomes 11, which is above 10.
  EXPECT_FALSE(CheckIntegerText("5", kRange, 0, 10, false, [](const QString&) { return int64_t{11}; }).Valid());
}

TEST(CheckRules, MessageTakesAsManyValuesAsItHasPlaceholders) {
  EXPECT_EQ(CheckIntegerText("0", "Year Of Birth must be between 1900 and 2050.", 1900, 2050, false).message,
            "Year Of Birth must be between 1900 and 2050.");
  EXPECT_EQ(CheckIntegerText("0", "At least %d.", 1, 99, false).message, "At least 1.");
  // %3.3d pads 1 to 001, %s takes 99 as text, and %% gives a single percent sign.
  EXPECT_EQ(CheckIntegerText("0", "From %3.3d to %s (%%)", 1, 99, false).message, "From 001 to 99 (%)");
}

TEST(CheckRules, TimeFieldUpperBoundExclusive) {
  const QString msg = QStringLiteral("\"%s\" is not a valid time.");
  struct {
    const char* text;
    bool allowBlank;
    bool valid;
  } cases[] = {
      {"10:00", false, true},          // the lower bound itself
      {"10:00:00.001", false, true},
      {"13:59:59.99", false, true},
      {"14:00", false, false},         // the upper bound is excluded
      {"9:59:59", false, false},
      {"abc", false, false},           // -1: out of every range
      {"", false, false},
      {"", true, true},
      {"25:00", false, false},
      {"10:60", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The valid range runs from 10 hours up to, but not including, 14 hours.
    const auto r = CheckTimeText(QString::fromLatin1(c.text), msg, 10 * kHour, 14 * kHour, c.allowBlank);
    EXPECT_EQ(r.Valid(), c.valid);
    // The time message goes out as it is, not formatted.
    EXPECT_EQ(r.message, c.valid ? QString() : msg);
  }
}

TEST(CheckRules, TimeOfDayTexts) {
  EXPECT_DOUBLE_EQ(StrToTimeOfDay("0:00"), 0.0);
  EXPECT_DOUBLE_EQ(StrToTimeOfDay("12:30"), 12.5 * kHour);
  // The seconds, fractions included, are divided by 86400, the number of seconds in a day.
  EXPECT_DOUBLE_EQ(StrToTimeOfDay(" 08:15:30.5 "), (8 * 3600 + 15 * 60 + 30.5) / 86400.0);
  // Minutes and seconds need two digits, a fraction is taken only after seconds and has at most
  // three digits, and no sign is accepted.
  for (const char* bad : {"", "12", "12:5", "12:30:7", "1:2:3:4", "ab:cd", "-1:00", "12:30.5", "12:30:00.1234"})
    EXPECT_EQ(StrToTimeOfDay(QString::fromLatin1(bad)), NoTime) << bad;
}

TEST(CheckRules, CurrencyField) {
  const QString msg = QStringLiteral("Amount Paid must be between %.2f and %.2f.");
  // 0.00 .. 9999.99
  const int64_t low = 0, high = 99999900;
  // Without the symbol flag, a valid amount keeps its trimmed text as typed.
  auto r = CheckCurrencyText(" 25.5 ", msg, low, high, false, false);
  EXPECT_TRUE(r.Valid());
  EXPECT_EQ(r.text, "25.5");
  r = CheckCurrencyText("25.5", msg, low, high, false, true);
  EXPECT_EQ(r.text, "$25.50");  // rewritten with its symbol
  // 10000 is 100000000 in ten-thousandths, above 99999900, so the range message is filled with
  // %.2f values.
  r = CheckCurrencyText("$10000", msg, low, high, false, true);
  EXPECT_EQ(r.state, csOutOfRange);
  EXPECT_EQ(r.message, "Amount Paid must be between 0.00 and 9999.99.");
  EXPECT_EQ(r.text, "$10000");  // a wrong value is left as typed
  EXPECT_TRUE(CheckCurrencyText("", msg, low, high, true, true).Valid());
  // Not an amount: the conversion's own message.
  r = CheckCurrencyText("12,50", msg, low, high, false, true);
  EXPECT_EQ(r.state, csConversionError);
  EXPECT_EQ(r.message, "\"12,50\" is not a valid amount.");
  // Unlike the integer check, a disallowed blank is a conversion error, not out of range.
  r = CheckCurrencyText("", msg, low, high, false, false);
  EXPECT_EQ(r.state, csConversionError);
}

TEST(CheckRules, CurrencyTexts) {
  struct {
    const char* text;
    int64_t value;
  } good[] = {{"0", 0},           {"12", 120000},      {"12.5", 125000},     {"$12.50", 125000},
              {"-$3", -30000},    {"$-3.25", -32500},  {".5", 5000},         {"1.23456", 12346},
              {"1.23454", 12345}, {"+7", 70000},       {" 999.99 ", 9999900}};
  // Extra decimals round at the fourth place: 1.23456 gives 12346 and 1.23454 gives 12345.
  for (const auto& g : good) EXPECT_EQ(StrToCurr(QString::fromLatin1(g.text)), g.value) << g.text;
  // A misplaced or doubled sign, a comma, a symbol at the end, or a value too large to fit all
  // throw.
  for (const char* bad : {"", "$", "-", "abc", "1.2.3", "1,5", "12$", "--1", "99999999999999999999"})
    EXPECT_THROW(StrToCurr(QString::fromLatin1(bad)), ECurrencyConversion) << bad;
  EXPECT_EQ(CurrToStrSymbol(125000), "$12.50");
  // The minus sign goes before the symbol.
  EXPECT_EQ(CurrToStrSymbol(-30000), "-$3.00");
  // 5 is 0.0005, which rounds down to 0.00, while 50 is 0.005, which rounds up to 0.01.
  EXPECT_EQ(CurrToStrSymbol(5), "$0.00");
  EXPECT_EQ(CurrToStrSymbol(50), "$0.01");
}
