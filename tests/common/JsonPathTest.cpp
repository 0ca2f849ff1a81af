#include "common/JsonPath.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kestrova {
namespace {

// Shaped like the quote and announcement answers the program reads.
constexpr const char* kAnswer = R"({
  "rc": 0,
  "data": {
    "f43": 1234,
    "f170": -1.23,
    "price": 12.5,
    "tiny": 1e-7,
    "whole": 3.0,
    "tenth": 0.1,
    "halted": true,
    "listed": false,
    "nothing": null,
    "name": "平安银行",
    "list": [
      {"art_code": "AN001", "columns": [{"column_name": "公司公告"}]},
      {"art_code": "AN002", "columns": []}
    ],
    "empty": []
  }
})";

TEST(JsonPathDocTest, PathsReadScalarsAsText) {
  JsonPathDoc doc;
  ASSERT_TRUE(doc.Parse(kAnswer));
  ASSERT_TRUE(doc.HasValue());
  struct Case {
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {"data.f43", "1234"},
      {"rc", "0"},
      {"data.f170", "-1.23"},
      {"data.price", "12.5"},
      {"data.tiny", "1e-7"},
      {"data.whole", "3"},
      {"data.tenth", "0.1"},
      {"data.halted", "true"},
      {"data.listed", "false"},
      {"data.name", "平安银行"},
      {"data.list[1].art_code", "AN002"},
      {"data.list[0].columns[0].column_name", "公司公告"},
      {"data.list[0].columns", R"([{"column_name":"公司公告"}])"},
      // Absent, past the end, null and steps that do not fit the value all
      // read as empty.
      {"data.nothing", ""},
      {"data.missing", ""},
      {"missing.f43", ""},
      {"data.list[2].art_code", ""},
      {"data.list[1].columns[0].column_name", ""},
      {"data.f43[0]", ""},
      {"data.list.art_code", ""},
      {"data.list[x]", ""},
      {"data.list[]", ""},
      {"data.list[0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.ValueText(c.path), c.text);
  }
}

TEST(JsonPathDocTest, RootArraysAndTheEmptyPath) {
  std::string array = "[";
  for (int i = 0; i <= 20; ++i) {
    if (i > 0) {
      array += ',';
    }
    array += R"({"value":)";
    array += std::to_string(i * 10);
    array += '}';
  }
  array += "]";
  JsonPathDoc doc;
  ASSERT_TRUE(doc.Parse(array));
  EXPECT_EQ(doc.ValueText("[20].value"), "200");
  EXPECT_EQ(doc.ValueText("[0].value"), "0");
  EXPECT_EQ(doc.ValueText("[21].value"), "");
  EXPECT_EQ(doc.Count(""), 21u);

  JsonPathDoc object;
  ASSERT_TRUE(object.Parse(R"( { "a" : [1, 2], "b" : "x" } )"));
  EXPECT_EQ(object.ValueText(""), R"({"a":[1,2],"b":"x"})");
  EXPECT_EQ(object.JsonText(""), R"({"a":[1,2],"b":"x"})");
  EXPECT_EQ(object.JsonText("b"), R"("x")");
  EXPECT_EQ(object.JsonText("c"), "");
}

TEST(JsonPathDocTest, CountIsTheArrayLengthAndZeroOtherwise) {
  JsonPathDoc doc;
  ASSERT_TRUE(doc.Parse(kAnswer));
  struct Case {
    const char* path;
    std::size_t count;
  };
  const Case cases[] = {
      {"data.list", 2},          {"data.list[0].columns", 1}, {"data.empty", 0}, {"data", 0},
      {"data.f43", 0},           {"data.name", 0},            {"data.missing", 0}, {"data.nothing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.Count(c.path), c.count);
  }
}

TEST(JsonPathDocTest, TextThatIsNotJsonLeavesNoValue) {
  for (const char* text : {"", "<html>busy</html>", "{\"a\":", "{'a':1}", "callback({\"a\":1})"}) {
    SCOPED_TRACE(text);
    JsonPathDoc doc;
    ASSERT_TRUE(doc.Parse(R"({"a":[1]})"));
    EXPECT_FALSE(doc.Parse(text));
    EXPECT_FALSE(doc.HasValue());
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.ValueText(""), "");
    EXPECT_EQ(doc.ValueText("a"), "");
    EXPECT_EQ(doc.JsonText(""), "");
    EXPECT_EQ(doc.Count("a"), 0u);
  }
}

TEST(JsonNodeTest, NavigationByMemberElementAndPath) {
  JsonNode root;
  ASSERT_TRUE(root.Parse(R"({"list":[{"code":"600000"},{"code":"000001"}],"n":5})"));
  EXPECT_EQ(root.Member("list").Element(1).Member("code").Text(), "000001");
  EXPECT_EQ(root.AtPath("list[0].code").Text(), "600000");
  EXPECT_EQ(root.Member("list").Size(), 2u);
  EXPECT_EQ(root.Size(), 2u);

  // A wrong step gives an empty node, and further steps stay empty.
  EXPECT_FALSE(root.Member("missing").Value().has_value());
  EXPECT_FALSE(root.Member("list").Element(2).Value().has_value());
  EXPECT_FALSE(root.Member("n").Member("x").Value().has_value());
  EXPECT_FALSE(root.Element(0).Value().has_value());
  EXPECT_FALSE(root.AtPath("list[9].code").Value().has_value());
  EXPECT_EQ(root.Member("missing").Element(0).Member("x").Text(), "");
  EXPECT_EQ(root.Member("n").Size(), 0u);

  JsonNode notJson;
  EXPECT_FALSE(notJson.Parse("not json"));
  EXPECT_FALSE(notJson.Value().has_value());
}

TEST(JsonNodeTest, TextAndConversions) {
  struct Case {
    const char* json;
    const char* text;
    long long asInt;
    double asNumber;
    bool asBool;
    bool nullOrEmpty;
  };
  const Case cases[] = {
      {R"("平安银行")", "平安银行", 0, 0, false, false},
      {R"("say \"hi\"")", "say \"hi\"", 0, 0, false, false},  // quotes inside a text are kept
      {R"("12.7")", "12.7", 12, 12.7, false, false},
      {R"("-3.5%")", "-3.5%", -3, -3.5, false, false},
      {"12.5", "12.5", 12, 12.5, false, false},
      {"42", "42", 42, 42, false, false},
      {"1", "1", 1, 1, true, false},
      {R"("1")", "1", 1, 1, true, false},
      {"0", "0", 0, 0, false, false},
      {"true", "true", 0, 0, true, false},
      {R"("TRUE")", "TRUE", 0, 0, true, false},
      {R"("True")", "True", 0, 0, true, false},
      {"false", "false", 0, 0, false, false},
      {R"("yes")", "yes", 0, 0, false, false},
      {"null", "", 0, 0, false, true},  // null reads as the empty text
      {R"("")", "", 0, 0, false, true},
      {"{}", "", 0, 0, false, true},
      {"[]", "[]", 0, 0, false, false},
      // Without an object inside, quotes are dropped; with one they stay.
      {R"(["a","b"])", "[a,b]", 0, 0, false, false},
      {R"({"a":"b"})", R"({"a":"b"})", 0, 0, false, false},
      {R"([{"a":"b"}])", R"([{"a":"b"}])", 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    JsonNode node;
    ASSERT_TRUE(node.Parse(c.json));
    EXPECT_EQ(node.Text(), c.text);
    EXPECT_EQ(node.AsInt(), c.asInt);
    EXPECT_DOUBLE_EQ(node.AsNumber(), c.asNumber);
    EXPECT_EQ(node.AsBool(), c.asBool);
    EXPECT_EQ(node.IsNullOrEmpty(), c.nullOrEmpty);
  }

  JsonNode empty;
  EXPECT_EQ(empty.Text(), "");
  EXPECT_TRUE(empty.IsNullOrEmpty());
  EXPECT_FALSE(empty.AsBool());
  EXPECT_EQ(empty.AsInt(), 0);
}

TEST(JsonNodeTest, KeysAreJoinedByCrLf) {
  JsonNode node;
  ASSERT_TRUE(node.Parse(R"({"code":"1","name":"2","price":3})"));
  EXPECT_EQ(node.Keys(), "code\r\nname\r\nprice");

  JsonNode one;
  ASSERT_TRUE(one.Parse(R"({"only":1})"));
  EXPECT_EQ(one.Keys(), "only");

  for (const char* notObject : {"{}", "[1,2]", R"("text")", "5"}) {
    SCOPED_TRACE(notObject);
    JsonNode other;
    ASSERT_TRUE(other.Parse(notObject));
    EXPECT_EQ(other.Keys(), "");
  }
  EXPECT_EQ(JsonNode().Keys(), "");
}

TEST(JsonNodeTest, BuildingObjectsAndArrays) {
  JsonNode row;
  row.SetString("code", "600000");
  row.SetString("name", "浦发银行");
  row.SetInt("volume", 1200);
  row.SetDouble("price", 10.25);
  row.SetBool("st", false);
  row.SetNull("note");
  EXPECT_EQ(row.Member("code").Text(), "600000");
  EXPECT_EQ(row.Member("name").Text(), "浦发银行");
  EXPECT_EQ(row.Member("volume").AsInt(), 1200);
  EXPECT_EQ(row.Member("price").Text(), "10.25");
  EXPECT_EQ(row.Member("st").Text(), "false");
  EXPECT_TRUE(row.Member("note").IsNullOrEmpty());
  EXPECT_EQ(row.Size(), 6u);

  // Setting an existing key overwrites it; removing drops it.
  row.SetString("code", "000001");
  EXPECT_EQ(row.Member("code").Text(), "000001");
  row.Remove("note");
  row.Remove("absent");
  EXPECT_EQ(row.Size(), 5u);
  EXPECT_FALSE(row.Member("note").Value().has_value());

  JsonNode list;
  list.Add(row);
  list.Add(JsonNode());  // an empty node goes in as null
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list.AtPath("[0].code").Text(), "000001");
  EXPECT_EQ(list.Element(1).Text(), "");
  EXPECT_TRUE(list.Element(1).IsNullOrEmpty());

  // The built text parses back to the same value.
  JsonNode reread;
  ASSERT_TRUE(reread.Parse(list.Text()));
  EXPECT_EQ(reread.Value(), list.Value());

  // A setter on a non-object starts a fresh object; Add on a non-array a
  // fresh array.
  JsonNode scalar;
  ASSERT_TRUE(scalar.Parse("7"));
  scalar.SetString("k", "v");
  EXPECT_EQ(scalar.Text(), R"({"k":"v"})");
  scalar.Add(JsonNode(nlohmann::json(1)));
  EXPECT_EQ(scalar.Text(), "[1]");

  scalar.Clear();
  EXPECT_FALSE(scalar.Value().has_value());
}

