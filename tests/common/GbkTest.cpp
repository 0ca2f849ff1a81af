#include "common/Gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

TEST(GbkTest, ChineseTextSurvivesTheRoundTrip) {
  for (const std::string text : {"过滤*ST和ST", "真", "ST股票，全角标点：“引号”", "plain ASCII 123", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)), text);
  }
}

TEST(GbkTest, KnownCharactersHaveTheirWindowsBytes) {
  struct Case {
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"真", "\xD5\xE6"},
      {"假", "\xBC\xD9"},
      {"ST股", "ST\xB9\xC9"},
      {"abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

TEST(GbkTest, DamagedGbkBecomesReplacementCharacterAndTheRestStillReads) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  };
  const Case cases[] = {
      {"lead byte cut off at the end", "A\xD5", "A" + kReplacement},
      {"lone lead byte only", "\xD5", kReplacement},
      {"undefined single byte", "\xFF" "A", kReplacement + "A"},
      {"lead byte followed by a digit", "\xD5" "1\xD5\xE6", kReplacement + "1真"},
      {"two damaged bytes in a row", "\xFF\xFF", kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

TEST(GbkTest, CharactersGbkCannotHoldBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"emoji between ASCII", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"emoji next to Chinese", "真\xF0\x9F\x98\x80", "\xD5\xE6?"},
      {"two in a row", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "??"},
      {"UTF-8 cut off at the end", "a\xE7\x9C", "a?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

// Text from outside (a damaged file, a pasted clipboard) may not be valid
// UTF-8; the bad bytes are replaced, but what follows them must survive.
TEST(GbkTest, MalformedUtf8LosesOnlyTheBadBytes) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"stray continuation byte", "a\x9C" "b", "a?b"},
      {"cut-off character before ASCII", "\xE7\x9C" "A", "?A"},
      {"invalid byte before ASCII", "\xFF" "abcd", "?abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

// Whatever a page says its charset is, its text comes out as UTF-8.
TEST(GbkTest, PagesDecodeToValidUtf8WhateverTheirBytes) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"utf-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"UTF8", "\xE9\xA3\x8E\xE9", "\xE9\xA3\x8E\xEF\xBF\xBD"},
      {"utf-8", "\xE9\xA3\x8E", "\xE9\xA3\x8E"},
      // Old five-byte forms, an overlong "/", a surrogate: no UTF-8.
      {"utf-8", "\xFA\xAD" "a", "\xEF\xBF\xBD\xEF\xBF\xBD" "a"},
      {"utf-8", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"utf-8", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"gb2312", "\xB7\xE7\xFF", "\xE9\xA3\x8E\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset + (" " + c.bytes));
    EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.utf8);
    EXPECT_TRUE(IsValidUtf8(DecodeToUtf8(c.bytes, c.charset)));
  }
}

TEST(GbkTest, ByteLengthCountsChineseAsTwo) {
  EXPECT_EQ(GbkByteLength("ST股"), 4u);
  EXPECT_EQ(GbkByteLength("*ST"), 3u);
  EXPECT_EQ(GbkByteLength("过滤"), 4u);
  EXPECT_EQ(GbkByteLength(""), 0u);
}

}  // namespace
}  // namespace kestrova
