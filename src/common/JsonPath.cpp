#include "common/JsonPath.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/FastJsonParse.h"
#include "common/NumberRange.h"
#include "common/TextHelpers.h"

namespace kestrova {

using json = nlohmann::ordered_json;

bool JsonNestingWithin(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        return false;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::optional<json> ParseJsonText(std::string_view text) {
  // Nearly every answer takes the fast way (a 5,000-stock list parses about
  // ten times faster). What it refuses, nlohmann-json judges, so the texts
  // taken and the values built are nlohmann-json's either way; the fast way
  // keeps the same depth limit.
  if (std::optional<json> parsed = FastParseJson(text, kMaxJsonDepth)) {
    return parsed;
  }
  if (!JsonNestingWithin(text)) {
    return std::nullopt;
  }
  json parsed = json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) {
    return std::nullopt;
  }
  return parsed;
}

namespace {

// The member `key` of an object, or nullptr. The object keeps its members in
// order and the library's own find walks them the same way; this one needs
// no std::string of the key.
const json* FindMember(const json& object, std::string_view key) {
  if (!object.is_object()) {
    return nullptr;
  }
  for (const auto& [name, value] : object.get_ref<const json::object_t&>()) {
    if (name == key) {
      return &value;
    }
  }
  return nullptr;
}

}  // namespace

const json* ResolveJsonPath(const json& root, std::string_view path) {
  const json* current = &root;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '.') {
      ++i;
      continue;
    }
    if (path[i] == '[') {
      std::size_t close = path.find(']', i);
      if (close == std::string_view::npos || !current->is_array()) {
        return nullptr;
      }
      std::string_view digits = path.substr(i + 1, close - i - 1);
      std::size_t index = 0;
      if (digits.empty()) {
        return nullptr;
      }
      for (char c : digits) {
        if (c < '0' || c > '9') {
          return nullptr;
        }
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (index >= current->size()) {
        return nullptr;
      }
      current = &(*current)[index];
      i = close + 1;
      continue;
    }
    std::size_t end = path.find_first_of(".[", i);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    current = FindMember(*current, path.substr(i, end - i));
    if (current == nullptr) {
      return nullptr;
    }
    i = end;
  }
  return current;
}

std::string JsonValueText(const json* value) {
  if (value == nullptr || value->is_null()) {
    return {};
  }
  if (value->is_string()) {
    return value->get<std::string>();
  }
  if (value->is_boolean()) {
    return value->get<bool>() ? "true" : "false";
  }
  if (value->is_number_integer()) {
    return value->is_number_unsigned() ? std::to_string(value->get<std::uint64_t>())
                                       : std::to_string(value->get<std::int64_t>());
  }
  if (value->is_number_float()) {
    const double number = value->get<double>();
    return std::isfinite(number) ? ShortestDecimal(number) : std::string();
  }
  return value->dump(-1, ' ', false, json::error_handler_t::replace);
}

bool JsonPathDoc::Parse(std::string_view text) {
  doc_ = ParseJsonText(text);
  return doc_.has_value();
}

std::string JsonPathDoc::ValueText(std::string_view path) const {
  return doc_ ? JsonValueText(ResolveJsonPath(*doc_, path)) : std::string();
}

std::size_t JsonPathDoc::Count(std::string_view path) const {
  if (!doc_) {
    return 0;
  }
  const json* value = ResolveJsonPath(*doc_, path);
  return value != nullptr && value->is_array() ? value->size() : 0;
}

std::string JsonPathDoc::JsonText(std::string_view path) const {
  if (!doc_) {
    return {};
  }
  const json* value = ResolveJsonPath(*doc_, path);
  return value == nullptr ? std::string() : value->dump(-1, ' ', false, json::error_handler_t::replace);
}

long long ListedCount(std::string_view totleText, std::size_t elementsSent) {
  // An array's size fits a long long: no answer holds 2^63 elements.
  return static_cast<long long>(ClaimedCount(LeadingNumber(totleText), elementsSent));
}

long long ListedCount(const JsonPathDoc& doc) {
  return ListedCount(doc.ValueText("totle"), doc.Count("data"));
}

JsonNode::JsonNode(json value) : value_(std::make_shared<json>(std::move(value))) {}

JsonNode::JsonNode(const std::shared_ptr<json>& owner, const json* value)
    // The value is part of the document `owner` holds, which is not const.
    : value_(value == nullptr ? nullptr : std::shared_ptr<json>(owner, const_cast<json*>(value))) {}

