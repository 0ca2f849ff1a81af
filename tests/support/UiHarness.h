#pragma once
// The whole desktop in a view test: a program over the test's ports and its
// main window, connected as the program's start connects them, and a wait
// that keeps Qt's events flowing while a worker or a timer does its part.
#include <chrono>
#include <functional>
#include <memory>

#include "mainwindow/ui/MainWindow.h"
#include "program/Program.h"
#include "support/FixedPinger.h"

namespace kestrova::test {

// Processes Qt's events until `condition` holds or `within` has passed;
// whether it holds.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds within = std::chrono::seconds(10));

// Declared where the test's program belongs, after the ports and the fakes it
// talks to: the window goes before the program, and both before the fakes and
// the ports. The window is made on first use, so a test can fill the
// program's models and files before the window first reads them.
class UiHarness {
 public:
  UiHarness(Services& ports, int pingEcho);
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // The main window, made and connected on first use.
  ui::MainWindow& Window();
  // Shows the main window; whether it was exposed in time.
  [[nodiscard]] bool ShowWindow();

  Services& services;
  FixedPinger pinger;
  Program program;

 private:
  std::unique_ptr<ui::MainWindow> window_;
};

}  // namespace kestrova::test
