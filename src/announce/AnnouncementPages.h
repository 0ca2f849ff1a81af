#pragma once
// One page of East Money's announcement list of one stock, read into plain
// items. Both exchange scans and the per-stock lists of window 4 walk these
// pages; every request goes out through the East Money queue, one at a time.
#include <string>
#include <string_view>
#include <vector>

#include "common/HostPacer.h"
#include "common/Endpoints.h"

namespace kestrova {

struct AnnouncementItem {
  std::string artCode;
  std::string title;
  std::string eiTime;      // ":000" removed: "yyyy-MM-dd hh:mm:ss"
  std::string noticeDate;  // ":000" removed
  std::string category;    // "columns[0].column_name"
};

struct AnnouncementPage {
  // The service answered with a list envelope. A failed request, an error
  // page or a text that is no such answer reads as a page of nothing that
  // was never answered, so callers can keep what they had.
  bool answered = false;
  // The first "data.page_size" elements of "data.list", in the service's
  // order; never more than the list holds, so a page size larger than the
  // list adds no items of nothing.
  std::vector<AnnouncementItem> items;
};

// Reads an answer body (UTF-8 JSON).
AnnouncementPage ReadAnnouncementPage(std::string_view body);

// Fetches page `pageIndex` (from 1) of `pageSize` announcements of one stock
// through the paced queue, waiting for its turn; not sent (an empty page)
// when `stillWanted` says no at that turn.
AnnouncementPage FetchAnnouncementPage(HostPacer& eastMoney, const Endpoints& endpoints, std::string_view code,
                                       int pageSize, int pageIndex, const HostPacer::StillWanted& stillWanted = {});

// The announcement's day "yyyy-MM-dd" from eiTime (from notice_date when
// eiTime is unreadable; "" when neither is a date).
std::string AnnouncementDay(const AnnouncementItem& item);

// The cell a scan writes: day + "|" + title + "|" + art code, so member 3 is
// the art code the PDF menu items open.
std::string ScanResultCell(const AnnouncementItem& item);

}  // namespace kestrova
