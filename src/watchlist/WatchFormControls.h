#pragma once
// Window 6's control names: one place for every name that code, the view and
// config.ini share. The names are the keys users' config.ini files already
// hold, so they never change.
#include <string_view>

#include "shell/Form.h"

namespace kestrova::watchform {

inline constexpr std::string_view kGroupEdit = "新增/修改股票";
inline constexpr std::string_view kGroupSettings = "功能与设置";

inline constexpr std::string_view kList = "超列_股票管理";

// "新增/修改股票"
inline constexpr std::string_view kCodeEdit = "备选_编辑框_股票代码";
inline constexpr std::string_view kAlert1Edit = "备选_编辑框_提醒价格1";
inline constexpr std::string_view kAlert2Edit = "备选_编辑框_提醒价格2";
inline constexpr std::string_view kAlert3Edit = "备选_编辑框_提醒价格3";
inline constexpr std::string_view kRemarkEdit = "备选_编辑框_备注";
inline constexpr std::string_view kAddButton = "按钮_新增";

// "功能与设置"
inline constexpr std::string_view kMonitorCheck = "选择框_监控按钮";
inline constexpr std::string_view kIntervalEdit = "备选_编辑框_更新间隔";
inline constexpr std::string_view kSoundCheck = "备选_选择框_声音提醒";
inline constexpr std::string_view kFeishuCheck = "备选_选择框_飞书群提醒";

// Part 0 of the window's two status bars, and the window's caption, kept as
// label texts so workers can write them and the view follows.
inline constexpr std::string_view kStatusBar1 = "状态条1";
inline constexpr std::string_view kStatusBar2 = "状态条2";
inline constexpr std::string_view kCaption = "窗口标题";

inline constexpr std::string_view kMonitorOffCaption = "监控";
inline constexpr std::string_view kMonitorOnCaption = "停止";
inline constexpr std::string_view kDefaultInterval = "2";

// The title the window opens with, and the one that later captions carry
// with the time of the last update.
inline constexpr std::string_view kWindowTitle = "ST备选监控系统v1.8";
inline constexpr std::string_view kCodeRefusedNote = "股票代码应为6位数字，未添加";
inline constexpr std::string_view kCaptionBase = "ST自选监控系统v1.5  - Kestra";

// Every control of window 6 in its design state.
void AddWatchFormControls(Form& form);

}  // namespace kestrova::watchform
