// The streaming feed reader against the path reading it stands in for: the
// same items, the same texts, whatever the answer holds.
#include <cstdint>
#include <string>

#include "announce/FeedAnswer.h"
#include "common/JsonPath.h"
#include "FuzzCheck.h"

using namespace kestrova;

namespace {

// The path reading's text of a member; a nested value is no text member.
std::string MemberText(const JsonPathDoc& doc, const std::string& path) {
  const nlohmann::ordered_json* value = ResolveJsonPath(*doc.Root(), path);
  return value != nullptr && value->is_structured() ? std::string() : JsonValueText(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::BytesOf(data, size);
  FeedAnswer answer = ReadFeedAnswer(body);
  JsonPathDoc doc;
  if (!doc.Parse(body) || !doc.Root()->is_object()) {
    FUZZ_CHECK(answer.items.empty());
    return 0;
  }
  FUZZ_CHECK(answer.items.size() == static_cast<std::size_t>(ListedCount(doc)));
  for (std::size_t i = 0; i < answer.items.size(); ++i) {
    const std::string at = "data[" + std::to_string(i) + "].";
    const Announcement& item = answer.items[i];
    FUZZ_CHECK(item.stname == MemberText(doc, at + "stname"));
    FUZZ_CHECK(item.leixing == MemberText(doc, at + "leixing"));
    FUZZ_CHECK(item.title == MemberText(doc, at + "title"));
    FUZZ_CHECK(item.sid == MemberText(doc, at + "sid"));
    FUZZ_CHECK(item.artCode == MemberText(doc, at + "ann_code"));
    FUZZ_CHECK(item.dataTime == MemberText(doc, at + "data_time"));
  }
  return 0;
}
