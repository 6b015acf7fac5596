#pragma once
// The offline responder: deterministic answers built from the message and
// the assistant's name, role, personality, purpose and knowledge. The same
// request always gets the same reply, which keeps tests and demos stable.
#include "functions/responder.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::devbackend::functions {

class BuiltinResponder final : public Responder {
 public:
  Reply respond(const ReplyRequest& request) override;
};

// The draft inside the client's prompt-rewriting instruction, if the message is one.
std::optional<std::string> rewriteDraft(std::string_view message);

// A clearer, more detailed version of a draft prompt (not an answer to it).
std::string rewritePrompt(std::string_view draft);

}  // namespace quorvel::devbackend::functions
