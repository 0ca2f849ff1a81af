#pragma once
// The risk board's control names: one place for every name the core, the
// view and the tests share.
#include <string_view>

#include "shell/Form.h"

namespace kestrova::riskform {

inline constexpr std::string_view kTabControl = "高级选择夹1";
inline constexpr std::string_view kRuleLabel = "标签_tips";
inline constexpr std::string_view kGrid = "风险表格";
inline constexpr std::string_view kHelpLabel = "标签1";
inline constexpr std::string_view kMenu = "菜单";

inline constexpr std::string_view kCaption = "新规风险榜- 潜在风险扫雷";
inline constexpr std::string_view kDatedCaptionPrefix = "新规风险榜- 潜在风险扫雷，更新日期:";
inline constexpr std::string_view kLoadingText = "加载中";
inline constexpr std::string_view kHelpCaption = "风险榜说明";

// The grid's pop-up menu, in order.
inline constexpr std::string_view kMenuRiskNotice = "风险提示";
inline constexpr std::string_view kMenuStockData = "个股数据";
inline constexpr std::string_view kMenuStockAnnouncements = "个股公告";

inline constexpr int kPageCount = 6;
inline constexpr int kTradingPage = 2;  // the delisting countdowns

// The tab pages' captions, page 0 first.
std::string_view PageCaption(int page);

// The tab control, the fourteen radio buttons (one group per page) and the
// two labels in their design state.
void AddRiskBoardControls(Form& form);

}  // namespace kestrova::riskform
