#include "shell/ui/SharedGlContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's own setter of the global share context (exported by QtGui, used by
// QGuiApplication and the browser engine alike); Qt only creates a context
// of its own when this place is empty.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace kestrova::ui {

namespace {

QOpenGLContext* reserved = nullptr;

// Runs from the application's destructor while the windowing system is still
// there, as Qt's own global context is deleted; after the browser engine's
// own teardown, which registers later and so runs first.
void RemoveSharedGlContext() {
  qt_gl_set_global_share_context(nullptr);
  delete reserved;
  reserved = nullptr;
}

}  // namespace

void ReserveSharedGlContext() {
  if (reserved != nullptr) {
    return;
  }
  reserved = new QOpenGLContext;
  qt_gl_set_global_share_context(reserved);
  qAddPostRoutine(RemoveSharedGlContext);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool CreateSharedGlContext() {
  if (reserved == nullptr) {
    return QOpenGLContext::globalShareContext() != nullptr;
  }
  if (reserved->isValid()) {
    return true;
  }
  // Made before any screen existed: it is told its screen now.
  reserved->setScreen(QGuiApplication::primaryScreen());
  reserved->setFormat(QSurfaceFormat::defaultFormat());
  return reserved->create();
}

}  // namespace kestrova::ui
