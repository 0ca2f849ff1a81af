#pragma once
// The main window's control names: one place for every name that code, the
// view and config.ini share. The names are the keys users' config.ini files
// already hold, so they never change.
#include <string_view>

#include "shell/Form.h"

namespace kestrova::mainform {

// Pages of the tab control and the detail panel, as placement tags.
inline constexpr std::string_view kPageFunctions = "功能";
inline constexpr std::string_view kPageCourt = "重整监控";
inline constexpr std::string_view kPageSettings = "设置";
inline constexpr std::string_view kPageFilters = "过滤";
inline constexpr std::string_view kDetailPanel = "分组框5";

// Window-level controls
inline constexpr std::string_view kStList = "超列_st";
inline constexpr std::string_view kTabControl = "高级选择夹1";
inline constexpr int kSettingsPageIndex = 2;
inline constexpr std::string_view kStatusBar = "状态条1";

// Shell
inline constexpr std::string_view kLogBox = "编辑框_日志";
inline constexpr std::string_view kClearLogButton = "按钮_清空";
inline constexpr std::string_view kStatusLabel = "状态标签";
inline constexpr std::string_view kConceptLabel = "标签_概念";
inline constexpr std::string_view kDailyChartCheck = "选择框_打开日线图";
inline constexpr std::string_view kRiskBoardCheck = "选择框_st新规风险榜";
inline constexpr std::string_view kNewsWindowButton = "按钮_查看公告";
inline constexpr std::string_view kWatchlistButton = "按钮_股价监控";
inline constexpr std::string_view kAnnualSeasonButton = "按钮_年报季";

// Full fetch and refresh
inline constexpr std::string_view kFetchAllButton = "按钮_获取所有ST";
inline constexpr std::string_view kDataUpdateButton = "按钮_开始更新";
inline constexpr std::string_view kPopularityCheck = "选择框_人气";

// Default sort
inline constexpr std::string_view kSortByEventRadio = "单选框_事件驱动时间";
inline constexpr std::string_view kSortByRestructuringRadio = "单选框_重整公告";
inline constexpr std::string_view kSortByStTimeRadio = "单选框_被ST时间";
inline constexpr std::string_view kSortByProgressRadio = "单选框_进展公告";
inline constexpr std::string_view kSortByInflowRadio = "单选框_五日主力流入";

// Information gathering and AI
inline constexpr std::string_view kScanProgressButton = "按钮_重大公告";
inline constexpr std::string_view kScanRestructuringButton = "按钮_资产重组公告";
inline constexpr std::string_view kKindProgressRadio = "单选框_st进展";
inline constexpr std::string_view kKindRestructuringRadio = "单选框_重整进展";
inline constexpr std::string_view kKindEventRadio = "单选框_事件驱动";
inline constexpr std::string_view kKindBusinessRadio = "单选框_主营";
inline constexpr std::string_view kKindDeepRadio = "单选框_深度分析";
inline constexpr std::string_view kOpenAiCheck = "选择框_打开AI解读";
inline constexpr std::string_view kLatestReportButton = "按钮_最新财报";
inline constexpr std::string_view kForecastButton = "按钮_业绩预告";
inline constexpr std::string_view kForecastYearEdit = "编辑框_预告年份";
inline constexpr std::string_view kRestructuringYearEdit = "编辑框_重整年份";
inline constexpr std::string_view kOpenAiSiteButton = "按钮_打开KIMI";
inline constexpr std::string_view kAiSiteEdit = "编辑框_ai网址";
inline constexpr std::string_view kDelistedBoardCheck = "选择框_摘帽板块";

// Server lines
inline constexpr std::string_view kLineOneRadio = "单选框_线路一";
inline constexpr std::string_view kLineTwoRadio = "单选框_线路二";
inline constexpr std::string_view kLineThreeRadio = "单选框_线路三";
inline constexpr std::string_view kHostsLabel = "标签13";
inline constexpr std::string_view kSpeedTestButton = "按钮_测速";

// Notifications
inline constexpr std::string_view kWebhookEdit = "编辑框_飞书webhook地址";
// The bot's secret for signed posts: a password box, kept in its own
// owner-only file (never in config.ini, never shown or logged).
inline constexpr std::string_view kFeishuSecretEdit = "编辑框_飞书签名密钥";
inline constexpr std::string_view kWebhookTestButton = "按钮_测试";
inline constexpr std::string_view kFeishuAlertCheck = "选择框_飞书群提醒";
inline constexpr std::string_view kSoundAlertCheck = "选择框_声音提醒";
inline constexpr std::string_view kStopSoundButton = "按钮_关闭声音";
// Off by default: closing the main window then ends the program as it always did.
inline constexpr std::string_view kCloseToTrayCheck = "选择框_关闭到托盘";
inline constexpr std::string_view kFeishuRecordEdit = "编辑框_飞书地址";
inline constexpr std::string_view kFeishuRecordButton = "按钮_打开飞书";

// Filters, blacklist, locate
inline constexpr std::string_view kFilterStCheck = "选择框_过滤ST";
inline constexpr std::string_view kFilterStarStCheck = "选择框_过滤星ST";
inline constexpr std::string_view kFilterNewStCheck = "选择框_过滤新ST";
inline constexpr std::string_view kFilterOldStCheck = "选择框_过滤老ST";
inline constexpr std::string_view kFilterBlacklistCheck = "选择框_过滤黑名单";
inline constexpr std::string_view kFilterStarMarketCheck = "选择框_过滤科创板";
inline constexpr std::string_view kFilterGrowthBoardCheck = "选择框_过滤创业板";
inline constexpr std::string_view kOnlyClosedCasesCheck = "选择框_只显虚假记载股";
inline constexpr std::string_view kOnlyRestructuringCheck = "选择框_只显重整股";
inline constexpr std::string_view kOnlyFinancialCheck = "选择框_只显营收股";
inline constexpr std::string_view kOnlyQualifiedOpinionCheck = "选择框_只限非标股";
inline constexpr std::string_view kBlacklistEdit = "编辑框_黑名单";
inline constexpr std::string_view kLocateCombo = "组合框_定位";
inline constexpr std::string_view kLocateNameEdit = "编辑框_定位名称";
inline constexpr std::string_view kQuickLocateButton = "按钮_快速定位";

// Restructuring monitor
inline constexpr std::string_view kCourtList = "选列_重整";
inline constexpr std::string_view kCourtAddEdit = "编辑框_添加内容";
inline constexpr std::string_view kCourtAddButton = "按钮_添加";
inline constexpr std::string_view kCourtBatchAddButton = "按钮_批量加入";
inline constexpr std::string_view kCourtClearButton = "按钮_全部清空";
inline constexpr std::string_view kCourtStartButton = "按钮_开启监控";
inline constexpr std::string_view kCourtStopButton = "按钮_停止监控";
inline constexpr std::string_view kCourtIntervalEdit = "编辑框_更新时间";
inline constexpr std::string_view kCourtCookiesEdit = "编辑框_pscookies";
inline constexpr std::string_view kCourtSiteButton = "按钮_破产信息网";
inline constexpr std::string_view kCourtAutoStartCheck = "选择框_重整_自动开启";

// Detail panel
inline constexpr std::string_view kDigestLabel = "标签6";
inline constexpr std::string_view kEventLabel = "透明标签_事件";
inline constexpr std::string_view kHoldersLabel = "透明标签_10股东";
inline constexpr std::string_view kHoldersList = "列表框1";
inline constexpr std::string_view kHolderFigureLabel = "标签14";
inline constexpr std::string_view kStBoardButton = "按钮_打开ST板块";
inline constexpr std::string_view kStMoneyFlowButton = "按钮_ST股资金流向明细";

inline constexpr std::string_view kCaption = "KestrovaV4.1 <AI版>  ";
inline constexpr std::string_view kVersion = "4.1";

// Every control of the main window in its design state, in the order the
// view lays them out. The `page` of a control is its tab page or panel,
// optionally followed by "/" and the caption of the group box it sits in.
void AddMainFormControls(Form& form);

}  // namespace kestrova::mainform
