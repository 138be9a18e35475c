/*
 * Checks how a script line is cut into fields at commas and colons, counted from 0, and how a
 * field's text becomes a number through parseNumber.
 */
#include <gtest/gtest.h>

#include "script/interpreter/line_fields.h"

namespace velm {
namespace {

struct FieldCase {
  const char* text;
  int n;
  const char* param;
  const char* param_or_end;
};

TEST(LineFields, SplitsOnCommaAndColon) {
  // Blanks are dropped before field 0 but kept in later ones; an empty field gives "", while one
  // past the last gives "_EOL_" from lineParamOrEnd.
  const FieldCase cases[] = {
      {"A,B:C", 0, "A", "A"},
      {"A,B:C", 1, "B", "B"},
      {"A,B:C", 2, "C", "C"},
      {"A,B:C", 3, "", "_EOL_"},
      {"A, B", 1, " B", " B"},
      {"A,,C", 1, "", ""},
      {"", 0, "", "_EOL_"},
      {"  \tX,Y", 0, "X", "X"},
      {"A,", 1, "", ""},
      {"A,", 2, "", "_EOL_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
    EXPECT_EQ(lineParam(c.text, c.n), c.param);
    EXPECT_EQ(lineParamOrEnd(c.text, c.n), c.param_or_end);
  }
}

TEST(LineFields, NumberFields) {
  EXPECT_EQ(lineNumberParam("A, 5", 1), 5);
  EXPECT_EQ(lineNumberParam("A, 5", 2), 0);
  EXPECT_EQ(lineNumberParam("", 0), 0);
  EXPECT_EQ(lineNumberParam("$10:-3", 1), -3);
  EXPECT_EQ(lineNumberParam("$10:-3", 0), 16);
}

TEST(LineFields, ParseNumber) {
  // Digits are read until another character, $ switches to hex, a minus may lead, and leading
  // spaces are skipped; no digits gives 0.
  const std::pair<const char*, int> cases[] = {
      {"12AB", 12}, {"$12AB", 4779}, {"-$1F", -31}, {"x12", 0},  {"$", 0},
      {"  -7", -7}, {"", 0},         {"-", 0},      {"  - ", 0}, {"$ff", 255},
      {"007", 7},   {"-0", 0},       {"12 34", 12}, {"$1g", 1},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(parseNumber(text), value) << '"' << text << '"';
  }
}

TEST(LineFields, LongDigitStringsDoNotTrap) {
  // Overflow wraps; the point is that it is defined (UBSan would flag it).
  EXPECT_EQ(parseNumber("4294967296"), 0);
  (void)parseNumber("99999999999999999999999999999");
  (void)parseNumber("-$FFFFFFFFFFFFFFFFFFFF");
}

}  // namespace
}  // namespace velm
