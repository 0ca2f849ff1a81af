#include "common/FastJsonParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/JsonPath.h"

namespace kestrova {
namespace {

using json = nlohmann::ordered_json;

// Same value, same member order, and the same kind of number at every leaf
// (nlohmann-json compares 1, 1u and 1.0 as equal; their texts and readers do
// not all agree).
void ExpectSameValue(const json& actual, const json& expected) {
  EXPECT_EQ(actual.dump(), expected.dump());
  const json actualLeaves = actual.flatten();
  const json expectedLeaves = expected.flatten();
  ASSERT_EQ(actualLeaves.size(), expectedLeaves.size());
  for (auto a = actualLeaves.begin(), e = expectedLeaves.begin(); a != actualLeaves.end(); ++a, ++e) {
    EXPECT_EQ(a.key(), e.key());
    EXPECT_EQ(a->type(), e->type()) << a.key();
  }
}

TEST(FastJsonParseTest, BuildsWhatNlohmannBuildsAndRefusesWhatItRefuses) {
  const std::string texts[] = {
      R"({"b":1,"a":[true,false,null],"c":{"d":"e","empty":{},"none":[]}})",
      R"({"a":1,"b":2,"a":3})",  // a repeated member: first place, last value
      "\xEF\xBB\xBF{\"bom\":1}",
      R"(["\u5e73\u5b89\u94f6\u884c", "\ud83d\ude00", "q\"b\\s\/t\tn\n", "平安银行"])",
      "[0, 42, -42, 9223372036854775807, -9223372036854775808, 18446744073709551615]",
      "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]",
      "[1.0, 0.1, 1e-7, 2.5E+3, -0.0, 5e-324, 1.7976931348623157e308, 1e2]",
      "  7  ",
      "\"text\"",
      "null",
      "{}",
      "[[[[]]]]",
      // No JSON.
      "",
      "   ",
      "[1,]",
      "{'a':1}",
      "[\"\\ud800\"]",
      "1e999",
      "[1] x",
      std::string("[\"a\x01\"]"),
      "[\"\xC3\x28\"]",
      "{\"a\" 1}",
      "01",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const json reference = json::parse(text, nullptr, false);
    const std::optional<json> parsed = ParseJsonText(text);
    ASSERT_EQ(parsed.has_value(), !reference.is_discarded());
    if (parsed) {
      ExpectSameValue(*parsed, reference);
    }
    // The fast way alone never takes a text nlohmann-json refuses.
    if (const std::optional<json> fast = FastParseJson(text, kMaxJsonDepth)) {
      ASSERT_FALSE(reference.is_discarded());
      ExpectSameValue(*fast, reference);
    }
  }
}

// The one difference: "-0" is a signed 0 to nlohmann-json and an unsigned 0
// here (simdjson does not say that the 0 had a sign); it reads as 0 either way.
TEST(FastJsonParseTest, MinusZeroReadsAsZero) {
  JsonPathDoc doc;
  ASSERT_TRUE(doc.Parse(R"({"v":-0})"));
  EXPECT_EQ(doc.ValueText("v"), "0");
  EXPECT_EQ(*doc.Root(), json::parse(R"({"v":-0})"));
}

TEST(FastJsonParseTest, KeepsTheDepthLimit) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(FastParseJson(nested(kMaxJsonDepth), kMaxJsonDepth).has_value());
  EXPECT_FALSE(FastParseJson(nested(kMaxJsonDepth + 1), kMaxJsonDepth).has_value());
  EXPECT_FALSE(FastParseJson("{\"a\":" + nested(kMaxJsonDepth) + "}", kMaxJsonDepth).has_value());
}

// The hot answers are read off the parser without a tree: every leaf must
// read exactly as the tree's value does.
TEST(FastJsonParseTest, ReadingInPlaceGivesTheTreesTextsAndNumbers) {
  const std::string leaves = R"(["text", "q\"b\\s", "", "12.5abc", "1e999", "\u5e73", 0, 42, -42,
      9223372036854775807, -9223372036854775808, 18446744073709551615, 1.0, 0.1, 1e-7, 2.5E+3, -0.0,
      5e-324, 1.7976931348623157e308, 1e2, -3.25, true, false, null, {}, [], [1, "a", null],
      {"a": {"b": [1, 2]}}, {"k": "v"}, ["x", "y"]])";
  const std::optional<json> tree = ParseJsonText(leaves);
  ASSERT_TRUE(tree.has_value());
  FastJsonDocument document;
  ASSERT_TRUE(document.Parse(leaves, kMaxJsonDepth));
  simdjson::dom::array elements;
  ASSERT_EQ(document.Root().get_array().get(elements), simdjson::SUCCESS);
  std::size_t i = 0;
  for (simdjson::dom::element element : elements) {
    SCOPED_TRACE(tree->at(i).dump());
    EXPECT_EQ(ElementText(element), NodeText(tree->at(i)));
    const double inPlace = ElementNumber(element);
    const double fromTree = NodeNumber(tree->at(i));
    EXPECT_EQ(inPlace, fromTree);
    EXPECT_EQ(std::signbit(inPlace), std::signbit(fromTree));
    ++i;
  }
  EXPECT_EQ(i, tree->size());
}

}  // namespace
}  // namespace kestrova
