#pragma once

#include <string>
#include <string_view>

namespace quorvel::devbackend {

// The one log line of a request. The query string never appears (codes,
// tokens and e-mail addresses travel there), and the path is cut short and
// stripped of control characters so that a client cannot forge log lines.
std::string request_log_line(std::string_view method, std::string_view path, int status,
                             double milliseconds);

}  // namespace quorvel::devbackend
