#pragma once
// Opens window 2 while "打开AI解读" is checked and destroys it when the box is
// cleared or the program closes; passes the core's pages to its browser.
#include <QObject>
#include <QPointer>

#include <QWidget>

#include "aiwindow/ui/AiWindowModule.h"

namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

// Said when the module cannot be loaded, followed by its path and the loader's reason.
inline constexpr const char* kModuleMissingTitle = "提示";
inline constexpr const char* kModuleMissingText = "AI解读窗口的模块无法载入，窗口2打不开。请重新安装本程序。\n模块：";

class AiWindowOpener final : public QObject {
  Q_OBJECT
 public:
  AiWindowOpener(MainWindow& mainWindow, Program& program);
  ~AiWindowOpener() override;

  QWidget* Window() const { return window_; }

  // The module's file, in the lib folder beside the program's.
  static QString ModulePath();
  // Where the module is looked for from now on, in place of ModulePath()
  // (a test's missing or elsewhere-built module).
  void UseModuleFile(const QString& path) { modulePath_ = path; }

 private:
  void Open();
  void Destroy();
  // Loads the module once; null with a message to the user when it cannot.
  AiWindowModule* Module();

  Program& program_;
  QString modulePath_ = ModulePath();
  AiWindowModule* module_ = nullptr;
  QPointer<QWidget> window_;
};

// Wires "打开AI解读" and returns the opener (owned by the main window).
AiWindowOpener* ConnectAiWindow(MainWindow& mainWindow, Program& program);

}  // namespace kestrova::ui
