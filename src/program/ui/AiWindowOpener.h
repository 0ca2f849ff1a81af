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

class AiWindowOpener final : public QObject {
  Q_OBJECT
 public:
  AiWindowOpener(MainWindow& mainWindow, Program& program);
  ~AiWindowOpener() override;

  QWidget* Window() const { return window_; }

  // The module's file, in the lib folder beside the program's.
  static QString ModulePath();

 private:
  void Open();
  void Destroy();
  // Loads the module once; null with a message to the user when it cannot.
  AiWindowModule* Module();

  Program& program_;
  AiWindowModule* module_ = nullptr;
  QPointer<QWidget> window_;
};

// Wires "打开AI解读" and returns the opener (owned by the main window).
AiWindowOpener* ConnectAiWindow(MainWindow& mainWindow, Program& program);

}  // namespace kestrova::ui
