#include "dataservice/sources/BoardListSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "common/EastMoneyRequests.h"
#include "common/NumberRange.h"
#include "common/TextHelpers.h"
#include "common/JsonMembers.h"

namespace kestrova::dataservice {

namespace {

BoardQuote QuoteOf(const nlohmann::json& row) {
  BoardQuote q;
  q.code = TextMember(row, "f12");
  q.name = TextMember(row, "f14");
  q.price = NumberMember(row, "f2");
  q.increase = NumberMember(row, "f3");
  q.marketValueYuan = NumberMember(row, "f20");
  q.fiveDayChange = NumberMember(row, "f109");
  q.fiveDayInflowYuan = NumberMember(row, "f164");
  q.previousClose = NumberMember(row, "f18");
  q.volumeLots = NumberMember(row, "f5");
  q.amountYuan = NumberMember(row, "f6");
  if (auto time = row.find("f124"); time != row.end() && time->is_number_integer()) {
    q.quoteUnixSeconds = time->get<long long>();
  }
  return q;
}

}  // namespace

ServiceRequest StBoardRequest(const Endpoints& endpoints, int pageIndex) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  // Sorted by the code (f12, ascending): a price move between two pages
  // cannot push a stock onto a page already read.
  r.request.url = endpoints.quoteBase + "/api/qt/clist/get?pn=" + std::to_string(pageIndex) +
                  "&pz=" + std::to_string(kBoardPageRows) + "&po=0&np=1&ut=" + endpoints.quoteToken +
                  "&fltt=2&invt=2&fid=f12&fs=m:0%20f:4,m:1%20f:4&fields=f2,f3,f12,f14,f20,f109,f164,f5,f6";
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/center/gridlist.html");
  r.request.timeoutSeconds = 15;
  return r;
}

BoardAnswer ReadBoardAnswer(std::string_view body) {
  BoardAnswer answer;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object()) {
    return answer;
  }
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_object()) {
    return answer;
  }
  if (auto total = data->find("total"); total != data->end() && total->is_number_integer()) {
    answer.total = total->get<long long>();
  }
  auto diff = data->find("diff");
  if (diff == data->end()) {
    return answer;
  }
  if (diff->is_array()) {
    for (const auto& row : *diff) {
      if (row.is_object()) {
        answer.rows.push_back(QuoteOf(row));
      }
    }
  } else if (diff->is_object()) {
    // Keyed "0", "1", …: the keys give the order, not the text order.
    std::vector<std::pair<long long, BoardQuote>> keyed;
    for (const auto& [key, row] : diff->items()) {
      if (row.is_object()) {
        keyed.emplace_back(FitInteger<long long>(LeadingNumber(key)).value_or(0), QuoteOf(row));
      }
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, quote] : keyed) {
      answer.rows.push_back(std::move(quote));
    }
  }
  std::erase_if(answer.rows, [](const BoardQuote& q) { return q.code.empty(); });
  return answer;
}

BoardListSource::Outcome BoardListSource::ReadAllPages(HostPacer& pacer, const PageRequest& pageRequest,
                                                      int maxPages, std::vector<BoardQuote>& board,
                                                      const HostPacer::StillWanted& stillWanted) {
  board.clear();
  std::set<std::string> codes;
  long long total = -1;
  int pages = 1;
  for (int pageIndex = 1; pageIndex <= pages; ++pageIndex) {
    FetchResult result = pacer.PacedSend(pageRequest(pageIndex), stillWanted);
    std::string body = SuccessBody(result);
    if (body.empty()) {
      if (pageIndex == 1 && result.status == 0 && !result.droppedByPeer && !result.heldBack && !result.silent &&
          !pacer.Cancelled()) {
        return Outcome::Unreachable;
      }
      return Outcome::NoAnswer;
    }
    BoardAnswer answer = ReadBoardAnswer(body);
    if (answer.rows.empty()) {
      return Outcome::Incomplete;
    }
    if (pageIndex == 1) {
      total = answer.total;
      if (total < 0) {
        // No total: only a page that is plainly not full can be the whole board.
        if (answer.rows.size() >= static_cast<std::size_t>(kBoardPageRows)) {
          return Outcome::Incomplete;
        }
        total = static_cast<long long>(answer.rows.size());
      }
      const long long pageRows = static_cast<long long>(answer.rows.size());
      // Rounded up without adding first: a total near the type's end must not overflow.
      const long long needed = total / pageRows + (total % pageRows != 0 ? 1 : 0);
      if (needed > maxPages) {
        return Outcome::Incomplete;
      }
      pages = static_cast<int>(std::max(1LL, needed));
    } else if (answer.total != total) {
      return Outcome::Incomplete;  // the board changed while it was read: next time
    }
    for (BoardQuote& quote : answer.rows) {
      if (codes.insert(quote.code).second) {
        board.push_back(std::move(quote));
      }
    }
  }
  if (static_cast<long long>(board.size()) != total) {
    return Outcome::Incomplete;
  }
  return Outcome::Stored;
}

BoardListSource::Outcome BoardListSource::Refresh() {
  std::vector<BoardQuote> board;
  Outcome read = ReadAllPages(
      pacer_, [this](int pageIndex) { return StBoardRequest(endpoints_, pageIndex); }, kMaxBoardPages, board);
  if (read != Outcome::Stored) {
    return read;
  }
  if (!store_.ReplaceUniverse(board)) {
    return Outcome::StoreFailed;
  }
  std::map<std::string, BoardQuote, std::less<>> latest;
  for (BoardQuote& quote : board) {
    std::string code = quote.code;
    latest.emplace(std::move(code), std::move(quote));
  }
  std::lock_guard lock(latestMutex_);
  latest_ = std::move(latest);
  latestAt_ = std::chrono::steady_clock::now();
  return Outcome::Stored;
}

std::optional<BatchQuote> BoardListSource::RecentQuote(std::string_view code, std::chrono::milliseconds maxAge) const {
  std::lock_guard lock(latestMutex_);
  if (latest_.empty() || std::chrono::steady_clock::now() - latestAt_ > maxAge) {
    return std::nullopt;
  }
  auto found = latest_.find(code);
  if (found == latest_.end()) {
    return std::nullopt;
  }
  const BoardQuote& board = found->second;
  if (board.price && !board.amountYuan) {
    return std::nullopt;  // a price without its turnover would show a made-up zero: fetched instead
  }
  BatchQuote quote;
  quote.code = board.code;
  quote.name = board.name;
  quote.price = board.price;
  quote.changePercent = board.increase;
  quote.volumeLots = board.volumeLots;
  quote.amountYuan = board.amountYuan;
  return quote;
}

}  // namespace kestrova::dataservice
