#include "dailychart/DailyChart.h"

#include "common/Clock.h"
#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "shell/MainFormControls.h"
#include "shell/Workers.h"

namespace kestrova {

void DailyChart::ShowDailyChart(const StList& list, int row) {
  if (!mainForm_.Checked(mainform::kDailyChartCheck)) {
    return;
  }
  ShowDailyChart(list.Cell(row, kColCode));
}

void DailyChart::ShowDailyChart(std::string_view code) {
  if (!mainForm_.Checked(mainform::kDailyChartCheck)) {
    return;
  }
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    ticket = ++latestTicket_;
  }
  // The window never waits for the picture service.
  services_.workers.Start("daily chart", [this, code = std::string(code), ticket] { Fetch(code, ticket); });
}

bool DailyChart::Latest(std::uint64_t ticket) const {
  std::lock_guard lock(mutex_);
  return ticket == latestTicket_;
}

void DailyChart::Fetch(std::string code, std::uint64_t ticket) {
  // A selection made while this one waited for its turn at the host makes
  // it moot: quick arrow keys cost one request, not one per row.
  FetchResult answer = services_.eastMoney.PacedSend(
      DailyChartPicRequest(services_.endpoints, code, services_.clock.Now()), [this, ticket] { return Latest(ticket); });
  const bool failed = !answer.ok || answer.status < 200 || answer.status >= 300;
  {
    std::lock_guard lock(mutex_);
    if (ticket != latestTicket_) {
      return;
    }
    picture_ = failed ? std::string() : std::move(answer.body);
    pictureCode_ = code;
  }
  observers_.Notify(0);
}

void DailyChart::OnCheckClicked() {
  if (hooks_.setWindowVisible) {
    hooks_.setWindowVisible(mainForm_.Checked(mainform::kDailyChartCheck));
  }
}

bool DailyChart::OnCloseRequested() {
  if (life_.Closing()) {
    return true;
  }
  mainForm_.SetChecked(mainform::kDailyChartCheck, false);
  if (hooks_.setWindowVisible) {
    hooks_.setWindowVisible(false);
  }
  return false;
}

std::string DailyChart::Picture() const {
  std::lock_guard lock(mutex_);
  return picture_;
}

std::string DailyChart::PictureCode() const {
  std::lock_guard lock(mutex_);
  return pictureCode_;
}

}  // namespace kestrova
