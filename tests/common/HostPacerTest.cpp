// The pacing arithmetic on a manual clock: which moment each request to a
// host may start, given how the ones before it ended. Nothing sleeps.
#include "common/HostPacer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/AtomicFile.h"
#include "common/Endpoints.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Moves time forward to whatever moment a wait asks for.
class ManualPacingClock final : public PacingClock {
 public:
  TimePoint Now() const override { return now_; }
  void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint until) override {
    now_ = std::max(now_, until);
  }
  void Advance(milliseconds span) { now_ += span; }

 private:
  TimePoint now_{};
};

// A sender that answers each request with the next status of a script and
// records when each one started; each takes `duration` of clock time.
struct ScriptedSender {
  ManualPacingClock& clock;
  milliseconds duration{0};
  std::vector<int> statuses;  // 0 = no answer, -1 = the connection dropped without one
  std::vector<PacingClock::TimePoint> starts;
  std::vector<std::string> hosts;

  FetchResult operator()(const ServiceRequest& request) {
    starts.push_back(clock.Now());
    hosts.push_back(PacedHostOf(request.request.url));
    int status = statuses.at(starts.size() - 1);
    clock.Advance(duration);
    FetchResult result;
    result.status = std::max(status, 0);
    result.ok = status > 0;
    result.droppedByPeer = status < 0;
    return result;
  }
};

ServiceRequest To(std::string url) {
  ServiceRequest request;
  request.request.url = std::move(url);
  return request;
}

PacingSettings TestSettings() {
  PacingSettings settings;
  settings.pause = 300ms;
  settings.firstBackoff = 1000ms;
  settings.maxBackoff = 8000ms;
  settings.probeGapMin = settings.probeGapMax = 10min;  // no chance in the arithmetic
  settings.steadyProbes = 0;                             // the gap doubles from the first failed probe
  settings.families = {{"quote", "行情",
                        {"push2.eastmoney.com", "push2his.eastmoney.com", "*.push2.eastmoney.com"},
                        {.pause = 300ms}}};
  return settings;
}

TEST(HostPacerTest, PauseAndBackoffFollowHowRequestsEnded) {
  struct Case {
    const char* name;
    std::vector<int> statuses;
    // From the end of each request to the start of the next.
    std::vector<milliseconds> gaps;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"answers keep the pause", {200, 204, 200}, {300ms, 300ms}, {}},
      {"failures double the wait up to the cap, a success resets it",
       {0, 500, 0, 0, 0, 200, 200},
       {1000ms, 2000ms, 4000ms, 8000ms, 8000ms, 300ms},
       {}},
      {"a cut answer is a failure", {-200, 200, 200}, {1000ms, 300ms}, {}},
  };
  for (const Case& c : cases) {
    ManualPacingClock clock;
    ScriptedSender sender{clock, 100ms, {}, {}, {}};
    for (int status : c.statuses) {
      sender.statuses.push_back(status < 0 ? -status : status);
    }
    std::vector<std::string> log;
    HostPacer pacer(
        [&](const ServiceRequest& request) {
          FetchResult result = sender(request);
          if (c.statuses[sender.starts.size() - 1] < 0) {
            result.ok = false;  // the status came, the body was cut
          }
          return result;
        },
        TestSettings(), [&](const std::string& line) { log.push_back(line); }, clock);
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      pacer.PacedSend(To("https://push2.eastmoney.com/api/qt/stock/get?secid=1." + std::to_string(i)));
    }
    ASSERT_EQ(sender.starts.size(), c.statuses.size()) << c.name;
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
      EXPECT_EQ(sender.starts[i + 1] - sender.starts[i], sender.duration + c.gaps[i]) << c.name << " gap " << i;
    }
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_FALSE(pacer.IsBanned("push2.eastmoney.com")) << c.name;
  }
}

