#pragma once
// Opens window 2 while "打开AI解读" is checked and destroys it when the box is
// cleared or the program closes; passes the core's pages to its browser.
#include <QObject>
#include <QPointer>

#include "aiwindow/ui/AiWindow.h"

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

  AiWindow* Window() const { return window_; }

 private:
  void Open();
  void Destroy();

  Program& program_;
  QPointer<AiWindow> window_;
};

// Wires "打开AI解读" and returns the opener (owned by the main window).
AiWindowOpener* ConnectAiWindow(MainWindow& mainWindow, Program& program);

}  // namespace kestrova::ui
