/*
 * Serves the ai-chat function. It authenticates the caller, checks the JSON body, and may load an
 * assistant persona through the same row-visibility read the REST tables use. It then hands the
 * request to the Responder and maps the Reply to 200 or 502. Any other function name under
 * /functions/v1/ gets a 404 in the gateway's code/message shape. The route keeps a reference to
 * the AppContext, so the context must outlive the server.
 */
#include "functions/function_routes.hpp"

#include "http/responses.hpp"
#include "rest/schema.hpp"
#include "rest/table_store.hpp"

namespace quorvel::devbackend::functions {
namespace {

// Every failure from ai-chat has the single body shape {"error": text}.
void answerError(Response& res, int status, const std::string& text) {
  respond_json(res, status, nlohmann::json{{"error", text}});
}

// Returns none when the member is absent, null or not a string.
std::optional<std::string> textMember(const nlohmann::json& row, const char* name) {
  auto it = row.find(name);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The assistant as the caller may read it (owned, published, or in their
// workforce); none when it doesn't exist for them.
std::optional<Persona> readableAssistant(Database& db, const std::string& id, const std::string& userId) {
  using namespace rest;
  // Reads through TableStore with the caller as Principal, so rows the caller may not see are left
  // out. An unknown id and an unreadable one therefore look the same.
  const Table& table = *findTable("assistants");
  ReadPlan plan;
  plan.table = &table;
  // Every column of the table is requested, so textMember can find any persona field in the row.
  for (const auto& c : table.columns) plan.outputs.push_back(Output{&c, nullptr, {}});
  plan.filters.push_back(PlanFilter{table.column("id"), FilterOp::Eq, id});
  auto rows = db.read([&](SQLite::Database& conn) { return TableStore(conn).read(plan, Principal{userId}); });
  auto* list = std::get_if<nlohmann::ordered_json>(&rows);
  // A read that returned an error, no row, or more than one row gives none. The caller turns that
  // into 404.
  if (!list || list->size() != 1) return std::nullopt;
  nlohmann::json row = (*list)[0];
  // A row without a string name still yields a persona, with an empty name.
  return Persona{textMember(row, "name").value_or(""), textMember(row, "role"),     textMember(row, "personality"),
                 textMember(row, "purpose"),           textMember(row, "category"), textMember(row, "context")};
}

void aiChat(AppContext& context, Responder& responder, const Request& req, Response& res) {
  auto user = context.auth.authenticate(req.get_header_value("Authorization"));
  if (!user) return answerError(res, 401, "You need to be signed in to chat with the assistant.");

  // The non-throwing parse turns invalid JSON into a discarded value, which fails the object check
  // and gets 400.
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return answerError(res, 400, "The request body must be a JSON object.");
  auto message = body.find("message");
  if (message == body.end() || !message->is_string())
    return answerError(res, 400, "The request needs a \"message\" text.");

  // The task flag keeps its default false, so ai-chat messages are never framed as tasks.
  ReplyRequest request{message->get<std::string>(), std::nullopt};
  auto assistantId = body.find("assistantId");
  // An absent or null assistantId leaves the general assistant in place.
  if (assistantId != body.end() && !assistantId->is_null()) {
    // Anything that is not a string, or is a string canonicalUuid does not accept, gets 400.
    auto canonical = assistantId->is_string() ? rest::canonicalUuid(assistantId->get<std::string>()) : std::nullopt;
    if (!canonical) return answerError(res, 400, "\"assistantId\" must be an assistant's id or null.");
    // The assistant's knowledge is read fresh for every reply.
    request.assistant = readableAssistant(context.db, *canonical, user->caller.user_id);
    if (!request.assistant) return answerError(res, 404, "That assistant doesn't exist or isn't available to you.");
  }

  Reply reply = responder.respond(request);
  // The responder's failure text is written for users, so it is passed through as is, with 502.
  if (!reply.ok) return answerError(res, 502, reply.text);
  respond_json(res, 200, nlohmann::json{{"reply", reply.text}});
}

}  // namespace

void registerFunctionRoutes(HttpServer& server, AppContext& context, std::shared_ptr<Responder> responder) {
  // The shared_ptr is captured by value, which keeps the responder alive as long as the route. The
  // context is captured by reference.
  server.post("/functions/v1/ai-chat", [&context, responder](const Request& req, Response& res) {
    aiChat(context, *responder, req, res);
  });
  server.post("/functions/v1/(.+)", [](const Request&, Response& res) {
    respond_json(res, 404, nlohmann::json{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
  });
}

}  // namespace quorvel::devbackend::functions
