// Start-up to the main window shown, under the offscreen platform: the
// created event (template database, control-state restore) plus building and
// showing the window. Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench_startup
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "app/Form.h"
#include "app/MainFormControls.h"
#include "app/MainWindowLife.h"
#include "app/Shell.h"
#include "app/Workers.h"
#include "app/ui/MainWindow.h"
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
