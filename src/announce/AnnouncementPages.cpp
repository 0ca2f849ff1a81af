#include "announce/AnnouncementPages.h"

#include <algorithm>
#include <charconv>

#include "common/EastMoneyRequests.h"
#include "common/JsonPath.h"
#include "common/MarketTime.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

// The service writes its date-times with the milliseconds after a colon
// ("2021-11-15 18:55:28:000").
std::string DateTimeText(std::string text) {
  return ReplaceAll(std::move(text), ":000", "");
}

long long IntegerOf(const std::string& text) {
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

AnnouncementPage ReadAnnouncementPage(std::string_view body) {
  AnnouncementPage page;
  JsonPathDoc doc;
  if (body.empty() || !doc.Parse(body)) {
    return page;
  }
  const nlohmann::ordered_json* data = ResolveJsonPath(*doc.Root(), "data");
  if (data == nullptr || !data->is_object()) {
    return page;
  }
  page.answered = true;
  const long long pageSize = IntegerOf(doc.ValueText("data.page_size"));
  const long long count = std::min<long long>(pageSize, static_cast<long long>(doc.Count("data.list")));
  for (long long i = 0; i < count; ++i) {
    const std::string at = "data.list[" + std::to_string(i) + "]";
    AnnouncementItem item;
    item.artCode = doc.ValueText(at + ".art_code");
    item.title = doc.ValueText(at + ".title");
    item.eiTime = DateTimeText(doc.ValueText(at + ".eiTime"));
    item.noticeDate = DateTimeText(doc.ValueText(at + ".notice_date"));
    item.category = doc.ValueText(at + ".columns[0].column_name");
    page.items.push_back(std::move(item));
  }
  return page;
}

AnnouncementPage FetchAnnouncementPage(HostPacer& eastMoney, const Endpoints& endpoints, std::string_view code,
                                       int pageSize, int pageIndex, const HostPacer::StillWanted& stillWanted) {
  FetchResult result = eastMoney.PacedSend(AnnouncementListRequest(endpoints, code, pageSize, pageIndex), stillWanted);
  return ReadAnnouncementPage(SuccessBody(result));
}

std::string AnnouncementDay(const AnnouncementItem& item) {
  for (const std::string* text : {&item.eiTime, &item.noticeDate}) {
    if (std::optional<MarketTime> time = ParseDateTime(*text)) {
      return FormatDateTime(*time, 1, 1);
    }
  }
  return {};
}

std::string ScanResultCell(const AnnouncementItem& item) {
  return AnnouncementDay(item) + "|" + item.title + "|" + item.artCode;
}

}  // namespace kestrova
