// The table interface over real HTTP: every request of the client's
// table operations exactly as it goes on the wire, and the error answers.
#include "testing/table_client.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::testing {
namespace {

using nlohmann::json;

// Fixture for every test: a fresh server, a table client bound to it, and one signed-up user, ana,
// whose id and token go with the requests below. Members initialise in declaration order, so
// server must come before tables, and tables before ana.
class TablesHttp : public ::testing::Test {
 protected:
  TestServer server;
  TableClient tables{server};
  SignedUp ana = tables.signUp("ana@example.com");
};

// Builds the read of one chat's messages, oldest first, selecting only role and content ("%2C" is
// the encoded comma between them). chatId is pasted in as given, so it must already be URL-safe.
std::string messagesOf(const std::string& chatId) {
  return "quorvnest_messages?select=role%2Ccontent&chat_id=eq." + chatId + "&order=created_at.asc";
}

TEST_F(TablesHttp, EveryOperationOfTheClientAsOnTheWire) {
  // loadProfile: each new user has a free profile.
  auto profile = tables.read("profiles?select=plan%2Cbilling_cycle%2Cfull_name&id=eq." + ana.id, ana.token, true);
  // The trailing true asks for a single object. The answer's type is checked with rfind at
  // position 0, which only requires that it starts with the object media type and so allows
  // parameters after it.
  EXPECT_EQ(profile.status, 200);
  EXPECT_EQ(profile.header("Content-Type").rfind("application/vnd.pgrst.object+json", 0), 0u);
  // billing_cycle and full_name are null, so a fresh profile carries only its plan.
  EXPECT_EQ(profile.json(), (json{{"plan", "free"}, {"billing_cycle", nullptr}, {"full_name", nullptr}}));

  // An assistant of the user's own, to exercise the assistant operations.
  auto created = tables.insert("assistants?select=*", ana.token,
                               {{"name", "Scribe"}, {"owner_id", ana.id}, {"context", "Old facts."}}, true);
  // With true, insert asks for the created row back, so the answer is 201 with a body. The
  // generated id is read from that body. The request never set status, yet it comes back as draft.
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string assistantId = created.json()["id"];
  EXPECT_EQ(created.json()["status"], "draft");

  // The select names nine columns, so the size check of 9 below proves the row carries exactly the
  // selected columns and nothing else.
  auto owned = tables.read("assistants?select=id%2Cname%2Cpurpose%2Ccategory%2Crole%2Cpersonality%2Ccontext%2Cowner_id%2Cstatus&owner_id=eq." +
                               ana.id + "&order=created_at.desc",
                           ana.token);
  EXPECT_EQ(owned.status, 200);
  ASSERT_EQ(owned.json().size(), 1u);
  EXPECT_EQ(owned.json()[0]["context"], "Old facts.");
  EXPECT_EQ(owned.json()[0].size(), 9u);

  // updateAssistantKnowledge, updateAssistantSettings.
  auto knowledge = tables.update("assistants?id=eq." + assistantId, ana.token, {{"context", "New facts."}});
  // An update that asks for no representation answers 204 with an empty body.
  EXPECT_EQ(knowledge.status, 204);
  EXPECT_TRUE(knowledge.body.empty());
  // Setting role and purpose to null counts as a change. The read that follows shows the new name
  // and personality, while context still holds the value from the previous update.
  auto settings = tables.update("assistants?id=eq." + assistantId, ana.token,
                                {{"name", "Scribe II"}, {"role", nullptr}, {"personality", "Warm"},
                                 {"purpose", nullptr}, {"category", "Writing"}});
  EXPECT_EQ(settings.status, 204);
  auto after = tables.read("assistants?select=name%2Ccontext%2Cpersonality&id=eq." + assistantId, ana.token);
  EXPECT_EQ(after.json(), json::parse(R"([{"name":"Scribe II","context":"New facts.","personality":"Warm"}])"));

  // listWorkforceAssistants embeds the assistant.
  ASSERT_EQ(tables.insert("workforce_items", ana.token, {{"user_id", ana.id}, {"assistant_id", assistantId}}).status,
            201);
  // The encoded "(...)" after assistants embeds each item's assistant as a nested object holding
  // only the eight listed columns, which the size check of 8 confirms.
  const std::string workforce =
      "workforce_items?select=assistants%28id%2Cname%2Cpurpose%2Ccategory%2Crole%2Cpersonality%2Ccontext%2Cowner_id%29&user_id=eq." +
      ana.id;
  auto team = tables.read(workforce, ana.token);
  ASSERT_EQ(team.json().size(), 1u);
  // The embed shows the name from the settings update, so it reflects the current assistant row.
  EXPECT_EQ(team.json()[0]["assistants"]["name"], "Scribe II");
  EXPECT_EQ(team.json()[0]["assistants"].size(), 8u);

  // createTask, listRecentTasks, deleteTask. The title travels in the body.
  auto task = tables.insert("tasks", ana.token,
                            {{"user_id", ana.id}, {"assistant_id", assistantId}, {"title", "Q&A plan: caf\u00e9 + bar?"}});
  EXPECT_EQ(task.status, 201);
  // Without asking for the row back, a successful insert answers 201 with an empty body.
  EXPECT_TRUE(task.body.empty());
  tables.insert("tasks", ana.token, {{"user_id", ana.id}, {"assistant_id", assistantId}, {"title", "Second"}});
  // created_at.desc puts the newest first, so "Second" is at index 0. limit=50 caps the list.
  const std::string recent = "tasks?select=id%2Ctitle%2Cstatus%2Coutput%2Cassistant_id%2Ccreated_at&user_id=eq." +
                             ana.id + "&order=created_at.desc&limit=50";
  auto tasks = tables.read(recent, ana.token).json();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0]["title"], "Second");  // newest first
  EXPECT_EQ(tasks[1]["title"], "Q&A plan: caf\u00e9 + bar?");
  // Neither status nor output was sent, so "submitted" and null are filled in by the server.
  EXPECT_EQ(tasks[1]["status"], "submitted");
  EXPECT_EQ(tasks[1]["output"], nullptr);
  // Deleting the newest task by its id leaves one row in the same listing.
  EXPECT_EQ(tables.remove("tasks?id=eq." + tasks[0]["id"].get<std::string>(), ana.token).status, 204);
  EXPECT_EQ(tables.read(recent, ana.token).json().size(), 1u);

  // deleteAssistant: the workforce row stays and embeds null; tasks keep the id.
  EXPECT_EQ(tables.remove("assistants?id=eq." + assistantId, ana.token).status, 204);
  EXPECT_EQ(tables.read(workforce, ana.token).json(), json::parse(R"([{"assistants":null}])"));
  EXPECT_EQ(tables.read(recent, ana.token).json()[0]["assistant_id"], assistantId);

  // createChat returns one object; addChatMessage answers with no body.
  auto chat = tables.insert("quorvnest_chats?select=*", ana.token, {{"user_id", ana.id}, {"title", "First chat"}}, true);
  ASSERT_EQ(chat.status, 201);
  ASSERT_TRUE(chat.json().is_object()) << chat.body;
  const std::string chatId = chat.json()["id"];
  EXPECT_EQ(chat.json()["title"], "First chat");
  EXPECT_EQ(chat.json()["user_id"], ana.id);
  // This second chat only exists so that listChats has two rows. Its answer is otherwise unused,
  // hence the cast to void at the end.
  auto older = tables.insert("quorvnest_chats?select=*", ana.token, {{"user_id", ana.id}, {"title", "Second chat"}}, true);
  // Messages are inserted in order. The read sorts by created_at ascending, so comparing against
  // the array also checks their order.
  for (const auto& [role, content] : {std::pair{"user", "Hi"}, {"assistant", "Hello!"}, {"user", "Bye"}}) {
    auto added = tables.insert("quorvnest_messages", ana.token, {{"chat_id", chatId}, {"role", role}, {"content", content}});
    EXPECT_EQ(added.status, 201);
    EXPECT_TRUE(added.body.empty());
  }
  EXPECT_EQ(tables.read(messagesOf(chatId), ana.token).json(),
            json::parse(R"([{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello!"},{"role":"user","content":"Bye"}])"));

  // listChats: no user filter, newest first.
  auto chats = tables.read("quorvnest_chats?select=id%2Ctitle%2Ccreated_at&order=created_at.desc", ana.token).json();
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_EQ(chats[0]["title"], "Second chat");
  EXPECT_LT(chats[1]["created_at"].get<std::string>(), chats[0]["created_at"].get<std::string>());

  // deleteChat removes the messages on the server: a chat re-created with
  // the same id has none.
  EXPECT_EQ(tables.remove("quorvnest_chats?id=eq." + chatId, ana.token).status, 204);
  tables.insert("quorvnest_chats", ana.token, {{"id", chatId}, {"user_id", ana.id}, {"title", "Again"}});
  EXPECT_EQ(tables.read(messagesOf(chatId), ana.token).json(), json::array());
  (void)older;
}

