// How a paced request goes out once its turn came: over its family's kept
// connections, redirects handled by the queue rather than by the transfer,
// so every request a host sees is one the family's budget counted.
#include "common/HostPacer.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

constexpr int kMaxRedirectSteps = 3;

bool IsRedirect(const FetchResult& result) {
  return result.status >= 300 && result.status < 400 && !result.redirectTo.empty();
}

bool HasDomain(std::string_view name, std::string_view domain) {
  return name == domain || (name.size() > domain.size() && name.ends_with(domain) &&
                            name[name.size() - domain.size() - 1] == '.');
}

// The request sent on to a redirect's target elsewhere: the lines that
// belong to the first host (its name, its cookies) stay behind.
ServiceRequest RedirectedTo(const ServiceRequest& request, const std::string& target) {
  ServiceRequest next = request;
  next.request.url = target;
  next.request.keptConnections.clear();
  next.request.cookies.clear();
  std::vector<std::string> kept;
  for (const std::string& line : SplitNonEmpty(ReplaceAll(request.request.headers, "\r\n", "\n"), "\n")) {
    const std::string name = AsciiLowerCopy(TrimCopy(line.substr(0, line.find(':'))));
    if (name != "host" && name != "cookie") {
      kept.push_back(line);
    }
  }
  next.request.headers = JoinCrLf(kept);
  return next;
}

}  // namespace

bool HostPacer::IsEastMoneyHost(const std::string& host) const {
  const std::string name = host.substr(0, host.find(':'));
  if (HasDomain(name, "eastmoney.com") || HasDomain(name, "dfcfw.com")) {
    return true;
  }
  const std::string family = FamilyOf(host);
  for (const PacingFamily& named : settings_.families) {
    if (named.name == family) {
      return true;
    }
  }
  return false;
}

FetchResult HostPacer::SendOnFamilyConnections(const ServiceRequest& request, const std::string& family) {
  ServiceRequest first = request;
  first.request.keptConnections = family;
  first.request.noRedirect = true;
  FetchResult result = send_(first);
  const std::string from = PacedHostOf(request.request.url);
  for (int step = 0; step < kMaxRedirectSteps && IsRedirect(result); ++step) {
    const std::string to = PacedHostOf(result.redirectTo);
    if (IsEastMoneyHost(to)) {
      // East Money sends its own hosts elsewhere only to turn a client
      // away (a check page, a node that bans): the answer stays a failure.
      bool firstTime = false;
      {
        std::lock_guard lock(mutex_);
        firstTime = redirectsSaid_.insert(from + " -> " + to).second;
      }
      if (firstTime && report_) {
        report_("东方财富接口重定向，未跟随：" + from + " → " + result.redirectTo);
      }
      return result;
    }
    {
      std::lock_guard lock(mutex_);
      hosts_[family].startsInWindow.push_back(clock_.Now());
    }
    ServiceRequest next = RedirectedTo(first, result.redirectTo);
    if (Cancelled()) {
      return {};
    }
    result = send_(next);
  }
  return result;
}

}  // namespace kestrova