bool JsonNode::Parse(std::string_view text) {
  std::optional<json> parsed = ParseJsonText(text);
  value_ = parsed ? std::make_shared<json>(std::move(*parsed)) : nullptr;
  return value_ != nullptr;
}

JsonNode JsonNode::Member(std::string_view key) const {
  return value_ ? JsonNode(value_, FindMember(*value_, key)) : JsonNode();
}

JsonNode JsonNode::Element(std::size_t index) const {
  if (!value_ || !value_->is_array() || index >= value_->size()) {
    return {};
  }
  return JsonNode(value_, &std::as_const(*value_)[index]);
}

JsonNode JsonNode::AtPath(std::string_view path) const {
  return value_ ? JsonNode(value_, ResolveJsonPath(*value_, path)) : JsonNode();
}

std::size_t JsonNode::Size() const {
  if (!value_ || !(value_->is_array() || value_->is_object())) {
    return 0;
  }
  return value_->size();
}

std::string JsonNode::Keys() const {
  std::string keys;
  if (!value_ || !value_->is_object()) {
    return keys;
  }
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    if (!keys.empty()) {
      keys += "\r\n";
    }
    keys += it.key();
  }
  return keys;
}

std::string NodeText(const json& value) {
  if (value.is_null()) {
    return {};
  }
  if (value.is_string()) {
    return value.get_ref<const std::string&>();  // the value itself: quotes inside a text are part of it
  }
  if (value.is_object() && value.empty()) {
    return {};
  }
  if (value.is_number_float()) {
    return JsonValueText(&value);
  }
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.find('{') == std::string::npos) {
    text = ReplaceAll(std::move(text), "\"", "");
  }
  return text;
}

double NodeNumber(const json& value) {
  // A number's text is its shortest round-trip decimal, which reads back as
  // the very same double: the number itself saves the trip through text.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    return std::isfinite(number) && number != 0 ? number : 0;
  }
  if (value.is_number_unsigned()) {
    return static_cast<double>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    return static_cast<double>(value.get<std::int64_t>());
  }
  return LeadingNumber(NodeText(value));
}

std::string JsonNode::Text() const {
  return value_ ? NodeText(*value_) : std::string();
}

long long JsonNode::AsInt() const {
  return FitInteger<long long>(AsNumber()).value_or(0);
}

double JsonNode::AsNumber() const {
  return value_ ? NodeNumber(*value_) : 0;
}

bool JsonNode::AsBool() const {
  std::string text = Text();
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text == "true" || text == "1";
}

bool JsonNode::IsNullOrEmpty() const {
  if (!value_ || value_->is_null()) {
    return true;
  }
  std::string text = Text();
  return text.empty() || text == "null";
}

json& JsonNode::Writable() {
  // Other nodes (copies, or views into the same document) still see the
  // value as it is: this node takes its own copy before changing it.
  if (value_.use_count() > 1) {
    value_ = std::make_shared<json>(*value_);
  }
  return *value_;
}

json& JsonNode::EnsureObject() {
  if (!value_ || !value_->is_object()) {
    value_ = std::make_shared<json>(json::object());
  }
  return Writable();
}

void JsonNode::SetString(std::string_view key, std::string_view value) {
  EnsureObject()[std::string(key)] = std::string(value);
}
void JsonNode::SetInt(std::string_view key, long long value) {
  EnsureObject()[std::string(key)] = value;
}
void JsonNode::SetDouble(std::string_view key, double value) {
  EnsureObject()[std::string(key)] = value;
}
void JsonNode::SetBool(std::string_view key, bool value) {
  EnsureObject()[std::string(key)] = value;
}
void JsonNode::SetNull(std::string_view key) {
  EnsureObject()[std::string(key)] = nullptr;
}

void JsonNode::Add(const JsonNode& element) {
  // Copied before this node changes: the element may be this node or a view
  // into it.
  json item = element.value_ ? *element.value_ : json();
  if (!value_ || !value_->is_array()) {
    value_ = std::make_shared<json>(json::array());
  }
  Writable().push_back(std::move(item));
}

void JsonNode::Remove(std::string_view key) {
  if (value_ && FindMember(*value_, key) != nullptr) {
    Writable().erase(std::string(key));
  }
}

}  // namespace kestrova
