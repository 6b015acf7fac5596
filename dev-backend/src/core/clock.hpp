#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quorvel::devbackend {

// Unix time in seconds. Tests swap in a ManualClock to step over expiries
// (access tokens, sign-in codes, the refresh reuse window) without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t now() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start) : now_(start) {}
  std::int64_t now() const override { return now_.load(); }
  void advance(std::int64_t seconds) { now_ += seconds; }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace quorvel::devbackend
