#pragma once
// Where the replies of the `ai-chat` function and the task worker come from.
#include <memory>
#include <optional>
#include <string>

namespace quorvel::devbackend::functions {

// The assistant a reply speaks as, read from its `assistants` row.
struct Persona {
  std::string name;
  std::optional<std::string> role;
  std::optional<std::string> personality;
  std::optional<std::string> purpose;
  std::optional<std::string> category;
  std::optional<std::string> context;  // the assistant's knowledge
};

struct ReplyRequest {
  std::string message;
  std::optional<Persona> assistant;  // none: the general assistant
  bool task = false;                 // the message is a task's title: produce the work's result
};

// A reply, or a failure whose text a user can read as it is.
struct Reply {
  bool ok = true;
  std::string text;

  static Reply success(std::string text) { return {true, std::move(text)}; }
  static Reply failure(std::string text) { return {false, std::move(text)}; }
};

class Responder {
 public:
  virtual ~Responder() = default;
  // May be called from several threads at once.
  virtual Reply respond(const ReplyRequest& request) = 0;
};

}  // namespace quorvel::devbackend::functions
