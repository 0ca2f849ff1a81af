#include "riskboard/RiskBoard.h"

#include <chrono>

#include "common/Clock.h"
#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "common/JsonPath.h"
#include "common/MarketTime.h"
#include "riskboard/DelistCountdowns.h"
#include "riskboard/RiskBoardControls.h"
#include "riskboard/RiskBoardHelp.h"
#include "riskboard/RiskBoardPages.h"
#include "riskboard/RiskCells.h"
#include "shell/Platform.h"
#include "shell/Workers.h"

namespace kestrova {

namespace {

using namespace riskform;

// A kind picked within this pause replaces the earlier one before any request
// goes out, so clicking through the kinds sends one request, not one each.
constexpr std::chrono::milliseconds kSettlePause{500};
// The data center answers within seconds; a load must not show "loading"
// for ever when it does not.
constexpr int kLoadTimeoutSeconds = 15;
// The kind the board opens on.
constexpr int kOpeningKind = 4;

// The rule a kind's label shows; the trading page's with the floors the
// service counts by (endpoints.ini's [delisting]).
std::string RuleText(int kind, const DelistSettings& d) {
  if (kind == kFaceDelistKind) {
    return FaceDelistRule(d.days, d.faceValueYuan);
  }
  if (kind == kValueDelistKind) {
    return ValueDelistRule(d.days, d.mainBoardValueYuan, d.growthBoardValueYuan, d.bShareValueYuan);
  }
  return std::string(RiskKindInfo(kind).rule);
}

}  // namespace

RiskBoard::RiskBoard(Services& services) : services_(services), caption_(kCaption) {
  AddRiskBoardControls(form_);
}

void RiskBoard::Open() {
  {
    std::lock_guard lock(captionMutex_);
    caption_ = std::string(kDatedCaptionPrefix) + FormatDateTime(services_.clock.Now(), 1, 1);
  }
  // The page and radio button of the kind shown, so what the user sees
  // names the list below it.
  const RiskKind& k = RiskKindInfo(kOpeningKind);
  form_.SetSelected(kTabControl, k.page);
  form_.SetChecked(k.radio, true);
  LoadKind(kOpeningKind);
}

std::string RiskBoard::Caption() const {
  std::lock_guard lock(captionMutex_);
  return caption_;
}

void RiskBoard::LoadKind(int kind) {
  if (kind < 1 || kind > kRiskKindCount) {
    return;
  }
  form_.SetCaption(kRuleLabel, RuleText(kind, services_.endpoints.delisting));
  RiskGrid::Ticket ticket = grid_.BeginLoad(kind);
  services_.workers.Start("risk board load", [this, kind, ticket] { Load(kind, ticket); });
}

void RiskBoard::Load(int kind, RiskGrid::Ticket ticket) {
  services_.platform.PumpingDelay(kSettlePause);
  if (!grid_.IsLatest(ticket)) {
    return;
  }
  if (kind > kDataCenterKindCount) {
    grid_.Finish(ticket, DelistRiskRows(kind, hooks_.delistCountdowns ? hooks_.delistCountdowns() : DelistCountdowns{}));
    return;
  }
  ServiceRequest request = RiskBoardRequest(services_.endpoints, kind);
  request.request.timeoutSeconds = kLoadTimeoutSeconds;
  // Quick clicks through the kinds cost one request: a kind left before its
  // turn at the host is not asked.
  FetchResult result = services_.eastMoney.PacedSend(request, [this, ticket] { return grid_.IsLatest(ticket); });
  JsonPathDoc answer;
  answer.Parse(SuccessBody(result));
  grid_.Finish(ticket, RiskRows(kind, answer));
}

void RiskBoard::OnTabChanged(int page) {
  form_.SetSelected(kTabControl, page);
  int kind = RiskKindOfPage(page);
  if (kind == 0) {
    return;
  }
  form_.SetChecked(RiskKindInfo(kind).radio, true);
  LoadKind(kind);
}

void RiskBoard::OnRadioClicked(std::string_view radio) {
  int kind = RiskKindOfRadio(radio);
  if (kind != 0) {
    form_.SetChecked(radio, true);
    LoadKind(kind);
  }
}

void RiskBoard::OnGridDoubleClick(const RiskRow& row) {
  if (row[0].empty() || !hooks_.locateInMainList) {
    return;
  }
  hooks_.locateInMainList(row[0]);
}

void RiskBoard::OpenRiskNotice(std::string_view code) {
  OpenAddress(RiskNoticeAddress(services_.endpoints, code));
}

void RiskBoard::OpenStockData(std::string_view code) {
  OpenAddress(StockDataAddress(services_.endpoints, code));
}

void RiskBoard::OpenStockAnnouncements(std::string_view code) {
  OpenAddress(StockAnnouncementsAddress(services_.endpoints, code));
}

void RiskBoard::OpenHelp() {
  std::filesystem::path page = WriteRiskBoardHelp(services_.runDirectory);
  if (!page.empty()) {
    services_.platform.OpenFile(page.string());
  }
}

void RiskBoard::OpenAddress(const std::string& address) {
  if (!address.empty()) {
    services_.platform.OpenUrl(address);
  }
}

}  // namespace kestrova
