#include "common/FastJsonParse.h"

#include <simdjson.h>

#include <string>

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
  // nlohmann-json passes over a byte order mark at the start; so does this.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), maxDepth) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  simdjson::dom::element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return Build(root);
}

}  // namespace kestrova
