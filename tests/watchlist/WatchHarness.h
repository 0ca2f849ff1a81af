#pragma once
// The program core with window 6's core, against a loopback server that
// plays the program's public quote host, East Money's quote (batched) and
// history hosts
// and Feishu, with the run directory in a temporary folder. East Money
// answers are built from the real samples in fixtures/eastmoney.
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "support/Fixtures.h"
#include "program/Program.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "common/TextHelpers.h"
#include "support/BatchQuoteFake.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"
#include "watchlist/WatchFormControls.h"

namespace kestrova::test {

inline nlohmann::json EastMoneySample(const std::string& file, const std::string& sample) {
  std::ifstream in(::kestrova::test::FixturesFolder() + "/eastmoney/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str()).at(sample);
}

// `days` day K-lines in the sample's shape ("date,open,close,high,..."),
// closes 1, 2, 3 ... oldest first; high and low are far off, so a reader
// that takes the wrong member gets other averages.
inline std::string KlineAnswer(int days) {
  nlohmann::json answer = EastMoneySample("quote_kline.json", "sample_A_601872_daily_11fields");
  nlohmann::json lines = nlohmann::json::array();
  for (int day = 1; day <= days; ++day) {
    lines.push_back("2024-01-" + std::to_string(day) + ",0.5," + std::to_string(day) + ",900.00,0.01,842743," +
                    "542829495.00,2.96,1.64,0.10,1.03");
  }
  answer["data"]["klines"] = lines;
  return answer.dump();
}

// The program's public quote: an array whose elements 20, 22 and 25 carry
// price, change and turnover.
inline std::string PublicQuoteAnswer(const nlohmann::json& price, const nlohmann::json& change,
                                     const nlohmann::json& turnover) {
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < 30; ++i) {
    items.push_back({{"item", "item" + std::to_string(i)}, {"value", i == 20   ? price
                                                                    : i == 22 ? change
                                                                    : i == 25 ? turnover
                                                                              : nlohmann::json(0)}});
  }
  return items.dump();
}

// The program's public quotes of many stocks: an object of single answers by
// code; an empty answer leaves its code out.
inline std::string PublicQuotesAnswer(const std::map<std::string, std::string>& answers) {
  nlohmann::json all = nlohmann::json::object();
  for (const auto& [code, answer] : answers) {
    if (!answer.empty()) {
      all[code] = nlohmann::json::parse(answer);
    }
  }
  return all.dump();
}

inline constexpr char kPublicQuotePath[] = "/api/public/stock_bid_ask_em";
inline constexpr char kKlinePath[] = "/api/qt/stock/kline/get";
inline constexpr char kWebhookPath[] = "/open-apis/bot/v2/hook/watch";

struct WatchHarness : TestServices {
  explicit WatchHarness(MarketTime now = MakeMarketTime(2026, 12, 14, 10, 0, 0))
      : TestServices(now), program(services, pinger, dir.Path() / "kestrova") {
    endpoints.serverAddress = "127.0.0.1";
    endpoints.apiPort = server.Port();
    endpoints.publicDataBase = server.BaseUrl();
    endpoints.quoteBase = server.BaseUrl();
    endpoints.historyBase = server.BaseUrl();
    endpoints.feishuBase = server.BaseUrl();
    program.mainForm.SetChecked(mainform::kLineOneRadio, true);
    program.mainForm.SetText(mainform::kWebhookEdit, server.BaseUrl() + kWebhookPath);
    server.Answer("POST", kWebhookPath, Reply(200, R"({"code":0,"msg":"success","data":{}})"));
  }

  Watchlist& watch() { return program.watchlist; }
  Form& form() { return program.watchlist.form; }

  // Answers the public quotes of the codes asked ("symbols") that the map
  // holds; the others are left out, as the service leaves out a code it
  // has no quote for.
  void PublicQuotes(std::map<std::string, std::string> answers) {
    server.Answer("GET", kPublicQuotePath, [answers](const RecordedRequest& r) {
      std::map<std::string, std::string> asked;
      for (const auto& [key, value] : r.query) {
        for (const std::string& code : key == "symbols" ? SplitNonEmpty(value) : std::vector<std::string>{}) {
          if (answers.count(code) > 0) {
            asked[code] = answers.at(code);
          }
        }
      }
      return Reply(200, PublicQuotesAnswer(asked));
    });
  }

  // Adds a row as the edit group would.
  void Add(const std::string& code, const std::string& p1, const std::string& p2, const std::string& p3,
           const std::string& remark = "") {
    form().SetText(watchform::kCodeEdit, code);
    form().SetText(watchform::kAlert1Edit, p1);
    form().SetText(watchform::kAlert2Edit, p2);
    form().SetText(watchform::kAlert3Edit, p3);
    form().SetText(watchform::kRemarkEdit, remark);
    watch().records.AddOrModifyWatch();
  }

  // The id of the first row of a code, as the user's pick names it.
  WatchList::RowId IdOf(const std::string& code) {
    std::optional<WatchRow> row = watch().list.RowOfCode(code);
    return row ? row->id : 0;
  }

  std::string Cell(const std::string& code, int column) {
    std::optional<WatchRow> row = watch().list.RowOfCode(code);
    return row ? row->Cell(column) : "<no row>";
  }

  FakeHttpServer server;
  SystemPinger pinger;
  Program program;
};

}  // namespace kestrova::test
