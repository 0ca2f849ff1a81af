// `--check-sources` against loopback fakes of every East Money service the
// program reads, answering as the samples of the live services do: every
// service fits, one lost a member, one refuses.
#include "dataservice/SourceCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "support/BatchQuoteFake.h"
#include "support/FakeHttpServer.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace kestrova::dataservice {
namespace {

using nlohmann::json;
using test::FakeHttpServer;
using test::Reply;

json Sample(const std::string& file) {
  std::ifstream in(test::FixturesFolder() + "/eastmoney/" + file);
  return json::parse(in);
}

// The data center's success envelope around rows.
std::string DataCenter(const json& rows) {
  json answer = Sample("datacenter.json")["envelope_success_verbatim_RPT_F10_BASIC_ORGINFO_via_securities_v1"];
  answer["result"]["data"] = rows;
  answer["result"]["count"] = rows.size();
  answer["result"]["pages"] = 1;
  return answer.dump();
}

// What a service's answer lost, for the case that drifts.
struct Change {
  std::string path;    // the service's path
  std::string member;  // a member of every row (or of "data") it no longer sends
};

struct Fakes {
  FakeHttpServer server;
  std::string endpointsFile;

  Fakes(const test::TempDir& dir, const Change& change, int quoteStatus) {
    json ann = Sample("ann.json")["sample_1_stock_002507_page_size_2"];
    ann["data"]["total_hits"] = ann["data"]["list"].size();  // the stock's whole history on one page
    json board = Sample("quote_clist_st_board.json");
    json market = Sample("quote_clist_market.json");
    market["data"]["total"] = market["data"]["diff"].size();
    for (json& row : market["data"]["diff"]) {
      row["f20"] = 1250000000;  // asked for (the sample's request did not ask it)
    }
    json klines = Sample("quote_kline.json")["sample_A_601872_daily_11fields"];
    json news = {{"data", {{"list", json::array({Sample("news_getListInfo.json")["sample_item"]})}, {"page_size", 1}}}};
    json rank = Sample("companyinfo_qgqm.json")["reconstructed_shape_NOT_verbatim"];
    rank["data"]["rankInfo"]["title"] = "人气排名第[highlight]123[/highlight]名";
    auto lose = [&](const std::string& path, json& rows) {
      if (change.path != path) {
        return;
      }
      if (rows.is_array()) {
        for (json& row : rows) {
          row.erase(change.member);
        }
      } else {
        rows.erase(change.member);
      }
    };
    lose("/api/security/ann", ann["data"]["list"]);
    lose("/api/qt/clist/get", board["data"]["diff"]);
    server.Answer("GET", "/api/qt/clist/get", [board, market](const test::RecordedRequest& r) {
      return Reply(200, (r.rawQuery.find("f:4") != std::string::npos ? board : market).dump());
    });
    server.Answer("GET", test::kBatchQuotePath, [quoteStatus](const test::RecordedRequest& r) {
      std::map<std::string, test::BatchQuoteValues> known;
      for (const std::string& secid : test::AskedSecIds(r)) {
        known[secid.substr(secid.find('.') + 1)] = {8.88, 1.23, 1.0e8};
      }
      return Reply(quoteStatus, quoteStatus == 200 ? test::BatchQuoteAnswer(r, known) : std::string("{}"));
    });
    server.Answer("GET", "/api/qt/stock/kline/get", Reply(200, klines.dump()));
    server.Answer("GET", "/api/security/ann", Reply(200, ann.dump()));
    server.Answer("GET", "/api/content/ann", Reply(200, Sample("ann_content.json").dump()));
    server.Answer("GET", "/comm/wap/getListInfo", Reply(200, "callback(" + news.dump() + ");"));
    server.Answer("GET", "/api/data/companyinfo", Reply(200, rank.dump()));
    server.Answer("GET", "/GetPic.aspx", Reply(200, std::string("\x89PNG\r\n\x1a\n", 8) + "picture"));
    server.Answer("GET", "/api/data/v1/get",
                  Reply(200, DataCenter(json::array({{{"NOTICE_DATE", "2026-01-20 00:00:00"},
                                                      {"PREDICT_CONTENT", "预计净利润亏损"}}}))));
    server.Answer("GET", "/securities/api/data/v1/get", [](const test::RecordedRequest& r) {
      json row;
      for (const char* column : {"SECUCODE", "SECURITY_CODE", "SECURITY_NAME_ABBR", "REPORT_DATE", "DATE_TYPE",
                                 "PARENTNETPROFIT", "TOTALOPERATEREVE", "KCFJCXSYJLR", "ZCFZL", "BOARD_NAME",
                                 "VIOLATE_NOTICE_DATE", "SOLVE_ORG", "VIOLATE_TYPE", "END_DATE", "TOTAL_SHARES"}) {
        row[column] = "x";
      }
      row["BOARD_YIELD"] = nullptr;  // the data center's values may be null
      (void)r;
      return Reply(200, DataCenter(json::array({row})));
    });
    endpointsFile = (dir.Path() / "endpoints.ini").string();
    std::ofstream ini(endpointsFile);
    ini << "[endpoints]\n";
    for (const char* key : {"announcement_list_base", "announcement_text_base", "news_list_base", "datacenter_base",
                            "datacenter_web_base", "company_info_base", "quote_base", "history_base",
                            "kline_picture_base"}) {
      ini << key << "=" << server.BaseUrl() << "\n";
    }
    ini << "[pacing]\neastmoney_pause_ms=0\n";
    for (const char* family : {"quote", "datacenter", "announcements", "companyinfo"}) {
      ini << family << "_pause_ms=0\n" << family << "_jitter_ms=0\n";
    }
  }
};

TEST(SourceCheckTest, NamesTheServiceThatChangedOrRefusedAndSaysSoInItsExitCode) {
  struct Case {
    const char* name;
    Change change;
    int quoteStatus;
    int exitCode;
    std::string failingLine;  // the start of the one line that does not pass
    std::string says;         // what that line says
  };
  const Case cases[] = {
      {"every service fits", {}, 200, 0, "", ""},
      {"the announcement list lost eiTime", {"/api/security/ann", "eiTime"}, 200, 1, "announcement list",
       "missing data.list[].eiTime  DRIFTED"},
      {"the ST board lost the code", {"/api/qt/clist/get", "f12"}, 200, 1, "ST board",
       "missing data.diff[].f12  DRIFTED"},
      {"the quote host refuses", {}, 403, 1, "batched quote", "HTTP 403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    Fakes fakes(dir, c.change, c.quoteStatus);
    std::ostringstream out;
    const int exitCode =
        RunSourceCheck(Endpoints::Load(fakes.endpointsFile), MakeMarketTime(2026, 12, 14, 10, 0, 0), out);
    EXPECT_EQ(exitCode, c.exitCode) << out.str();
    EXPECT_LE(fakes.server.Requests().size(), static_cast<std::size_t>(kMaxSourceCheckRequests));
    std::istringstream lines(out.str());
    int serviceLines = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(fakes.server.BaseUrl()) == std::string::npos) {
        continue;  // the closing line, a log line
      }
      ++serviceLines;
      const bool failing = !c.failingLine.empty() && line.starts_with(c.failingLine + "  ");
      if (failing) {
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
      } else if (c.quoteStatus == 200) {
        EXPECT_TRUE(line.ends_with("  ok") || line.find("  ok, no data") != std::string::npos) << line;
      }
    }
    EXPECT_EQ(serviceLines, kMaxSourceCheckRequests) << out.str();
  }
}

}  // namespace
}  // namespace kestrova::dataservice
