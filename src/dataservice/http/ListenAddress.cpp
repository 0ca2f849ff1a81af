#include "dataservice/http/ListenAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>

namespace kestrova::dataservice {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::nullopt;
  }
  std::string_view host = text.substr(0, colon);
  std::string_view digits = text.substr(colon + 1);
  if (host.front() == '[' || host.back() == ']') {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') {
      return std::nullopt;
    }
    host = host.substr(1, host.size() - 2);
  }
  ListenAddress address;
  address.host = std::string(host);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::from_chars(digits.data(), digits.data() + digits.size(), address.port);
  if (address.port > 65535) {
    return std::nullopt;
  }
  return address;
}

std::optional<std::string> NumericListenAddress(const std::string& host, std::string& error) {
  // The same question the server asks when it binds.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), "0", &hints, &found) != 0 || found == nullptr) {
    error = "no such address: " + host;
    return std::nullopt;
  }
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = nullptr;
  if (found->ai_family == AF_INET) {
    raw = &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  } else if (found->ai_family == AF_INET6) {
    raw = &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr;
  }
  bool converted = raw != nullptr && inet_ntop(found->ai_family, raw, text, sizeof text) != nullptr;
  freeaddrinfo(found);
  if (!converted) {
    error = "not an internet address: " + host;
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace kestrova::dataservice
