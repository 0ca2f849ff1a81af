#pragma once
// A loopback fake of East Money's batched quote (/api/qt/ulist.np/get). It
// answers in the board list's shape with the board list's field numbers:
// one row for each asked secid it knows, built from a real board-list row
// (fixtures/eastmoney/quote_clist_market.json) with the market (f13), code,
// price, change and turnover the test gives; a code it does not know is left
// out of "diff", and "total" counts the rows.
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/TextHelpers.h"
#include "support/FakeHttpServer.h"
#include "support/Fixtures.h"

namespace kestrova::test {

inline constexpr char kBatchQuotePath[] = "/api/qt/ulist.np/get";

struct BatchQuoteValues {
  nlohmann::json price;   // f2; "-" for none
  nlohmann::json change;  // f3, per cent
  nlohmann::json amount;  // f6, yuan
};

// One row of the answer for `code`, in the real row's shape.
inline nlohmann::json BatchQuoteRow(const std::string& code, const BatchQuoteValues& values) {
  std::ifstream in(FixturesFolder() + "/eastmoney/quote_clist_market.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json row = nlohmann::json::parse(text.str()).at("data").at("diff").at(0);
  const std::string secid = QuoteSecId(code);
  row["f12"] = code;
  row["f13"] = std::stoi(secid.substr(0, secid.find('.')));
  row["f14"] = "股票" + code;
  row["f2"] = values.price;
  row["f3"] = values.change;
  row["f6"] = values.amount;
  return row;
}

// The answer to a request, from the stocks the fake knows.
inline std::string BatchQuoteAnswer(const RecordedRequest& request, const std::map<std::string, BatchQuoteValues>& known) {
  nlohmann::json diff = nlohmann::json::array();
  for (const auto& [key, value] : request.query) {
    if (key != "secids") {
      continue;
    }
    for (const std::string& secid : SplitNonEmpty(value)) {
      std::string code = secid.substr(secid.find('.') + 1);
      if (known.count(code) > 0 && QuoteSecId(code) == secid) {
        diff.push_back(BatchQuoteRow(code, known.at(code)));
      }
    }
  }
  nlohmann::json answer = {{"rc", 0}, {"rt", 11}, {"svr", 1}, {"lt", 1}, {"full", 1}, {"dlmkts", ""}};
  answer["data"] = {{"total", diff.size()}, {"diff", diff}};
  return answer.dump();
}

// The first value of `key` in a recorded request's query, or "".
inline std::string QueryValueOf(const RecordedRequest& request, const std::string& key) {
  for (const auto& [name, value] : request.query) {
    if (name == key) {
      return value;
    }
  }
  return {};
}

// The secids of a recorded batched request, as asked.
inline std::vector<std::string> AskedSecIds(const RecordedRequest& request) {
  for (const auto& [key, value] : request.query) {
    if (key == "secids") {
      return SplitNonEmpty(value);
    }
  }
  return {};
}

}  // namespace kestrova::test
