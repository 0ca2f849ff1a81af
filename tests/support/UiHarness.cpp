#include "support/UiHarness.h"

#include <QTest>

#include "program/ui/MainWindowActions.h"

namespace kestrova::test {

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds within) {
  return QTest::qWaitFor(condition, static_cast<int>(within.count()));
}

UiHarness::UiHarness(Services& ports, int pingEcho)
    : services(ports), pinger(pingEcho), program(ports, pinger, ports.runDirectory / "kestrova") {}

UiHarness::~UiHarness() = default;

ui::MainWindow& UiHarness::Window() {
  if (!window_) {
    window_ = std::make_unique<ui::MainWindow>(services, program.mainForm, program.stList, program.life);
    ui::ConnectMainWindow(*window_, program);
  }
  return *window_;
}

bool UiHarness::ShowWindow() {
  Window().show();
  return QTest::qWaitForWindowExposed(window_.get());
}

}  // namespace kestrova::test
