/*
 * Tests for routing and for the capability rules. dispatch is run against the host's own
 * configuration for window/command pairs. is_allowed is checked against a small custom
 * configuration, and is_local_page against addresses on and beside the app origin.
 */
#include "core/capabilities.h"
#include "core/command_dispatch.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Dispatch, RoutesByCapabilityAndCommand) {
  // Runs means dispatch handed back a ServiceCall. Answered means it answered at once, either with
  // a JSON result or with an error.
  enum Expect { Runs, Answered };
  const struct {
    std::string window;
    std::string command;
    Expect expect;
    std::string answer;  // error text when answered
  } cases[] = {
      {"main", "open_url", Runs, ""},
      {"main", "listen", Runs, ""},
      {"main", "unlisten", Runs, ""},
      {"main", "get_current", Runs, ""},
      // Known to the services, but outside the sets granted to `main`.
      {"main", "open_path", Answered, "Command open_path not allowed by ACL"},
      {"main", "register", Answered, "Command register not allowed by ACL"},
      {"main", "is_registered", Answered, "Command is_registered not allowed by ACL"},
      // Another window gets nothing.
      {"other", "open_url", Answered, "Command open_url not allowed by ACL"},
      {"", "get_current", Answered, "Command get_current not allowed by ACL"},
      // The application's own commands ignore the capability set.
      {"other", "greet", Answered, ""},
      {"main", "greet ", Answered, "Command greet  not found"},
      {"main", "Greet", Answered, "Command Greet not found"},
      {"main", "open_url_now", Answered, "Command open_url_now not found"},
  };
  for (const auto& c : cases) {
    // The arguments carry both `name` and `url`. `greet` can then succeed, and a service call can
    // be checked to have kept its arguments.
    const Dispatch d =
        dispatch(host_capabilities(), c.window, {c.command, {{"name", "x"}, {"url", "u"}}});
    if (c.expect == Runs) {
      ASSERT_TRUE(std::holds_alternative<ServiceCall>(d)) << c.window << " " << c.command;
      EXPECT_EQ(std::get<ServiceCall>(d).command, c.command);
      EXPECT_EQ(std::get<ServiceCall>(d).args["url"], "u");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<BridgeAnswer>(d)) << c.window << " " << c.command;
    const auto& answer = std::get<BridgeAnswer>(d);
    // An empty expected answer marks a success, such as `greet` called from any window.
    if (c.answer.empty()) {
      EXPECT_TRUE(std::holds_alternative<nlohmann::json>(answer)) << c.command;
    } else {
      ASSERT_TRUE(std::holds_alternative<BridgeError>(answer)) << c.command;
      EXPECT_EQ(std::get<BridgeError>(answer).text, c.answer);
    }
  }
}

// "missing:set" is granted but defined nowhere, and "a:more" exists but is not granted. Only "one"
// is reachable, and only from window "w".
TEST(Capabilities, GrantsOnlyThroughListedSets) {
  // A capability naming a set that does not exist grants nothing, and a
  // window must be listed exactly.
  const CapabilityConfig config{
      .permission_sets = {{"a:default", {"one"}}, {"a:more", {"two"}}},
      .service_commands = {"one", "two"},
      .capabilities = {{"c", {"w"}, {"a:default", "missing:set"}}},
  };
  EXPECT_TRUE(is_allowed(config, "w", "one"));
  EXPECT_FALSE(is_allowed(config, "w", "two"));
  EXPECT_FALSE(is_allowed(config, "W", "one"));
  EXPECT_FALSE(is_allowed(config, "w*", "one"));
}

TEST(Capabilities, ApplyOnlyToTheAppsOwnPages) {
  const struct {
    std::string uri;
    bool local;
  } cases[] = {
      {"quorvel-app://app/index.html", true},
      {"quorvel-app://app/", true},
      {"quorvel-app://app", true},
      {"quorvel-app://app?x", true},
      {"quorvel-app://app.example/", false},
      {"quorvel-app://apps/", false},
      {"quorvel-app://ap", false},
      {"https://quorvel-app://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_local_page(c.uri, "quorvel-app://app"), c.local) << c.uri;
}

}  // namespace
}  // namespace quorvel
