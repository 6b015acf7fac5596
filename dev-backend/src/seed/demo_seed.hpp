#pragma once
// Demo data for `--seed demo`: a demo account with a "pro" plan, assistants
// of its own (published and draft), a workforce that also holds another
// user's published assistants, tasks in every status and a few chats.
#include "app/app_context.hpp"

#include <string>

namespace quorvel::devbackend::seed {

struct DemoAccount {
  std::string email;
  std::string password;
};

// The demo sign-in. QUORVEL_DEV_DEMO_PASSWORD replaces the default password.
DemoAccount demoAccount();

// Creates what is missing; running it again changes nothing.
void seedDemo(AppContext& context);

}  // namespace quorvel::devbackend::seed
