#include "shell/CommandLine.h"

namespace kestrova {

// Only the exact form, and only a moment that exists: a lenient reading would
// start the clock at another time without saying so ("9:30:00" at midnight).
std::optional<MarketTime> ParseClockStart(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
      return std::nullopt;
    }
  }
  std::optional<MarketTime> parsed = ParseDateTime(text);
  if (!parsed || FormatDateTime(*parsed, 1, 0, HourMode::TwentyFourHour) != text) {
    return std::nullopt;
  }
  return parsed;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto valueOf = [&](std::string_view option) -> std::optional<std::string> {
      std::string prefix = std::string(option) + "=";
      if (argument.starts_with(prefix)) {
        return argument.substr(prefix.size());
      }
      if (argument == option) {
        if (i + 1 < arguments.size()) {
          return arguments[++i];
        }
        line.error = std::string(option) + " needs a value";
      }
      return std::nullopt;
    };
    if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument.starts_with("--run-dir")) {
      if (auto value = valueOf("--run-dir")) {
        line.runDirectory = *value;
      }
    } else if (argument.starts_with("--clock")) {
      if (auto value = valueOf("--clock")) {
        line.clockStart = ParseClockStart(*value);
        if (!line.clockStart) {
          line.error = "--clock wants \"yyyy-MM-dd hh:mm:ss\", not \"" + *value + "\"";
        }
      }
    } else if (argument == "--risk-board") {
      line.openRiskBoard = true;
    } else if (argument == "--annual-season") {
      line.openAnnualSeason = true;
    } else if (argument == "--watchlist") {
      line.openWatchlist = true;
    } else if (argument == "--news-window") {
      line.openNewsWindow = true;
    } else if (argument == "--research") {
      line.openResearch = true;
    } else if (argument == "--no-data-service") {
      line.noDataService = true;
    } else if (argument == "--check-sources") {
      line.checkSources = true;
    } else if (argument.starts_with("-platform") || argument.starts_with("-style") || argument.starts_with("-qwindow")) {
      // Qt's own options; Qt reads them.
      if (argument.find('=') == std::string::npos && i + 1 < arguments.size()) {
        ++i;
      }
    } else {
      line.error = "unknown option: " + argument;
    }
    if (!line.error.empty()) {
      break;
    }
  }
  return line;
}

std::string CommandLineHelp() {
  return "Usage: kestrova [OPTION]...\n"
         "\n"
         "Kestrova keeps a live list of China's A-share ST and *ST stocks, watches\n"
         "their announcements and alerts by sound, desktop notification and Feishu.\n"
         "\n"
         "  --run-dir DIR   keep config.ini, data/, Data/, log/ and endpoints.ini in DIR\n"
         "                  (default: the program's folder when writable and not\n"
         "                  installed from the package, else ~/.local/share/kestrova)\n"
         "  --clock TIME    start the market clock (Beijing time) at TIME, written\n"
         "                  \"yyyy-MM-dd hh:mm:ss\", and let it run on from there, to try\n"
         "                  the trading-day schedule at any hour\n"
         "  --risk-board    open the risk board with the main window\n"
         "  --annual-season open the annual-report season's window with the main window\n"
         "  --watchlist     open the watchlist window with the main window and start\n"
         "                  monitoring its prices\n"
         "  --news-window   open the announcements window once the server's announcement\n"
         "                  list has been read at start\n"
         "  --research      open the AI interpretation and daily chart windows with the\n"
         "                  main window; they show the first stock once the list is in\n"
         "  --no-data-service  never run the data service inside the program, even\n"
         "                     when endpoints.ini names no server (for a server\n"
         "                     reached only over line 2 or 3)\n"
         "  --check-sources  ask each East Money service the program reads once\n"
         "                   (paced, at most 15 requests), print one line per service\n"
         "                   (address, HTTP status, rows, page size, members missing,\n"
         "                   verdict) and end: 1 when one refused or changed, else 0\n"
         "  --help          show this text\n"
         "\n"
         "The README says more: the server and its lines, the data service, the files\n"
         "of the run directory. The package puts it in /usr/share/doc/kestrova/README.md\n"
         "(README.md in the source folder).\n";
}

}  // namespace kestrova
