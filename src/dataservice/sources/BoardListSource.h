#pragma once
// The ST universe with its quotes from the quote host's board list: every
// page of the risk-warning board, ordered by code so that pages do not shift
// while they are read, through the paced queue for East Money's hosts, and
// stored as the new universe only when the pages add up to the whole board.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/BatchQuotes.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/ServiceRequest.h"
#include "dataservice/store/DataStore.h"
#include "dataservice/store/StockRow.h"

namespace kestrova::dataservice {

// Rows asked per page. The host gives at most 100 (at times 200) whatever is
// asked, so the page size is read off the first answer.
inline constexpr int kBoardPageRows = 100;
// Pages read at most in one refresh: a board past this is refused, not cut.
inline constexpr int kMaxBoardPages = 60;

// Page `pageIndex` (from 1) of the risk-warning board (Shenzhen and
// Shanghai) by code, decimal prices, with price, change, code, name, market
// value, five-day change, five-day main inflow, volume and turnover.
ServiceRequest StBoardRequest(const Endpoints& endpoints, int pageIndex = 1);

// The rows of a board list answer; "diff" may be an array or an object keyed
// "0", "1", …; a "-" value is a missing one. Empty for anything else.
struct BoardAnswer {
  long long total = -1;  // what "data.total" says; -1 when absent
  std::vector<BoardQuote> rows;
};
BoardAnswer ReadBoardAnswer(std::string_view body);

class BoardListSource {
 public:
  BoardListSource(const Endpoints& endpoints, HostPacer& pacer, DataStore& store)
      : endpoints_(endpoints), pacer_(pacer), store_(store) {}

  // Unreachable: no answer at all (no route, no name, refused, timed out).
  enum class Outcome { Stored, NoAnswer, Incomplete, StoreFailed, Unreachable };
  // Every page, one paced request each; when the pages came and their codes
  // add up to the board's total the board becomes the universe. A page that
  // failed, a total that moved between pages, fewer stocks than the total or
  // none are not stored: a partial board would drop stocks from the
  // desktops' lists.
  Outcome Refresh();

  // A stock's quote from the last board that was stored, when that is at
  // most `maxAge` old and the stock is on it: price, change, volume and
  // turnover, the rest none (no price: it did not trade). None for a row
  // with a price but no turnover.
  std::optional<BatchQuote> RecentQuote(std::string_view code, std::chrono::milliseconds maxAge) const;

  // Every page of a board list, `pageRequest(n)` for page n from 1, read as
  // Refresh reads the ST board: Stored here means the pages came and add up
  // to the board's total, and `board` holds it; a board of more than
  // `maxPages` pages is refused, not cut.
  using PageRequest = std::function<ServiceRequest(int pageIndex)>;
  static Outcome ReadAllPages(HostPacer& pacer, const PageRequest& pageRequest, int maxPages,
                              std::vector<BoardQuote>& board, const HostPacer::StillWanted& stillWanted = {});

 private:
  const Endpoints& endpoints_;
  HostPacer& pacer_;
  DataStore& store_;
  mutable std::mutex latestMutex_;
  std::map<std::string, BoardQuote, std::less<>> latest_;
  std::chrono::steady_clock::time_point latestAt_{};
};

}  // namespace kestrova::dataservice
