#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::devbackend {

struct ListenAddress {
  std::string host;  // without brackets for IPv6
  int port = 0;
};

// "host:port" or "[v6]:port"; port 0..65535. None when malformed.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

// True for 127.0.0.0/8, ::1 and "localhost".
bool is_loopback_host(std::string_view host);

// Host as it appears in a URL (IPv6 in brackets; the unspecified address
// replaced by loopback, since that is where a local browser reaches it).
std::string url_host(std::string_view host);

}  // namespace quorvel::devbackend
