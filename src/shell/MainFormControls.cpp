#include "shell/MainFormControls.h"

#include <string>

namespace kestrova::mainform {
namespace {

std::string Place(std::string_view page, std::string_view group = {}) {
  return group.empty() ? std::string(page) : std::string(page) + "/" + std::string(group);
}

Control Make(ControlKind kind, std::string_view name, std::string_view caption, std::string page) {
  Control c;
  c.kind = kind;
  c.name = std::string(name);
  c.caption = std::string(caption);
  c.page = std::move(page);
  if (kind == ControlKind::Radio) {
    c.group = c.page;  // radios of one group box exclude each other
  }
  return c;
}

Control Edit(std::string_view name, std::string_view text, std::string page, std::string_view caption = {}) {
  Control c = Make(ControlKind::Edit, name, caption, std::move(page));
  c.text = std::string(text);
  return c;
}

Control Checked(Control c) {
  c.checked = true;
  return c;
}

Control Disabled(Control c) {
  c.enabled = false;
  return c;
}

Control Hidden(Control c) {
  c.visible = false;
  return c;
}

Control MultiLine(Control c) {
  c.multiLine = true;
  return c;
}

Control Secret(Control c) {
  c.secret = true;
  return c;
}

}  // namespace

void AddMainFormControls(Form& form) {
  using K = ControlKind;
  const std::string functions = Place(kPageFunctions);
  const std::string sortGroup = Place(kPageFunctions, "默认排序方式");
  const std::string infoGroup = Place(kPageFunctions, "信息获取");
  const std::string court = Place(kPageCourt);
  const std::string courtAdd = Place(kPageCourt, "手动添加/修改");
  const std::string settings = Place(kPageSettings);
  const std::string lines = Place(kPageSettings, "线路选择");
  const std::string filters = Place(kPageFilters);
  const std::string blacklist = Place(kPageFilters, "黑名单");
  const std::string panel = Place(kDetailPanel);

  for (Control c : {
           // 功能
           Make(K::Button, kFetchAllButton, "获取所有ST", functions),
           Make(K::Button, kDataUpdateButton, "数据更新", functions),
           Disabled(Make(K::Button, kNewsWindowButton, "公告与资讯", functions)),
           Make(K::Button, kWatchlistButton, "自选监控系统", functions),
           Make(K::Button, kOpenAiSiteButton, "打开AI（&F3）", functions),
           Make(K::Button, kLatestReportButton, "业绩简报", functions),
           Make(K::Button, kForecastButton, "业绩预告", functions),
           Make(K::Check, kPopularityCheck, "人气排名开", functions),
           Disabled(Make(K::Check, kDailyChartCheck, "日线图", functions)),
           Make(K::Check, kRiskBoardCheck, "风险榜", functions),
           Make(K::Check, kDelistedBoardCheck, "摘帽板块", functions),
           Make(K::Button, kAnnualSeasonButton, "年报季", functions),
           Make(K::Radio, kSortByEventRadio, "事件驱动时间", sortGroup),
           Make(K::Radio, kSortByRestructuringRadio, "重整进展时间", sortGroup),
           Make(K::Radio, kSortByStTimeRadio, "被ST时间", sortGroup),
           Make(K::Radio, kSortByProgressRadio, "ST进展时间", sortGroup),
           Make(K::Radio, kSortByInflowRadio, "五日主力流入", sortGroup),
           Make(K::Button, kScanProgressButton, "ST进展", infoGroup),
           Make(K::Button, kScanRestructuringButton, "重整进展", infoGroup),
           Checked(Make(K::Radio, kKindProgressRadio, "ST进展", infoGroup)),
           Make(K::Radio, kKindRestructuringRadio, "重整", infoGroup),
           Make(K::Radio, kKindEventRadio, "事件", infoGroup),
           Make(K::Radio, kKindBusinessRadio, "主营", infoGroup),
           Make(K::Radio, kKindDeepRadio, "深度", infoGroup),
           Make(K::Check, kOpenAiCheck, "打开AI解读", infoGroup),

           // 重整监控
           Make(K::CheckList, kCourtList, "", court),
           Edit(kCourtAddEdit, "", courtAdd),
           Make(K::Button, kCourtAddButton, "添加/修改", courtAdd),
           Make(K::Button, kCourtBatchAddButton, "批量加入", court),
           Make(K::Button, kCourtClearButton, "全部清空", court),
           Make(K::Button, kCourtStartButton, "开启监控", court),
           Disabled(Make(K::Button, kCourtStopButton, "停止监控", court)),
           Edit(kCourtIntervalEdit, "90", court, "监控间隔（秒）: "),
           Edit(kCourtCookiesEdit, "", court, "Cookies："),
           Make(K::Button, kCourtSiteButton, "破产重整信息网", court),
           Make(K::Check, kCourtAutoStartCheck, "自动开启", court),

           // 设置
           Make(K::Radio, kLineOneRadio, "线路一", lines),
           Make(K::Radio, kLineTwoRadio, "线路二", lines),
           Make(K::Radio, kLineThreeRadio, "线路三", lines),
           Make(K::Label, kHostsLabel, "HOST", lines),
           Make(K::Button, kSpeedTestButton, "测速", lines),
           Edit(kWebhookEdit, "", settings, "飞书webhook地址："),
           Secret(Edit(kFeishuSecretEdit, "", settings, "飞书签名密钥：")),
           Make(K::Button, kWebhookTestButton, "测试", settings),
           Make(K::Check, kFeishuAlertCheck, "飞书群提醒", settings),
           Make(K::Check, kSoundAlertCheck, "声音提醒", settings),
           Make(K::Button, kStopSoundButton, "停止提示音", settings),
           Make(K::Check, kCloseToTrayCheck, "关闭窗口时最小化到托盘", settings),
           Edit(kFeishuRecordEdit, "", settings, "飞书记录地址："),
           Make(K::Button, kFeishuRecordButton, "数据记录（&F4）", settings),
           Edit(kAiSiteEdit, "https://kimi.moonshot.cn/", settings, "AI 网址："),
           Edit(kForecastYearEdit, "2026", settings, "业绩预告年份："),
           Edit(kRestructuringYearEdit, "2025", settings, "重整公告年份："),

           // 过滤
           Make(K::Check, kFilterStCheck, "过滤ST", filters),
           Make(K::Check, kFilterStarStCheck, "过滤*ST", filters),
           Make(K::Check, kFilterNewStCheck, "过滤新ST", filters),
           Make(K::Check, kFilterOldStCheck, "过滤老ST", filters),
           Make(K::Check, kFilterBlacklistCheck, "过滤黑名单", filters),
           Make(K::Check, kFilterStarMarketCheck, "过滤科创板", filters),
           Make(K::Check, kFilterGrowthBoardCheck, "过滤创业板", filters),
           Make(K::Check, kOnlyClosedCasesCheck, "只显结案类ST", filters),
           Make(K::Check, kOnlyRestructuringCheck, "只显重整类ST", filters),
           Make(K::Check, kOnlyFinancialCheck, "只显财务类ST", filters),
           Make(K::Check, kOnlyQualifiedOpinionCheck, "只显非标意见ST", filters),
           Make(K::Combo, kLocateCombo, "快速搜索：", filters),
           Hidden(Edit(kLocateNameEdit, "", filters)),
           Hidden(Make(K::Button, kQuickLocateButton, "快速定位", filters)),
           MultiLine(Edit(kBlacklistEdit, "", blacklist)),

           // Detail panel
           Make(K::Label, kStatusLabel, "欢迎使用！", panel),
           MultiLine(Edit(kLogBox, "", panel)),
           Make(K::Button, kClearLogButton, "清空", panel),
           Hidden(Make(K::Label, kConceptLabel, "", panel)),
           Make(K::Label, kDigestLabel, "慢即是快，少即是多。", panel),
           Make(K::Label, kEventLabel, "<事件驱动>", panel),
           Make(K::Label, kHoldersLabel, "<十大流通股东>", panel),
           Make(K::Label, kHolderFigureLabel, "0", panel),
           Make(K::Button, kStBoardButton, "打开ST板块", panel),
           Make(K::Button, kStMoneyFlowButton, "ST股资金流向", panel),
       }) {
    form.Add(std::move(c));
  }
  Control tabs = Make(K::Tab, kTabControl, "", "");
  tabs.selected = 0;
  form.Add(std::move(tabs));
  Control holders = Make(K::List, kHoldersList, "", panel);
  holders.items = {{"这里显示十大流通股东", 0}, {"点击个股后显示", 0}};
  form.Add(std::move(holders));
}

}  // namespace kestrova::mainform
