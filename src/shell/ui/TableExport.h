#pragma once
// "导出CSV…" for any list view: collects what the view shows (visible
// columns in their on-screen order with their titles, rows in the order
// shown, hidden rows left out), asks where to save it and writes it through
// the core's CSV writer. Which file and whether it worked are said in the
// status bar of the view's window, or the main window's when it has none.
#include <QString>
#include <functional>

#include "common/CsvExport.h"

class QMenu;
class QTableView;
class QWidget;

namespace kestrova::ui {

inline constexpr const char* kExportCsvItem = "导出CSV…";

ShownTable CollectShownTable(const QTableView* view);

// Adds the item to a list's menu; choosing it exports the view as shown at
// that moment.
void AddExportAction(QMenu* menu, QTableView* view);

// Asks the path to save to (empty: the user cancelled). Tests replace the
// file dialog with an answer of their own; nullptr puts the dialog back.
using ExportPathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
void SetExportPathChooser(ExportPathChooser chooser);

// Exports now; returns the text shown in the status bar.
QString ExportShownTable(QTableView* view);

}  // namespace kestrova::ui
