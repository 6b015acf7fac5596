// Two users and the anonymous role against every table with every method:
// nobody reads, changes or deletes another user's rows.
#include "testing/table_client.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::testing {
namespace {

using nlohmann::json;

// Holds the ids of one user's rows, one per table. The workforce item, task and message rows
// depend on the assistant and chat created before them.
struct OwnedRows {
  std::string assistant, workforceItem, task, chat, message;
};

// Every text holds "secret of <name>", so a leak shows in any answer.
OwnedRows createEverything(TableClient& tables, const SignedUp& user, const std::string& name, const char* status) {
  const std::string secret = "secret of " + name;
  OwnedRows rows;
  // Each id is read from the insert's answer, so these inserts must return the created row, which
  // select=* asks for.
  rows.assistant = tables.insert("assistants?select=*", user.token,
                                 {{"name", "Private"}, {"owner_id", user.id}, {"status", status},
                                  {"context", secret + ": knowledge"}},
                                 true)
                       .json()["id"];
  rows.workforceItem = tables.insert("workforce_items?select=*", user.token,
                                     {{"user_id", user.id}, {"assistant_id", rows.assistant}}, true)
                           .json()["id"];
  rows.task = tables.insert("tasks?select=*", user.token,
                            {{"user_id", user.id}, {"assistant_id", rows.assistant}, {"title", secret + ": task"}}, true)
                  .json()["id"];
  rows.chat = tables.insert("quorvnest_chats?select=*", user.token, {{"user_id", user.id}, {"title", secret + ": chat"}}, true)
                  .json()["id"];
  // The message needs the chat's id, so the chat is created before it.
  rows.message = tables.insert("quorvnest_messages?select=*", user.token,
                               {{"chat_id", rows.chat}, {"role", "user"}, {"content", secret + ": message"}}, true)
                     .json()["id"];
  return rows;
}

TEST(Isolation, NobodyReachesAnotherUsersRows) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  SignedUp ben = tables.signUp("ben@example.com");
  OwnedRows anas = createEverything(tables, ana, "ana", "draft");
  OwnedRows bens = createEverything(tables, ben, "ben", "draft");

  // For each table, the target holds ana's row id, an update whose effect ana would see, and an
  // insert that names her as owner.
  struct Target {
    const char* table;
    std::string id;      // ana's row
    json change;         // an update that would be visible
    json forgedInsert;   // a row claiming ana's ownership
  };
  // For profiles, the row id is the user's own id. The workforce change points at ben's assistant,
  // so a successful update would show in ana's read.
  const std::vector<Target> targets = {
      {"profiles", ana.id, {{"plan", "business"}}, {{"id", ana.id}, {"plan", "business"}}},
      {"assistants", anas.assistant, {{"context", "changed"}}, {{"name", "Forged"}, {"owner_id", ana.id}}},
      {"workforce_items", anas.workforceItem, {{"assistant_id", bens.assistant}},
       {{"user_id", ana.id}, {"assistant_id", bens.assistant}}},
      {"tasks", anas.task, {{"title", "changed"}}, {{"user_id", ana.id}, {"title", "forged"}}},
      {"quorvnest_chats", anas.chat, {{"title", "changed"}}, {{"user_id", ana.id}, {"title", "forged"}}},
      {"quorvnest_messages", anas.message, {{"content", "changed"}},
       {{"chat_id", anas.chat}, {"role", "user"}, {"content", "forged"}}},
  };
  struct Intruder {
    const char* name;
    std::string token;
    int forbiddenInsert;
  };
  // Ben is signed in and gets 403 on a forged insert, while anon, with an empty token, gets 401.
  // Both must carry code 42501.
  const std::vector<Intruder> intruders = {{"ben", ben.token, 403}, {"anon", "", 401}};

