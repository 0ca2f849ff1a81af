/*
 * Decides on each timer tick or button press which refresh to run, by market time, and performs
 * the price refresh and the ST information refresh on workers. Both fetch a JSON body, walk its
 * data array by index and write cells into the StList by stock code. Changed ST information cells
 * are reported through hooks_.cellChanged. ExclusiveRun flags keep DataUpdate, PriceRefresh and
 * StInfoRefresh each from running twice at once. After a price refresh, the status bar gets the
 * up/down counts and the popularity ratio.
 */
#include "stlist/RefreshSchedule.h"

#include <cmath>
#include <optional>

#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "lines/ProgramApiRequests.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "common/JsonPath.h"
#include "common/RunGuards.h"
#include "common/TextHelpers.h"
#include "stlist/StRecord.h"

namespace kestrova {

using namespace mainform;

namespace {

// Paid after each data entry, so a body with 100 entries adds about a second of pauses.
constexpr std::chrono::milliseconds kPerStockPause{10};
constexpr std::chrono::milliseconds kAfterRefreshPause{20};

// For example, 30 up and 20 down gives 1.5 after rounding to two places.
std::string RatioText(int up, int down) {
  // No falling stock: the ratio is unbounded; say so instead of "inf".
  return down == 0 ? std::string("--") : ShortestDecimal(RoundTo(static_cast<double>(up) / down, 2));
}

// For example, 30 up, 5 flat and 20 down gives the label followed by "30:5:20", the ratio label
// and "1.5".
std::string CountsText(const char* label, int up, int flat, int down) {
  return std::string(label) + std::to_string(up) + ":" + std::to_string(flat) + ":" + std::to_string(down) +
         " 比值：" + RatioText(up, down);
}

}  // namespace

// When both texts are non-empty, the cell is written only if they differ. An empty new text never
// clears a filled cell. An empty cell is filled only when the new text contains today's dashed
// date.
bool ShouldWriteChangedCell(std::string_view oldText, std::string_view newText, std::string_view todayDashed) {
  if (!oldText.empty() && !newText.empty()) {
    return oldText != newText;
  }
  return oldText.empty() && newText.find(todayDashed) != std::string_view::npos;
}

std::string RefreshSchedule::Now() const {
  return FormatDateTime(services_.clock.Now(), 1, 0, HourMode::TwentyFourHour);
}

void RefreshSchedule::DataUpdate() {
  // The tick (on the timer's thread) and the button (on the window's) can
  // meet; the second finds the first deciding and skips.
  ExclusiveRun run(dataUpdateRunning_);
  if (!run.Claimed()) {
    return;
  }
  // The windows are tested in this order. The full fetch window returns first. A tick in the close
  // window both starts a price refresh and, unless the weekday is Sunday, clears announcements.
  MarketTime now = services_.clock.Now();
  if (InTimeWindow(now, "08:55", "08:56")) {
    fetch_.Start();
    return;
  }
  if (InTimeWindow(now, "09:15", "15:05")) {
    StartPriceRefresh();
    if (InTimeWindow(now, "15:00", "15:01") && WeekdayName(now) != "星期日" && hooks_.clearAnnouncements) {
      hooks_.clearAnnouncements();
    }
    return;
  }
  // Only row 1's popularity cell is read; the text "0" there adds a price refresh outside the
  // trading windows.
  bool rankUnknown = list_.Cell(1, kColPopularity) == "0";
  if (InTimeWindow(now, "15:20", "23:59") || InTimeWindow(now, "08:52", "08:53")) {
    if (rankUnknown) {
      StartPriceRefresh();
    }
    // Started by name on a worker; StInfoRefresh itself skips when one is still running.
    services_.workers.Start("st info refresh", [this] { StInfoRefresh(); });
    if (hooks_.feedPass) {
      services_.workers.Start("feed pass", hooks_.feedPass);
    }
    return;
  }
  if (rankUnknown) {
    StartPriceRefresh();
  }
}

void RefreshSchedule::StartPopularityRound(std::vector<std::string> codes) {
  // An empty code list or an unset hook starts no round.
  if (!codes.empty() && hooks_.popularityRound) {
    hooks_.popularityRound(std::move(codes));
  }
}

void RefreshSchedule::StartPriceRefresh() {
  services_.workers.Start("price refresh", [this] { PriceRefresh(); });
}

void RefreshSchedule::PriceRefresh() {
  // An empty list returns before the running flag is claimed.
  if (list_.RowCount() == 0) {
    return;
  }
  // One refresh at a time: a tick that finds one still running skips.
  ExclusiveRun run(priceRefreshRunning_);
  if (!run.Claimed()) {
    return;
  }
  services_.shell.SetStatusBarPart(3, "开始更新:" + Now());
  // An empty body (failed request) only sets the failure status; no cell changes.
  const std::string body = SuccessBody(Send(services_.web, StWebPriceRequest(lines_)));
  if (body.empty()) {
    services_.shell.SetStatusBarPart(3, "更新失败:" + Now());
    return;
  }
  JsonPathDoc doc;
  doc.Parse(body);
  const long long present = ListedCount(doc);
  const bool popularity = form_.Checked(kPopularityCheck);
  std::vector<std::string> ranked;
  for (long long i = 0; i < present; ++i) {
    const std::string at = "data[" + std::to_string(i) + "].";
    const std::string code = doc.ValueText(at + "stockid");
    const std::string price = TwoDecimalText(doc.ValueText(at + "price"));
    const std::string change = TwoDecimalText(doc.ValueText(at + "increase")) + "%";
    const std::string marketValue = doc.ValueText(at + "Market_Cap");
    const std::string fiveDayInflow = doc.ValueText(at + "five_liuru") + "万";
    const std::string fiveDayChange = doc.ValueText(at + "five_inc") + "%";
    // An empty code short-circuits. A code missing from the list edits nothing and is not ranked.
    // All five columns are written within one edit.
    bool found = !code.empty() && list_.EditRowByCode(code, [&](StList::RowEditor& row) {
      row.Write(kColPrice, price);
      row.Write(kColChange, change);
      row.Write(kColMarketValue, marketValue);
      row.Write(kColFiveDayChange, fiveDayChange);
      row.Write(kColFiveDayInflow, fiveDayInflow);
    });
    if (found && popularity) {
      ranked.push_back(code);
    }
    services_.platform.PumpingDelay(kPerStockPause);
  }
  StartPopularityRound(std::move(ranked));
  // The new inflow values change that order, so it is re-applied only when that radio is checked.
  if (form_.Checked(kSortByInflowRadio)) {
    list_.SortByColumn(kColFiveDayInflow, SortKind::Number, false);
    list_.Renumber();
  }
  UpDownCounts();
  PopularityRatio();
  // The button that StInfoRefresh disables while it runs is enabled here too.
  form_.SetEnabled(kDataUpdateButton, true);
  services_.shell.SetStatusBarPart(3, "√最后更新:" + Now());
  services_.platform.PumpingDelay(kAfterRefreshPause);
}

bool RefreshSchedule::ReportCellChange(const std::string& code, int column, const std::string& text) {
  const std::string today = FormatDateTime(services_.clock.Now(), 1, 1);
  std::optional<ChangedCell> change;
  list_.EditRowByCode(code, [&](StList::RowEditor& row) {
    // ChangedCell is filled inside the edit, so code, name and penalties come from the same row
    // that was written, and only when Write reports a write.
    if (ShouldWriteChangedCell(row.Cell(column), text, today) && row.Write(column, text)) {
      change = ChangedCell{row.Cell(kColCode), row.Cell(kColName), row.Cell(kColPenalties), column, text};
    }
  });
  if (!change) {
    return false;
  }
  if (hooks_.cellChanged) {
    hooks_.cellChanged(*change);
  }
  return true;
}

void RefreshSchedule::StInfoRefresh() {
  // One at a time: two would report every changed cell twice.
  ExclusiveRun run(stInfoRefreshRunning_);
  if (!run.Claimed()) {
    return;
  }
  form_.SetEnabled(kDataUpdateButton, false);
  // Re-enables the button on every return path, including the failed fetch.
  ScopeExit enableButton([this] { form_.SetEnabled(kDataUpdateButton, true); });
  std::string result = "本次公告获取失败";
  std::string body = TrimCopy(SuccessBody(Send(services_.web, StAnnUpdateRequest(lines_))));
  if (!body.empty()) {
    JsonPathDoc doc;
    doc.Parse(body);
    const long long present = ListedCount(doc);
    const bool popularity = form_.Checked(kPopularityCheck);
    std::vector<std::string> ranked;
    for (long long i = 0; i < present; ++i) {
      const std::string at = "data[" + std::to_string(i) + "].";
      const std::string code = doc.ValueText(at + "stockid");
      // Codes absent from the list are skipped before any cell is compared or any code is ranked.
      if (code.empty() || list_.FindRowByCode(code) < 0) {
        continue;
      }
      ReportCellChange(code, kColRestructuring, doc.ValueText(at + "reforming"));
      ReportCellChange(code, kColStTime, doc.ValueText(at + "st_time"));
      ReportCellChange(code, kColStReasons, ReasonsText(doc.ValueText(at + "st_jian")));
      if (popularity) {
        ranked.push_back(code);
      }
      ReportCellChange(code, kColStProgress, doc.ValueText(at + "an_info"));
      ReportCellChange(code, kColEventDriven, doc.ValueText(at + "event_driven"));
      ReportCellChange(code, kColPenalties, doc.ValueText(at + "punish"));
      // While ForecastHold() is true, the results column is left to other writers.
      if (!ForecastHold()) {
        ReportCellChange(code, kColResults, doc.ValueText(at + "brief"));
      }
    }
    StartPopularityRound(std::move(ranked));
    result = "公告已更新";
  }
  services_.shell.SetWorkStatus(result);
}

void RefreshSchedule::UpDownCounts() {
  int today[3] = {0, 0, 0};  // up, flat, down
  int fiveDays[3] = {0, 0, 0};
  auto classify = [](const std::string& cell, int* counts) {
    double value = LeadingNumber(cell);
    // Values within 1e-7 of zero count as flat: "0.00%" is flat, "1.23%" is up, "-0.5%" is down.
    counts[value > 1e-7 ? 0 : std::fabs(value) <= 1e-7 ? 1 : 2]++;
  };
  for (const StRow& row : list_.Snapshot()) {
    classify(row.cells[kColChange], today);
    classify(row.cells[kColFiveDayChange], fiveDays);
  }
  services_.shell.SetStatusBarPart(4, CountsText("今日涨跌家数:", today[0], today[1], today[2]));
  services_.shell.SetStatusBarPart(5, CountsText("五日涨跌家数:", fiveDays[0], fiveDays[1], fiveDays[2]));
}

void RefreshSchedule::PopularityRatio() {
  int popular = 0;
  int others = 0;
  for (const StRow& row : list_.Snapshot()) {
    // Compared as a number: a huge or odd cell text is "other", never wrapped.
    (std::trunc(LeadingNumber(row.cells[kColPopularity])) <= 1000 ? popular : others)++;
  }
  int total = popular + others;
  // Rounded to whole hundredths first, so the percent is a whole number.
  std::string percent =
      total == 0 ? "0" : ShortestDecimal(std::round(RoundTo(static_cast<double>(popular) / total, 2) * 100));
  services_.shell.SetStatusBarPart(6, "ST市场人气比：" + percent + "%（" + std::to_string(popular) + "," +
                                          std::to_string(others) + "）");
}

}  // namespace kestrova
