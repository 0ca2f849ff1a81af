#include "stlist/FullListAnswer.h"

#include <optional>
#include <string>

#include "common/FastJsonParse.h"
#include "common/JsonPath.h"

namespace kestrova {

namespace {

// A repeated member counts with its last value, as in the parsed tree.
std::optional<simdjson::dom::element> LastMember(simdjson::dom::object object, std::string_view key) {
  std::optional<simdjson::dom::element> found;
  for (simdjson::dom::key_value_pair member : object) {
    if (member.key == key) {
      found = member.value;
    }
  }
  return found;
}

FullListAnswer ReadInPlace(simdjson::dom::element root) {
  FullListAnswer answer;
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS) {
    answer.listed = ListedCount("", 0);
    return answer;
  }
  const std::optional<simdjson::dom::element> data = LastMember(object, "data");
  const std::optional<simdjson::dom::element> totle = LastMember(object, "totle");
  simdjson::dom::array elements;
  const bool isArray = data && data->get_array().get(elements) == simdjson::SUCCESS;
  answer.listed = ListedCount(totle ? ElementText(*totle) : std::string(), isArray ? elements.size() : 0);
  if (!isArray) {
    return answer;
  }
  answer.stocks.reserve(static_cast<std::size_t>(answer.listed));
  long long index = 0;
  for (simdjson::dom::element element : elements) {
    if (index++ == answer.listed) {
      break;
    }
    simdjson::dom::object stock;
    if (element.get_object().get(stock) == simdjson::SUCCESS) {
      answer.stocks.push_back(StRecordFromJson(stock));
    }
  }
  return answer;
}

// Texts the fast parser does not answer for (numbers beyond 64 bits, say)
// take the tree's way, with the same result.
FullListAnswer ReadThroughTree(std::string_view body) {
  FullListAnswer answer;
  JsonNode document;
  document.Parse(body);
  const JsonNode data = document.Member("data");
  const bool isArray = data.Value() && data.Value()->is_array();
  answer.listed = ListedCount(document.Member("totle").Text(), isArray ? data.Size() : 0);
  for (long long i = 0; i < answer.listed; ++i) {
    const JsonNode element = data.Element(static_cast<std::size_t>(i));
    if (element.Value()->is_object()) {
      answer.stocks.push_back(StRecordFromJson(element));
    }
  }
  return answer;
}

}  // namespace

FullListAnswer ReadFullListAnswer(std::string_view body) {
  FastJsonDocument document;
  if (document.Parse(body, kMaxJsonDepth)) {
    return ReadInPlace(document.Root());
  }
  return ReadThroughTree(body);
}

}  // namespace kestrova
