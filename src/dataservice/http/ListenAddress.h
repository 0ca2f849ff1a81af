#pragma once
// The address the standalone service is told to listen on, as it is bound:
// "ADDR:PORT" or "[IPv6]:PORT", and the one numeric address a name stands
// for, so that what is checked (is it this machine?) is what gets bound.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::dataservice {

struct ListenAddress {
  std::string host;  // without brackets
  int port = 0;
};

// "127.0.0.1:8088", "[::1]:8088", "box.lan:8088"; none when malformed.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// The numeric address ("192.168.1.20", "::1") that `host` resolves to
// first, as the server binds it; none with `error` set.
std::optional<std::string> NumericListenAddress(const std::string& host, std::string& error);

}  // namespace kestrova::dataservice
