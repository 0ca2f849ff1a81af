#pragma once
// Runs a function on the thread of `context` (the UI thread for widgets),
// queued, from any thread. Dropped when `context` is gone.
#include <QObject>
#include <functional>

namespace kestrova::ui {

void PostToUi(QObject* context, std::function<void()> function);
bool OnUiThread();

}  // namespace kestrova::ui
