#include "services/redirect_policy.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend {
namespace {

TEST(RedirectPolicy, AllowsListedPagesAndSendsEverythingElseToTheFallback) {
  RedirectPolicy policy({"http://127.0.0.1:54321/auth-callback.html", "https://app.example.com/done/*"},
                        "http://127.0.0.1:54321/auth-callback.html");
  struct Case {
    const char* target;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:54321/auth-callback.html?target=desktop", true},
      {"HTTP://127.0.0.1:54321/auth-callback.html", true},
      {"http://127.0.0.1:54322/auth-callback.html", false},
      {"http://127.0.0.1:54321/auth-callback.htmlx", false},
      {"http://127.0.0.1:54321@evil.example/auth-callback.html", false},
      {"https://app.example.com/done/ok?x=1", true},
      {"https://app.example.com/donee", false},
      {"https://app.example.com.evil.io/done/ok", false},
      {"quorvel://auth-callback", false},
      {"javascript:alert(1)//http://127.0.0.1:54321/auth-callback.html", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(policy.allows(c.target), c.allowed) << c.target;
    EXPECT_EQ(policy.resolve(c.target), c.allowed ? c.target : policy.fallback()) << c.target;
  }
}

}  // namespace
}  // namespace quorvel::devbackend
