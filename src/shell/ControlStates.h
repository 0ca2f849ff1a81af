#pragma once
// Control-state persistence: the state of a window's controls is its
// configuration. Saved to config.ini when the window closes, restored when it
// opens, in the private-profile form the Windows version reads and writes, so
// one file moves between the two.
#include <filesystem>
#include <string_view>

#include "shell/Form.h"

namespace kestrova {

inline constexpr std::string_view kConfigFileName = "config.ini";

// Main window's controls that are never saved.
inline constexpr std::string_view kMainWindowSaveExclusions =
    "编辑框_日志|选择框_打开日线图|选择框_st新规风险榜|编辑框_定位名称|选择框_打开AI解读|组合框_定位|编辑框_添加内容|"
    "编辑框_飞书签名密钥";
inline constexpr std::string_view kWatchlistSaveExclusions =
    "备选_编辑框_股票代码|备选_编辑框_提醒价格1|备选_编辑框_提醒价格2|备选_编辑框_提醒价格3|备选_编辑框_备注";

enum class SaveOutcome {
  Saved,
  WriteFailed,
  // The file is there but could not be read: writing it would lose every
  // key of the other windows, so it is left as it is.
  KeptUnreadableFile,
};
inline bool Succeeded(SaveOutcome outcome) { return outcome == SaveOutcome::Saved; }

// Writes edit boxes, radio buttons, date boxes, check boxes and combo boxes,
// in that order, under their kind's section; other keys in the file stay.
SaveOutcome SaveControlStates(const Form& form, const std::filesystem::path& file, std::string_view exclusions);

// Sets every control of the form that has a non-empty value in the file.
// Sets properties only: no click handler runs.
void RestoreControlStates(Form& form, const std::filesystem::path& file);

// The value forms, exposed for tests and for the watchlist window.
std::string EditValueToProfile(std::string_view text);
std::string EditValueFromProfile(std::string_view value);
std::string ComboValueToProfile(const Control& combo);

}  // namespace kestrova