TEST(HostPacerTest, FamiliesArePacedApartAndTheirHostsTogether) {
  ManualPacingClock clock;
  ScriptedSender sender{clock, 0ms, {0, 200, 200, 200, 200}, {}, {}};
  HostPacer pacer(std::ref(sender), TestSettings(), nullptr, clock);
  pacer.PacedSend(To("https://push2.eastmoney.com/api/qt/stock/get"));
  pacer.PacedSend(To("https://datacenter.eastmoney.com/api/data/v1/get"));
  pacer.PacedSend(To("http://127.0.0.1:8001/a"));
  pacer.PacedSend(To("https://PUSH2HIS.eastmoney.com/api/qt/stock/kline/get"));
  pacer.PacedSend(To("https://82.push2.eastmoney.com/api/qt/clist/get"));
  EXPECT_EQ(sender.starts[1], sender.starts[0]) << "another family is not held by the first one's backoff";
  EXPECT_EQ(sender.starts[2], sender.starts[0]) << "a host of no family is a family of its own";
  EXPECT_EQ(sender.starts[3] - sender.starts[0], 1000ms) << "push2his waits out push2's backoff";
  EXPECT_EQ(sender.starts[4] - sender.starts[3], 300ms) << "a numbered node is paced with the family";
  EXPECT_EQ(pacer.FamilyOf("82.push2.eastmoney.com"), "quote");
  EXPECT_EQ(pacer.FamilyOf("push2.eastmoney.com.evil.example"), "push2.eastmoney.com.evil.example");
}

TEST(HostPacerTest, ABanHoldsTheFamilyBackThenProbesWithDoublingGaps) {
  ManualPacingClock clock;
  ScriptedSender sender{clock, 0ms, {429, 200, 403, 403, 200, 200}, {}, {}};
  std::vector<std::string> log;
  HostPacer pacer(std::ref(sender), TestSettings(), [&](const std::string& line) { log.push_back(line); }, clock);
  pacer.SetTimeOfDay([](std::chrono::seconds fromNow) { return "+" + std::to_string(fromNow.count()) + "s"; });
  const std::string quote = "https://push2.eastmoney.com/api/qt/stock/get";
  const std::string history = "https://push2his.eastmoney.com/api/qt/stock/kline/get";
  auto sent = [&] { return sender.starts.size(); };

  pacer.PacedSend(To(quote));  // 429: one refusal bans the family
  EXPECT_TRUE(pacer.IsBanned(history)) << "the whole family is banned";
  EXPECT_TRUE(pacer.PacedSend(To(history)).heldBack);
  clock.Advance(14min);
  EXPECT_TRUE(pacer.PacedSend(To(quote)).heldBack) << "at least 15 minutes";
  EXPECT_EQ(sent(), 1u);
  EXPECT_TRUE(pacer.PacedSend(To("https://datacenter.eastmoney.com/api/data/v1/get")).ok) << "other families go on";

  clock.Advance(1min);
  EXPECT_FALSE(pacer.PacedSend(To(quote)).heldBack) << "the probe goes";  // 403
  clock.Advance(9min);
  EXPECT_TRUE(pacer.PacedSend(To(quote)).heldBack);
  clock.Advance(1min);
  pacer.PacedSend(To(quote));  // the second probe, 10 minutes on: 403
  clock.Advance(19min);
  EXPECT_TRUE(pacer.PacedSend(To(quote)).heldBack) << "a failed probe doubles the gap";
  clock.Advance(1min);
  EXPECT_TRUE(pacer.PacedSend(To(history)).ok) << "the third probe ends the ban";
  EXPECT_FALSE(pacer.IsBanned(quote));
  EXPECT_TRUE(pacer.PacedSend(To(quote)).ok);
  EXPECT_EQ(sent(), 6u);
  EXPECT_EQ(log, (std::vector<std::string>{"东方财富行情接口拒绝访问（HTTP 429），+900s 再试", "东方财富行情接口已恢复访问"}));
}

