// One page of the announcement list: any answer reads into at most the items
// the list holds, and the texts built from them never fail.
#include <cstdint>
#include <string>

#include "announce/AnnouncementPages.h"
#include "common/JsonPath.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::BytesOf(data, size);
  AnnouncementPage page = ReadAnnouncementPage(body);
  FUZZ_CHECK(page.answered || page.items.empty());
  JsonPathDoc doc;
  if (doc.Parse(body)) {
    FUZZ_CHECK(page.items.size() <= doc.Count("data.list"));
  }
  for (const AnnouncementItem& item : page.items) {
    const std::string day = AnnouncementDay(item);
    FUZZ_CHECK(day.empty() || day.size() == 10);
    (void)ScanResultCell(item);
  }
  return 0;
}
