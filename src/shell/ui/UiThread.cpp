#include "shell/ui/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace kestrova::ui {

void PostToUi(QObject* context, std::function<void()> function) {
  QMetaObject::invokeMethod(context, std::move(function), Qt::QueuedConnection);
}

bool OnUiThread() {
  return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace kestrova::ui
