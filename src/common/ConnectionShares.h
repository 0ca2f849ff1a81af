#pragma once
// Connections kept open between requests of one group (a family of East
// Money's hosts): a browser talks to a site over a few kept connections, and
// a new connection for every request is one of the things that gets an
// address banned. Each group has a libcurl share handle holding its
// connection cache, DNS answers and TLS sessions; a transfer that names the
// group takes a free kept connection to its host or opens one that stays for
// the next. Several transfers of one group may run at once (each on a
// connection of its own): the share is guarded by locks.
#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrova {

class ConnectionShares {
 public:
  ConnectionShares();
  ~ConnectionShares();
  ConnectionShares(const ConnectionShares&) = delete;
  ConnectionShares& operator=(const ConnectionShares&) = delete;

  // The share of `group`, made on first use; null when libcurl could not
  // make one (the transfer then uses a connection of its own).
  CURLSH* Of(const std::string& group);

 private:
  struct Group;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Group>> groups_;
};

}  // namespace kestrova
