// Popularity ranks as the refreshes ask for them: one paced round at a time
// through the East Money queue, never a burst, backing off when refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

#include "research/ResearchHarness.h"

namespace kestrova {
namespace {

using namespace mainform;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr auto kPause = 80ms;
constexpr auto kServiceTime = 30ms;
constexpr auto kFirstBackoff = 600ms;
constexpr auto kBanMinimum = 1500ms;

PacingSettings Pacing(std::chrono::milliseconds pause = kPause) {
  PacingSettings pacing;
  pacing.pause = pause;
  pacing.firstBackoff = kFirstBackoff;
  pacing.banMinimum = kBanMinimum;
  return pacing;
}

// The price answer for every stock of the list.
std::string PricesOf(const std::vector<std::string>& codes) {
  nlohmann::json data = nlohmann::json::array();
  for (const std::string& code : codes) {
    data.push_back({{"stockid", code}, {"price", 2.5}, {"increase", 1.2}, {"Market_Cap", "10亿"},
                    {"five_liuru", "100"}, {"five_inc", "3"}});
  }
  return nlohmann::json{{"totle", codes.size()}, {"data", data}}.dump();
}

// A company-info fake that takes `serviceTime` per answer, counts how many
// requests it serves at once and can refuse one request by its number.
struct RankService {
  explicit RankService(test::FakeHttpServer& server, int refuse = -1,
                       std::chrono::milliseconds serviceTime = kServiceTime)
      : refuseAt(refuse) {
    server.Answer("GET", test::kCompanyInfoPath, [this, serviceTime](const test::RecordedRequest& request) {
      int now = ++inService;
      int seen = maxInService.load();
      while (now > seen && !maxInService.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(serviceTime);
      int number = served++;
      --inService;
      if (number == refuseAt) {
        return test::Reply(403, "Forbidden");
      }
      // Each stock's rank is its code's last three digits.
      std::string code = test::CodeOfRequest(request);
      return test::Reply(200, test::PopularityAnswer("人气榜第[highlight]" + std::to_string(std::stoi(code.substr(3))) +
                                                     "[/highlight]名"));
    });
  }
  int refuseAt;
  std::atomic<int> inService{0};
  std::atomic<int> maxInService{0};
  std::atomic<int> served{0};
};

std::vector<Steady::duration> Gaps(std::vector<Steady::time_point> arrivals) {
  std::sort(arrivals.begin(), arrivals.end());
  std::vector<Steady::duration> gaps;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    gaps.push_back(arrivals[i] - arrivals[i - 1]);
  }
  return gaps;
}

long long Ms(Steady::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

TEST(PopularityPacingTest, PriceRefreshRoundIsPacedAndOneAtATime) {
  test::ResearchHarness h(Pacing());
  RankService service(h.server);
  h.FetchAll();
  const std::vector<std::string> codes = h.Codes();
  ASSERT_GE(codes.size(), 40u);
  h.server.Answer("GET", "/api/stweb.php", test::Reply(200, PricesOf(codes)));
  h.form.SetChecked(kPopularityCheck, true);

  h.schedule.PriceRefresh();
  EXPECT_TRUE(h.ranks.RoundRunning());
  h.schedule.PriceRefresh();  // the next tick finds the round running: skipped
  ASSERT_TRUE(h.workers.WaitIdle(60s));

  std::vector<Steady::time_point> arrivals = h.server.ArrivalTimes(test::kCompanyInfoPath);
  ASSERT_EQ(arrivals.size(), codes.size()) << "one request per stock, the skipped round sent none";
  EXPECT_EQ(service.maxInService.load(), 1) << "never two requests in flight to the host";
  std::vector<Steady::duration> gaps = Gaps(arrivals);
  for (Steady::duration gap : gaps) {
    // The answer before took kServiceTime, then the pause passed.
    EXPECT_GE(gap, kServiceTime + kPause);
  }
  std::vector<Steady::duration> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  std::cout << "[pacing] " << arrivals.size() << " requests, pause " << kPause.count() << " ms, service "
            << kServiceTime.count() << " ms, gaps min " << Ms(sorted.front()) << " ms, median "
            << Ms(sorted[sorted.size() / 2]) << " ms, max " << Ms(sorted.back()) << " ms, max in flight "
            << service.maxInService.load() << "\n";

  for (const std::string& code : codes) {
    EXPECT_EQ(h.list.Cell(h.list.FindRowByCode(code), kColPopularity), std::to_string(std::stoi(code.substr(3))))
        << code;
  }
}

TEST(PopularityPacingTest, StInfoRefreshAsksForTheStocksItFound) {
  test::ResearchHarness h(Pacing());
  RankService service(h.server);
  h.FetchAll();
  h.server.Answer("GET", "/api/stannupdate.php", test::Reply(200, R"({"totle":3,"data":[
      {"stockid":"600002","st_time":"","an_info":"","brief":"","reforming":"","st_jian":"","event_driven":"","punish":""},
      {"stockid":"999999","st_time":"","an_info":"","brief":"","reforming":"","st_jian":"","event_driven":"","punish":""},
      {"stockid":"300007","st_time":"","an_info":"","brief":"","reforming":"","st_jian":"","event_driven":"","punish":""}]})"));
  h.form.SetChecked(kPopularityCheck, true);
  h.schedule.StInfoRefresh();
  ASSERT_TRUE(h.workers.WaitIdle(30s));
  std::vector<std::string> asked;
  for (const test::RecordedRequest& request : h.server.RequestsTo(test::kCompanyInfoPath)) {
    asked.push_back(test::CodeOfRequest(request));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"600002", "300007"})) << "stocks without a row are not asked for";
  EXPECT_EQ(h.list.Cell(h.list.FindRowByCode("300007"), kColPopularity), "7");
}

