/*
 * Fills the database with demo content for two users: profiles, assistants, the demo user's
 * workforce list, tasks with outputs, and chats with their messages. Every row gets a random UUID
 * id and a created_at from nextTimestamp, and every insert uses positional binds on a prepared
 * statement. alreadySeeded looks for any assistant owned by the demo user. A caller can use it to
 * skip writeDemoRows, which inserts assistants, tasks and chats again on every call.
 */
#include "seed/demo_rows.hpp"

#include "crypto/encoding.hpp"
#include "rest/row_stamps.hpp"

#include <SQLiteCpp/Statement.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace quorvel::devbackend::seed {
namespace {

using rest::nextTimestamp;

// Text columns of one assistant row, in the order insertAssistant binds them after the id.
struct AssistantSeed {
  const char* name;
  const char* purpose;
  const char* category;
  const char* role;
  const char* personality;
  const char* context;
  const char* status;
};

// Owned by the demo user. writeDemoRows addresses them by index: the first is the writing
// assistant and the second is the budget one.
constexpr AssistantSeed kDemoAssistants[] = {
    {"Scribe", "Draft and polish emails, posts and documents", "Writing", "Writing partner",
     "Warm and encouraging",
     "Our company is Northwind Studio, a small product design team of eight people. "
     "We write in plain, friendly English and avoid jargon. "
     "Newsletters go out on the first Monday of each month. "
     "Sign emails with \"The Northwind team\".",
     "published"},
    {"Ledger", "Keep monthly spending on track", "Finance", "Budget analyst", "Precise and concise",
     "The monthly budget is 4,200 euros. Rent is 1,450 euros and is paid on the 1st. "
     "Groceries should stay under 600 euros a month. The savings goal is 500 euros a month.",
     "draft"},
};

// Owned by the other user but added to the demo user's workforce, so the demo user works with
// assistants someone else owns.
constexpr AssistantSeed kSharedAssistants[] = {
    {"Atlas", "Plan trips that fit the time and budget you have", "Travel", "Travel planner",
     "Playful and curious",
     "Prefers trains over flights for trips under six hours. "
     "Always checks museum opening days, since many close on Mondays. "
     "Suggests one free afternoon in every itinerary.",
     "published"},
    {"Sage", "Find, compare and summarise sources on any topic", "Research", "Research assistant",
     "Formal and thorough",
     "Cites sources with title and year. Separates established facts from open questions. "
     "Summaries start with a three-sentence overview.",
     "published"},
};

// Private to its owner: the demo user must never see it.
constexpr AssistantSeed kPrivateAssistant = {"Nova", "Try out ideas before sharing them", "Other", "Sketchpad",
                                             "Curious", "Unreleased notes: private to its owner.", "draft"};

// Binds the id, the seven text fields, the owner id and the status as positions 1 to 9, leaving i
// at 10 for the created_at slot. Returns the new id so callers can link workforce items and tasks
// to it.
std::string insertAssistant(SQLite::Database& db, const AssistantSeed& a, const std::string& ownerId) {
  std::string id = random_uuid();
  SQLite::Statement stmt(db,
                         "INSERT INTO assistants (id, name, purpose, category, role, personality, context, owner_id, "
                         "status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  int i = 1;
  for (const char* value : {id.c_str(), a.name, a.purpose, a.category, a.role, a.personality, a.context,
                            ownerId.c_str(), a.status})
    stmt.bind(i++, value);
  stmt.bind(i, nextTimestamp());
  stmt.exec();
  return id;
}

// Binds each value to the next placeholder starting at 1, and an empty optional binds SQL NULL.
// The list length must match the number of placeholders in sql.
void exec(SQLite::Database& db, const char* sql, std::initializer_list<std::optional<std::string>> values) {
  SQLite::Statement stmt(db, sql);
  int i = 1;
  for (const auto& v : values) {
    if (v) stmt.bind(i, *v);
    else stmt.bind(i);
    ++i;
  }
  stmt.exec();
}

void insertWorkforceItem(SQLite::Database& db, const std::string& userId, const std::string& assistantId) {
  exec(db, "INSERT INTO workforce_items (id, user_id, assistant_id, created_at) VALUES (?, ?, ?, ?)",
       {random_uuid(), userId, assistantId, nextTimestamp()});
}

// output is nullopt for unfinished tasks, which stores NULL in the output column.
void insertTask(SQLite::Database& db, const std::string& userId, const std::string& assistantId, const char* title,
                const char* status, std::optional<std::string> output) {
  exec(db, "INSERT INTO tasks (id, user_id, assistant_id, title, status, output, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
       {random_uuid(), userId, assistantId, title, status, output, nextTimestamp()});
}

void insertChat(SQLite::Database& db, const std::string& userId, const char* title,
                std::initializer_list<std::pair<const char*, const char*>> messages) {
  // All messages share the chat's id and are inserted in the listed order, each with its own
  // nextTimestamp call.
  std::string chatId = random_uuid();
  exec(db, "INSERT INTO quorvnest_chats (id, user_id, title, created_at) VALUES (?, ?, ?, ?)",
       {chatId, userId, title, nextTimestamp()});
  for (const auto& [role, content] : messages)
    exec(db, "INSERT INTO quorvnest_messages (id, chat_id, role, content, created_at) VALUES (?, ?, ?, ?, ?)",
         {random_uuid(), chatId, role, content, nextTimestamp()});
}

}  // namespace

void insertFreeProfile(SQLite::Database& db, const std::string& userId) {
  // OR IGNORE turns a conflicting insert into a no-op, so a second call for the same id does not
  // reset an existing plan to free.
  exec(db, "INSERT OR IGNORE INTO profiles (id, plan) VALUES (?, 'free')", {userId});
}

bool alreadySeeded(SQLite::Database& db, const std::string& demoUserId) {
  // True when the demo user owns at least one assistant, since executeStep reports whether a row
  // came back.
  SQLite::Statement stmt(db, "SELECT 1 FROM assistants WHERE owner_id = ? LIMIT 1");
  stmt.bind(1, demoUserId);
  return stmt.executeStep();
}

void writeDemoRows(SQLite::Database& db, const std::string& demoUserId, const std::string& otherUserId) {
  // Both profiles must exist before the UPDATEs, which change nothing when no row matches.
  insertFreeProfile(db, demoUserId);
  insertFreeProfile(db, otherUserId);
  exec(db, "UPDATE profiles SET plan = 'pro', billing_cycle = 'monthly', full_name = 'Dana Demo' WHERE id = ?",
       {demoUserId});
  exec(db, "UPDATE profiles SET full_name = 'Maya Okafor' WHERE id = ?", {otherUserId});

  std::vector<std::string> shared;
  // shared keeps the ids in kSharedAssistants order, so shared[0] is the travel planner and
  // shared[1] the research assistant used by the tasks below.
  for (const auto& a : kSharedAssistants) shared.push_back(insertAssistant(db, a, otherUserId));
  // The private assistant gets no workforce item or task, so no row of the demo user points at it.
  insertAssistant(db, kPrivateAssistant, otherUserId);
  std::string scribe = insertAssistant(db, kDemoAssistants[0], demoUserId);
  std::string ledger = insertAssistant(db, kDemoAssistants[1], demoUserId);

  // Workforce order: the writing assistant, both shared ones, then the budget assistant.
  for (const auto& id : {scribe, shared[0], shared[1], ledger}) insertWorkforceItem(db, demoUserId, id);

  insertTask(db, demoUserId, scribe, "Draft the March newsletter intro", "done",
             "Hi all,\n\nSpring is here and so is our March update. This month we shipped the new onboarding flow, "
             "welcomed two designers to the team, and started planning the summer workshop. Read on for the "
             "details, and as always, reply to this email with questions.\n\nThe Northwind team");
  insertTask(db, demoUserId, shared[0], "Plan a long weekend in Lisbon", "done",
             "Day 1: arrive by train where possible, check in near Baixa, sunset at Miradouro da Senhora do Monte.\n"
             "Day 2: Belem in the morning (check opening days: many museums close on Mondays), free afternoon.\n"
             "Day 3: Sintra day trip by train from Rossio, back for dinner in Alfama.");
  // Two tasks are done with output text; this one is in progress and the next is submitted, both
  // with NULL output.
  insertTask(db, demoUserId, shared[1], "Summarise recent research on four-day work weeks", "in_progress",
             std::nullopt);
  insertTask(db, demoUserId, ledger, "Check February spending against the budget", "submitted", std::nullopt);

  // The first user message in each chat repeats the chat title.
  insertChat(db, demoUserId, "Ideas for the team offsite",
             {{"user", "Ideas for the team offsite"},
              {"assistant",
               "Here are a few ideas for the team offsite:\n\n1. A half-day design sprint on a real customer problem.\n"
               "2. A cooking class where teams compete on one dish.\n3. A walk in the hills with a picnic lunch.\n\n"
               "Pick one and I'll flesh it out."},
              {"user", "Let's go with the design sprint. What do we need?"},
              {"assistant",
               "For a half-day design sprint you need: a clear problem statement, a decider, sticky notes and "
               "markers, a timer, and five customers or colleagues to test the prototype with at the end."}});
  insertChat(db, demoUserId, "How does compound interest work?",
             {{"user", "How does compound interest work?"},
              {"assistant",
               "Compound interest is interest on interest: each period, interest is added to the balance, and the "
               "next period's interest is calculated on that larger balance. Over long periods the growth "
               "speeds up, which is why starting early matters more than the amount."}});
  insertChat(db, demoUserId, "Polish my out-of-office message",
             {{"user", "Polish my out-of-office message: im away til monday, ask sam for urgent stuff"},
              {"assistant",
               "Thanks for your message. I'm away until Monday with limited access to email. For anything "
               "urgent, please contact Sam. I'll reply as soon as I'm back."}});
}

}  // namespace quorvel::devbackend::seed
