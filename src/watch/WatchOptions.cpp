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
  return "Usage: kestrova-watch --run-dir DIR [--clock \"yyyy-MM-dd hh:mm:ss\"] [--once]\n"
         "  Runs the announcement, watchlist and court monitors of DIR without a screen,\n"
         "  alerting by Feishu and the daily log (DIR/log/yyyy-MM-dd.log).\n"
         "  --once   one round of each monitor, then exit (0 when every round ran)\n"
         "  --clock  start the market clock at this Beijing time (trying the schedules)\n";
}

}  // namespace kestrova
