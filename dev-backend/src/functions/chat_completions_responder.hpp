#pragma once
// Replies from any server that speaks the common chat-completions protocol
// (for people who run a local model server). Failures become texts a user
// can read; the API key never appears in them.
#include "functions/responder.hpp"

#include <memory>
#include <string>

namespace quorvel::devbackend::functions {

struct ChatCompletionsSettings {
  std::string url;     // the full endpoint, e.g. http://127.0.0.1:11434/v1/chat/completions
  std::string model;
  std::string apiKey;  // may be empty
};

class ChatCompletionsResponder final : public Responder {
 public:
  explicit ChatCompletionsResponder(ChatCompletionsSettings settings) : settings_(std::move(settings)) {}
  Reply respond(const ReplyRequest& request) override;

 private:
  ChatCompletionsSettings settings_;
};

// The system message that tells the model whom it speaks as.
std::string systemPrompt(const std::optional<Persona>& assistant);

// QUORVEL_DEV_AI_URL selects the chat-completions responder, with
// QUORVEL_DEV_AI_MODEL and the key in QUORVEL_DEV_AI_API_KEY; without it the
// built-in responder answers.
std::shared_ptr<Responder> responderFromEnvironment();

}  // namespace quorvel::devbackend::functions
