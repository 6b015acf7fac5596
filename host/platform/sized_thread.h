#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvel {

// Runs `job` on a new thread with the given stack size and name, and waits
// for it. Returns the system's error text when the thread cannot be started.
std::optional<std::string> run_on_sized_thread(const char* name, std::size_t stack_bytes, std::function<void()> job);

}  // namespace quorvel