  // Ana's own read of the row by id is the baseline taken before and after the intruders.
  auto anaSees = [&](const Target& t) {
    return tables.read(std::string(t.table) + "?select=*&id=eq." + t.id, ana.token).json();
  };
  for (const auto& t : targets) {
    const json before = anaSees(t);
    // ASSERT stops the test if ana cannot see her own row, because the final comparison would then
    // prove nothing.
    ASSERT_EQ(before.size(), 1u) << t.table;
    for (const auto& who : intruders) {
      SCOPED_TRACE(std::string(who.name) + " on " + t.table);
      const std::string byId = std::string(t.table) + "?id=eq." + t.id;
      // Reads: neither the whole table nor the row by id shows it.
      auto all = tables.read(std::string(t.table) + "?select=*", who.token);
      EXPECT_EQ(all.status, 200);
      // The raw body is searched for the id and the secret, so a leak through any column shows,
      // not only through id.
      EXPECT_EQ(all.body.find(t.id), std::string::npos);
      EXPECT_EQ(all.body.find("secret of ana"), std::string::npos);
      EXPECT_EQ(tables.read(byId + "&select=*", who.token).json(), json::array());
      // Writes on the row affect nothing and say so the service's way.
      EXPECT_EQ(tables.update(byId, who.token, t.change).status, 204);
      EXPECT_EQ(tables.remove(byId, who.token).status, 204);
      // Inserts claiming ana's ownership are refused.
      auto forged = tables.insert(t.table, who.token, t.forgedInsert);
      EXPECT_EQ(forged.status, who.forbiddenInsert) << forged.body;
      // The error code is checked for both intruders, whatever their status.
      EXPECT_EQ(forged.json()["code"], "42501");
    }
    // This runs after both intruders have tried every read and write on this row.
    EXPECT_EQ(anaSees(t), before) << t.table;
  }

  // Anon sees no rows at all, in any table.
  for (const auto& t : targets) EXPECT_EQ(tables.read(std::string(t.table) + "?select=*", "").json(), json::array());

  // Ben can't move his own rows into ana's hands or chats either.
  EXPECT_EQ(tables.update("quorvnest_chats?id=eq." + bens.chat, ben.token, {{"user_id", ana.id}}).status, 403);
  // As with the chat above, moving his message into ana's chat is refused with 403. Writes on rows
  // he cannot see, by contrast, answer 204 and do nothing.
  EXPECT_EQ(tables.update("quorvnest_messages?id=eq." + bens.message, ben.token, {{"chat_id", anas.chat}}).status, 403);
  EXPECT_EQ(tables.update("assistants?id=eq." + bens.assistant, ben.token, {{"owner_id", ana.id}}).status, 403);
  // Knowing the id of ana's private assistant opens nothing.
  EXPECT_EQ(tables.insert("workforce_items", ben.token, {{"user_id", ben.id}, {"assistant_id", anas.assistant}}).status,
            403);
  // Referencing ana's draft assistant is refused for tasks just as for workforce items.
  EXPECT_EQ(tables.insert("tasks", ben.token, {{"user_id", ben.id}, {"assistant_id", anas.assistant}, {"title", "x"}})
                .status,
            403);
  // %28 and %29 are "(" and ")", so the select embeds the context of the task's assistant.
  auto embed = tables.read("tasks?select=assistants%28context%29&id=eq." + bens.task, ben.token).json();
  EXPECT_EQ(embed[0]["assistants"]["context"], "secret of ben: knowledge");  // his own assistant, readable to him
}

// Here ana's assistant is created as "published". Ben may read it and add it to his workforce, but
// his writes to it still match nothing.
TEST(Isolation, PublishedAndWorkforceAssistantsAreReadableButNotWritable) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  SignedUp ben = tables.signUp("ben@example.com");
  OwnedRows anas = createEverything(tables, ana, "ana", "published");

  auto seen = tables.read("assistants?select=name&id=eq." + anas.assistant, ben.token).json();
  EXPECT_EQ(seen, json::parse(R"([{"name":"Private"}])"));
  // This is 201 here, against 403 for a draft assistant in the test above.
  ASSERT_EQ(tables.insert("workforce_items", ben.token, {{"user_id", ben.id}, {"assistant_id", anas.assistant}}).status,
            201);
  // Unpublished later, it stays readable through ben's workforce.
  tables.update("assistants?id=eq." + anas.assistant, ana.token, {{"status", "draft"}});
  // After ana sets it back to draft, the embedded read through ben's workforce item still returns
  // the assistant.
  auto team = tables.read("workforce_items?select=assistants%28name%29&user_id=eq." + ben.id, ben.token).json();
  EXPECT_EQ(team, json::parse(R"([{"assistants":{"name":"Private"}}])"));

  // Update and delete answer 204, as they do for invisible rows. Ana's read afterwards shows the
  // row still there with its name unchanged.
  EXPECT_EQ(tables.update("assistants?id=eq." + anas.assistant, ben.token, {{"name", "Mine now"}}).status, 204);
  EXPECT_EQ(tables.remove("assistants?id=eq." + anas.assistant, ben.token).status, 204);
  EXPECT_EQ(tables.read("assistants?select=name&id=eq." + anas.assistant, ana.token).json(),
            json::parse(R"([{"name":"Private"}])"));
}

}  // namespace
}  // namespace quorvel::devbackend::testing
