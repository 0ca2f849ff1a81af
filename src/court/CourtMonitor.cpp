#include "court/CourtMonitor.h"

#include "common/EastMoneyRequests.h"
#include "common/MarketTime.h"
#include "common/NumberRange.h"
#include "common/RunGuards.h"
#include "common/ServiceRequest.h"
#include "common/TextHelpers.h"
#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "shell/Shell.h"
#include "shell/Workers.h"

namespace kestrova {

using namespace mainform;

namespace {
constexpr std::chrono::seconds kRetryWait{10};
constexpr std::chrono::seconds kBetweenEntries{1};
constexpr std::string_view kRule = "==========================";
}  // namespace

// A saved or typed interval past an int ("1e12") is no interval: refused as
// one below the least, like any other unusable text.
int CourtMonitor::Interval() const {
  return FitInteger<int>(LeadingNumber(form_.Text(kCourtIntervalEdit))).value_or(0);
}

void CourtMonitor::StartCourtMonitor() {
  form_.SetEnabled(kCourtStartButton, false);
  services_.workers.Start("court round", [this] { CourtPollRound(false); });
  int interval = Interval();
  if (interval < kLowestInterval) {
    services_.platform.ShowMessage("", "间隔刷新时间在90秒以上，否则会被网站风控");
    return;
  }
  timer_.Start(std::chrono::seconds(interval), [this] {
    services_.workers.Start("court round", [this] { CourtPollRound(true); });
  });
  services_.shell.SetWorkStatus("开启监控");
  form_.SetEnabled(kCourtStopButton, true);
}

void CourtMonitor::StopCourtMonitor() {
  timer_.Stop();
  form_.SetEnabled(kCourtStartButton, true);
  services_.shell.SetWorkStatus("重整监控已停止...");
  form_.SetEnabled(kCourtStopButton, false);
  form_.SetEnabled(kFetchAllButton, true);
}

void CourtMonitor::OnIntervalEditFinished() {
  if (Interval() < kLowestInterval) {
    form_.SetText(kCourtIntervalEdit, "90");
    services_.platform.ShowMessage("报错", "监控间隔时间太小,会触发风控,最低90秒");
  }
}

void CourtMonitor::OpenCourtSite() {
  services_.platform.OpenUrl(services_.endpoints.courtBase + "/pcajxxw/index/xxwsy");
}

void CourtMonitor::CourtPollRound(bool timed) {
  ExclusiveRun round(roundRunning_);
  if (!round.Claimed()) {
    return;
  }
  if (timed && !InTimeWindow(services_.clock.Now(), "08:30", "18:50")) {
    services_.shell.SetWorkStatus("非工作时间不进行采集！");
    return;
  }
  const std::vector<std::string> entries = watchList_.Entries();
  for (std::size_t i = 0; i < entries.size() && !services_.workers.Stopping(); ++i) {
    const std::string searchText = SearchTextOfEntry(entries[i]);
    services_.shell.SetWorkStatus("正在取回相关数据...." + searchText);
    FetchResult answer =
        Send(services_.web, CourtSearchRequest(services_.endpoints, searchText, form_.Text(kCourtCookiesEdit)));
    // The body is already UTF-8 here: the fetch decodes the page's charset.
    const std::string text = answer.body;
    if (text.find("gjsslb") == std::string::npos) {
      if (!text.empty()) {
        services_.shell.SetWorkStatus("取回数据失败,10秒后重试...." + searchText);
        services_.platform.PumpingDelay(kRetryWait);
      }
    } else {
      CompareCourtResult(text, entries[i]);
    }
    services_.platform.PumpingDelay(kBetweenEntries);
  }
  services_.shell.SetWorkStatus("等待下一轮开始...");
}

void CourtMonitor::CompareCourtResult(const std::string& text, const std::string& entry) {
  services_.shell.SetWorkStatus("数据比对中....");
  const std::string company = CompanyOfEntry(entry);
  std::optional<StRow> stock = watchList_.FindStockByCompany(company);
  const std::string seq = stock ? stock->cells[kColSequence] : std::string();
  const std::string code = stock ? stock->Code() : std::string();
  const std::string name = stock ? stock->Name() : std::string();
  bool fresh = text.find("小时") != std::string::npos || text.find("分钟") != std::string::npos;
  // Ticked before the alert, in one step with the check: an entry edited or
  // deleted during the round is not there to claim, and stays silent.
  if (!fresh || !watchList_.ClaimAlert(entry)) {
    services_.shell.SetWorkStatus(name + "比对完成,未发现...");
    return;
  }
  services_.shell.AppendLog(std::string(kRule));
  services_.shell.AppendLog("ID:" + seq + " 股票名称：" + name + " " + code + " 重整网有新动态,公司名称：" + company);
  services_.shell.AppendLog(std::string(kRule));
  watchList_.ShowStock(code);
  watchList_.SetCurrentEntry(entry);
  notifier_.Sound(AlertClip::C, true, {code, "重整网有新动态：" + name + " " + code});
  if (notifier_.FeishuOn()) {
    notifier_.SendFeishu("重整网有新动态 ID:" + seq + " 股票名称：" + name + " " + code + ",公司名称：" + company);
  }
}

}  // namespace kestrova
