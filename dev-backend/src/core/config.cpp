/*
 * Picks the default database file under XDG_DATA_HOME when it is an absolute path, else under
 * HOME/.local/share, else under the current directory.
 */
#include "core/config.hpp"

#include <cstdlib>

namespace quorvel::devbackend {

std::string default_database_path() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  return base + "/quorvel-dev-backend/dev.sqlite3";
}

}  // namespace quorvel::devbackend
