#include "stlist/StockPages.h"

#include <algorithm>

#include "common/WebFetch.h"

namespace kestrova {

namespace {

std::string Encoded(std::string_view text) {
  // Letters, digits and - . _ stay readable; the service decodes either form.
  return UrlEncode(text, true, true);
}

std::string F10Page(const Endpoints& e, const std::string& prefix, const std::string& code, std::string_view tab) {
  return WithScheme(e.f10PageBase, "https") + "/pc_hsf10/pages/index.html?type=web&code=" + prefix + code +
         "&color=b#/" + std::string(tab);
}

}  // namespace

std::string MarketPrefixA(std::string_view code) {
  return code.starts_with('0') || code.starts_with('3') ? "SZ" : "SH";
}

std::string MarketPrefixB(std::string_view code) {
  return code.starts_with("60") || code.starts_with("68") ? "SH" : "SZ";
}

std::vector<std::string> StockPageAddresses(const Endpoints& e, StockPage page, const PageStock& stock) {
  if (!IsStockCode(stock.code)) {
    return {};
  }
  const std::string& code = stock.code;
  const std::string a = MarketPrefixA(code);
  const std::string b = MarketPrefixB(code);
  switch (page) {
    case StockPage::Quote: {
      std::string lower = b == "SH" ? "sh" : "sz";
      return {WithScheme(e.quoteWebBase, "http") + "/" + lower + code + ".html"};
    }
    case StockPage::TradingEssentials:
      return {F10Page(e, a, code, "cpbd")};
    case StockPage::CompanyProfile:
      return {F10Page(e, a, code, "gsgk")};
    case StockPage::MainBusiness:
      return {F10Page(e, a, code, "jyfx")};
    case StockPage::Concepts:
      return {F10Page(e, a, code, "hxtc")};
    case StockPage::Holders:
      return {F10Page(e, b, code, "gdyj")};
    case StockPage::Finance:
      return {F10Page(e, b, code, "cwfx")};
    case StockPage::CompanyEvents:
      return {F10Page(e, b, code, "gsds")};
    case StockPage::ResultsReport:
      return {WithScheme(e.resultsReportBase, "https") + "/emdatacenter/profit/report?code=" + code +
              "&color=w&reporttype=1&from=f10"};
    case StockPage::SharePledge:
      return {WithScheme(e.dataWebBase, "https") + "/gpzy/detail/" + code + ".html"};
    case StockPage::Forum:
      return {WithScheme(e.forumBase, "http") + "/list," + code + ".html"};
    case StockPage::AskSecretary:
      return {WithScheme(e.askSecretaryBase, "https") + "/list?code=" + code + "&isinbrowser=0&appfenxiang=1"};
    case StockPage::Popularity:
      return {WithScheme(e.forumBase, "https") + "/rank/stock?code=" + code};
    case StockPage::AuctionSearch:
      // Site A is searched by the short name, site B by the code.
      return {WithScheme(e.auctionSearchBase, "https") + "/item_list.htm?_input_charset=utf-8&q=" +
                  Encoded(stock.name) + "&spm=a213w.3064813.search_index_input.1&keywordSource=5",
              WithScheme(e.auctionSearch2Base, "https") + "/?publishSource=0&projectType=&searchParam=" +
                  Encoded(code) + "&enc=utf-8"};
    case StockPage::NewsSearch:
      return {WithScheme(e.newsSearchBase, "https") + "/s?tn=news&rtt=1&bsst=1&ie=utf8&wd=" +
                  Encoded(stock.companyName),
              WithScheme(e.newsSearch2Base, "https") + "/sogou?query=" + Encoded(stock.companyName) +
                  "&ie=utf8&p=40230447&interation=1728053249&interV=&pid=" + Encoded(e.newsSearch2Partner)};
  }
  return {};
}

std::vector<StockPage> OpenAllOrder() {
  return {StockPage::CompanyProfile, StockPage::TradingEssentials, StockPage::CompanyEvents,
          StockPage::ResultsReport,  StockPage::Finance,           StockPage::Holders,
          StockPage::Forum,          StockPage::AskSecretary,      StockPage::AuctionSearch,
          StockPage::NewsSearch,     StockPage::Concepts};
}

std::string StBoardAddress(const Endpoints& e) {
  return WithScheme(e.quoteWebBase, "https") + "/bk/90.BK0511.html";
}

std::string StMoneyFlowAddress(const Endpoints& e) {
  return WithScheme(e.dataWebBase, "https") + "/bkzj/BK0511.html";
}

std::string DelistedBoardAddress(const Endpoints& e) {
  return WithScheme(e.conceptBoardBase, "https") + "/gn/detail/code/301455/";
}

}  // namespace kestrova
