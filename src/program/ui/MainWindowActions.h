#pragma once
// Turns the main window's gestures into core operations: buttons, filter
// boxes, header clicks, keys, the search fields and the list's menu.
namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

void ConnectMainWindow(MainWindow& window, Program& program);

}  // namespace kestrova::ui
