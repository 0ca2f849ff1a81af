#pragma once
// The main window's "风险榜" box opens and closes window 5: checked opens the
// board (owned by the main window, not modal), unchecked destroys it, and
// closing the board unchecks the box.
namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

void ConnectRiskBoardBox(MainWindow& window, Program& program);

// Checks the box as a click would, opening the board (start-up option).
void OpenRiskBoard(MainWindow& window);

// The main window's "年报季" button opens the season's window (one at a time,
// owned by the main window, not modal).
void ConnectAnnualSeasonButton(MainWindow& window, Program& program);

}  // namespace kestrova::ui
