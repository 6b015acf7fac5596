/*
 * Tests URL normalisation, deep-link list handling and listener bookkeeping against exact expected
 * text. A change in encoding, host parsing, identifier numbering or error wording fails here.
 */
#include "core/deep_links.h"
#include "core/event_listeners.h"
#include "core/url_normalise.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Non-special schemes such as quorvel keep host case and any explicit port, which only loses its
// leading zeros. Special schemes decode and lowercase the host and drop the default port 443.
// "127.1" puts 127 in the top byte and 1 in the rest, giving 127.0.0.1. In [2001:db8:0:0:1:0:0:1]
// two equal zero runs tie, and the first is compressed.
TEST(NormaliseUrl, WritesTheParsedForm) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"quorvel://auth-callback?code=abc", "quorvel://auth-callback?code=abc"},
      {"QUORVEL://auth-callback?code=abc", "quorvel://auth-callback?code=abc"},
      {"  quorvel://auth-callback?code=a b\n ", "quorvel://auth-callback?code=a%20b"},
      {"quorvel://Auth-Callback/x/./y/../z", "quorvel://Auth-Callback/x/z"},
      {"quorvel://auth-callback?error=access_denied&error_description=Denied%20by%20user#frag ment",
       "quorvel://auth-callback?error=access_denied&error_description=Denied%20by%20user#frag%20ment"},
      {"quorvel://auth-callback?q=\xc3\xa9", "quorvel://auth-callback?q=%C3%A9"},
      {"quorvel:", "quorvel:"},
      {"quorvel:/only/path", "quorvel:/only/path"},
      {"quorvel:/.//p", "quorvel:/.//p"},
      {"quorvel://h:0080/", "quorvel://h:80/"},
      {"quorvel://user:pw@h/", "quorvel://user:pw@h/"},
      {"HTTPS://User@Example.COM:443/a/%2e%2E/b/../c?q='x'", "https://User@example.com/c?q=%27x%27"},
      {"http://example.com", "http://example.com/"},
      {"http:///path", "http://path/"},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
      {"http://EXAMPLE.com:8080/a b", "http://example.com:8080/a%20b"},
      {"http://ex%41mple.com/", "http://example.com/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://0x7f.0.0.1/", "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]:80/", "http://[::1]/"},
      {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {"file:///tmp/a%20b/../c", "file:///tmp/c"},
      {"file://localhost/etc", "file:///etc"},
      {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
  };
  for (const auto& c : cases) {
    const auto url = normalise_url(c.in);
    // ASSERT stops this test before *url is read for an input that was refused.
    ASSERT_TRUE(url.has_value()) << c.in;
    EXPECT_EQ(*url, c.out) << c.in;
  }
}

// Each input fails at one step. The causes are: no scheme starting with a letter, or no ':' at
// all; an empty host, or one holding a space or '<'; a port above 65535 or holding a letter; '@'
// with nothing after it; bytes at or above 0x80 in a special host; five IPv4 parts or a part above
// 255; too few IPv6 pieces without "::"; a missing ']'; and a port with no host.
TEST(NormaliseUrl, RefusesWhatDoesNotParse) {
  const std::string refused[] = {
      "",
      "   ",
      "not a url",
      "auth-callback?code=abc",
      "://no-scheme",
      "1quorvel://x",
      "quo rvel://x",
      "http://",
      "https://exa mple.com/",
      "https://host:99999/",
      "https://host:8o/",
      "https://user@/",
      "https://b\xc3\xbc" "cher.example/",  // needs IDNA, which we do not guess
      "http://1.2.3.4.5/",
      "http://256.0.0.1/",
      "http://[1:2:3]/",
      "http://[::1/",
      "quorvel://a b/",
      "quorvel://a<b/",
      "quorvel://:80/",
  };
  for (const auto& in : refused) EXPECT_FALSE(normalise_url(in).has_value()) << in;
}

