// The ST list's heavy steps at 300 stocks (a real day) and 5,000 (far beyond):
// parse, filter, fill and default sort of a full list answer, and one header
// sort. Run: build/release/bench/bench_stlist
// bench/stlist_vs_python.py runs the fill side by side with a plain Python
// one; for it, --write_answer=FILE --stocks=N writes the answer of N stocks
// to FILE and the rows built from it to FILE.rows.tsv, and runs nothing else.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "shell/MainFormControls.h"
#include "lines/ServerLines.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/WebFetch.h"
#include "stlist/FullListFetch.h"
#include "stlist/ListSorting.h"
#include "support/TestServices.h"

namespace {

using namespace kestrova;

std::string FullListAnswer(int stocks) {
  nlohmann::json data = nlohmann::json::array();
  for (int i = 0; i < stocks; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    data.push_back({{"stockid", code},
                    {"name", (i % 2 ? "*ST测试" : "ST样本") + std::to_string(i)},
                    {"price", 1 + (i % 300) * 0.07},
                    {"increase", (i % 21) - 10.5},
                    {"st_time", "202" + std::to_string(3 + i % 4) + "-0" + std::to_string(1 + i % 9) + "-15"},
                    {"co_name", "测试股份有限公司"},
                    {"an_info", "2026-11-02|关于公司股票可能被终止上市的风险提示公告|AN2026000001"},
                    {"st_jian", i % 3 ? "营收不足、净资产为负" : "内控否定意见"},
                    {"reforming", i % 5 ? "" : "2026-10-01|法院受理重整申请|AN2026100112"},
                    {"brief", "营收3.2亿，净利润-1.1亿"},
                    {"rank", i * 7 % 4000},
                    {"net_asset", 1.5},
                    {"net_profit", -0.8},
                    {"freeholders", "23.5，某投资公司，某基金"},
                    {"five_inc", "3.1"},
                    {"five_liuru", "-120.5"}});
  }
  return nlohmann::json{{"totle", stocks}, {"data", data}}.dump(-1, ' ', true);
}

// The filters the fill applies in every run (and the Python baseline too).
constexpr const char* kBlacklist = "ST样本10、*ST测试21、ST样本300";

struct Harness : test::TestServices {
  Harness() : lines(form, endpoints, clock), sorting(services, form, list), fetch(services, form, list, lines, sorting) {
    mainform::AddMainFormControls(form);
    form.SetChecked(mainform::kFilterGrowthBoardCheck, true);
    form.SetChecked(mainform::kFilterBlacklistCheck, true);
    form.SetText(mainform::kBlacklistEdit, kBlacklist);
  }
  Form form;
  StList list;
  ServerLines lines;
  ListSorting sorting;
  FullListFetch fetch;
};

void BM_ParseFilterFillDefaultSort(benchmark::State& state) {
  const std::string answer = FullListAnswer(static_cast<int>(state.range(0)));
  Harness h;
  for (auto _ : state) {
    h.list.Clear();
    h.fetch.FillFromAnswer(answer);
    benchmark::DoNotOptimize(h.list.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseFilterFillDefaultSort)->Arg(300)->Arg(5000)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HeaderSort(benchmark::State& state) {
  Harness h;
  h.fetch.FillFromAnswer(FullListAnswer(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    h.sorting.HeaderClick(kColChange);  // number column, direction alternates
  }
}
BENCHMARK(BM_HeaderSort)->Arg(5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The rows as bench/stlist_baseline.py --rows writes them.
std::string RowsText(const StList& list) {
  std::string text;
  for (const StRow& row : list.Snapshot()) {
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      text += c == 0 ? "" : "\t";
      text += row.cells[c];
    }
    text += '\n';
  }
  return text;
}

int WriteAnswerAndRows(const std::string& path, int stocks) {
  const std::string answer = FullListAnswer(stocks);
  Harness h;
  h.fetch.FillFromAnswer(answer);
  std::ofstream(path, std::ios::binary) << answer;
  std::ofstream(path + ".rows.tsv", std::ios::binary) << RowsText(h.list);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string answerPath;
  int stocks = 300;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--write_answer=")) {
      answerPath = arg.substr(std::strlen("--write_answer="));
    } else if (arg.starts_with("--stocks=")) {
      stocks = std::stoi(std::string(arg.substr(std::strlen("--stocks="))));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!answerPath.empty()) {
    return WriteAnswerAndRows(answerPath, stocks);
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
