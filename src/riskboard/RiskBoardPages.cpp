#include "riskboard/RiskBoardPages.h"

#include "stlist/StockPages.h"

namespace kestrova {

std::string RiskMarketTag(std::string_view code) {
  if (code.starts_with("60") || code.starts_with("68")) {
    return "SH";
  }
  if (code.starts_with("00") || code.starts_with("30")) {
    return "SZ";
  }
  return "BJ";
}

std::string RiskNoticeAddress(const Endpoints& e, std::string_view code) {
  if (!IsStockCode(code)) {
    return {};
  }
  return WithScheme(e.f10PageBase, "https") + "/pc_hsf10/pages/index.html?type=web&code=" + RiskMarketTag(code) +
         std::string(code) + "&color=b#/gsds";
}

std::string StockDataAddress(const Endpoints& e, std::string_view code) {
  if (!IsStockCode(code)) {
    return {};
  }
  std::string tag = RiskMarketTag(code);
  std::string path = tag == "BJ" ? "/bj/" : "/" + tag;
  return WithScheme(e.quoteWebBase, "https") + path + std::string(code) + ".html";
}

std::string StockAnnouncementsAddress(const Endpoints& e, std::string_view code) {
  if (!IsStockCode(code)) {
    return {};
  }
  return WithScheme(e.forumBase, "https") + "/list," + std::string(code) + ",3,f.html";
}

}  // namespace kestrova
