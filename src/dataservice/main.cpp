// kestrova-dataservice: the data service on its own, for a LAN box that
// serves several desktops.
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "dataservice/DataService.h"
#include "dataservice/SourceCheck.h"
#include "dataservice/http/InstallationKey.h"
#include "dataservice/http/ListenAddress.h"
#include "shell/RunDirectory.h"

namespace {

constexpr char kUsage[] =
    "Usage: kestrova-dataservice --listen ADDR:PORT --data DIR [--endpoints FILE]\n"
    "       kestrova-dataservice --check-sources [--endpoints FILE]\n"
    "\n"
    "Serves the ST list requests of Kestrova desktops from public data.\n"
    "\n"
    "  --listen ADDR:PORT  address to answer on (e.g. 127.0.0.1:8088 or [::1]:8088;\n"
    "                      port 0 picks a free one);\n"
    "                      another machine's desktops need the LAN address and the key\n"
    "                      this service makes at its first start (see the README)\n"
    "  --data DIR          folder of the service's store (dataservice.db) and key\n"
    "                      (service-key.ini, readable by its owner only)\n"
    "  --endpoints FILE    settings with the key salt and account the desktops use\n"
    "                      and the public data hosts (default: endpoints.ini here)\n"
    "                      and, in [ai], the chat endpoint for interpretations\n"
    "  --check-sources     ask each East Money service the program reads once (paced,\n"
    "                      at most 15 requests), print one line per service (address,\n"
    "                      HTTP status, rows, page size, members missing, verdict) and\n"
    "                      exit: 1 when a service refused or changed, 0 otherwise\n"
    "  --help              this text\n"
    "\n"
    "The README says more: the service's key, what it serves and how it spares\n"
    "East Money. The package puts it in /usr/share/doc/kestrova/README.md\n"
    "(README.md in the source folder).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova;
  std::string listen;
  std::string dataDir;
  std::string endpointsFile = kEndpointsFileName;
  bool checkSources = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        return false;
      }
      target = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--check-sources") {
      checkSources = true;
      continue;
    }
    bool ok = (arg == "--listen" && value(listen)) || (arg == "--data" && value(dataDir)) ||
              (arg == "--endpoints" && value(endpointsFile));
    if (!ok) {
      std::cerr << "unknown or incomplete option: " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (checkSources) {
    SystemClock clock;
    return dataservice::RunSourceCheck(Endpoints::Load(endpointsFile), clock.Now(), std::cout);
  }
  dataservice::DataServiceOptions options;
  std::optional<dataservice::ListenAddress> where = dataservice::ParseListenAddress(listen);
  if (dataDir.empty() || !where) {
    std::cerr << kUsage;
    return 2;
  }
  // Resolved once: the address checked below is the one bound.
  std::string resolveError;
  std::optional<std::string> numeric = dataservice::NumericListenAddress(where->host, resolveError);
  if (!numeric) {
    std::cerr << "kestrova-dataservice: " << resolveError << "\n";
    return 2;
  }
  options.listenAddress = *numeric;
  options.port = where->port;
  options.dataDir = dataDir;
  Endpoints endpoints = Endpoints::Load(endpointsFile);
  options.pacing = EastMoneyPacing(endpoints);
  // The desktops and watchers of this user on this machine share its address.
  options.pacing.sharedFile = UserSharedFolder() / kSharedPacingFileName;
  options.keylessQuoteCodesPerMinute = endpoints.keylessQuoteCodesPerMinute;
  dataservice::InstallationKey key = dataservice::ApplyInstallationKey(options.dataDir, endpoints);
  if (key.refused) {
    std::cerr << "kestrova-dataservice: " << key.error << "\n";
    return 2;
  }
  if (!key.made && !key.error.empty()) {
    std::cerr << "kestrova-dataservice: no key of its own (" << key.error << "): the built-in key is used\n";
  }
  if (std::optional<std::string> refusal = dataservice::ListenRefusal(options.listenAddress, endpoints)) {
    std::cerr << "kestrova-dataservice: " << *refusal << "\n";
    return 2;
  }

  // The signals are taken by this thread alone, so every thread started
  // below must inherit the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  SystemClock clock;
  dataservice::DataService service(endpoints, clock, options,
                                   [](const std::string& line) { std::clog << line << std::endl; });
  if (!service.Start()) {
    return 1;
  }
  if (key.made) {
    if (!dataservice::SaveInstallationKey(key, endpoints)) {
      std::cerr << "kestrova-dataservice: " << key.error << "\n";
      service.Stop();
      return 1;
    }
    std::cout << "kestrova-dataservice: made this installation's key in " << key.file.string()
              << " (readable by you only). Every desktop that uses this service needs these lines in its "
                 "endpoints.ini:\n"
              << dataservice::AccountLines(endpoints) << std::flush;
  }
  std::cout << "kestrova-dataservice listening on " << service.BaseUrl() << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  service.Stop();
  return 0;
}
