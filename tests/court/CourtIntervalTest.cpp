// The court monitor's interval as typed or restored from config.ini: only a
// whole number of seconds from 90 up to what an int holds starts a timer.
#include <gtest/gtest.h>

#include "announce/AnnounceHarness.h"

namespace kestrova {
namespace {

using namespace mainform;

TEST(CourtIntervalTest, AnIntervalThatDoesNotFitIsRefusedAsTooSmall) {
  struct Case {
    const char* typed;
    bool timer;
  };
  // "1e12" in a saved setting used to convert out of int's range, which is
  // undefined; now it is no interval, refused like "60".
  for (const Case& c : {Case{"90", true}, Case{"2147483647", true}, Case{"60", false}, Case{"1e12", false},
                        Case{"2147483648", false}, Case{"-1e12", false}, Case{"abc", false}}) {
    test::AnnounceHarness h(MakeMarketTime(2026, 12, 14, 10, 0, 0));
    h.endpoints.courtBase = h.server.BaseUrl();
    h.program.mainForm.SetText(kCourtIntervalEdit, c.typed);
    h.program.court.StartCourtMonitor();
    h.workers.WaitIdle();
    EXPECT_EQ(h.program.court.TimerRunning(), c.timer) << c.typed;
    h.program.court.OnIntervalEditFinished();
    EXPECT_EQ(h.program.mainForm.Text(kCourtIntervalEdit), c.timer ? c.typed : "90") << c.typed;
    h.program.court.StopCourtMonitor();
  }
}

}  // namespace
}  // namespace kestrova
