// The path reader over any text: the first line is a path, the rest the
// answer. Whatever the bytes, reading never fails and never reads past what
// the answer holds.
#include <cstdint>
#include <string>

#include "common/JsonPath.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::BytesOf(data, size);
  const std::size_t lineEnd = input.find('\n');
  const std::string_view path = lineEnd == std::string_view::npos ? std::string_view() : input.substr(0, lineEnd);
  const std::string_view text = lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1);

  JsonPathDoc doc;
  const bool parsed = doc.Parse(text);
  FUZZ_CHECK(parsed == doc.HasValue());
  FUZZ_CHECK(!parsed || JsonNestingWithin(text));
  (void)doc.ValueText(path);
  (void)doc.JsonText(path);
  const std::size_t count = doc.Count(path);
  if (count > 0) {
    (void)doc.ValueText(std::string(path) + "[" + std::to_string(count - 1) + "]");
    FUZZ_CHECK(doc.JsonText(std::string(path) + "[" + std::to_string(count) + "]").empty());
  }
  const long long listed = ListedCount(doc);
  FUZZ_CHECK(listed >= 0 && static_cast<std::size_t>(listed) <= doc.Count("data"));
  (void)ListedCount(path, count);

  JsonNode node;
  if (node.Parse(text)) {
    JsonNode at = node.AtPath(path);
    (void)at.Text();
    (void)at.Keys();
    (void)at.AsInt();
    (void)at.AsNumber();
    (void)at.AsBool();
    (void)at.IsNullOrEmpty();
    if (at.Size() > 0) {
      (void)at.Element(at.Size() - 1).Text();
    }
    // A copy that is written to leaves the document it came from alone.
    JsonNode copy = at;
    const std::string before = at.Text();
    copy.SetString("k", "v");
    FUZZ_CHECK(at.Text() == before);
  }
  return 0;
}
