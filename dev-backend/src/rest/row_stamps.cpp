/*
 * Formats the current UTC time with microseconds, pushed forward under a process-wide lock so that
 * each call returns a later value than the one before.
 */
#include "rest/row_stamps.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quorvel::devbackend::rest {

std::string nextTimestamp() {
  static std::mutex mutex;
  static std::int64_t last = 0;
  std::int64_t micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  {
    std::lock_guard lock(mutex);
    // If the clock stands still or steps back, the value becomes the previous one plus one
    // microsecond, so two reads of .123456 yield .123456 and then .123457.
    if (micros <= last) micros = last + 1;
    last = micros;
  }
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char out[64];
  // tm_year counts from 1900 and tm_mon counts from 0.
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long long>(micros % 1000000));
  return out;
}

}  // namespace quorvel::devbackend::rest