TEST(HostPacerTest, ProbeGapsStaySteadyThenDoubleUpToTheCeiling) {
  struct Case {
    int steadyProbes;
    std::vector<std::chrono::minutes> gaps;
  };
  for (const Case& c : {Case{0, {15min, 10min, 20min, 40min, 80min, 160min, 240min, 240min, 240min}},
                        Case{3, {15min, 10min, 10min, 10min, 20min, 40min, 80min, 160min, 240min}}}) {
    ManualPacingClock clock;
    ScriptedSender sender{clock, 0ms, std::vector<int>(12, 403), {}, {}};
    PacingSettings settings = TestSettings();
    settings.steadyProbes = c.steadyProbes;
    HostPacer pacer(std::ref(sender), settings, nullptr, clock);
    const std::string quote = "https://push2.eastmoney.com/api/qt/stock/get";
    std::vector<PacingClock::TimePoint> probes;
    while (sender.starts.size() < 10) {
      if (!pacer.PacedSend(To(quote)).heldBack) {
        probes.push_back(clock.Now());
      }
      clock.Advance(1min);
    }
    std::vector<std::chrono::minutes> gaps;
    for (std::size_t i = 1; i < probes.size(); ++i) {
      gaps.push_back(std::chrono::duration_cast<std::chrono::minutes>(probes[i] - probes[i - 1]));
    }
    EXPECT_EQ(gaps, c.gaps) << c.steadyProbes << " steady probes";
  }
}

TEST(HostPacerTest, BudgetHoldsEveryMinuteAndEveryFiveMinutes) {
  ManualPacingClock clock;
  ScriptedSender sender{clock, 0ms, std::vector<int>(7, 200), {}, {}};
  PacingSettings settings = TestSettings();
  settings.families[0].pacing = {.pause = 0ms, .perMinute = 3, .perFiveMinutes = 5};
  HostPacer pacer(std::ref(sender), settings, nullptr, clock);
  const std::string url = "https://push2.eastmoney.com/api/qt/clist/get";
  EXPECT_EQ(pacer.BudgetLeft(url), 3);
  for (int i = 0; i < 7; ++i) {
    pacer.PacedSend(To(url));
    if (i == 1) {
      EXPECT_EQ(pacer.BudgetLeft(url), 1);
    }
  }
  std::vector<milliseconds> at;
  for (PacingClock::TimePoint start : sender.starts) {
    at.push_back(std::chrono::duration_cast<milliseconds>(start - sender.starts[0]));
  }
  // Three in the first minute; two more when it has passed; the five-minute
  // budget then holds the rest until five minutes after the first. Each
  // window has two seconds to spare, so the arrivals keep the host's budget.
  EXPECT_EQ(at, (std::vector<milliseconds>{0ms, 0ms, 0ms, 62s, 62s, 302s, 302s}));
}

// Two queues over one shared file stand for two Kestrova processes of one
// user: East Money sees one address, so they must pace as one.
struct TwoProcesses {
  explicit TwoProcesses(std::vector<int> statusesA, std::vector<int> statusesB = std::vector<int>(20, 200))
      : a{clock, 100ms, std::move(statusesA), {}, {}}, b{clock, 100ms, std::move(statusesB), {}, {}} {}

  PacingSettings Settings() const {
    PacingSettings settings = TestSettings();
    settings.families[0].pacing = {.pause = 300ms, .perMinute = 3, .perFiveMinutes = 100};
    settings.sharedFile = dir.Path() / kSharedPacingFileName;
    return settings;
  }
  HostPacer Queue(ScriptedSender& sender) {
    return HostPacer([&sender, this](const ServiceRequest& request) {
      if (duringNext) {
        auto during = std::exchange(duringNext, nullptr);
        during();
      }
      return sender(request);
    }, Settings(), [this](const std::string& line) { log.push_back(line); }, clock);
  }

  test::TempDir dir;
  ManualPacingClock clock;
  ScriptedSender a;
  ScriptedSender b;
  std::function<void()> duringNext;  // runs while the next request is on the line
  std::vector<std::string> log;
};

