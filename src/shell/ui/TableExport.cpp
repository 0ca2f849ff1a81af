#include "shell/ui/TableExport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>

namespace kestrova::ui {

namespace {

// UI thread only, like every dialog.
ExportPathChooser& PathChooser() {
  static ExportPathChooser chooser;
  return chooser;
}

QString AskPath(QWidget* parent, const QString& suggested) {
  if (PathChooser()) {
    return PathChooser()(parent, suggested);
  }
  return QFileDialog::getSaveFileName(parent, QStringLiteral("导出CSV"), suggested, QStringLiteral("CSV 文件 (*.csv)"));
}

QString SuggestedPath(const QTableView* view) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) {
    folder = QDir::homePath();
  }
  QString name = view->window()->windowTitle().trimmed();
  if (name.isEmpty()) {
    name = view->objectName();
  }
  name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\s]+)")), QStringLiteral("_"));
  return QDir(folder).filePath(name + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss")) +
                               QStringLiteral(".csv"));
}

// The status bar of the view's own window, else the main window's.
QStatusBar* StatusBarFor(const QTableView* view) {
  if (auto* own = view->window()->findChild<QStatusBar*>()) {
    return own;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QStringLiteral("MainWindow")) {
      return top->findChild<QStatusBar*>();
    }
  }
  return nullptr;
}

std::string Shown(const QTableView* view, int row, int column) {
  return view->model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
}

}  // namespace

ShownTable CollectShownTable(const QTableView* view) {
  ShownTable table;
  const QAbstractItemModel* model = view->model();
  if (!model) {
    return table;
  }
  const QHeaderView* across = view->horizontalHeader();
  const QHeaderView* down = view->verticalHeader();
  std::vector<int> columns;
  for (int visual = 0; visual < model->columnCount(); ++visual) {
    int logical = across->logicalIndex(visual);
    if (logical >= 0 && !view->isColumnHidden(logical)) {
      columns.push_back(logical);
      table.titles.push_back(model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    }
  }
  for (int visual = 0; visual < model->rowCount(); ++visual) {
    int logical = down->logicalIndex(visual);
    if (logical < 0 || view->isRowHidden(logical)) {
      continue;
    }
    std::vector<std::string>& cells = table.rows.emplace_back();
    for (int column : columns) {
      cells.push_back(Shown(view, logical, column));
    }
  }
  return table;
}

QString ExportShownTable(QTableView* view) {
  // What is shown now, before the dialog: rows may change while it is open.
  ShownTable table = CollectShownTable(view);
  QString path = AskPath(view->window(), SuggestedPath(view));
  if (path.isEmpty()) {
    return {};
  }
  QString told = WriteCsvFile(QFile::encodeName(path).toStdString(), table)
                     ? QStringLiteral("已导出 %1 行到 %2").arg(table.rows.size()).arg(QDir::toNativeSeparators(path))
                     : QStringLiteral("导出失败，无法写入 %1").arg(QDir::toNativeSeparators(path));
  if (QStatusBar* bar = StatusBarFor(view)) {
    bar->showMessage(told, 15000);
  }
  return told;
}

void AddExportAction(QMenu* menu, QTableView* view) {
  menu->addSeparator();
  QAction* item = menu->addAction(QString::fromUtf8(kExportCsvItem));
  QObject::connect(item, &QAction::triggered, view, [view] { ExportShownTable(view); });
}

void SetExportPathChooser(ExportPathChooser chooser) {
  PathChooser() = std::move(chooser);
}

}  // namespace kestrova::ui
