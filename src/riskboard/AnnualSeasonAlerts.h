#pragma once
// The annual-season alerts for the stocks the user follows (the ST list's
// and the watchlist's), each sent once through the monitors' channels (the
// log, a Feishu text, sound C with a desktop note):
// - the evening before an appointed date, from 18:00 Beijing time;
// - a verdict that changed (a forecast, an express or an annual report came):
//   the first verdict seen of a stock is not a change;
// - a postponed appointment, once per new date;
// - 可能无法按期披露, once a season.
// What has alerted, and each stock's last verdict, is kept in the run
// directory, so a restart or the same answer read again alerts nothing new.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "announce/Notifier.h"
#include "common/MarketTime.h"
#include "riskboard/AnnualSeason.h"
#include "riskboard/AnnualSeasonAlertMarks.h"
#include "shell/Services.h"

namespace kestrova {

// "年报预约披露提醒：600001 *ST甲 明日(2026-03-28)披露年报"
std::string AppointmentEveText(const AnnualSeasonStock& stock);
// "年报预判变化：600001 *ST甲 待定→触及终止上市（依据）"
std::string VerdictChangeText(const AnnualSeasonStock& stock, const std::string& before);
// "年报延期：600001 *ST甲 原定2026-03-28 改为2026-04-25"
std::string PostponementText(const AnnualSeasonStock& stock);
// "可能无法按期披露：600001 *ST甲 年报尚未披露（预约2026-05-08，截止2026-04-30）"
std::string MayMissText(const AnnualSeasonStock& stock, const std::string& period);

class AnnualSeasonAlerts {
 public:
  using Followed = std::function<bool(const std::string& code)>;

  AnnualSeasonAlerts(Services& services, Notifier& notifier, std::filesystem::path marksFile)
      : services_(services), notifier_(notifier), marksFile_(std::move(marksFile)) {}

  // One look at an answer at `now`. An empty answer (failed or not yet
  // gathered) changes nothing.
  void Check(const AnnualSeasonAnswer& answer, MarketTime now, const Followed& followed);

 private:
  Services& services_;
  Notifier& notifier_;
  const std::filesystem::path marksFile_;
  std::mutex mutex_;  // one look at a time reads and writes the marks
};

}  // namespace kestrova
