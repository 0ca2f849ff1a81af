#include "shell/ui/TerminationSignal.h"

#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova::ui {

namespace {

// A signal handler may only write to a descriptor; the event loop reads the
// other end.
int signalSockets[2] = {-1, -1};

void OnSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(signalSockets[0], &byte, 1);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void CloseOnTerminationSignal(QWidget& window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte = 0;
    [[maybe_unused]] ssize_t read = ::read(signalSockets[1], &byte, 1);
    window.close();
  });
  InstallHandlers();
}

void RestoreTerminationHandlers() {
  if (signalSockets[0] >= 0) {
    InstallHandlers();
  }
}

}  // namespace kestrova::ui
