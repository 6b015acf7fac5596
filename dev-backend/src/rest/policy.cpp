#include "rest/policy.hpp"

namespace quorvel::devbackend::rest {
namespace {

struct TableRules {
  std::string_view table;
  RowRule read, insert, update, remove;
};

constexpr RowRule nobody{RuleKind::Nobody, ""};
constexpr RowRule own(std::string_view column) { return {RuleKind::OwnColumn, column}; }
constexpr RowRule ownWithReadable(std::string_view column) { return {RuleKind::OwnWithReadableAssistant, column}; }
constexpr RowRule ownWithShared(std::string_view column) { return {RuleKind::OwnWithSharedAssistant, column}; }
constexpr RowRule ownChat(std::string_view column) { return {RuleKind::InOwnChat, column}; }
constexpr RowRule visibleAssistant{RuleKind::VisibleAssistant, ""};

// Profiles are created by the server with each new user and never deleted
// through the table interface; an assistant is shared by publishing it or by
// others adding it to their workforce, but only its owner changes it.
// Workforce entries and tasks may only point at assistants the principal can
// already read: a known id must not open a private assistant's knowledge.
// A workforce entry can't vouch for itself, so it needs an own or published one.
constexpr TableRules rules[] = {
    {"profiles", own("id"), own("id"), own("id"), nobody},
    {"assistants", visibleAssistant, own("owner_id"), own("owner_id"), own("owner_id")},
    {"workforce_items", own("user_id"), ownWithShared("user_id"), ownWithShared("user_id"), own("user_id")},
    {"tasks", own("user_id"), ownWithReadable("user_id"), ownWithReadable("user_id"), own("user_id")},
    {"quorvnest_chats", own("user_id"), own("user_id"), own("user_id"), own("user_id")},
    {"quorvnest_messages", ownChat("chat_id"), ownChat("chat_id"), ownChat("chat_id"), ownChat("chat_id")},
};

const TableRules* rulesFor(const Table& table) {
  for (const auto& r : rules)
    if (r.table == table.name) return &r;
  return nullptr;
}

}  // namespace

RowRule usingRule(const Table& table, Action action, const Principal& principal) {
  const auto* r = rulesFor(table);
  if (!r || principal.anonymous()) return nobody;
  switch (action) {
    case Action::Read: return r->read;
    case Action::Update: return r->update.kind == RuleKind::OwnColumn || r->update.kind == RuleKind::InOwnChat ||
                                        r->update.kind == RuleKind::Nobody
                                    ? r->update
                                    : own(r->update.column);
    case Action::Delete: return r->remove;
    case Action::Insert: return nobody;
  }
  return nobody;
}

RowRule checkRule(const Table& table, Action action, const Principal& principal) {
  const auto* r = rulesFor(table);
  if (!r || principal.anonymous()) return nobody;
  switch (action) {
    case Action::Insert: return r->insert;
    case Action::Update: return r->update;
    default: return nobody;
  }
}

}  // namespace quorvel::devbackend::rest
