#include "riskboard/RiskKinds.h"

#include <cassert>

namespace kestrova {

namespace {

constexpr double kYi = 100000000;  // 亿
constexpr double kWan = 10000;     // 万

constexpr RiskCellSpec Text(std::string_view field) { return {CellForm::Text, field, 1, 0, {}}; }
constexpr RiskCellSpec Date(std::string_view field) { return {CellForm::Date, field, 1, 0, {}}; }
constexpr RiskCellSpec Number(std::string_view field, double divisor, int decimals, std::string_view unit) {
  return {CellForm::Number, field, divisor, decimals, unit};
}
constexpr RiskCellSpec None() { return {}; }

constexpr std::optional<int> kUnchanged = std::nullopt;

constexpr std::array<RiskKind, kRiskKindCount> kKinds{{
    {0, "单选框_净利润风险", "净利润风险", "净利润孰低为负值且营业收入低于门槛值",
     {"扣非净利润", "营业收入", "净利润", "利润总额"},
     {70, 80, 80, 70, 70, kUnchanged},
     {Number("DEDUCT_NETPROFIT", kYi, 2, "亿"), Number("OPERATE_INCOME", kYi, 2, "亿"),
      Number("NETPROFIT", kYi, 2, "亿"), Number("TOTAL_PROFIT", kYi, 2, "亿")}},
    {0, "单选框_净资产风险", "净资产风险", "最近一个会计年度经审计的期末净资产为负值",
     {"最新期末净资产", "上一年度期末净资产", "无", "无"},
     {70, 100, 120, 0, 0, 70},
     {Number("NET_ASSETS", kYi, 4, "亿"), Number("PRE_NET_ASSETS", kYi, 4, "亿"), None(), None()}},
    {0, "单选框_审计报告风险", "审计报告风险",
     "最近一个会计年度的财务会计报告被出具无法表示意见或者否定意见的审计报告",
     {"审计意见", "审计机构", "无", "无"},
     {70, 100, 280, 0, 0, 70},
     {Text("OSOPINION_TYPE"), Text("ACCOUNTFIRM_NAME"), None(), None()}},
    {1, "单选框_信息披露", "信息披露或操作运行风险", "最近6个月信息披露或者规范运作等方面存在重大缺陷",
     {"违规公告日期", "违规类型", "处理单位", "无"},
     {70, 100, 380, 220, 0, 70},
     {Date("VIOLATE_NOTICE_DATE"), Text("VIOLATE_TYPE"), Text("SOLVE_ORG"), None()}},
    {1, "单选框_破产重整风险", "破产重整风险", "法院依法受理公司重整、和解或者破产清算申请",
     {"重整计划披露日", "重整进度", "无", "无"},
     {70, 100, 150, 0, 0, 70},
     {Date("PLAN_PUBLISH_DATE"), Text("RECOMBI_PROCESS"), None(), None()}},
    {1, "单选框_资金占用风险", "资金占用风险", "控股股东或其关联人非经营性占用资金高于门槛值",
     {"涉及金额", "控股股东及附属企业", "占用资金占净资产比", "无"},
     {70, 80, 250, 150, 0, 70},
     {Number("NONBUSINESS_FO_BALANCE", kYi, 4, "亿"), Text("HOLDER_NAME"), Number("NONBUSINESS_RATIO", 1, 2, "%"),
      None()}},
    {3, "单选框_长期破净", "长期破净",
     "连续12个月每个交易日收盘价（后复权）＜ 最近年报每股净资产，或最近年报每股净资产<0",
     {"每股净资产", "所属行业", "无", "无"},
     {70, 80, 100, 0, 0, 70},
     {Number("BVPS", 1, 2, "元"), Text("BELONG_INDUSTRY"), None(), None()}},
    {3, "单选框_大幅下跌", "大幅下跌", "主要指数的成份股收盘价格低于最近一年股票最高收盘价格的50%",
     {"最新收盘价", "所属行业", "所属指数", "无"},
     {70, 80, 100, 120, 0, 70},
     {Number("FORWARD_CLOSE_PRICE", 1, 2, "元"), Text("BELONG_INDUSTRY"), Text("INDEX_NAME"), None()}},
    {3, "单选框_短期连续下跌", "短期连续下跌", "主要指数的成份股连续20个交易日内股票收盘价格跌幅累计达到20%",
     {"最新收盘价", "所属行业", "所属指数", "无"},
     {70, 80, 100, 120, 0, 70},
     {Number("FORWARD_CLOSE_PRICE", 1, 2, "元"), Text("BELONG_INDUSTRY"), Text("INDEX_NAME"), None()}},
    {4, "单选框_对外担保风险", "对外担保风险", "上市公司违反规定程序对外提供担保高于门槛值",
     {"对外担保余额", "担保余额与净资产比", "无", "无"},
     {70, 100, 110, 0, 0, 70},
     {Number("COLLA_BALANCE", kYi, 2, "亿"), Number("COLLA_BALANCE_RATIO", 1, 2, "%"), None(), None()}},
    {4, "单选框_内部审计风险", "内部审计风险",
     "最近一个会计年度财务报告内部控制被出具无法表示意见或者否定意见的审计报告",
     {"内部审计意见", "报告期", "审计机构", "无"},
     {70, 100, 80, 220, 0, 70},
     {Text("IN_CONTROL_AUDIT"), Date("REPORT_DATE"), Text("IN_CONTROL_ACCFIRM"), None()}},
    {4, "单选框_分红不足风险", "分红不足风险", "最近三个会计年度累计现金分红金额低于门槛值",
     {"近3年分红", "分红占年均净利润比", "无", "无"},
     {70, 100, 120, 0, 0, 70},
     {Number("DIVIDEND_3YEAR", kWan, 2, "万"), Number("DIV_NET_RATIO", 1, 0, "%"), None(), None()}},
    {4, "单选框_资金占用风险2", "资金占用风险", "控股股东或其关联人非经营性占用资金高于门槛值",
     {"非经营性占用资金", "占用资金占净资产比", "控股股东", "无"},
     {70, 100, 120, 220, 0, 70},
     {Number("NONBUSINESS_FO_BALANCE", kYi, 2, "亿"), Number("NONBUSINESS_RATIO", 1, 2, "%"), Text("HOLDER_NAME"),
      None()}},
    {5, "单选框_即将退市整理", "即将退市整理", "已公告即将进入退市整理期",
     {"预计进入退市整理日", "公告日期", "无", "无"},
     {70, 120, 80, 0, 0, 70},
     {Date("CHANGE_DATE"), Date("NOTICE_DATE"), None(), None()}},
    // The trading page's kinds: their cells come from the countdowns, not
    // from a data-center answer (DelistCountdowns.h).
    {2, "单选框_面值退市风险", "面值退市风险", "连续20个交易日每日收盘价均低于1元",
     {"连续天数", "最新收盘价", "距门槛", "板块"},
     {70, 70, 80, 70, 80, 70},
     {None(), None(), None(), None()}},
    {2, "单选框_市值退市风险", "市值退市风险",
     "连续20个交易日每日收盘总市值均低于5亿元（主板）或3亿元（创业板、科创板）或3亿元（仅发行B股）",
     {"连续天数", "最新总市值", "距门槛", "板块"},
     {70, 70, 80, 70, 80, 70},
     {None(), None(), None(), None()}},
}};

// The kind each page starts on when the user turns to it; 0 for none.
constexpr std::array<int, 6> kPageKinds{1, 4, 15, 7, 10, 14};

}  // namespace

const RiskKind& RiskKindInfo(int kind) {
  assert(kind >= 1 && kind <= kRiskKindCount);
  return kKinds[static_cast<std::size_t>(kind - 1)];
}

int RiskKindOfRadio(std::string_view radio) {
  for (int kind = 1; kind <= kRiskKindCount; ++kind) {
    if (RiskKindInfo(kind).radio == radio) {
      return kind;
    }
  }
  return 0;
}

int RiskKindOfPage(int page) {
  return page >= 0 && page < static_cast<int>(kPageKinds.size()) ? kPageKinds[static_cast<std::size_t>(page)] : 0;
}

}  // namespace kestrova
