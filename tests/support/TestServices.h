#pragma once
// The ports a core subsystem needs, as tests give them: a clock that stands
// still, a recording desktop, real workers, the shell, real web access and
// default endpoints, the East Money pacer over that web access, with a fresh
// temporary run directory.
#include "shell/Services.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/WebFetch.h"
#include "support/RecordingPlatform.h"
#include "support/TempDir.h"

namespace kestrova::test {

struct TestServices {
  explicit TestServices(MarketTime now = MakeMarketTime(2026, 12, 14, 10, 0, 0))
      : clock(now), shell(clock, {}), services{clock, platform, workers, shell, web, eastMoney, endpoints, dir.Path()} {}

  TempDir dir;
  FakeClock clock;
  Endpoints endpoints;
  RecordingPlatform platform;
  Workers workers;
  Shell shell;
  WebFetch web;
  HostPacer eastMoney{web, PacingSettings{.pause = endpoints.eastMoneyPause},
                      [this](const std::string& line) { shell.AppendLog(line); }};
  Services services;
};

}  // namespace kestrova::test
