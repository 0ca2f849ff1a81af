#pragma once
// Reading JSON answers by path text: "data.list[3].art_code", "[20].value" on a
// root array, "" for the root. Parsing is nlohmann-json's; the path rules and
// the text forms callers rely on are ours.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Answers nested deeper than this are refused as unparsable: nothing we read
// comes near it, and a deeper document would overflow the stack of the
// library's recursive copy and destruction.
inline constexpr std::size_t kMaxJsonDepth = 512;

// True when no array or object of `text` (brackets inside strings do not
// count) is nested deeper than `limit`. Linear, and it allocates nothing.
bool JsonNestingWithin(std::string_view text, std::size_t limit = kMaxJsonDepth);

// The one way answers and stored results become JSON values: none when the
// text is not JSON or is nested too deep.
std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view text);

// The value at `path`, or nullptr when a member is absent, an index is past
// the end or a step does not fit the value's type.
const nlohmann::ordered_json* ResolveJsonPath(const nlohmann::ordered_json& root, std::string_view path);

// A scalar's text: strings without quotes, numbers as shortest decimal text,
// "true"/"false"; null, absent and non-finite numbers (set by hand: the
// parser refuses them) read as empty; arrays and objects as compact JSON.
std::string JsonValueText(const nlohmann::ordered_json* value);

// JsonNode's Text and AsNumber of one value, for readers that walk the
// members of an object themselves (see JsonNode::Text).
std::string NodeText(const nlohmann::ordered_json& value);
double NodeNumber(const nlohmann::ordered_json& value);

class JsonPathDoc {
 public:
  // Replaces the document; false (and an empty document) when the text is not
  // JSON.
  bool Parse(std::string_view text);
  bool HasValue() const { return doc_.has_value(); }

  std::string ValueText(std::string_view path) const;
  // Length of the array at path; 0 when it is not an array.
  std::size_t Count(std::string_view path) const;
  // Compact JSON of the value at path; empty when absent.
  std::string JsonText(std::string_view path) const;

  const nlohmann::ordered_json* Root() const { return doc_ ? &*doc_ : nullptr; }

 private:
  std::optional<nlohmann::ordered_json> doc_;
};

// The server's list answers carry "totle" (their count) and "data": the
// count, but never beyond the elements really sent, so a wrong or absurd count
// adds no empty records and drops none; 0 when "data" is not an array.
long long ListedCount(std::string_view totleText, std::size_t elementsSent);
long long ListedCount(const JsonPathDoc& doc);

// A look at a node's value that copies nothing: like an optional, but the
// value stays where its document keeps it.
class JsonValueView {
 public:
  JsonValueView() = default;
  explicit JsonValueView(const nlohmann::ordered_json* value) : value_(value) {}

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return value_ != nullptr; }
  const nlohmann::ordered_json& operator*() const { return *value_; }
  const nlohmann::ordered_json* operator->() const { return value_; }

  friend bool operator==(JsonValueView a, JsonValueView b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }

 private:
  const nlohmann::ordered_json* value_ = nullptr;
};

// A JSON value used by handle: empty, parsed, or taken from another node.
// A node taken by Member, Element or AtPath is a view into the document it
// came from and keeps that document alive: taking one costs a lookup, never a
// copy of the subtree, so a record of thirty members reads in thirty lookups
// however large the answer is. Copies of a node share their value too; a
// setter copies the value first when anyone else still sees it.
class JsonNode {
 public:
  JsonNode() = default;
  explicit JsonNode(nlohmann::ordered_json value);

  bool Parse(std::string_view text);
  JsonNode Member(std::string_view key) const;
  JsonNode Element(std::size_t index) const;
  JsonNode AtPath(std::string_view path) const;

  std::size_t Size() const;
  // Member names joined by CRLF.
  std::string Keys() const;
  // A string's own text; other values as JSON text, except that null and an
  // empty object give "" and a text holding no "{" has its double quotes
  // removed. Non-finite numbers read as "".
  std::string Text() const;
  // 0 when the number does not fit (read as absent, never wrapped).
  long long AsInt() const;
  double AsNumber() const;
  bool AsBool() const;
  bool IsNullOrEmpty() const;

  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, long long value);
  void SetDouble(std::string_view key, double value);
  void SetBool(std::string_view key, bool value);
  void SetNull(std::string_view key);
  void Add(const JsonNode& element);
  void Remove(std::string_view key);
  void Clear() { value_.reset(); }

  JsonValueView Value() const { return JsonValueView(value_.get()); }

 private:
  // A node looking at `value` inside the document `owner` keeps alive.
  JsonNode(const std::shared_ptr<nlohmann::ordered_json>& owner, const nlohmann::ordered_json* value);
  // The value, for a change: copied first unless this node is its only user.
  nlohmann::ordered_json& Writable();
  nlohmann::ordered_json& EnsureObject();

  // Shares ownership of the whole document and points at this node's value
  // inside it (the aliasing form of shared_ptr); null for an empty node.
  std::shared_ptr<nlohmann::ordered_json> value_;
};

}  // namespace kestrova