// 50,000 arrays inside each other: 100 KB that once crashed the program in the
// library's recursive copy.
std::string DeeplyNested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDepthTest, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    bool within;
  };
  const Case cases[] = {
      {DeeplyNested(512), true},
      {DeeplyNested(513), false},
      {"{\"a\":" + DeeplyNested(511) + "}", true},
      {"{\"a\":" + DeeplyNested(512) + "}", false},
      {"[\"" + std::string(600, '[') + "\"]", true},              // brackets inside a text
      {"[\"\\\"" + std::string(600, '{') + "\"]", true},          // after an escaped quote
      {"[\"\\\\\"," + DeeplyNested(600) + "]", false},             // an escaped backslash ends no text
      {std::string(600, ']'), true},                              // unbalanced: not deep, still not JSON
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonNestingWithin(c.text), c.within) << c.text.substr(0, 40);
  }
}

TEST(JsonDepthTest, EveryParseEntryRefusesTooDeepDocuments) {
  const std::string deep = DeeplyNested(50000);
  ASSERT_EQ(deep.size(), 100000u);
  const std::string deepInAnswer = R"({"totle":1,"data":[{"stockid":"600001","x":)" + deep + "}]}";
  for (const std::string& text : {deep, deepInAnswer}) {
    JsonPathDoc doc;
    EXPECT_FALSE(doc.Parse(text));
    EXPECT_FALSE(doc.HasValue());
    EXPECT_EQ(ListedCount(doc), 0);
    JsonNode node;
    EXPECT_FALSE(node.Parse(text));
    EXPECT_EQ(node.Size(), 0u);
    EXPECT_FALSE(ParseJsonText(text).has_value());
  }
  JsonNode sane;
  EXPECT_TRUE(sane.Parse(DeeplyNested(512))) << "the limit itself still parses";
}

