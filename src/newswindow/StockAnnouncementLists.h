#pragma once
// The announcement lists of one stock for window 4: all of them, the
// important ones, or those about (pre-)restructuring, walked page by page
// through East Money's announcement list. The pages are fetched on a worker
// while the window stays usable; a newer request replaces an older one still
// running, whose rows are then never shown.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "announce/AnnouncementPages.h"
#include "common/MarketTime.h"
#include "newswindow/NewsRow.h"
#include "shell/Services.h"

namespace kestrova {

enum class StockListKind { All, Important, Restructuring };

// Whether an element goes into the list of `kind`; `now` decides the
// important list's oldest year.
bool TakenForStockList(StockListKind kind, const AnnouncementItem& item, MarketTime now);

// The row window 4 shows for an element taken into the list of `kind`.
NewsRow StockListRow(StockListKind kind, const AnnouncementItem& item, std::string_view code, std::string_view name);

// The pages a list walks.
struct StockListPages {
  int count;
  int size;
};
StockListPages PagesOf(StockListKind kind);

// "透明标签1" while a list is fetched.
inline constexpr std::string_view kStockListLoadingText = "正在获取公告中...";

class StockAnnouncementLists {
 public:
  using Ticket = std::uint64_t;

  struct Request {
    StockListKind kind;
    std::string code;
    std::string name;
    // The ST list's entries bring window 4 up (shown, restored, activated,
    // "公告与资讯" disabled); window 4's own menu leaves it as it is.
    bool raiseWindow;
    Ticket ticket;
  };

  // Both are called with the lists' delivery lock held, so a window that
  // posts them to its thread gets them in order; they must neither call back
  // into this object nor wait for the window's thread.
  struct Hooks {
    // Before the pages are fetched: window 4 leaves its mode (kills the
    // timer of "ST最新公告", unchecks "单选框_最新资讯" and "单选框_最新公告"),
    // deletes its rows and shows `label` in "透明标签1".
    std::function<void(const Request& request, const std::string& label)> beginList;
    // The list is in, in the service's order: window 4 fills "超列_公告" with
    // `rows` and shows `label` ("") in "透明标签1". Only the latest request
    // gets here; a window that posts it checks IsLatest(ticket) again when
    // the post arrives.
    std::function<void(Ticket ticket, std::vector<NewsRow> rows, const std::string& label)> showList;
  };

  explicit StockAnnouncementLists(Services& services) : services_(services) {}

  Hooks& Connect() { return hooks_; }

  // The ST list's entries: "查看该股所有公告", "[查看重要公告] &F5",
  // "该股(预)重整所有公告 &F6". Return the request's ticket.
  Ticket ListAll(std::string_view code, std::string_view name) { return Begin(StockListKind::All, code, name, true); }
  Ticket ListImportant(std::string_view code, std::string_view name) {
    return Begin(StockListKind::Important, code, name, true);
  }
  Ticket ListRestructuring(std::string_view code, std::string_view name) {
    return Begin(StockListKind::Restructuring, code, name, true);
  }
  // Window 4's "获取该股所有公告".
  Ticket ListAllFromWindow(std::string_view code, std::string_view name) {
    return Begin(StockListKind::All, code, name, false);
  }

  // Window 4 turned to another mode: a list still being fetched is dropped.
  void Cancel();
  bool IsLatest(Ticket ticket) const { return latest_.load() == ticket; }

 private:
  Ticket Begin(StockListKind kind, std::string_view code, std::string_view name, bool raiseWindow);
  void Fetch(const Request& request);

  Services& services_;
  Hooks hooks_;
  std::atomic<Ticket> latest_{0};
  // Orders the begin and show calls of all requests.
  std::mutex deliver_;
};

}  // namespace kestrova
