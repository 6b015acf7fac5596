#pragma once

#include <optional>

#include "core/config.hpp"

namespace quorvel::devbackend {

// Fills `config` from the command line and the environment. Returns an exit
// code when the process should end now (--help, or a usage error, which is
// reported on standard error); none when the server should start.
std::optional<int> parse_command_line(int argc, const char* const* argv, Config& config);

}  // namespace quorvel::devbackend
