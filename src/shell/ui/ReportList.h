#pragma once
// The look and behaviour every report-style list of the program shares:
// whole rows selected one at a time, no editing in place, no row header,
// fixed row height, no wrapping.
class QTableView;

namespace kestrova::ui {

void SetUpReportList(QTableView* view);

}  // namespace kestrova::ui
