#pragma once
// A click on a row of the ST list shows the stock's daily chart and its AI
// interpretation. Stands in for the detail panel's click sequence, which
// calls the same two operations from its own steps once it is connected.
namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

void ConnectRowClickToResearchWindows(MainWindow& mainWindow, Program& program);

// As the user would: checks "打开AI解读" and "日线图", then clicks the list's
// first row as soon as the list has one.
void OpenResearchWindows(MainWindow& mainWindow, Program& program);

}  // namespace kestrova::ui
