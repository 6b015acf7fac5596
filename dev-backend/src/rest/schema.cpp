/*
 * Holds the schema as constexpr column arrays wrapped in a namespace-level table list, with linear
 * lookups by name and a normaliser for identifiers. Table, Column and Embed hold only string views
 * and spans into these static arrays, so every pointer the lookups return stays valid for the life
 * of the program. canonicalUuid gives identifiers the single form in which they are stored.
 */
#include "rest/schema.hpp"

#include <array>
#include <cctype>

namespace quorvel::devbackend::rest {
namespace {

using enum ColumnType;

// Positional fields follow Column's order: name, type, notNull, generated, defaultText. Profile id
// has no generator, so an insert that leaves it out binds NULL for it.
constexpr std::array profileColumns{
    Column{"id", Uuid, true},
    Column{"plan", Text, false, Generated::None, "free"},
    Column{"billing_cycle", Text},
    Column{"full_name", Text},
};
constexpr std::array assistantColumns{
    Column{"id", Uuid, true, Generated::NewUuid},
    Column{"name", Text, true},
    Column{"purpose", Text},
    Column{"category", Text},
    Column{"role", Text},
    Column{"personality", Text},
    Column{"context", Text},
    Column{"owner_id", Uuid, true},
    Column{"status", Text, true, Generated::None, "draft"},
    Column{"created_at", Timestamp, true, Generated::Now},
};
constexpr std::array workforceColumns{
    Column{"id", Uuid, true, Generated::NewUuid},
    Column{"user_id", Uuid, true},
    Column{"assistant_id", Uuid, true},
    Column{"created_at", Timestamp, true, Generated::Now},
};
constexpr std::array taskColumns{
    Column{"id", Uuid, true, Generated::NewUuid},
    Column{"user_id", Uuid, true},
    Column{"assistant_id", Uuid},
    Column{"title", Text, true},
    Column{"status", Text, true, Generated::None, "submitted"},
    Column{"output", Text},
    Column{"created_at", Timestamp, true, Generated::Now},
};
constexpr std::array chatColumns{
    Column{"id", Uuid, true, Generated::NewUuid},
    Column{"user_id", Uuid, true},
    Column{"title", Text, true},
    Column{"created_at", Timestamp, true, Generated::Now},
};
constexpr std::array messageColumns{
    Column{"id", Uuid, true, Generated::NewUuid},
    Column{"chat_id", Uuid, true},
    Column{"role", Text, true},
    Column{"content", Text, true},
    Column{"created_at", Timestamp, true, Generated::Now},
};

// Lets workforce_items and tasks embed the assistant row that their assistant_id column points to.
constexpr std::array assistantEmbed{Embed{"assistants", "assistant_id"}};

const std::array tables{
    Table{"profiles", profileColumns, {}},
    Table{"assistants", assistantColumns, {}},
    Table{"workforce_items", workforceColumns, assistantEmbed},
    Table{"tasks", taskColumns, assistantEmbed},
    Table{"quorvnest_chats", chatColumns, {}},
    Table{"quorvnest_messages", messageColumns, {}},
};

}  // namespace

// A linear scan that returns a pointer into the table's own column array, or nullptr. The name
// comparison is exact and case-sensitive.
const Column* Table::column(std::string_view wanted) const {
  for (const auto& c : columns)
    if (c.name == wanted) return &c;
  return nullptr;
}

const Embed* Table::embed(std::string_view wanted) const {
  for (const auto& e : embeds)
    if (e.name == wanted) return &e;
  return nullptr;
}

// Returns nullptr for an unknown name. The service turns that into an unknown-table error.
const Table* findTable(std::string_view name) {
  for (const auto& t : tables)
    if (t.name == name) return &t;
  return nullptr;
}

std::span<const Table> allTables() { return tables; }

// Example: "0B5E1C2A-1D2E-4F00-8A9B-0123456789AB" has 36 characters with dashes at 8, 13, 18 and
// 23. The 32 hex digits are collected, then dashes are put back before digits 8, 12, 16 and 20,
// and the result is lower-cased. A 32-digit input goes straight to the second loop.
std::optional<std::string> canonicalUuid(std::string_view text) {
  std::string hex;
  if (text.size() == 36) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      // Rejects the input when a dash is missing at one of the four positions or appears anywhere
      // else.
      if (dash != (text[i] == '-')) return std::nullopt;
      if (!dash) hex += text[i];
    }
  } else if (text.size() == 32) {
    hex = text;
  } else {
    return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    // Casting to unsigned char keeps isxdigit and tolower defined for bytes above 127.
    unsigned char c = static_cast<unsigned char>(hex[i]);
    if (!std::isxdigit(c)) return std::nullopt;
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

}  // namespace quorvel::devbackend::rest
