// The service's public quotes on their own, on a clock the test moves: codes
// asked together go out in one batched request, a code whose asker gave up
// is not fetched, and keyless askers from other machines share one small
// allowance of codes a minute however many addresses they use.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/HostPacer.h"
#include "dataservice/sources/PublicQuotes.h"
#include "support/BatchQuoteFake.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using dataservice::PublicQuotes;
using dataservice::QuoteAsker;

// Stands still until the test moves it; a wait for a later moment looks
// again shortly, so the worker sees each move.
class SteppedClock final : public PacingClock {
 public:
  TimePoint Now() const override { return now_.load(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint until) override {
    if (now_.load() < until) {
      {
        std::lock_guard told(waitMutex_);
        waitingFor_ = until;
      }
      waitBegan_.notify_all();
      wake.wait_for(lock, 2ms);
    }
  }
  void Advance(std::chrono::milliseconds span) { now_.store(now_.load() + span); }
  // Once a wait for a later moment began (within a few seconds of real
  // time), moves to that moment.
  bool AdvanceToTheWait() {
    std::unique_lock lock(waitMutex_);
    if (!waitBegan_.wait_for(lock, 5s, [this] { return waitingFor_ != TimePoint{}; })) {
      return false;
    }
    now_.store(std::max(now_.load(), std::exchange(waitingFor_, TimePoint{})));
    return true;
  }

 private:
  std::atomic<TimePoint> now_{TimePoint{} + 1h};
  std::mutex waitMutex_;
  std::condition_variable waitBegan_;
  TimePoint waitingFor_{};
};

// East Money's batched quote as the fake answers it, recording the secids of
// every request; every stock is known, at 5.5 yuan.
struct RecordingQuoteHost {
  FetchResult operator()(const ServiceRequest& request) {
    test::RecordedRequest recorded;
    std::string url = request.request.url;
    std::string query = url.substr(url.find('?') + 1);
    std::map<std::string, test::BatchQuoteValues> known;
    for (const std::string& pair : SplitNonEmpty(query, "&")) {
      std::string key = pair.substr(0, pair.find('='));
      std::string value = pair.substr(pair.find('=') + 1);
      recorded.query.emplace_back(key, value);
      if (key == "secids") {
        for (const std::string& secid : SplitNonEmpty(value)) {
          known[secid.substr(secid.find('.') + 1)] = {5.5, 1.1, 2.0e7};
        }
      }
    }
    std::lock_guard lock(mutex);
    asked.push_back(test::AskedSecIds(recorded));
    FetchResult result;
    result.status = 200;
    result.ok = true;
    result.body = test::BatchQuoteAnswer(recorded, known);
    return result;
  }
  std::vector<std::vector<std::string>> Asked() {
    std::lock_guard lock(mutex);
    return asked;
  }
  std::mutex mutex;
  std::vector<std::vector<std::string>> asked;
};

struct QuotesFixture {
  explicit QuotesFixture(int keylessCodesPerMinute = 10)
      : pacer([this](const ServiceRequest& r) { return host(r); }, PacingSettings{.pause = 0ms}, {}, clock),
        quotes(endpoints, pacer,
               dataservice::PublicQuoteSettings{.gatherWindow = 200ms, .keylessCodesPerMinute = keylessCodesPerMinute},
               {}, clock) {
    quotes.Start();
  }
  // The asks so far go out: the gather window passes.
  void Gathered() {
    ASSERT_TRUE(clock.AdvanceToTheWait()) << "the worker gathers";
    ASSERT_TRUE(quotes.WaitIdle(5s));
  }
  Endpoints endpoints;
  SteppedClock clock;
  RecordingQuoteHost host;
  HostPacer pacer;
  PublicQuotes quotes;
};

struct Answers {
  std::mutex mutex;
  std::vector<std::pair<PublicQuotes::Outcome, PublicQuotes::Bodies>> got;
  PublicQuotes::Answer Into() {
    return [this](PublicQuotes::Outcome outcome, const PublicQuotes::Bodies& bodies) {
      std::lock_guard lock(mutex);
      got.emplace_back(outcome, bodies);
    };
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return got.size();
  }
};

const QuoteAsker kDesktop{"192.168.1.20", true, false};

TEST(PublicQuotesTest, CodesAskedTogetherGoOutInOneRequestAndAnAbandonedOneIsNotFetched) {
  QuotesFixture f;
  Answers answers;
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) {
    twenty.push_back("6000" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  f.quotes.Ask(twenty, kDesktop, 3s, answers.Into());
  f.quotes.Ask({"000099", "600001"}, QuoteAsker{"127.0.0.1", false, true}, 3s, answers.Into());
  f.quotes.Ask({"300001"}, kDesktop, 100ms, answers.Into());  // gives up before the window closes
  f.Gathered();

  std::vector<std::vector<std::string>> asked = f.host.Asked();
  ASSERT_EQ(asked.size(), 1u) << "one request for every code asked within the window";
  EXPECT_EQ(asked[0].size(), 21u) << "20 + 000099, each once; not the abandoned 300001";
  EXPECT_EQ(std::count(asked[0].begin(), asked[0].end(), "0.300001"), 0);
  ASSERT_EQ(answers.Count(), 2u) << "the abandoned asker gets nothing more";
  EXPECT_EQ(answers.got[0].second.size(), 20u);
  EXPECT_NE(answers.got[0].second.at("600020").find("5.5"), std::string::npos);
  EXPECT_EQ(answers.got[1].second.size(), 2u);

  // Within the few seconds a quote is fresh, askers are answered without a request.
  f.quotes.Ask({"600001", "000099"}, kDesktop, 3s, answers.Into());
  EXPECT_EQ(answers.Count(), 3u);
  EXPECT_EQ(f.host.Asked().size(), 1u);
}

TEST(PublicQuotesTest, KeylessAskersOfManyAddressesShareOneAllowance) {
  QuotesFixture f(10);
  Answers answers;
  // 38 machines without the key, each asking a code of its own, twice.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 38; ++i) {
      std::string code = "3000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      f.quotes.Ask({code}, QuoteAsker{"192.168.1." + std::to_string(100 + i), false, false}, 3s, answers.Into());
    }
    if (round == 0) {
      f.Gathered();
    }
  }
  std::size_t fetched = 0;
  for (const std::vector<std::string>& request : f.host.Asked()) {
    fetched += request.size();
  }
  EXPECT_EQ(fetched, 10u) << "the allowance in all, whatever the addresses";
  EXPECT_LE(f.host.Asked().size(), 1u) << "and those in one request";
  std::size_t refused = 0;
  for (const auto& [outcome, bodies] : answers.got) {
    refused += outcome == PublicQuotes::Outcome::TooMany ? 1 : 0;
  }
  EXPECT_EQ(refused, 76u - 10u - 10u) << "the second round's ten are answered from the last 30 s";

