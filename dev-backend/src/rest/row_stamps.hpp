#pragma once
// Server-made creation times for new rows.
#include <string>

namespace quorvel::devbackend::rest {

// The current UTC time with microseconds, e.g. "2026-01-02T03:04:05.123456+00:00".
// Strictly increasing within the process, so rows created in the same
// microsecond still sort in the order they were made.
std::string nextTimestamp();

}  // namespace quorvel::devbackend::rest
