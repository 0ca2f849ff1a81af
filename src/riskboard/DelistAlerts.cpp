#include "riskboard/DelistAlerts.h"

#include <optional>

#include "shell/Shell.h"

namespace kestrova {

namespace {

constexpr DelistKind kDelistKinds[] = {DelistKind::Face, DelistKind::Value};

std::optional<int> DaysOf(const DelistCountdown& stock, DelistKind kind) {
  return kind == DelistKind::Face ? stock.faceDays : stock.valueDays;
}

// A stock the answer does not list has no run today.
int CurrentDays(const DelistCountdowns& countdowns, const std::string& code, DelistKind kind) {
  const DelistCountdown* stock = countdowns.Find(code);
  return stock == nullptr ? 0 : DaysOf(*stock, kind).value_or(0);
}

// A run the service could not read this day has not broken: its marks stay.
bool Unread(const DelistCountdowns& countdowns, const std::string& code) {
  const DelistCountdown* stock = countdowns.Find(code);
  return stock != nullptr && !stock->unread.empty();
}

void DropBrokenRuns(const DelistCountdowns& countdowns, DelistAlertMarks& marks) {
  for (DelistKind kind : kDelistKinds) {
    auto& byCode = marks.Of(kind);
    for (auto it = byCode.begin(); it != byCode.end();) {
      if (Unread(countdowns, it->first)) {
        ++it;
        continue;
      }
      const int days = CurrentDays(countdowns, it->first, kind);
      it->second.erase(it->second.upper_bound(days), it->second.end());
      it = it->second.empty() ? byCode.erase(it) : std::next(it);
    }
  }
}

}  // namespace

std::string DelistAlertText(const DelistCountdowns& countdowns, const DelistCountdown& stock, DelistKind kind) {
  const std::string line =
      kind == DelistKind::Face ? FaceCountdownLine(countdowns, stock.code) : ValueCountdownLine(countdowns, stock.code);
  return stock.name + "(" + stock.code + ") " + line;
}

void DelistAlerts::Check(const DelistCountdowns& countdowns, const std::vector<int>& alertCounts,
                         const Followed& followed) {
  if (countdowns.day.empty()) {
    return;
  }
  std::vector<std::pair<std::string, std::string>> texts;  // code, text
  {
    std::lock_guard lock(mutex_);
    DelistAlertMarks marks = LoadDelistAlertMarks(marksFile_);
    const DelistAlertMarks before = marks;
    DropBrokenRuns(countdowns, marks);
    for (const DelistCountdown& stock : countdowns.stocks) {
      if (!followed(stock.code) || !stock.unread.empty()) {
        continue;
      }
      for (DelistKind kind : kDelistKinds) {
        const int days = DaysOf(stock, kind).value_or(0);
        std::set<int>& alerted = marks.Of(kind)[stock.code];
        bool due = false;
        for (int count : alertCounts) {
          if (count <= days && alerted.insert(count).second) {
            due = true;
          }
        }
        if (alerted.empty()) {
          marks.Of(kind).erase(stock.code);
        }
        if (due) {
          texts.push_back({stock.code, DelistAlertText(countdowns, stock, kind)});
        }
      }
    }
    // Kept before anything goes out: a crash while sending loses an alert
    // rather than repeating it after every restart.
    if (marks != before && !SaveDelistAlertMarks(marksFile_, marks)) {
      services_.shell.AppendLog("退市倒计时提醒记录无法保存：" + marksFile_.string());
    }
  }
  for (const auto& [code, text] : texts) {
    notifier_.AlertEverywhere(AlertClip::C, {code, text});
  }
}

}  // namespace kestrova
