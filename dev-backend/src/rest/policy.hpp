#pragma once
// Who may read, insert, update and delete which rows, per table. The rules
// are data; the table store turns them into conditions over bound values so
// that the database applies them to every row a request touches.
#include "rest/schema.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::devbackend::rest {

enum class Action { Read, Insert, Update, Delete };

enum class RuleKind {
  Nobody,            // no row qualifies
  OwnColumn,         // the row's `column` holds the caller's id
  OwnWithReadableAssistant,  // as OwnColumn; its `assistant_id` is empty or an assistant the caller may read
  OwnWithSharedAssistant,    // as OwnColumn; its `assistant_id` is the caller's own or a published assistant
  InOwnChat,         // the row's `column` names one of the caller's chats
  VisibleAssistant,  // principal owns it, it is published, or it is in the caller's workforce
};

struct RowRule {
  RuleKind kind = RuleKind::Nobody;
  std::string_view column;
};

// Who a request acts as, from its bearer token shows it; no user id means the anonymous role.
struct Principal {
  std::optional<std::string> userId;
  bool anonymous() const { return !userId.has_value(); }
};

// Rows an action may touch (for Insert: nothing, see checkRule).
RowRule usingRule(const Table& table, Action action, const Principal& principal);

// What a row must satisfy after an insert or update; Nobody for Read and Delete.
RowRule checkRule(const Table& table, Action action, const Principal& principal);

}  // namespace quorvel::devbackend::rest
