#pragma once
// A second, faster way from text to a JSON value: simdjson reads the text and
// the value is built as nlohmann-json's own parser would build it (the same
// types, members in the same order, a repeated member keeping its first place
// and its last value; only "-0" becomes an unsigned 0 where nlohmann-json
// makes a signed one, and both read as 0). nlohmann-json's parser stays the
// judge of what is JSON: this one only answers for texts it is sure of.
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The value of `text`, or none when simdjson refuses it: a text that is no
// JSON, nested deeper than `maxDepth`, or holding a number beyond 64-bit
// integers that nlohmann-json would read as a double.
std::optional<nlohmann::ordered_json> FastParseJson(std::string_view text, std::size_t maxDepth);

// A document read in place: the hot answers (thousands of records every few
// seconds) are read straight off simdjson's tape, with no tree built and
// freed again. Refuses exactly the texts FastParseJson refuses; the caller
// then reads them the usual way.
class FastJsonDocument {
 public:
  bool Parse(std::string_view text, std::size_t maxDepth);
  // Valid after a successful Parse, until the next one.
  simdjson::dom::element Root() const { return root_; }

 private:
  simdjson::dom::parser parser_;
  simdjson::dom::element root_;
};

// The text and number JsonNode gives for the same value (NodeText and
// NodeNumber), read off an element of a FastJsonDocument.
std::string ElementText(simdjson::dom::element element);
double ElementNumber(simdjson::dom::element element);

}  // namespace kestrova
