#include "common/ConnectionShares.h"

#include <array>

namespace kestrova {

struct ConnectionShares::Group {
  CURLSH* share = nullptr;
  // One lock per kind of shared data, as libcurl asks for them.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

namespace {

void LockShared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  auto* locks = static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user);
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
    (*locks)[static_cast<std::size_t>(data)].lock();
  }
}

void UnlockShared(CURL*, curl_lock_data data, void* user) {
  auto* locks = static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user);
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
    (*locks)[static_cast<std::size_t>(data)].unlock();
  }
}

}  // namespace

ConnectionShares::ConnectionShares() = default;

ConnectionShares::~ConnectionShares() {
  // Every transfer has ended by now (the owner outlives its requests), so
  // the kept connections close here.
  for (auto& [name, group] : groups_) {
    curl_share_cleanup(group->share);
  }
}

CURLSH* ConnectionShares::Of(const std::string& group) {
  std::lock_guard lock(mutex_);
  auto found = groups_.find(group);
  if (found != groups_.end()) {
    return found->second->share;
  }
  CURLSH* share = curl_share_init();
  if (share == nullptr) {
    return nullptr;
  }
  auto made = std::make_unique<Group>();
  made->share = share;
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShared);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShared);
  curl_share_setopt(share, CURLSHOPT_USERDATA, &made->locks);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  groups_.emplace(group, std::move(made));
  return share;
}

}  // namespace kestrova
