/*
 * Sends one POST to a chat-completions endpoint and turns the first choice's text into a Reply.
 * Every failure path returns a text a user can read and nothing is thrown. splitUrl breaks the
 * configured URL into the origin that httplib::Client needs and the path to post to. systemPrompt
 * builds the system message from the optional persona, with addLine adding each labelled field.
 * responderFromEnvironment reads the environment on each call and picks either this responder or
 * the built-in one.
 */
#include "functions/chat_completions_responder.hpp"

#include "functions/builtin_responder.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace quorvel::devbackend::functions {
namespace {

struct Endpoint {
  std::string origin;  // scheme://host[:port]
  std::string path;
};

std::optional<Endpoint> splitUrl(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  std::string s = url.substr(0, scheme);
  if (s != "http" && s != "https") return std::nullopt;
  auto slash = url.find('/', scheme + 3);
  Endpoint e{url.substr(0, slash), slash == std::string::npos ? "/" : url.substr(slash)};
  if (e.origin.size() <= scheme + 3) return std::nullopt;
  return e;
}

// Absent and empty fields are both skipped, so the prompt never carries a label with nothing after
// it.
void addLine(std::string& out, const char* label, const std::optional<std::string>& value) {
  if (value && !value->empty()) out += std::string("\n") + label + ": " + *value;
}

}  // namespace

// Without a persona the generic prompt is used. With one, the name line comes first, then each
// non-empty labelled field on its own line, and the background knowledge last after a blank line.
std::string systemPrompt(const std::optional<Persona>& assistant) {
  if (!assistant) return "You are a helpful, friendly AI assistant. Answer clearly and concisely.";
  std::string out = "You are " + assistant->name + ", an AI assistant. Stay in character.";
  addLine(out, "Role", assistant->role);
  addLine(out, "Personality", assistant->personality);
  addLine(out, "Purpose", assistant->purpose);
  addLine(out, "Category", assistant->category);
  if (assistant->context && !assistant->context->empty())
    out += "\n\nBackground knowledge (read it before every reply and rely on it where it applies):\n" +
           *assistant->context;
  return out;
}

Reply ChatCompletionsResponder::respond(const ReplyRequest& request) {
  auto endpoint = splitUrl(settings_.url);
  if (!endpoint) return Reply::failure("The AI provider is not set up correctly (its URL is not a valid http(s) URL).");

  // The system message always comes first and the user message second. For a task, the user
  // message is the fixed instruction followed by a blank line and the message text.
  nlohmann::json body{
      {"model", settings_.model},
      {"messages",
       nlohmann::json::array({{{"role", "system"}, {"content", systemPrompt(request.assistant)}},
                              {{"role", "user"},
                               {"content", request.task ? "Complete this task and answer with the finished result "
                                                          "only:\n\n" + request.message
                                                        : request.message}}})},
  };
  httplib::Client client(endpoint->origin);
  // Both values are in seconds. The read timeout gives the model up to 180 s to produce the whole
  // answer.
  client.set_connection_timeout(10);
  client.set_read_timeout(180);
  httplib::Headers headers;
  // The header is sent only when a key is set. None of the failure texts below include the key.
  if (!settings_.apiKey.empty()) headers.emplace("Authorization", "Bearer " + settings_.apiKey);
  auto result = client.Post(endpoint->path, headers, body.dump(), "application/json");
  // An empty result means no HTTP answer arrived, for example a refused connection or a timeout.
  if (!result) return Reply::failure("The AI provider could not be reached. Please try again in a moment.");
  if (result->status < 200 || result->status > 299) {
    std::string text = "The AI provider answered with status " + std::to_string(result->status);
    // The non-throwing parse yields a discarded value on bad JSON, which is not an object, so only
    // the status is reported. Both {"error":{"message":"Invalid API key"}} and {"error":"Invalid
    // API key"} give "…status 401: Invalid API key."
    auto err = nlohmann::json::parse(result->body, nullptr, false);
    if (err.is_object() && err.contains("error")) {
      const auto& e = err["error"];
      if (e.is_object() && e.contains("message") && e["message"].is_string())
        text += ": " + e["message"].get<std::string>();
      else if (e.is_string())
        text += ": " + e.get<std::string>();
    }
    return Reply::failure(text + ".");
  }
  auto parsed = nlohmann::json::parse(result->body, nullptr, false);
  const nlohmann::json* content = nullptr;
  // Only choices[0] is read. A missing or empty choices array, a missing message, or content that
  // is not a string (for example null) all end in the "could not be read" failure.
  if (parsed.is_object() && parsed.contains("choices") && parsed["choices"].is_array() && !parsed["choices"].empty()) {
    const auto& choice = parsed["choices"][0];
    if (choice.is_object() && choice.contains("message") && choice["message"].is_object() &&
        choice["message"].contains("content"))
      content = &choice["message"]["content"];
  }
  if (!content || !content->is_string()) return Reply::failure("The AI provider sent an answer that could not be read.");
  return Reply::success(content->get<std::string>());
}

// An unset or empty QUORVEL_DEV_AI_URL selects the built-in responder. A missing model or key
// becomes an empty string.
std::shared_ptr<Responder> responderFromEnvironment() {
  const char* url = std::getenv("QUORVEL_DEV_AI_URL");
  if (!url || !*url) return std::make_shared<BuiltinResponder>();
  const char* model = std::getenv("QUORVEL_DEV_AI_MODEL");
  const char* key = std::getenv("QUORVEL_DEV_AI_API_KEY");
  return std::make_shared<ChatCompletionsResponder>(
      ChatCompletionsSettings{url, model ? model : "", key ? key : ""});
}

}  // namespace quorvel::devbackend::functions
