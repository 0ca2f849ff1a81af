#pragma once
// SIGTERM and SIGINT (a desktop logging out, a service manager, Ctrl+C in a
// terminal) close the window the way its close button does, so the settings
// are saved and the workers stopped instead of the process dying mid-write.
class QWidget;

namespace kestrova::ui {

// Installs the handlers; from then on a signal closes `window`. Once per
// process.
void CloseOnTerminationSignal(QWidget& window);

// Puts the handlers back in case a library replaced them (the embedded
// browser's engine may take SIGTERM and SIGINT for itself when it starts).
// Nothing before CloseOnTerminationSignal.
void RestoreTerminationHandlers();

}  // namespace kestrova::ui
