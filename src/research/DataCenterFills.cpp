#include "research/DataCenterFills.h"

#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "common/RunGuards.h"
#include "shell/MainFormControls.h"
#include "research/DataCenterAnswers.h"
#include "shell/Shell.h"
#include "shell/Workers.h"

namespace kestrova {

using namespace mainform;

bool DataCenterFills::StartMainIndicatorFill() {
  return Start(kLatestReportButton, "main indicator fill", &DataCenterFills::MainIndicatorFill);
}

bool DataCenterFills::StartForecastFill() {
  return Start(kForecastButton, "forecast fill", &DataCenterFills::ForecastFill);
}

bool DataCenterFills::Start(std::string_view button, const char* name, void (DataCenterFills::*fill)()) {
  if (!form_.TryDisable(button)) {
    return false;  // the fill already runs
  }
  std::string buttonName(button);
  bool started = services_.workers.Start(name, [this, fill, buttonName] {
    ScopeExit enable([this, &buttonName] { form_.SetEnabled(buttonName, true); });
    (this->*fill)();
  });
  if (!started) {
    form_.SetEnabled(button, true);
  }
  return started;
}

std::vector<std::string> DataCenterFills::Codes() const {
  std::vector<std::string> codes;
  for (const StRow& row : list_.Snapshot()) {
    if (!row.Code().empty()) {
      codes.push_back(row.Code());
    }
  }
  return codes;
}

void DataCenterFills::MainIndicatorFill() {
  refresh_.SetForecastHold(false);
  const std::string host = PacedHostOf(services_.endpoints.dataCenterBase);
  for (const std::string& code : Codes()) {
    if (services_.eastMoney.Cancelled()) {
      return;
    }
    std::string before;
    list_.EditRowByCode(code, [&](StList::RowEditor& row) {
      before = row.Cell(kColResults);
      row.Write(kColResults, "");
    });
    FetchResult result = services_.eastMoney.PacedSend(MainIndicatorQuery(services_.endpoints, code));
    // No report in the answer (a failed request, no rows): the cell keeps
    // what it had, or says there is nothing, never zeros that read as
    // figures.
    std::string text = MainIndicatorText(SuccessBody(result)).value_or(before.empty() ? "--" : before);
    list_.EditRowByCode(code, [&](StList::RowEditor& row) { row.Write(kColResults, text); });
    if (services_.eastMoney.Cancelled()) {
      return;  // a cancelled request is no answer of the service
    }
    // After repeated refusals the queue counts the host as banned; going on
    // would only keep the ban alive.
    if (services_.eastMoney.IsBanned(host)) {
      services_.shell.AppendLog("业绩简报已停止：东方财富拒绝访问（HTTP " + std::to_string(result.status) + "）");
      return;
    }
  }
}

void DataCenterFills::ForecastFill() {
  refresh_.SetForecastHold(true);
  const std::string year = form_.Text(kForecastYearEdit);
  const std::string host = PacedHostOf(services_.endpoints.dataCenterWebBase);
  for (const std::string& code : Codes()) {
    if (services_.eastMoney.Cancelled()) {
      return;
    }
    FetchResult result = services_.eastMoney.PacedSend(ForecastQuery(services_.endpoints, code));
    if (services_.eastMoney.Cancelled()) {
      return;
    }
    std::string text = ForecastText(SuccessBody(result), year);
    list_.EditRowByCode(code, [&](StList::RowEditor& row) { row.Write(kColResults, text); });
    if (services_.eastMoney.IsBanned(host)) {
      services_.shell.AppendLog("业绩预告已停止：东方财富拒绝访问（HTTP " + std::to_string(result.status) + "）");
      return;
    }
  }
  list_.SortByColumn(kColResults, SortKind::Text, true);
}

}  // namespace kestrova