// Each request runs while the case array is built, in declaration order. The loop then compares
// the status and the whole JSON body, so an extra or missing member also fails.
TEST_F(TablesHttp, ErrorAnswersCarryTheServiceCodes) {
  // An id other than ana's. It is valid in form, so requests that use it get past the uuid syntax
  // check and reach the row checks.
  const std::string other = "00000000-0000-4000-8000-000000000000";
  // Two chats for ana make the single-object read of quorvnest_chats see 2 rows.
  const std::string chatId =
      tables.insert("quorvnest_chats?select=*", ana.token, {{"user_id", ana.id}, {"title", "a"}}, true).json()["id"];
  tables.insert("quorvnest_chats", ana.token, {{"user_id", ana.id}, {"title", "b"}});
  // The cases cover the one-object count check with 0 and 2 rows, unknown columns in body, select
  // and filter, a malformed uuid, an unknown table, and a non-public schema sent in Accept-Profile
  // on reads and Content-Profile on writes. They also cover row-rule refusals with a token (403)
  // and without one (401), a bad token, and a check and a not-null constraint.
  struct Case {
    const char* name;
    Answer answer;
    int status;
    const char* body;  // the whole error body
  } cases[] = {
      {"no profile row", tables.read("profiles?select=plan&id=eq." + other, ana.token, true), 406,
       R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"Cannot coerce the result to a single JSON object"})"},
      {"several rows", tables.read("quorvnest_chats?select=id", ana.token, true), 406,
       R"({"code":"PGRST116","details":"The result contains 2 rows","hint":null,"message":"Cannot coerce the result to a single JSON object"})"},
      {"unknown body member", tables.insert("tasks", ana.token, {{"user_id", ana.id}, {"title", "t"}, {"colour", "red"}}),
       400, R"({"code":"PGRST204","details":null,"hint":null,"message":"Could not find the 'colour' column of 'tasks' in the schema cache"})"},
      {"unknown select column", tables.read("tasks?select=id%2Ccolour", ana.token), 400,
       R"({"code":"42703","details":null,"hint":null,"message":"column tasks.colour does not exist"})"},
      {"unknown filter column", tables.read("tasks?colour=eq.red", ana.token), 400,
       R"({"code":"42703","details":null,"hint":null,"message":"column tasks.colour does not exist"})"},
      {"invalid uuid", tables.remove("tasks?id=eq.42", ana.token), 400,
       R"({"code":"22P02","details":null,"hint":null,"message":"invalid input syntax for type uuid: \"42\""})"},
      {"missing table", tables.read("secrets?select=*", ana.token), 404,
       R"({"code":"PGRST205","details":null,"hint":null,"message":"Could not find the table 'public.secrets' in the schema cache"})"},
      {"other schema on read",
       tables.send("GET", "/rest/v1/tasks?select=id", ana.token, {{"Accept-Profile", "private"}}), 406,
       R"({"code":"PGRST106","details":null,"hint":"Only the following schemas are exposed: public","message":"Invalid schema: private"})"},
      {"other schema on write",
       tables.send("DELETE", "/rest/v1/tasks?id=eq." + other, ana.token, {{"Content-Profile", "auth"}}), 406,
       R"({"code":"PGRST106","details":null,"hint":"Only the following schemas are exposed: public","message":"Invalid schema: auth"})"},
      {"insert for another user", tables.insert("tasks", ana.token, {{"user_id", other}, {"title", "t"}}), 403,
       R"({"code":"42501","details":null,"hint":null,"message":"new row violates row-level security policy for table \"tasks\""})"},
      {"insert as anon", tables.insert("quorvnest_chats", "", {{"user_id", other}, {"title", "t"}}), 401,
       R"({"code":"42501","details":null,"hint":null,"message":"new row violates row-level security policy for table \"quorvnest_chats\""})"},
      {"token that isn't valid", tables.read("tasks?select=id", "not.a.token"), 401,
       R"({"code":"PGRST301","details":null,"hint":null,"message":"Invalid JWT"})"},
      {"message with a role of its own",
       tables.insert("quorvnest_messages", ana.token, {{"chat_id", chatId}, {"role", "system"}, {"content", "x"}}), 400,
       R"({"code":"23514","details":null,"hint":null,"message":"new row for relation \"quorvnest_messages\" violates check constraint \"quorvnest_messages_role_check\""})"},
      {"missing title", tables.insert("quorvnest_chats", ana.token, {{"user_id", ana.id}}), 400,
       R"({"code":"23502","details":null,"hint":null,"message":"null value in column \"title\" of relation \"quorvnest_chats\" violates not-null constraint"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.name;
    // The raw body is printed too, so a non-JSON answer can still be diagnosed.
    EXPECT_EQ(c.answer.json(), json::parse(c.body)) << c.name << ": " << c.answer.body;
  }
}

