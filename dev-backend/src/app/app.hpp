#pragma once

#include <memory>
#include <string>

#include "core/clock.hpp"
#include "core/config.hpp"

namespace quorvel::devbackend {

// The whole server: database (migrated), services, routes, bound socket.
// Construction does everything that can fail at start; run() serves.
class App {
 public:
  App(Config config, const Clock& clock);
  ~App();

  int port() const;
  const std::string& public_url() const;
  std::string anon_key() const;

  void run();   // blocks until stop()
  void stop();  // safe from any thread

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvel::devbackend
