// The fast parser against nlohmann-json's own: where it answers, it answers
// the same value, and it never answers for a text that is not JSON.
#include <cstdint>
#include <string>

#include "common/FastJsonParse.h"
#include "common/JsonPath.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::BytesOf(data, size);
  std::optional<nlohmann::ordered_json> fast = FastParseJson(text, kMaxJsonDepth);
  std::optional<nlohmann::ordered_json> judge = ParseJsonText(text);
  if (fast) {
    FUZZ_CHECK(judge.has_value());
    FUZZ_CHECK(*fast == *judge);
  }
  FastJsonDocument document;
  const bool read = document.Parse(text, kMaxJsonDepth);
  FUZZ_CHECK(read == fast.has_value());
  if (read) {
    simdjson::dom::element root = document.Root();
    FUZZ_CHECK(ElementText(root) == NodeText(*judge));
    const double number = ElementNumber(root);
    const double expected = NodeNumber(*judge);
    FUZZ_CHECK(number == expected || (number != number && expected != expected));
    if (root.is_array()) {
      std::size_t i = 0;
      for (simdjson::dom::element element : root.get_array()) {
        FUZZ_CHECK(ElementText(element) == NodeText((*judge)[i]));
        ++i;
      }
    }
  }
  return 0;
}
