#pragma once
// The popularity rank column (人气) of the ST list, from East Money's
// company-info service. The price and ST information refreshes ask for a
// round over the rows they found; a round walks its stocks one after the
// other through the paced East Money queue, so the service never sees a
// burst. A round asked for while the previous one still runs is skipped: the
// next refresh asks again.
#include <atomic>
#include <string>
#include <vector>

#include "shell/Services.h"
#include "stlist/StList.h"

namespace kestrova {

class PopularityRanks {
 public:
  PopularityRanks(Services& services, StList& list) : services_(services), list_(list) {}

  // Starts a round over these stocks on a worker; false when the previous
  // round still runs (or workers are stopping) and this one is skipped.
  bool StartRound(std::vector<std::string> codes);
  bool RoundRunning() const { return running_.load(); }

  // One stock: asks for its rank and writes a positive rank into its row's
  // column 11 (found by code when the answer is in). Returns the HTTP status
  // of the answer (0 when none came).
  int PopularityRank(const std::string& code);

  // Runs a round on the calling thread (the worker's job; tests call it).
  void RunRound(const std::vector<std::string>& codes);

 private:
  Services& services_;
  StList& list_;
  std::atomic<bool> running_{false};
};

}  // namespace kestrova