// Sent with send so the headers are set exactly. Prefer return=representation with select=title
// answers only titles, in the order of the array, and the final count of 3 shows each element
// became its own row.
TEST_F(TablesHttp, AnArrayBodyInsertsEveryRowInOrder) {
  json rows = json::array();
  for (const char* title : {"One", "Two", "Three"}) rows.push_back({{"user_id", ana.id}, {"title", title}});
  auto added = tables.send("POST", "/rest/v1/quorvnest_chats?select=title", ana.token,
                           {{"Content-Profile", "public"}, {"Content-Type", "application/json"},
                            {"Prefer", "return=representation"}},
                           rows.dump());
  EXPECT_EQ(added.status, 201) << added.body;
  EXPECT_EQ(added.json(), json::parse(R"([{"title":"One"},{"title":"Two"},{"title":"Three"}])"));
  EXPECT_EQ(tables.read("quorvnest_chats?select=id", ana.token).json().size(), 3u);
}

TEST_F(TablesHttp, QueriesAreDecodedAndNeverChangeTheStatement) {
  tables.insert("quorvnest_chats", ana.token, {{"user_id", ana.id}, {"title", "a b&c"}});
  // A stored title that looks like SQL, used below to show that filter values are matched as plain
  // data.
  tables.insert("quorvnest_chats", ana.token, {{"user_id", ana.id}, {"title", "x' OR '1'='1"}});
  // "+" is a blank, "%26" an ampersand.
  auto found = tables.read("quorvnest_chats?select=title&title=eq.a+b%26c", ana.token);
  EXPECT_EQ(found.json(), json::parse(R"([{"title":"a b&c"}])"));
  // This filter decodes to exactly the stored title, so it matches that one row as ordinary text.
  auto quoted = tables.read("quorvnest_chats?select=title&title=eq.x%27+OR+%271%27%3D%271", ana.token);
  EXPECT_EQ(quoted.json().size(), 1u);
  // A quote followed by an always-true condition and a comment marker matches no title. The answer
  // is an empty array, not every row, because the value is bound and never changes the statement.
  auto injected = tables.read("quorvnest_chats?select=title&title=eq.%27+OR+1%3D1+--", ana.token);
  EXPECT_EQ(injected.json(), json::array());
  // A select that tries to close the column list and name another table is refused with 400
  // instead of reading profiles.
  auto badSelect = tables.read("quorvnest_chats?select=title%29+FROM+profiles+--", ana.token);
  EXPECT_EQ(badSelect.status, 400);
  // Descending by title puts "x' OR..." before "a b&c", and limit=1 keeps only that row.
  auto limited = tables.read("quorvnest_chats?select=title&order=title.desc&limit=1", ana.token);
  EXPECT_EQ(limited.json(), json::parse(R"([{"title":"x' OR '1'='1"}])"));
}

}  // namespace
}  // namespace quorvel::devbackend::testing