TEST(JsonNumbersTest, OutOfRangeValuesReadAsAbsent) {
  struct Case {
    const char* json;
    const char* text;
    long long asInt;
  };
  const Case cases[] = {
      {R"("1e999")", "1e999", 0},              // beyond a double (unquoted, it is no JSON)
      {"1e30", "1e30", 0},                    // a double, but no 64-bit integer
      {R"("1e30")", "1e30", 0},
      {"9223372036854775807", "9223372036854775807", 0},  // 2^63-1 reads back as 2^63 in a double
      {"-9223372036854775808", "-9223372036854775808", std::numeric_limits<long long>::min()},
      {"1000000000000", "1000000000000", 1000000000000},
      {"null", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    JsonNode node;
    ASSERT_TRUE(node.Parse(c.json));
    EXPECT_EQ(node.Text(), c.text);
    EXPECT_EQ(node.AsInt(), c.asInt);
    JsonPathDoc doc;
    ASSERT_TRUE(doc.Parse(std::string("{\"v\":") + c.json + "}"));
    EXPECT_EQ(doc.ValueText("v"), node.Text());
  }
}

TEST(JsonNumbersTest, ListedCountIsCappedAtTheElementsSent) {
  struct Case {
    const char* totle;
    std::size_t sent;
    long long count;
  };
  const Case cases[] = {
      {"3", 5, 3}, {"5", 3, 3}, {"1e30", 3, 3}, {"1e999", 3, 0}, {"-5", 3, 0},
      {"", 3, 0},  {"abc", 3, 0}, {"2.9", 3, 2}, {"7", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedCount(c.totle, c.sent), c.count) << c.totle << " of " << c.sent;
  }
  JsonPathDoc notAnArray;
  ASSERT_TRUE(notAnArray.Parse(R"({"totle":2,"data":{"a":{"stockid":"1"},"b":{"stockid":"2"}}})"));
  EXPECT_EQ(ListedCount(notAnArray), 0) << "an object's members are no elements";
}

}  // namespace
}  // namespace kestrova
