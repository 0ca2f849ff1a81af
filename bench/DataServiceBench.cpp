// Answering the full list of 300 stocks from the data service's store: the
// answer built from the SQLite file, and the whole HTTP round trip over
// loopback.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "common/Clock.h"
#include "dataservice/DataService.h"
#include "support/TempDir.h"

namespace {

using namespace kestrova;

constexpr int kStocks = 300;

std::vector<dataservice::BoardQuote> Board() {
  std::vector<dataservice::BoardQuote> board;
  for (int i = 0; i < kStocks; ++i) {
    dataservice::BoardQuote q;
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    q.code = code;
    q.name = (i % 2 ? "*ST" : "ST") + std::string("测试股份") + std::to_string(i);
    q.price = 1.5 + i * 0.01;
    q.increase = -5 + (i % 100) * 0.1;
    q.marketValueYuan = 1e9 + i * 1e7;
    q.fiveDayChange = -3.5 + i * 0.02;
    q.fiveDayInflowYuan = -5e6 + i * 3e4;
    board.push_back(q);
  }
  return board;
}

void BM_FullListFromStore(benchmark::State& state) {
  test::TempDir dir;
  dataservice::DataStore store;
  store.Open(dir.Path() / dataservice::kDataStoreFileName);
  store.ReplaceUniverse(Board());
  for (auto _ : state) {
    std::string body = dataservice::FullListBody(store.Rows());
    benchmark::DoNotOptimize(body);
    state.counters["bytes"] = static_cast<double>(body.size());
  }
}
BENCHMARK(BM_FullListFromStore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FullListOverHttp(benchmark::State& state) {
  test::TempDir dir;
  FakeClock clock;
  Endpoints endpoints;
  endpoints.quoteBase = "http://127.0.0.1:9";  // never asked: no refresh runs
  dataservice::DataServiceOptions options;
  options.dataDir = dir.Path();
  options.autoRefresh = false;
  {
    dataservice::DataStore store;
    store.Open(dir.Path() / dataservice::kDataStoreFileName);
    store.ReplaceUniverse(Board());
  }
  dataservice::DataService service(endpoints, clock, options);
  if (!service.Start()) {
    state.SkipWithError("service did not start");
    return;
  }
  httplib::Client client("127.0.0.1", service.Port());
  std::string path = "/api/stlist.php?api_key=" + dataservice::ExpectedDailyKey(endpoints, clock.Now());
  for (auto _ : state) {
    auto response = client.Get(path);
    if (!response || response->body.empty()) {
      state.SkipWithError("no answer");
      return;
    }
    benchmark::DoNotOptimize(response->body);
    state.counters["bytes"] = static_cast<double>(response->body.size());
  }
}
BENCHMARK(BM_FullListOverHttp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
