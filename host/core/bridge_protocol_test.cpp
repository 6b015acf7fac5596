/*
 * Tests for the bridge message formats and the `greet` command. They cover request parsing and its
 * error texts, and the nesting limit both inside and outside strings. They also cover the escaping
 * of script JSON, the range rules of read_u32, and the greeting's answers and argument errors.
 */
#include "core/bridge_protocol.h"
#include "core/command_dispatch.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// A successful parse maps to an empty string, so a case that expects an error fails with a visible
// difference.
std::string error_of(const std::variant<BridgeRequest, BridgeError>& parsed) {
  const auto* error = std::get_if<BridgeError>(&parsed);
  return error ? error->text : "";
}

TEST(ParseRequest, RefusesMalformedMessages) {
  // 100000 levels is far above the limit of 64. The scan refuses it before the parser or any
  // recursive walk sees it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "Malformed bridge request: not JSON"},
      {"{\"cmd\":", "Malformed bridge request: not JSON"},
      {"\"\xff\xfe\"", "Malformed bridge request: not JSON"},
      {"{\"cmd\":\"greet\",\"cmd\":}", "Malformed bridge request: not JSON"},
      {"[\"greet\"]", "Malformed bridge request: expected an object, got an array"},
      {"null", "Malformed bridge request: expected an object, got null"},
      {"{}", "Malformed bridge request: no command name"},
      {"{\"cmd\":\"\"}", "Malformed bridge request: no command name"},
      {"{\"cmd\":7}", "Malformed bridge request: no command name"},
      {"{\"cmd\":\"greet\",\"args\":[1]}",
       "Malformed bridge request: the arguments of `greet` must be an object, got an array"},
      {"{\"cmd\":\"greet\",\"args\":null}",
       "Malformed bridge request: the arguments of `greet` must be an object, got null"},
      {"{\"cmd\":\"greet\",\"args\":\"Ada\"}",
       "Malformed bridge request: the arguments of `greet` must be an object, got a text"},
      {deep, "Malformed bridge request: nested too deeply"},
      {"{\"cmd\":\"greet\",\"args\":{\"name\":" + deep + "}}",
       "Malformed bridge request: nested too deeply"},
  };
  for (const auto& c : cases) {
    // Only the first 60 characters are printed, because the deep cases are 200000 characters long.
    EXPECT_EQ(error_of(parse_request(c.text)), c.error) << c.text.substr(0, 60);
  }
}

TEST(ParseRequest, ReadsCommandAndArguments) {
  // The URL contains brackets and an escaped quote inside a string. The depth scan has to treat
  // all of them as string content, and the value must come back unchanged.
  auto parsed = parse_request(R"({"cmd":"open_url","args":{"url":"https://a/[{\"x"}})");
  ASSERT_TRUE(std::holds_alternative<BridgeRequest>(parsed)) << error_of(parsed);
  EXPECT_EQ(std::get<BridgeRequest>(parsed).command, "open_url");
  EXPECT_EQ(std::get<BridgeRequest>(parsed).args["url"], "https://a/[{\"x");

  // Missing arguments are an empty object, so `greet` can name the key.
  parsed = parse_request(R"({"cmd":"greet"})");
  ASSERT_TRUE(std::holds_alternative<BridgeRequest>(parsed));
  EXPECT_EQ(std::get<BridgeRequest>(parsed).args, nlohmann::json::object());

  // Brackets inside strings do not count as nesting.
  const std::string brackets(1000, '[');
  // 1000 open brackets, well past the limit of 64, are accepted because they sit inside a string
  // literal.
  parsed = parse_request(R"({"cmd":"greet","args":{"name":")" + brackets + R"("}})");
  ASSERT_TRUE(std::holds_alternative<BridgeRequest>(parsed)) << error_of(parsed);
}

TEST(ScriptJson, StaysInsideTheScriptWhateverTheText) {
  const struct {
    nlohmann::json value;
    std::string script;
  } cases[] = {
      {nlohmann::json("a\u2028b\u2029c"), R"("a\u2028b\u2029c")"},
      {nlohmann::json("</script><script>x()"), R"j("</script><script>x()")j"},
      {nlohmann::json("quote\" back\\ nl\n"), R"("quote\" back\\ nl\n")"},
      {nlohmann::json("\xff"), R"("\ufffd")"},  // invalid UTF-8 is replaced, not thrown
      {nlohmann::json("é"), R"("\u00e9")"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_script_json(c.value), c.script);

  EXPECT_EQ(callback_script(4294967295u, event_message("deep-link-urls", 3, {"quorvel://x"})),
            "window.__quorvelBridge&&window.__quorvelBridge.runCallback(4294967295,"
            R"({"event":"deep-link-urls","id":3,"payload":["quorvel://x"]});)");
}

// The cases cover both ends of the range (0 and 4294967295), one past the top, a negative number,
// a whole and a fractional double, a numeric text, null, and a missing key.
TEST(ReadU32, AcceptsOnlyWholeNumbersInRange) {
  const struct {
    nlohmann::json args;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {{{"id", 0}}, 0u},
      {{{"id", 4294967295u}}, 4294967295u},
      {{{"id", 7.0}}, 7u},
      {{{"id", 4294967296u}}, std::nullopt},
      {{{"id", -1}}, std::nullopt},
      {{{"id", 1.5}}, std::nullopt},
      {{{"id", "7"}}, std::nullopt},
      {{{"id", nullptr}}, std::nullopt},
      {nlohmann::json::object(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_u32(c.args, "cmd", "id");
    if (c.value) {
      ASSERT_TRUE(std::holds_alternative<std::uint32_t>(read)) << c.args;
      EXPECT_EQ(std::get<std::uint32_t>(read), *c.value);
    } else {
      ASSERT_TRUE(std::holds_alternative<BridgeError>(read)) << c.args;
      // Only the part that names the key and the command is checked, so every refusal reason
      // passes this test.
      EXPECT_NE(std::get<BridgeError>(read).text.find("`id` for command `cmd`"), std::string::npos);
    }
  }
}

// handle_app_command is called directly, so no capability check takes part. An empty name is
// accepted and leaves an empty slot in the greeting.
TEST(Greet, AnswersOrNamesTheArgument) {
  const struct {
    nlohmann::json args;
    std::string answer;
    bool ok;
  } cases[] = {
      {{{"name", "Ada"}}, "Hello, Ada! This greeting comes from the Quorvel native host.", true},
      {{{"name", ""}}, "Hello, ! This greeting comes from the Quorvel native host.", true},
      {nlohmann::json::object(),
       "Invalid argument `name` for command `greet`: the required key is missing", false},
      {{{"name", 42}}, "Invalid argument `name` for command `greet`: expected a text, got a number",
       false},
      {{{"name", nullptr}}, "Invalid argument `name` for command `greet`: expected a text, got null",
       false},
  };
  for (const auto& c : cases) {
    const BridgeAnswer answer = handle_app_command({"greet", c.args});
    if (c.ok) {
      ASSERT_TRUE(std::holds_alternative<nlohmann::json>(answer)) << c.args;
      EXPECT_EQ(std::get<nlohmann::json>(answer), c.answer);
    } else {
      ASSERT_TRUE(std::holds_alternative<BridgeError>(answer)) << c.args;
      EXPECT_EQ(std::get<BridgeError>(answer).text, c.answer);
    }
  }
}

}  // namespace
}  // namespace quorvel
