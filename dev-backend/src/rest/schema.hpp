#pragma once
// The six tables the client may reach, as plain data. Every table and column
// name that ever appears in generated SQL comes from here, never from a request.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::devbackend::rest {

enum class ColumnType { Uuid, Text, Timestamp };

// Where a column's value comes from when an insert leaves it out.
enum class Generated { None, NewUuid, Now };

struct Column {
  std::string_view name;
  ColumnType type;
  bool notNull = false;
  Generated generated = Generated::None;
  std::string_view defaultText{};  // a fixed text default; empty for none
};

// A many-to-one link that a select can embed under the target table's name.
struct Embed {
  std::string_view name;         // also the target table
  std::string_view localColumn;  // column of this table holding the target's id
};

struct Table {
  std::string_view name;
  std::span<const Column> columns;
  std::span<const Embed> embeds;

  const Column* column(std::string_view name) const;
  const Embed* embed(std::string_view name) const;
};

const Table* findTable(std::string_view name);
std::span<const Table> allTables();

// Identifiers are stored in the canonical lower-case 8-4-4-4-12 form; accepts
// that form in any case and the 32-digit form without hyphens.
std::optional<std::string> canonicalUuid(std::string_view text);

}  // namespace quorvel::devbackend::rest