TEST(DeepLinks, KeepsOrderAndDropsWhatDoesNotParse) {
  // "no url" and "" have no scheme. The survivors keep their order, with the scheme lowercased and
  // the space in the query written as %20.
  EXPECT_EQ(normalise_deep_links({"quorvel://b", "no url", "QUORVEL://a?x=1 2", ""}),
            (std::vector<std::string>{"quorvel://b", "quorvel://a?x=1%202"}));
  EXPECT_TRUE(normalise_deep_links({"%%%"}).empty());

  LatestDeepLinks latest;
  EXPECT_FALSE(latest.current().has_value());
  latest.replace({"quorvel://one"});
  // An empty list replaces the earlier one and is stored as a value, unlike the state before any
  // replace.
  latest.replace({});
  ASSERT_TRUE(latest.current().has_value());
  EXPECT_TRUE(latest.current()->empty());
}

TEST(EventListeners, AddRemoveAndClear) {
  EventListeners listeners;
  const auto a = listeners.add("deep-link-urls", 11);
  const auto b = listeners.add("deep-link-urls", 22);
  const auto c = listeners.add("other", 33);
  EXPECT_NE(a, b);
  ASSERT_EQ(listeners.of("deep-link-urls").size(), 2u);
  listeners.remove("other", a);  // wrong event: nothing happens
  EXPECT_EQ(listeners.of("deep-link-urls").size(), 2u);
  listeners.remove("deep-link-urls", a);
  // Removing a second time finds nothing and changes nothing.
  listeners.remove("deep-link-urls", a);
  ASSERT_EQ(listeners.of("deep-link-urls").size(), 1u);
  EXPECT_EQ(listeners.of("deep-link-urls")[0].handler, 22u);
  // clear keeps the counter, so after identifiers 1 to 3 the next add gets 4.
  listeners.clear();
  EXPECT_TRUE(listeners.of("other").empty());
  // Identifiers from an earlier page load are never handed out again.
  EXPECT_GT(listeners.add("other", 44), c);
}

TEST(EventListeners, ReadsListenAndUnlistenArguments) {
  auto ok = read_listen_args({{"event", "deep-link-urls"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
  ASSERT_TRUE(std::holds_alternative<ListenArgs>(ok));
  EXPECT_EQ(std::get<ListenArgs>(ok).handler, 7u);

  const struct {
    bool listen;
    nlohmann::json args;
    std::string error;
  } refused[] = {
      {true, {{"handler", 1}}, "Invalid argument `event` for command `listen`: the required key is missing"},
      {true, {{"event", "a b"}, {"handler", 1}},
       "Invalid argument `event` for command `listen`: event names may only hold letters, digits, '-', '/', ':' and '_'"},
      {true, {{"event", ""}, {"handler", 1}},
       "Invalid argument `event` for command `listen`: event names may only hold letters, digits, '-', '/', ':' and '_'"},
      {true, {{"event", "e"}, {"target", "Any"}, {"handler", 1}},
       "Invalid argument `target` for command `listen`: expected an object with a text `kind`"},
      {true, {{"event", "e"}, {"handler", -5}},
       "Invalid argument `handler` for command `listen`: expected an unsigned 32-bit integer, got -5"},
      {false, {{"event", "e"}}, "Invalid argument `eventId` for command `unlisten`: the required key is missing"},
      {false, {{"event", 3}, {"eventId", 1}},
       "Invalid argument `event` for command `unlisten`: expected a text, got a number"},
  };
  // Each refused case runs both readers on the same arguments and checks only the one that
  // `listen` selects.
  for (const auto& c : refused) {
    const BridgeError* error = nullptr;
    auto listen = read_listen_args(c.args);
    auto unlisten = read_unlisten_args(c.args);
    error = c.listen ? std::get_if<BridgeError>(&listen) : std::get_if<BridgeError>(&unlisten);
    ASSERT_NE(error, nullptr) << c.args;
    EXPECT_EQ(error->text, c.error);
  }
}

}  // namespace
}  // namespace quorvel
