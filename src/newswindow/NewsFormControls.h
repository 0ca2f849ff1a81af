#pragma once
// Window 4's control names and texts: one place for every name the core, the
// view and the tests share.
#include <string_view>

#include "shell/Form.h"

namespace kestrova::newsform {

inline constexpr std::string_view kWindowTitle =
    "ST个股公告及资讯 - Kestrova    （ 快捷键:F3打开AI \\ F4打开飞书记录）";

inline constexpr std::string_view kLatestAnnRadio = "单选框_最新公告";
inline constexpr std::string_view kLatestNewsRadio = "单选框_最新资讯";
inline constexpr std::string_view kRiskWarningRadio = "单选框_风险警示";
inline constexpr std::string_view kSearchLabel = "标签1";
inline constexpr std::string_view kSearchCombo = "组合框_速查内容";
inline constexpr std::string_view kSearchButton = "按钮_速查";
inline constexpr std::string_view kCheckAllButton = "按钮_全选";
inline constexpr std::string_view kUncheckAllButton = "按钮_反选";
inline constexpr std::string_view kDisclosureSearchButton = "按钮1";
inline constexpr std::string_view kProgressLabel = "透明标签1";
inline constexpr std::string_view kList = "超列_公告";
inline constexpr std::string_view kPreviewLabel = "标签_公告预览";
inline constexpr std::string_view kStatusBar = "状态条1";
inline constexpr std::string_view kMenu = "操作";

// The context menu "操作", in order.
inline constexpr std::string_view kMenuOpen = "打开..";
inline constexpr std::string_view kMenuCopyOne = "复制信息给Ai";
inline constexpr std::string_view kMenuCopyDigest = "复制多信息给AI";
inline constexpr std::string_view kMenuCopyBatch = "批量复制信息给AI";
inline constexpr std::string_view kMenuListAllOfStock = "获取该股所有公告";
inline constexpr std::string_view kMenuLocate = "定位";

// Texts the window shows.
inline constexpr std::string_view kRefreshingText = "公告自动更新中... ";
inline constexpr std::string_view kEmptyStoreText = "还没数据,再等一会... ";
inline constexpr std::string_view kLoadingNewsText = "正在获取最新资讯中...";
inline constexpr std::string_view kLoadingRiskText = "正在获取正股风险警示公告...";
inline constexpr std::string_view kLoadingStockListText = "正在获取公告中...";
inline constexpr std::string_view kPreviewCaption = "公告预览";
inline constexpr std::string_view kNoSearchWord = "请输入搜索内容！";
inline constexpr std::string_view kNoMoreResults = "没有找到更多结果！";

// The search words the combo box offers.
inline constexpr std::string_view kSearchWords[] = {"问询函", "董事会", "股东会"};

// Every control of window 4 in its design state.
void AddNewsFormControls(Form& form);

}  // namespace kestrova::newsform
