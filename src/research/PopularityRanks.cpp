#include "research/PopularityRanks.h"

#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "common/RunGuards.h"
#include "research/DataCenterAnswers.h"
#include "shell/Workers.h"

namespace kestrova {

namespace {

bool Refused(int status) {
  return status == 403 || status == 429;
}

}  // namespace

bool PopularityRanks::StartRound(std::vector<std::string> codes) {
  if (codes.empty() || running_.exchange(true)) {
    return false;
  }
  bool started = services_.workers.Start("popularity round", [this, codes = std::move(codes)] {
    ScopeExit done([this] { running_.store(false); });
    RunRound(codes);
  });
  if (!started) {
    running_.store(false);
  }
  return started;
}

void PopularityRanks::RunRound(const std::vector<std::string>& codes) {
  for (const std::string& code : codes) {
    if (services_.eastMoney.Cancelled()) {
      return;
    }
    // A refusal means the service has noticed us: the rest of the round
    // waits for the next refresh, and the queue's backoff spaces that one.
    if (Refused(PopularityRank(code))) {
      return;
    }
  }
}

int PopularityRanks::PopularityRank(const std::string& code) {
  FetchResult result = services_.eastMoney.PacedSend(PopularityRankQuery(services_.endpoints, code));
  long long rank = PopularityRankOf(SuccessBody(result));
  if (rank > 0) {
    list_.EditRowByCode(code, [&](StList::RowEditor& row) { row.Write(kColPopularity, std::to_string(rank)); });
  }
  return result.status;
}

}  // namespace kestrova
