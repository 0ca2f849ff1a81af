#pragma once
// The embedded browser (window 2) wants every window's GL context shared with
// one global context, and Qt wants that said before the application object
// exists (Qt::AA_ShareOpenGLContexts). Said the plain way, Qt then creates
// the global context at start, which loads the GL driver: tens of megabytes
// and a good part of the start time, paid on every start though most never
// open window 2. So a context not yet created takes the global place before
// the application exists, and is created only when the browser is about to
// start.

namespace kestrova::ui {

// Before the QApplication is made; once per process.
void ReserveSharedGlContext();

// On the UI thread, before the browser's module loads; later calls do
// nothing. False when no GL context can be had here: the browser then draws
// without GL, as it would have with Qt's own context failing.
bool CreateSharedGlContext();

}  // namespace kestrova::ui
