#pragma once

#include <string>
#include <vector>

namespace quorvel::devbackend {

// One numbered schema step, from dev-backend/migrations/NNN_name.sql.
struct Migration {
  int number;
  std::string name;
  std::string sql;
};

// Every migration compiled into the binary, in file-name order.
const std::vector<Migration>& embedded_migrations();

}  // namespace quorvel::devbackend
