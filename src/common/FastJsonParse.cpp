#include "common/FastJsonParse.h"

#include <cmath>
#include <string>

#include "common/JsonPath.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

using json = nlohmann::ordered_json;

// Recursion is bounded by the parser's depth limit.
json Build(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY: {
      const simdjson::dom::array array = element.get_array().value_unsafe();
      json value = json::array();
      auto& items = value.get_ref<json::array_t&>();
      items.reserve(array.size());
      for (simdjson::dom::element item : array) {
        items.push_back(Build(item));
      }
      return value;
    }
    case Type::OBJECT: {
      const simdjson::dom::object object = element.get_object().value_unsafe();
      json value = json::object();
      auto& members = value.get_ref<json::object_t&>();
      members.reserve(object.size());
      for (simdjson::dom::key_value_pair member : object) {
        // As nlohmann-json's parser: a repeated key keeps its first place
        // and takes the last value.
        members.emplace(std::string(member.key), nullptr).first->second = Build(member.value);
      }
      return value;
    }
    case Type::INT64: {
      // nlohmann-json reads every integer without a sign as unsigned.
      const std::int64_t number = element.get_int64().value_unsafe();
      return number >= 0 ? json(static_cast<std::uint64_t>(number)) : json(number);
    }
    case Type::UINT64:
      return json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
      return json(element.get_double().value_unsafe());
    case Type::STRING:
      return json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL:
      return json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
      break;
  }
  return json(nullptr);
}

}  // namespace

std::optional<json> FastParseJson(std::string_view text, std::size_t maxDepth) {
  FastJsonDocument document;
  if (!document.Parse(text, maxDepth)) {
    return std::nullopt;
  }
  return Build(document.Root());
}

bool FastJsonDocument::Parse(std::string_view text, std::size_t maxDepth) {
  root_ = {};
  // nlohmann-json passes over a byte order mark at the start; so does this.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  if (parser_.allocate(text.size(), maxDepth) != simdjson::SUCCESS) {
    return false;
  }
  simdjson::dom::element root;
  if (parser_.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) {
    return false;
  }
  root_ = root;
  return true;
}

std::string ElementText(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::STRING:
      return std::string(element.get_string().value_unsafe());
    case Type::INT64:
      return std::to_string(element.get_int64().value_unsafe());
    case Type::UINT64:
      return std::to_string(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
      return ShortestDecimal(element.get_double().value_unsafe());  // the parser keeps only finite numbers
    case Type::BOOL:
      return element.get_bool().value_unsafe() ? "true" : "false";
    case Type::NULL_VALUE:
      return {};
    case Type::ARRAY:
    case Type::OBJECT:
      break;
  }
  // Containers are rare in the answers read this way: their text is the
  // tree's, so it cannot differ.
  return NodeText(Build(element));
}

double ElementNumber(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::DOUBLE: {
      const double number = element.get_double().value_unsafe();
      return number != 0 ? number : 0;  // no negative zero, as NodeNumber
    }
    case Type::INT64:
      return static_cast<double>(element.get_int64().value_unsafe());
    case Type::UINT64:
      return static_cast<double>(element.get_uint64().value_unsafe());
    default:
      return LeadingNumber(ElementText(element));
  }
}

}  // namespace kestrova
