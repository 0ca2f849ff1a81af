#pragma once
// The ST list's right-click menu "右击" and the board buttons of the main
// window, wired to the list's actions. The menu names its stock by code when
// it pops up; every item acts on that stock wherever its row is by then.
#include <string>

class QMenu;
class QWidget;

namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

// The menu for one stock, items in their order; the caller owns it.
QMenu* BuildStListMenu(QWidget* parent, Program& program, const std::string& code);

// Right-click on the list pops the menu when a row is selected; the board
// buttons and the "摘帽板块" box open their pages.
void ConnectListActions(MainWindow& window, Program& program);

}  // namespace kestrova::ui
