#pragma once
// The web pages of one stock and of the ST board that the list's menu and
// buttons open in the browser, built from the hosts of Endpoints. A code goes
// into an address only as the six digits it must be; names go in only
// percent-encoded.
#include <string>
#include <string_view>
#include <vector>

#include "common/Endpoints.h"
#include "common/TextHelpers.h"

namespace kestrova {

// The two market prefixes in use. Rule A: "SZ" for codes beginning "0" or
// "3", else "SH". Rule B: "SH" for codes beginning "60" or "68", else "SZ".
// They differ for codes such as Beijing's ("8", "92").
std::string MarketPrefixA(std::string_view code);
std::string MarketPrefixB(std::string_view code);

enum class StockPage {
  Quote,             // 个股走势
  TradingEssentials, // 操盘必读
  CompanyProfile,    // 公司概况
  MainBusiness,      // 主营分析
  Concepts,          // 概念题材
  Holders,           // 股东研究
  Finance,           // 财务分析
  CompanyEvents,     // 公司大事
  ResultsReport,     // 业绩报表
  SharePledge,       // 股票质押
  Forum,             // 东财贴吧
  AskSecretary,      // 问董秘
  Popularity,        // 人气排名
  AuctionSearch,     // 司法法拍: two pages
  NewsSearch,        // 网络搜索: two pages
};

struct PageStock {
  std::string code;         // column 1
  std::string name;         // column 2
  std::string companyName;  // column 7
};

// The addresses one menu item opens, first page first; none when the code is
// not six digits.
std::vector<std::string> StockPageAddresses(const Endpoints& endpoints, StockPage page, const PageStock& stock);

// The order "一键打开所有" opens its pages in.
std::vector<StockPage> OpenAllOrder();

// The ST board, its money flow, and the concept board of stocks whose
// treatment was lifted.
std::string StBoardAddress(const Endpoints& endpoints);
std::string StMoneyFlowAddress(const Endpoints& endpoints);
std::string DelistedBoardAddress(const Endpoints& endpoints);

}  // namespace kestrova
