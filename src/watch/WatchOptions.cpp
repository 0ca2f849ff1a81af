#include "watch/WatchOptions.h"

#include "shell/CommandLine.h"

namespace kestrova {

WatchOptions ParseWatchOptions(const std::vector<std::string>& arguments) {
  WatchOptions options;
  for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    auto valueOf = [&](std::string_view option) -> std::optional<std::string> {
      std::string prefix = std::string(option) + "=";
      if (argument.starts_with(prefix)) {
        return argument.substr(prefix.size());
      }
      if (i + 1 < arguments.size()) {
        return arguments[++i];
      }
      options.error = std::string(option) + " needs a value";
      return std::nullopt;
    };
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--once") {
      options.once = true;
    } else if (argument == "--run-dir" || argument.starts_with("--run-dir=")) {
      if (auto value = valueOf("--run-dir")) {
        options.runDirectory = *value;
      }
    } else if (argument == "--clock" || argument.starts_with("--clock=")) {
      if (auto value = valueOf("--clock")) {
        options.clockStart = ParseClockStart(*value);
        if (!options.clockStart) {
          options.error = "--clock wants \"yyyy-MM-dd hh:mm:ss\", not \"" + *value + "\"";
        }
      }
    } else {
      options.error = "unknown option " + argument;
    }
  }
  if (options.error.empty() && !options.help && !options.runDirectory) {
    options.error = "--run-dir DIR is required: the run directory the desktop uses";
  }
  return options;
}

std::string WatchOptionsHelp() {
  return "Usage: kestrova-watch --run-dir DIR [--clock TIME] [--once]\n"
         "\n"
         "Runs the announcement, watchlist and court monitors of a Kestrova run\n"
         "directory without a screen, alerting by Feishu and in the log file of the\n"
         "day (DIR/log/<date>.log, e.g. DIR/log/2026-04-30.log).\n"
         "\n"
         "  --run-dir DIR   the run directory the desktop uses: ~/.local/share/kestrova\n"
         "                  for the program installed from the package, else the\n"
         "                  folder given to the desktop's --run-dir or its own folder\n"
         "  --once          one round of each monitor, then exit (0 when every round ran\n"
         "                  and every alert reached Feishu)\n"
         "  --clock TIME    start the market clock at TIME, Beijing time, written\n"
         "                  \"yyyy-MM-dd hh:mm:ss\" (to try the schedules)\n"
         "  --help          show this text\n"
         "\n"
         "Exit status: 0 stopped by SIGTERM or Ctrl-C, or every --once round ran;\n"
         "1 a --once round did not run, or an alert could not be posted to Feishu\n"
         "(it is in the log and is posted by the next round); 2 a wrong option;\n"
         "3 another watcher (or a desktop) already runs the monitors of DIR; 4 DIR\n"
         "cannot be used (it is missing or unreadable, or its lock file or its\n"
         "announcement store cannot be opened).\n"
         "\n"
         "The README says more, with a systemd unit to run it as a service. The\n"
         "package puts it in /usr/share/doc/kestrova/README.md (README.md in the\n"
         "source folder), the unit in /usr/lib/systemd/user/kestrova-watch.service.\n";
}

}  // namespace kestrova
