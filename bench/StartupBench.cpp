// Start-up to the main window shown, under the offscreen platform: the
// created event (template database, control-state restore) plus building and
// showing the window. Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench_startup
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <thread>

#include "shell/Form.h"
#include "shell/MainFormControls.h"
#include "mainwindow/MainWindowLife.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "mainwindow/ui/MainWindow.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/WebFetch.h"
#include "stlist/StList.h"
#include "support/TestServices.h"

namespace {

using namespace kestrova;

void BM_StartupToWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    test::TestServices t;
    const test::TempDir& dir = t.dir;
    Services& services = t.services;
    std::filesystem::create_directories(dir.Path() / "data");
    Form form;
    mainform::AddMainFormControls(form);
    StList list;
    MainWindowLife life(services, form, dir.Path() / "kestrova");
    if (!life.OnCreated()) {
      state.SkipWithError("start-up failed");
      break;
    }
    ui::MainWindow window(services, form, list, life);
    window.show();
    benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    state.PauseTiming();
    window.close();
    life.OnDestroy();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToWindowShown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The window stays responsive while a worker fills 5,000 rows: the longest
// the event loop goes without running a 1 ms timer, and the time until the
// view shows every row.
void BM_WindowDuringFillOf5000Rows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    test::TestServices t;
    Form form;
    mainform::AddMainFormControls(form);
    StList list;
    MainWindowLife life(t.services, form, t.dir.Path() / "kestrova");
    ui::MainWindow window(t.services, form, list, life);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
      state.SkipWithError("window not shown");
      break;
    }
    state.ResumeTiming();

    auto started = std::chrono::steady_clock::now();
    auto last = started;
    std::chrono::steady_clock::duration longestStall{};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      auto now = std::chrono::steady_clock::now();
      longestStall = std::max(longestStall, now - last);
      last = now;
    });
    ticker.start(1);
    std::thread filler([&list] {
      for (int i = 0; i < 5000; ++i) {
        StRow row;
        row.cells[kColCode] = std::to_string(600000 + i);
        row.cells[kColName] = "*ST样本" + std::to_string(i);
        row.cells[kColStReasons] = "营收不足＋净资产为负";
        list.AppendRow(std::move(row));
      }
    });
    bool shown = QTest::qWaitFor([&] { return window.ListView()->model()->rowCount() == 5000; }, 60000);
    filler.join();
    if (!shown) {
      state.SkipWithError("rows not shown");
      break;
    }
    ticker.stop();
    state.counters["longest_stall_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(longestStall).count());
    state.counters["all_rows_shown_ms"] = benchmark::Counter(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    state.PauseTiming();
    life.OnDestroy();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowDuringFillOf5000Rows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