  // A keyed desktop and this machine are not held to it; a minute later
  // strangers have their allowance again.
  f.quotes.Ask({"000501", "000502"}, kDesktop, 3s, answers.Into());
  f.quotes.Ask({"000503"}, QuoteAsker{"127.0.0.1", false, true}, 3s, answers.Into());
  f.Gathered();
  EXPECT_EQ(f.host.Asked().size(), 2u);
  EXPECT_EQ(f.host.Asked().back().size(), 3u);
  f.clock.Advance(60s);
  f.quotes.Ask({"300037"}, QuoteAsker{"192.168.1.137", false, false}, 3s, answers.Into());
  f.Gathered();
  EXPECT_EQ(answers.got.back().first, PublicQuotes::Outcome::Answered);
  EXPECT_EQ(f.host.Asked().size(), 3u);
}

TEST(PublicQuotesTest, ABannedQuoteFamilyIsNotAskedAndTheAnswerComesAtOnce) {
  QuotesFixture f;
  ServiceRequest refused;
  refused.request.url = f.endpoints.quoteBase + "/api/qt/ulist.np/get";
  FetchResult forbidden;
  forbidden.status = 403;
  HostPacer banned([&](const ServiceRequest&) { return forbidden; }, PacingSettings{}, {}, f.clock);
  banned.PacedSend(refused);
  ASSERT_TRUE(banned.IsBanned(PacedHostOf(f.endpoints.quoteBase)));
  PublicQuotes quotes(f.endpoints, banned, dataservice::PublicQuoteSettings{}, {}, f.clock);
  quotes.Start();
  Answers answers;
  quotes.Ask({"600001"}, kDesktop, 3s, answers.Into());
  ASSERT_EQ(answers.Count(), 1u) << "at once, not after the deadline";
  EXPECT_EQ(answers.got[0].first, PublicQuotes::Outcome::Answered);
  EXPECT_TRUE(answers.got[0].second.empty()) << "no quote: the family is refused";
}

}  // namespace
}  // namespace kestrova
