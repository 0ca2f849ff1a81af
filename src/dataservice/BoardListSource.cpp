#include "dataservice/BoardListSource.h"

#include <nlohmann/json.hpp>

namespace kestrova::dataservice {

namespace {

std::optional<double> Number(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) {
    return std::nullopt;  // absent, null or "-"
  }
  return it->get<double>();
}

std::string Text(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end()) {
    return {};
  }
  return it->is_string() ? it->get<std::string>() : it->is_number() ? it->dump() : std::string();
}

BoardQuote QuoteOf(const nlohmann::json& row) {
  BoardQuote q;
  q.code = Text(row, "f12");
  q.name = Text(row, "f14");
  q.price = Number(row, "f2");
  q.increase = Number(row, "f3");
  q.marketValueYuan = Number(row, "f20");
  q.fiveDayChange = Number(row, "f109");
  q.fiveDayInflowYuan = Number(row, "f164");
  return q;
}

}  // namespace

ServiceRequest StBoardRequest(const Endpoints& endpoints) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.quoteBase + "/api/qt/clist/get?pn=1&pz=" + std::to_string(kBoardPageSize) +
                  "&po=1&np=1&ut=" + endpoints.quoteToken +
                  "&fltt=2&invt=2&fid=f3&fs=m:0%20f:4,m:1%20f:4&fields=f2,f3,f12,f14,f20,f109,f164";
  r.request.headers = "Referer: " + endpoints.quotePageBase + "/center/gridlist.html";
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
        keyed.emplace_back(std::atoll(key.c_str()), QuoteOf(row));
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

BoardListSource::Outcome BoardListSource::Refresh() {
  FetchResult result = pacer_.PacedSend(StBoardRequest(endpoints_));
  std::string body = SuccessBody(result);
  if (body.empty()) {
    return result.status == 0 && !pacer_.Cancelled() ? Outcome::Unreachable : Outcome::NoAnswer;
  }
  BoardAnswer answer = ReadBoardAnswer(body);
  if (answer.rows.empty() || (answer.total >= 0 && static_cast<long long>(answer.rows.size()) < answer.total)) {
    return Outcome::Incomplete;
  }
  return store_.ReplaceUniverse(answer.rows) ? Outcome::Stored : Outcome::StoreFailed;
}

}  // namespace kestrova::dataservice