const std::string kQuote = "https://push2.eastmoney.com/api/qt/stock/get";
const std::string kHistory = "https://push2his.eastmoney.com/api/qt/stock/kline/get";
const std::string kDataCenter = "https://datacenter.eastmoney.com/api/data/v1/get";

TEST(HostPacerTest, QueuesSharingTheFileKeepOnePauseAndOneBudget) {
  TwoProcesses machine(std::vector<int>(20, 200));
  HostPacer first = machine.Queue(machine.a);
  HostPacer second = machine.Queue(machine.b);
  first.PacedSend(To(kQuote));
  first.PacedSend(To(kQuote));
  EXPECT_EQ(second.BudgetLeft(kHistory), 1) << "the other process's requests count";
  second.PacedSend(To(kHistory));
  second.PacedSend(To(kQuote));
  ASSERT_EQ(machine.a.starts.size(), 2u);
  ASSERT_EQ(machine.b.starts.size(), 2u);
  EXPECT_EQ(machine.b.starts[0] - machine.a.starts[1], 100ms + 300ms) << "the pause holds across processes";
  EXPECT_EQ(machine.b.starts[1] - machine.a.starts[0], kBudgetMinute) << "three a minute between both";
  EXPECT_EQ(std::filesystem::status(first.Settings().sharedFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(HostPacerTest, ARequestOnTheLineInOneProcessHoldsTheFamilyInTheOther) {
  TwoProcesses machine(std::vector<int>(5, 200));
  HostPacer first = machine.Queue(machine.a);
  HostPacer second = machine.Queue(machine.b);
  PacingClock::TimePoint firstOnLine{};
  machine.duringNext = [&] {
    firstOnLine = machine.clock.Now();
    second.PacedSend(To(kDataCenter));
    second.PacedSend(To(kHistory));
  };
  first.PacedSend(To(kQuote));
  ASSERT_EQ(machine.b.starts.size(), 2u);
  EXPECT_EQ(machine.b.starts[0], firstOnLine) << "another family goes at once";
  // This clock never lets the first request end while the second waits, so
  // the second goes only when the first stops counting as on the line.
  EXPECT_GE(machine.b.starts[1] - firstOnLine, kSharedFlightLimit) << "one request in flight per family";
}

TEST(HostPacerTest, ABanMetByOneProcessHoldsTheOtherUntilAProbeEndsIt) {
  TwoProcesses machine({403}, {200, 200});
  HostPacer first = machine.Queue(machine.a);
  HostPacer second = machine.Queue(machine.b);
  for (HostPacer* queue : {&first, &second}) {
    queue->SetTimeOfDay([](std::chrono::seconds fromNow) { return "+" + std::to_string(fromNow.count()) + "s"; });
  }
  first.PacedSend(To(kQuote));
  EXPECT_TRUE(second.IsBanned(kHistory));
  EXPECT_TRUE(second.PacedSend(To(kHistory)).heldBack);
  EXPECT_TRUE(second.PacedSend(To(kDataCenter)).ok) << "other families go on";
  machine.clock.Advance(15min);
  EXPECT_TRUE(second.PacedSend(To(kQuote)).ok) << "the probe is due for both";
  EXPECT_FALSE(first.IsBanned(kQuote)) << "and its success ends the ban for both";
  EXPECT_EQ(machine.a.starts.size(), 1u);
  EXPECT_EQ(machine.b.starts.size(), 2u);
  EXPECT_EQ(machine.log, (std::vector<std::string>{"东方财富行情接口拒绝访问（HTTP 403），+900s 再试",
                                                   "东方财富行情接口拒绝访问，+900s 再试", "东方财富行情接口已恢复访问"}));
}

TEST(HostPacerTest, ACorruptSharedFileStartsFreshAndSaysSoOnce) {
  TwoProcesses machine(std::vector<int>(3, 200));
  ASSERT_TRUE(WriteFileAtomically(machine.Settings().sharedFile, "{\"families\": [1, 2"));
  HostPacer first = machine.Queue(machine.a);
  EXPECT_FALSE(first.IsBanned(kQuote));
  EXPECT_TRUE(first.PacedSend(To(kQuote)).ok);
  EXPECT_TRUE(first.PacedSend(To(kQuote)).ok);
  ASSERT_EQ(machine.log.size(), 1u);
  EXPECT_NE(machine.log[0].find("已重新开始记录"), std::string::npos) << machine.log[0];
  HostPacer second = machine.Queue(machine.b);
  EXPECT_EQ(second.BudgetLeft(kQuote), 1) << "the file is whole again";
}

TEST(HostPacerTest, ARequestNoLongerWantedAtItsTurnIsNotSent) {
  ManualPacingClock clock;
  ScriptedSender sender{clock, 100ms, {200, 200}, {}, {}};
  HostPacer pacer(std::ref(sender), TestSettings(), nullptr, clock);
  const std::string url = "https://webquoteklinepic.eastmoney.com/GetPic.aspx";
  int asked = 0;
  pacer.PacedSend(To(url));
  FetchResult dropped = pacer.PacedSend(To(url), [&] {
    ++asked;
    return false;
  });
  EXPECT_FALSE(dropped.ok);
  EXPECT_GE(asked, 1);
  pacer.PacedSend(To(url), [] { return true; });
  ASSERT_EQ(sender.starts.size(), 2u) << "the unwanted request never reached the host";
  EXPECT_EQ(sender.starts[1] - sender.starts[0], 100ms + 300ms) << "and cost the next one no extra wait";
}

TEST(HostPacerTest, BudgetComesFromTheEndpointsFileWithinSaneBounds) {
  struct Case {
    const char* lines;
    int perMinute;
    int perFiveMinutes;
  };
  for (const Case& c : {Case{"", 60, 150}, Case{"eastmoney_per_minute=30\r\neastmoney_per_5min=100", 30, 100},
                        Case{"eastmoney_per_minute=500\r\neastmoney_per_5min=9000", 150, 280},
                        Case{"eastmoney_per_minute=1\r\neastmoney_per_5min=2", 6, 20},
                        Case{"eastmoney_per_minute=100\r\neastmoney_per_5min=50", 100, 100},
                        Case{"eastmoney_per_minute=fast\r\neastmoney_per_5min=-3", 60, 150}}) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestrova-budget-" + std::to_string(::getpid()) + ".ini");
    ASSERT_TRUE(WriteFileAtomically(file, std::string("[pacing]\r\n") + c.lines + "\r\n"));
    PacingSettings settings = EastMoneyPacing(Endpoints::Load(file));
    EXPECT_EQ(settings.perMinute, c.perMinute) << c.lines;
    EXPECT_EQ(settings.perFiveMinutes, c.perFiveMinutes) << c.lines;
    std::filesystem::remove(file);
  }
}

TEST(HostPacerTest, PauseComesFromTheEndpointsFile) {
  struct Case {
    const char* line;
    milliseconds pause;
  };
  for (const Case& c : {Case{"eastmoney_pause_ms=1200", 1200ms}, Case{"eastmoney_pause_ms= 0 ", 0ms},
                        Case{"eastmoney_pause_ms=60000", 60000ms}, Case{"eastmoney_pause_ms=60001", 300ms},
                        Case{"eastmoney_pause_ms=-5", 300ms}, Case{"eastmoney_pause_ms=fast", 300ms},
                        Case{"eastmoney_pause_ms=500ms", 300ms}, Case{"", 300ms}}) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kestrova-pacing-" + std::to_string(::getpid()) + ".ini");
    ASSERT_TRUE(WriteFileAtomically(file, std::string("[pacing]\r\n") + c.line + "\r\n"));
    EXPECT_EQ(Endpoints::Load(file).eastMoneyPause, c.pause) << c.line;
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace kestrova
