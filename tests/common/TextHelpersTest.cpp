#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrova {
namespace {

TEST(TextHelpersTest, FindTextGivesOneBasedBytePositions) {
  struct Case {
    const char* text;
    const char* part;
    int start;
    bool ignoreCase;
    int position;
  };
  const Case cases[] = {
      {"abcabc", "c", 1, false, 3},
      {"abcabc", "c", 3, false, 3},
      {"abcabc", "c", 4, false, 6},
      {"abcabc", "c", 7, false, -1},
      {"abcabc", "c", 0, false, 3},
      {"abcabc", "c", -5, false, 3},
      {"abcabc", "abcabc", 1, false, 1},
      {"abc", "abcd", 1, false, -1},
      {"xABC", "abc", 1, false, -1},
      {"xABC", "abc", 1, true, 2},
      {"xAbCabc", "ABC", 3, true, 5},
      {"股票ST", "ST", 1, false, 7},  // bytes, not characters
      {"*st", "ST", 1, true, 2},
      {"abc", "x", 1, true, -1},
      {"", "a", 1, false, -1},
      {"abc", "", 1, false, -1},
      {"", "", 1, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.part + " from " + std::to_string(c.start));
    EXPECT_EQ(FindText(c.text, c.part, c.start, c.ignoreCase), c.position);
  }
}

TEST(TextHelpersTest, ReplacePairsAppliesPairsInTurn) {
  EXPECT_EQ(ReplacePairs("a-b-c", {{"-", "+"}, {"+", "plus"}}), "aplusbplusc");
  EXPECT_EQ(ReplacePairs("a-b", {{"", "x"}, {"a", "b"}}), "b-b");
  EXPECT_EQ(ReplacePairs("*ST股", {{"*", ""}, {"ST", "st"}}), "st股");
  // A replacement containing its own find text does not loop.
  EXPECT_EQ(ReplacePairs("aa", {{"a", "aa"}}), "aaaa");
  EXPECT_EQ(ReplacePairs("", {{"a", "b"}}), "");
  EXPECT_EQ(ReplacePairs("unchanged", {}), "unchanged");
}

TEST(TextHelpersTest, SplitNonEmptyDropsEmptyMembers) {
  using List = std::vector<std::string>;
  struct Case {
    const char* text;
    const char* separator;
    List members;
  };
  const Case cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {",a,,b,", ",", {"a", "b"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {"single", ",", {"single"}},
      {"a|b||c", "|", {"a", "b", "c"}},
      {"a,b|c", "|", {"a,b", "c"}},
      {"x\r\ny\r\n\r\nz", "\r\n", {"x", "y", "z"}},
      {" a , b ", ",", {" a ", " b "}},  // members are not trimmed
      {"a,b", "", {"a,b"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " split at " + c.separator);
    EXPECT_EQ(SplitNonEmpty(c.text, c.separator), c.members);
  }
  EXPECT_EQ(SplitNonEmpty("p,q"), (List{"p", "q"}));
}

TEST(TextHelpersTest, QuoteSecIdPicksTheMarket) {
  struct Case {
    const char* code;
    const char* secId;
  };
  const Case cases[] = {
      {"000001", "0.000001"}, {"300001", "0.300001"}, {"920001", "0.920001"},
      {"600000", "1.600000"}, {"688981", "1.688981"}, {"", "1."},
      {"900957", "1.900957"}, {"200468", "0.200468"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(QuoteSecId(c.code), c.secId);
  }
}

TEST(TextHelpersTest, OnlySixDigitCodesAndWebAddressesPass) {
  for (const char* code : {"600001", "000002", "920001"}) {
    EXPECT_TRUE(IsStockCode(code)) << code;
  }
  for (const char* code : {"", "60001", "6000011", "60000a", "600001&x=1", " 60000", "６００００１"}) {
    EXPECT_FALSE(IsStockCode(code)) << code;
  }
  for (const char* url : {"https://finance.eastmoney.com/a/1.html", "HTTP://example.com/x", "http://a"}) {
    EXPECT_TRUE(IsWebAddress(url)) << url;
  }
  for (const char* url : {"", "http://", "file:///etc/passwd", "javascript:alert(1)", "ftp://a/b", "/home/x",
                          "https://a/\nb", "cmd.exe", " https://a"}) {
    EXPECT_FALSE(IsWebAddress(url)) << url;
  }
}

TEST(TextHelpersTest, ShortestDecimalText) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {12.5, "12.5"},
      {3, "3"},
      {0.1, "0.1"},
      {-1.23, "-1.23"},
      {1e-7, "1e-7"},
      {-2.5e-8, "-2.5e-8"},
      {1e21, "1e21"},
      {12000000, "12000000"},
      {1e-6, "0.000001"},
      {123456789.25, "123456789.25"},
      {1.5e300, "1.5e300"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortestDecimal(c.value), c.text);
  }
}

TEST(TextHelpersTest, LeadingNumberReadsCellText) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"-1.23%", -1.23},
      {"12万", 12},
      {"abc", 0},
      {"", 0},
      {"1e3x", 1000},
      {"2.5E-2", 0.025},
      {"1e", 1},
      {"1e+", 1},
      {"3e-x", 3},
      {"  +7.5  ", 7.5},
      {".5", 0.5},
      {"5.", 5},
      {"1.2.3", 1.2},
      {"-", 0},
      {"-.", 0},
      {"e5", 0},
      {"1e999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value);
  }
}

TEST(TextHelpersTest, RoundToGoesHalfAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    double rounded;
  };
  const Case cases[] = {
      {2.675, 2, 2.68},  {-1.005, 2, -1.01}, {1.005, 2, 1.01}, {2.5, 0, 3},     {-2.5, 0, -3},
      {1.2345, 3, 1.235}, {12.344, 2, 12.34}, {0, 2, 0},        {1234.5, -2, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.decimals));
    EXPECT_DOUBLE_EQ(RoundTo(c.value, c.decimals), c.rounded);
  }
}

TEST(TextHelpersTest, TrimCopyDropsBlanksAtBothEnds) {
  EXPECT_EQ(TrimCopy(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimCopy(" \t\r\n"), "");
  EXPECT_EQ(TrimCopy(""), "");
  EXPECT_EQ(TrimCopy("x"), "x");
}

}  // namespace
}  // namespace kestrova
