/*
 * Tests printf-style FormatText over TFmtArg lists, the message of GL_ASSERT, and number
 * formatting and parsing that ignore the C locale and accept only strict input.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "common/Assert.h"
#include "common/Format.h"

TEST(FormatText, Conversions) {
  struct Case {
    const char* format;
    std::initializer_list<TFmtArg> args;
    const char* expected;
  };
  // A precision on %d pads with zeros to that many digits, and the 0 flag puts the sign before the
  // padding zeros.
  const Case cases[] = {
      {"\"%s\" is not a valid time.", {"12"}, "\"12\" is not a valid time."},
      {"%3.3d", {7}, "007"},
      {"%3.3d", {1234}, "1234"},
      {"%d %d %d %d %d", {1, -2, 3, 4, 0}, "1 -2 3 4 0"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%05d", {-42}, "-0042"},
      {"%.2f", {27.375}, "27.38"},   // 27.375 is exact in binary: nearest-even gives .38
      {"%.2f", {-0.001}, "0.00"},    // never "-0.00"
      {"100%%", {}, "100%"},
      {"%x", {255}, "ff"},
      {"%.3s", {"abcdef"}, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, c.args), QString::fromUtf8(c.expected)) << c.format;
}

// A missing argument, an argument of the wrong kind and an unused one all raise EAssertionFailed.
TEST(FormatText, ContractViolationsAreAssertions) {
  EXPECT_THROW(FormatText("%d", {}), EAssertionFailed);          // missing argument
  EXPECT_THROW(FormatText("%d", {"text"}), EAssertionFailed);    // wrong kind
  EXPECT_THROW(FormatText("%s", {"a", "b"}), EAssertionFailed);  // argument left over
}

// The message names the source unit, the line and the failed expression's text.
TEST(Assert, NamesUnitAndLine) {
  try {
    GL_ASSERT(1 + 1 == 3);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains("FormatTest, line ")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("1 + 1 == 3"));
  }
}

TEST(Numbers, IgnoreTheUserLocale) {
  // A locale with a decimal comma must not change what we print or accept.
  const bool haveGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(FormatFixed(1.5, 2), "1.50");
  EXPECT_EQ(ParseDouble(u"1.5"), 1.5);
  EXPECT_FALSE(ParseDouble(u"1,5").has_value());
  // Restores the C locale so later tests are not affected.
  std::setlocale(LC_NUMERIC, "C");
  (void)haveGerman;
}

// ParseInt trims spaces and allows one sign but rejects trailing text, empty input and fractions.
// ParseDouble rejects an unfinished exponent, doubled signs, NaN, infinities and values beyond
// double's range.
TEST(Numbers, StrictParsing) {
  EXPECT_EQ(ParseInt(u" 42 "), 42);
  EXPECT_EQ(ParseInt(u"+7"), 7);
  EXPECT_EQ(ParseInt(u"-7"), -7);
  EXPECT_FALSE(ParseInt(u"42x").has_value());
  EXPECT_FALSE(ParseInt(u"").has_value());
  EXPECT_FALSE(ParseInt(u"4.2").has_value());
  EXPECT_EQ(ParseDouble(u"999.99"), 999.99);
  EXPECT_FALSE(ParseDouble(u"1e").has_value());
  for (const char16_t* bad : {u"+-7", u"++7", u"+"}) {
    EXPECT_FALSE(ParseInt(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    EXPECT_FALSE(ParseDouble(bad).has_value()) << QString::fromUtf16(bad).toStdString();
  }
  for (const char16_t* bad : {u"nan", u"inf", u"-infinity", u"+inf", u"1e400"})
    EXPECT_FALSE(ParseDouble(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}
