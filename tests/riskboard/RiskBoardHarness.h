#pragma once
// The risk board over a loopback fake of the data center, with answers built
// from the recorded data-center envelopes (fixtures/eastmoney).
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "support/Fixtures.h"
#include "common/HostPacer.h"
#include "riskboard/RiskBoard.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova::test {

inline nlohmann::json DataCenterSamples() {
  std::ifstream in(::kestrova::test::FixturesFolder() + "/eastmoney/datacenter.json", std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return nlohmann::json::parse(content.str());
}

// A data-center answer in the service's own envelope with these rows.
inline std::string DataCenterAnswer(const nlohmann::json& rows) {
  nlohmann::json answer = DataCenterSamples()["envelope_success_verbatim_RPT_F10_BASIC_ORGINFO_via_securities_v1"];
  answer["result"]["data"] = rows;
  answer["result"]["count"] = rows.size();
  return answer.dump();
}

// What the service sends when no stock has the risk: "result": null, code 9201.
inline std::string DataCenterNoRows() {
  return DataCenterSamples()["envelope_empty_verbatim"].dump();
}

// One stock with every column any kind reads; numbers as the service sends
// them (plain JSON numbers), one of them null.
inline nlohmann::json RecordedRiskRow() {
  return nlohmann::json::parse(R"({
    "SECUCODE": "600289.SH", "SECURITY_CODE": "600289", "SECURITY_NAME_ABBR": "*ST信通",
    "REPORT_DATE": "2023-12-31 00:00:00", "LEVEL2_LIST_CODE": "002001", "LEVEL2_LIST_NAME": "净利润风险",
    "OPERATE_INCOME": 98765432.1, "TOTAL_PROFIT": -50000000, "NETPROFIT": null, "DEDUCT_NETPROFIT": -123456789,
    "NET_ASSETS": -123456789, "PRE_NET_ASSETS": 250000000, "OSOPINION_TYPE": "无法表示意见",
    "ACCOUNTFIRM_NAME": "中兴财光华会计师事务所", "VIOLATE_NOTICE_DATE": "2024-05-10 00:00:00",
    "SOLVE_ORG": "中国证监会", "VIOLATE_TYPE": "虚假记载", "PLAN_PUBLISH_DATE": "2024-11-02 00:00:00",
    "RECOMBI_PROCESS": "法院受理", "HOLDER_NAME": "某控股集团", "NONBUSINESS_FO_BALANCE": 31234567.89,
    "NONBUSINESS_RATIO": 12.345, "TRADE_DATE": "2025-01-17 00:00:00", "MRAKET_CODE": "1", "IS_ST": "1",
    "INDEX_NAME": "中证1000", "FORWARD_CLOSE_PRICE": 1.235, "BVPS": -0.456, "BELONG_INDUSTRY": "通信设备",
    "COLLA_BALANCE": 512345678, "COLLA_BALANCE_RATIO": 55.555, "IN_CONTROL_AUDIT": "否定意见",
    "IN_CONTROL_ACCFIRM": "大华会计师事务所", "DIVIDEND_3YEAR": 1234567, "DIV_NET_RATIO": 37.6,
    "CHANGE_DATE": "2025-01-20 00:00:00", "NOTICE_DATE": "2025-01-10 00:00:00"
  })");
}

struct RiskBoardHarness : TestServices {
  RiskBoardHarness() {
    endpoints.dataCenterBase = server.BaseUrl();
  }

  FakeHttpServer server;
  // No pause between requests: the tests send many to one host.
  HostPacer fastPacer{web, PacingSettings{.pause = std::chrono::milliseconds(0)},
                      [this](const std::string& line) { shell.AppendLog(line); }};
  Services fast{clock, platform, workers, shell, web, fastPacer, endpoints, dir.Path()};
  RiskBoard board{fast};
};

}  // namespace kestrova::test
