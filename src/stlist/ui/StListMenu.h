#pragma once
// The ST list's right-click menu "右击" and the board buttons of the main
// window, wired to the list's actions. The menu names its stock by code when
// it pops up; every item acts on that stock wherever its row is by then.
#include <string>

#include "stlist/ListActions.h"
#include "stlist/ListFilters.h"
#include "stlist/StList.h"

class QMenu;
class QTableView;
class QWidget;

namespace kestrova::ui {

class FormBinder;

// The menu for one stock, items in their order; the caller owns it.
QMenu* BuildStListMenu(QWidget* parent, ListActions& actions, ListFilters& filters, const std::string& code);

// Right-click on the list's view pops the menu when a row is selected; the
// board buttons and the "摘帽板块" box of the main form open their pages.
void ConnectListActions(QTableView* view, FormBinder& mainBinder, const StList& list, ListActions& actions,
                        ListFilters& filters);

}  // namespace kestrova::ui