TEST(PopularityPacingTest, UncheckedBoxAsksForNoRanks) {
  test::ResearchHarness h(Pacing());
  RankService service(h.server);
  h.FetchAll();
  h.server.Answer("GET", "/api/stweb.php", test::Reply(200, PricesOf(h.Codes())));
  h.form.SetChecked(kPopularityCheck, false);
  h.schedule.PriceRefresh();
  h.workers.WaitIdle();
  EXPECT_TRUE(h.server.RequestsTo(test::kCompanyInfoPath).empty());
}

TEST(PopularityPacingTest, RefusalEndsTheRoundAndNothingGoesUntilTheBanAllowsAProbe) {
  test::ResearchHarness h(Pacing());
  RankService service(h.server, 4);  // the fifth request is refused
  h.FetchAll();
  std::vector<std::string> codes = h.Codes();
  const std::string untouched = h.list.Cell(h.list.FindRowByCode(codes[6]), kColPopularity);

  ASSERT_TRUE(h.ranks.StartRound(codes));
  ASSERT_TRUE(h.workers.WaitIdle(30s));
  EXPECT_EQ(h.server.RequestsTo(test::kCompanyInfoPath).size(), 5u) << "the round stops at the refusal";
  EXPECT_EQ(h.list.Cell(h.list.FindRowByCode(codes[6]), kColPopularity), untouched);

  ASSERT_TRUE(h.ranks.StartRound({codes[6]}));
  ASSERT_TRUE(h.workers.WaitIdle(30s));
  EXPECT_EQ(h.server.RequestsTo(test::kCompanyInfoPath).size(), 5u) << "a refused family is asked nothing";

  // Once the ban's minimum has passed, one request probes, and it answers.
  const Steady::time_point refused = h.server.ArrivalTimes(test::kCompanyInfoPath)[4];
  while (Steady::now() - refused < kBanMinimum + kServiceTime) {
    std::this_thread::sleep_for(50ms);  // real time: the pacer runs on the steady clock here
  }
  ASSERT_TRUE(h.ranks.StartRound({codes[6]}));
  ASSERT_TRUE(h.workers.WaitIdle(30s));
  ASSERT_EQ(h.server.RequestsTo(test::kCompanyInfoPath).size(), 6u);
  EXPECT_EQ(h.list.Cell(h.list.FindRowByCode(codes[6]), kColPopularity), std::to_string(std::stoi(codes[6].substr(3))));
}

// The refreshes ask every 30 seconds; rounds start at most every ten
// minutes and ask only ranks older than an hour. A rank the list brought
// from the server is fresh when first seen. The rounds' pace is the injected
// clock's; the pause between requests is another test's, so it is short here.
TEST(PopularityPacingTest, RoundsComeAtAHumanPaceAndAskOnlyAgedRanks) {
  test::ResearchHarness h(Pacing(1ms));
  RankService service(h.server, -1, 0ms);
  h.FetchAll();
  const std::vector<std::string> codes = h.Codes();
  for (const std::string& code : codes) {
    h.list.EditRowByCode(code, [&](StList::RowEditor& row) { row.Write(kColPopularity, code == codes[0] ? "88" : ""); });
  }
  auto asked = [&] { return h.server.RequestsTo(test::kCompanyInfoPath).size(); };

  ASSERT_TRUE(h.ranks.StartDueRound(codes));
  ASSERT_TRUE(h.workers.WaitIdle(60s));
  EXPECT_EQ(asked(), codes.size() - 1) << "all but the rank the server gave";

  struct Step {
    std::chrono::minutes after;
    bool starts;
    std::size_t total;  // requests so far
  };
  for (const Step& step : {Step{0min, false, codes.size() - 1}, Step{9min, false, codes.size() - 1},
                           Step{2min, false, codes.size() - 1},  // a round may start, but nothing has aged
                           Step{50min, true, 2 * codes.size() - 1}}) {
    h.clock.Advance(step.after);
    EXPECT_EQ(h.ranks.StartDueRound(codes), step.starts) << step.after.count();
    ASSERT_TRUE(h.workers.WaitIdle(60s));
    EXPECT_EQ(asked(), step.total) << step.after.count();
  }
}

}  // namespace
}  // namespace kestrova
