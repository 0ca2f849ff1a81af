#include "shell/ui/ReportList.h"

#include <QHeaderView>
#include <QTableView>

namespace kestrova::ui {

void SetUpReportList(QTableView* view) {
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setDefaultSectionSize(22);
  view->setWordWrap(false);
}

}  // namespace kestrova::ui
