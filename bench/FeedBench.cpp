// The server feed over 2,000 announcements: the first pass, which judges and
// stores them all, and a later pass that finds them all stored. Against a
// loopback stand-in for the server and a real SQLite file.
// Run: build/release/bench/bench_feed
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "../tests/announce/AnnounceHarness.h"

namespace {

using namespace kestrova;

std::string FeedAnswer(int count) {
  nlohmann::json data = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    // One in twenty is alert-worthy, the rest routine or of no interest.
    std::string title = i % 20 == 0 ? "关于控股股东股份质押的公告" : i % 2 ? "董事会会议纪要" : "关于召开临时股东会的通知";
    data.push_back({{"stname", "*ST样本" + std::to_string(i % 300)},
                    {"leixing", "重大事项"},
                    {"title", title},
                    {"sid", std::to_string(600000 + i % 300)},
                    {"ann_code", "AN2026121400" + std::to_string(10000 + i)},
                    {"data_time", "2026-12-14 15:31:02"}});
  }
  return nlohmann::json{{"totle", count}, {"data", data}}.dump(-1, ' ', true);
}

struct FeedBench {
  FeedBench() {
    h.program.mainForm.SetChecked(mainform::kFeishuAlertCheck, false);
    h.program.mainForm.SetChecked(mainform::kSoundAlertCheck, false);
    h.server.Answer("GET", "/api/stann.php", test::Reply(200, FeedAnswer(2000)));
    h.server.Answer("GET", "/display_im.php", test::Reply(200, "解除质押1000万股"));
  }
  test::AnnounceHarness h;
};

void BM_FeedPassFirstStoresAll(benchmark::State& state) {
  FeedBench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.h.program.store.Execute(b.h.program.store.Prepare("delete from stann"));
    state.ResumeTiming();
    b.h.program.feed.FeedPass();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FeedPassFirstStoresAll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FeedPassAllStored(benchmark::State& state) {
  FeedBench b;
  b.h.program.feed.FeedPass();
  for (auto _ : state) {
    b.h.program.feed.FeedPass();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FeedPassAllStored)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
