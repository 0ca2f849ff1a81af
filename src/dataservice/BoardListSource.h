#pragma once
// The ST universe with its quotes from the quote host's board list: one
// request for the whole risk-warning board, through the service's own paced
// queue for East Money's hosts, stored as the new universe.
#include <string>
#include <string_view>
#include <vector>

#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/ServiceRequest.h"
#include "dataservice/DataStore.h"
#include "dataservice/StockRow.h"

namespace kestrova::dataservice {

// The board's stocks beyond any real size, so one page holds them all.
inline constexpr int kBoardPageSize = 2000;

// The board list request of the risk-warning board (Shenzhen and Shanghai),
// decimal prices, with price, change, code, name, market value, five-day
// change and five-day main inflow.
ServiceRequest StBoardRequest(const Endpoints& endpoints);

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
  // One paced request; on a complete answer the board becomes the universe.
  // An answer that lists fewer stocks than its total says, or none, is not
  // stored: a partial board would drop stocks from the desktops' lists.
  Outcome Refresh();

 private:
  const Endpoints& endpoints_;
  HostPacer& pacer_;
  DataStore& store_;
};

}  // namespace kestrova::dataservice
