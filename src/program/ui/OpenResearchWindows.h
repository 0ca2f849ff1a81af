#pragma once
// The --research start: windows 2 and 3 open on the list's first stock.
namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

// As the user would: checks "打开AI解读" and "日线图", then clicks the list's
// first row as soon as the list has one.
void OpenResearchWindows(MainWindow& mainWindow, Program& program);

}  // namespace kestrova::ui
