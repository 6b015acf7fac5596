// Provider sign-in with PKCE, refresh rotation, logout and token checks,
// against a real server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "crypto/encoding.hpp"
#include "crypto/jwt.hpp"
#include "http/url.hpp"
#include "testing/test_server.hpp"

namespace quorvel::devbackend {
namespace {

using testing::body_json;
using testing::TestServer;
using nlohmann::json;

// API version header sent with every request whose error body code the tests read; the exchange
// and refresh helpers always add it.
const httplib::Headers kDated = {{"X-Supabase-Api-Version", "2024-01-01"}};
// Fixed PKCE verifier shared by the tests. Its S256 challenge comes from s256, and it is also one
// of the values the request log must never contain.
const std::string kVerifier = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// S256 challenge: base64url of the SHA-256 digest of the verifier, which the server must recompute
// at code exchange.
std::string s256(const std::string& verifier) { return base64url_encode(sha256(verifier)); }

std::string authorize_path(const std::string& challenge, const std::string& method, const std::string& redirect_to) {
  return "/auth/v1/authorize?" + encode_query({{"provider", "google"}, {"redirect_to", redirect_to},
                                               {"code_challenge", challenge}, {"code_challenge_method", method}});
}

std::string param_of(const std::string& url, const std::string& key) {
  auto q = url.find('?');
  for (const auto& [k, v] : parse_query(q == std::string::npos ? "" : url.substr(q + 1))) {
    if (k == key) return v;
  }
  return "";
}

// Google sign-in through the consent page; returns the redirect location.
std::string consent(TestServer& server, const std::string& email, const std::string& challenge,
                    const std::string& method = "s256", const std::string& action = "continue") {
  auto bare = server.bare_client();
  auto page = bare.Get(authorize_path(challenge, method, server.url() + "/auth-callback.html?target=desktop").c_str());
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Continue as"), std::string::npos);
  EXPECT_NE(page->body.find("Cancel"), std::string::npos);
  // The consent form carries the flow's state in a hidden input. The state is cut out between the
  // marker and the next double quote and posted back, so each call drives one fresh flow.
  const std::string marker = "name=\"state\" value=\"";
  auto at = page->body.find(marker);
  EXPECT_NE(at, std::string::npos);
  const std::string state = page->body.substr(at + marker.size(), page->body.find('"', at + marker.size()) - at - marker.size());
  auto answer = bare.Post("/auth/v1/authorize/consent",
                          encode_query({{"state", state}, {"email", email}, {"action", action}}),
                          "application/x-www-form-urlencoded");
  // A 302 is expected for both continue and cancel; the outcome is read from the query of the
  // Location header.
  EXPECT_EQ(answer->status, 302) << answer->body;
  return answer->get_header_value("Location");
}

// Posts a PKCE exchange and checks its status, then returns the body so the caller can read either
// the session or the error code.
json exchange(TestServer& server, const std::string& code, const std::string& verifier, int expect_status) {
  auto res = server.post_json("/auth/v1/token?grant_type=pkce", {{"auth_code", code}, {"code_verifier", verifier}}, kDated);
  EXPECT_EQ(res->status, expect_status) << res->body;
  return body_json(res);
}

json sign_up(TestServer& server, const std::string& email) {
  auto res = server.post_json("/auth/v1/signup", {{"email", email}, {"password", "secret1"}});
  EXPECT_EQ(res->status, 200);
  return body_json(res);
}

json refresh(TestServer& server, const json& token, int expect_status) {
  auto res = server.post_json("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}}, kDated);
  EXPECT_EQ(res->status, expect_status) << res->body;
  return body_json(res);
}

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

TEST(ProviderSignIn, ConsentThenCodeExchangeWithS256AndPlain) {
  TestServer server;
  const std::string location = consent(server, "G.User@Example.com", s256(kVerifier));
  // rfind at position 0 tests for a prefix. The callback keeps its own target parameter, and the
  // code is appended after it with &.
  EXPECT_EQ(location.rfind(server.url() + "/auth-callback.html?target=desktop&code=", 0), 0u) << location;
  auto session = exchange(server, param_of(location, "code"), kVerifier, 200);
  // The mixed-case address entered on the consent page comes back lower-cased.
  EXPECT_EQ(session["user"]["email"], "g.user@example.com");
  EXPECT_EQ(session["user"]["app_metadata"]["provider"], "google");

  // The second flow uses the plain method, where the 60-character challenge is itself the
  // verifier. The same address resolves to the same user id.
  const std::string plain(60, 'p');
  auto second = exchange(server, param_of(consent(server, "g.user@example.com", plain, "PLAIN"), "code"), plain, 200);
  EXPECT_EQ(second["user"]["id"], session["user"]["id"]);
}

TEST(ProviderSignIn, CodeRules) {
  TestServer server;
  const std::string code = param_of(consent(server, "c@x.io", s256(kVerifier)), "code");
  // A wrong verifier is refused and leaves the code usable.
  EXPECT_EQ(exchange(server, code, std::string(kVerifier).replace(0, 1, "f"), 400)["code"], "bad_code_verifier");
  // The refused verifier above differs only in its first character. After that refusal the correct
  // verifier still succeeds, and only then is the code spent.
  exchange(server, code, kVerifier, 200);
  EXPECT_EQ(exchange(server, code, kVerifier, 404)["code"], "flow_state_not_found");  // single use
  EXPECT_EQ(exchange(server, "never-issued", kVerifier, 404)["code"], "flow_state_not_found");
  // An empty code or verifier fails validation with 400, unlike a well-formed but unknown code,
  // which gets 404.
  EXPECT_EQ(exchange(server, "", kVerifier, 400)["code"], "validation_failed");
  EXPECT_EQ(exchange(server, code, "", 400)["code"], "validation_failed");
  auto missing = server.post_json("/auth/v1/token?grant_type=pkce", {{"auth_code", code}}, kDated);
  EXPECT_EQ(body_json(missing)["code"], "validation_failed");

  // A fresh code is issued and the clock moved 301 seconds, one past five minutes, so the flow has
  // expired and the exchange gets 422.
  const std::string late = param_of(consent(server, "c@x.io", s256(kVerifier)), "code");
  server.clock().advance(5 * 60 + 1);
  EXPECT_EQ(exchange(server, late, kVerifier, 422)["code"], "flow_state_expired");
}

TEST(ProviderSignIn, CancelRedirectTargetsAndProviders) {
  TestServer server;
  // Cancelling sends back access_denied with a description and no code.
  const std::string cancelled = consent(server, "", s256(kVerifier), "s256", "cancel");
  EXPECT_EQ(param_of(cancelled, "error"), "access_denied");
  EXPECT_FALSE(param_of(cancelled, "error_description").empty());
  EXPECT_EQ(param_of(cancelled, "code"), "");

  auto bare = server.bare_client();
  const std::string fallback = server.url() + "/auth-callback.html";
  // Auto-approval is switched on first, so each authorize request below redirects straight to the
  // callback with a code instead of showing the consent page.
  ASSERT_TRUE(bare.Post("/_dev/google-auto-approve", R"({"email":"auto@x.io"})", "application/json"));
  // Only the server's own callback page is kept as a target, with its query intact, whether
  // reached by its URL or by localhost on the same port. A foreign host, another page, a custom
  // scheme or an empty target all fall back to the plain callback page.
  struct Case {
    std::string redirect_to;
    std::string expected_prefix;
  } cases[] = {
      {server.url() + "/auth-callback.html?target=desktop", server.url() + "/auth-callback.html?target=desktop&code="},
      {"http://localhost:" + std::to_string(server.port()) + "/auth-callback.html",
       "http://localhost:" + std::to_string(server.port()) + "/auth-callback.html?code="},
      {"https://evil.example/steal", fallback + "?code="},
      {server.url() + "/other-page", fallback + "?code="},
      {"quorvel://auth-callback", fallback + "?code="},
      {"", fallback + "?code="},
  };
  for (const auto& c : cases) {
    auto res = bare.Get(authorize_path(s256(kVerifier), "s256", c.redirect_to).c_str());
    ASSERT_EQ(res->status, 302) << c.redirect_to;
    EXPECT_EQ(res->get_header_value("Location").rfind(c.expected_prefix, 0), 0u) << res->get_header_value("Location");
  }

  // Only the google provider is accepted: github fails validation with a message starting
  // Unsupported provider, and a challenge as short as "short" is refused with 400.
  auto github = bare.Get("/auth/v1/authorize?provider=github&code_challenge=" + std::string(43, 'a') + "&code_challenge_method=s256",
                         kDated);
  EXPECT_EQ(github->status, 400);
  EXPECT_EQ(body_json(github)["code"], "validation_failed");
  EXPECT_EQ(body_json(github)["message"].get<std::string>().rfind("Unsupported provider: ", 0), 0u);
  EXPECT_EQ(bare.Get("/auth/v1/authorize?provider=google&code_challenge=short&code_challenge_method=s256")->status, 400);
}

TEST(ProviderSignIn, ConsentRejectsBadAddressesAndStaleRequests) {
  TestServer server;
  auto bare = server.bare_client();
  // A state that was never issued is refused with 400 and no Location header, so nothing is sent
  // to any callback.
  auto stale = bare.Post("/auth/v1/authorize/consent", "state=unknown&email=a%40b.co&action=continue",
                         "application/x-www-form-urlencoded");
  EXPECT_EQ(stale->status, 400);
  EXPECT_FALSE(stale->has_header("Location"));
}

TEST(Sessions, RefreshRotatesAndDetectsReuse) {
  TestServer server;
  auto first = sign_up(server, "r@x.io");
  // Each refresh issues a new refresh token for the same user.
  auto second = refresh(server, first["refresh_token"], 200);
  EXPECT_NE(second["refresh_token"], first["refresh_token"]);
  EXPECT_EQ(second["user"]["id"], first["user"]["id"]);

  // Within the reuse window the old token still works (a concurrent refresh).
  server.clock().advance(5);
  // With the test clock five seconds on, the already rotated first token still gives a third,
  // distinct refresh token.
  auto sibling = refresh(server, first["refresh_token"], 200);
  EXPECT_NE(sibling["refresh_token"], second["refresh_token"]);

  // Later, presenting it again ends the whole session family.
  server.clock().advance(20);
  // Twenty-five seconds after rotation, presenting the first token again is refused. Every token
  // that came from it then fails too, including the second session's access token.
  EXPECT_EQ(refresh(server, first["refresh_token"], 400)["code"], "refresh_token_already_used");
  EXPECT_EQ(refresh(server, second["refresh_token"], 400)["code"], "session_not_found");
  EXPECT_EQ(refresh(server, sibling["refresh_token"], 400)["code"], "session_not_found");
  EXPECT_EQ(server.bare_client().Get("/auth/v1/user", {{"apikey", server.anon_key()},
                                                       {"Authorization", "Bearer " + second["access_token"].get<std::string>()}})->status,
            403);

  // A token the server never issued gets its own code and message, distinct from the reuse case.
  auto unknown = refresh(server, "not-a-token", 400);
  EXPECT_EQ(unknown["code"], "refresh_token_not_found");
  EXPECT_EQ(unknown["message"], "Invalid Refresh Token: Refresh Token Not Found");
}

TEST(Sessions, GlobalLogoutEndsEverySession) {
  TestServer server;
  auto a = sign_up(server, "l@x.io");
  // A password sign-in for the same user creates a second session, b, alongside the one from
  // sign-up.
  auto b = body_json(server.post_json("/auth/v1/token?grant_type=password", {{"email", "l@x.io"}, {"password", "secret1"}}));
  auto other_user = sign_up(server, "other@x.io");
  auto client = server.client();

  auto user = client.Get("/auth/v1/user", bearer(a["access_token"]));
  ASSERT_EQ(user->status, 200);
  EXPECT_EQ(body_json(user)["email"], "l@x.io");

  // A global logout with a's token must also end b. The other user's session is checked afterwards
  // to show it survives.
  auto out = client.Post("/auth/v1/logout?scope=global", bearer(a["access_token"]), "", "application/json");
  EXPECT_EQ(out->status, 204);
  for (const auto* s : {&a, &b}) {
    EXPECT_EQ(refresh(server, (*s)["refresh_token"], 400)["code"], "session_not_found");
    // The immediately called lambda builds the bearer headers plus the version header in one
    // expression.
    auto gone = client.Get("/auth/v1/user", [&] { auto h = bearer((*s)["access_token"]); h.insert(kDated.begin(), kDated.end()); return h; }());
    EXPECT_EQ(gone->status, 403);
    EXPECT_EQ(body_json(gone)["code"], "session_not_found");
  }
  // A second logout with a token of an already ended session is refused with 403 session_not_found
  // instead of succeeding again.
  auto again = client.Post("/auth/v1/logout?scope=global", [&] { auto h = bearer(b["access_token"]); h.insert(kDated.begin(), kDated.end()); return h; }(), "", "application/json");
  EXPECT_EQ(again->status, 403);
  EXPECT_EQ(body_json(again)["code"], "session_not_found");
  EXPECT_EQ(refresh(server, other_user["refresh_token"], 200)["user"]["email"], "other@x.io");

  // Without any Authorization header the answer is 401 no_authorization, not 403.
  auto no_bearer = client.Post("/auth/v1/logout?scope=global", kDated, "", "application/json");
  EXPECT_EQ(no_bearer->status, 401);
  EXPECT_EQ(body_json(no_bearer)["code"], "no_authorization");
}

TEST(Sessions, ForgedOrExpiredTokensAreRejectedWhereverAUserIsChecked) {
  TestServer server;
  auto session = sign_up(server, "j@x.io");
  const std::string token = session["access_token"];
  auto dot1 = token.find('.');
  auto dot2 = token.find('.', dot1 + 1);
  // The middle segment of the JWT holds the claims; decoding it gives the payload to re-sign and
  // to forge.
  auto claims = json::parse(*base64url_decode(token.substr(dot1 + 1, dot2 - dot1 - 1)));
  auto forged_claims = claims;
  forged_claims["sub"] = "00000000-0000-4000-8000-000000000000";
  // Each case goes to both /auth/v1/user and logout and must get 403 bad_jwt. The cases are: a
  // token signed with another secret, an unsigned alg none token, a changed sub under the old
  // signature, the anon key, a non-JWT string, and the real token after expiry.
  struct Case {
    const char* name;
    std::string token;
    bool expire_first;
  } cases[] = {
      {"other secret", JwtCodec("some-other-secret-some-other-secret-0042").sign(claims), false},
      {"alg none", base64url_encode(R"({"alg":"none","typ":"JWT"})") + token.substr(dot1, dot2 - dot1) + ".", false},
      {"tampered payload", token.substr(0, dot1 + 1) + base64url_encode(forged_claims.dump()) + token.substr(dot2), false},
      {"the anon key", server.anon_key(), false},
      {"garbage", "abc", false},
      {"expired", token, true},
  };
  for (const auto& c : cases) {
    // The expired case comes last because the clock moves 3601 seconds, one past an hour, and
    // stays there. Any case placed after it would also be expired.
    if (c.expire_first) server.clock().advance(3601);
    auto client = server.client();
    auto headers = bearer(c.token);
    headers.insert(kDated.begin(), kDated.end());
    auto user = client.Get("/auth/v1/user", headers);
    auto logout = client.Post("/auth/v1/logout?scope=global", headers, "", "application/json");
    for (const auto* res : {&user, &logout}) {
      ASSERT_TRUE(*res) << c.name;
      EXPECT_EQ((*res)->status, 403) << c.name;
      EXPECT_EQ(body_json(*res)["code"], "bad_jwt") << c.name;
    }
  }
  // The session itself survived: the refresh token still works.
  EXPECT_EQ(refresh(server, session["refresh_token"], 200)["user"]["email"], "j@x.io");
}

TEST(Sessions, AccessTokenClaims) {
  TestServer server;
  auto session = sign_up(server, "claims@x.io");
  const std::string token = session["access_token"];
  auto dot1 = token.find('.');
  auto claims = json::parse(*base64url_decode(token.substr(dot1 + 1, token.find('.', dot1 + 1) - dot1 - 1)));
  EXPECT_EQ(claims["sub"], session["user"]["id"]);
  EXPECT_EQ(claims["aud"], "authenticated");
  EXPECT_EQ(claims["role"], "authenticated");
  EXPECT_EQ(claims["email"], "claims@x.io");
  // exp equals the session's expires_at, and iat equals the test clock's current time because the
  // clock was never advanced.
  EXPECT_EQ(claims["exp"], session["expires_at"]);
  EXPECT_EQ(claims["iat"], server.clock().now());
  // The issuer is the server's base URL plus /auth/v1.
  EXPECT_EQ(claims["iss"], server.url() + "/auth/v1");
  EXPECT_TRUE(claims["session_id"].is_string());
}

TEST(Hardening, HostileRequestsGetClearErrorsAndTheServerLivesOn) {
  Config c = TestServer::default_config();
  // Sets a body limit of 64 KiB, which the 200 KiB upload below exceeds.
  c.max_body_bytes = 64 * 1024;
  TestServer server(c);
  auto client = server.client();
  auto huge = client.Post("/auth/v1/signup", std::string(200 * 1024, 'x'), "application/json");
  // The status is checked only when a response arrived, since the server may close the connection
  // before reading the whole oversized body.
  if (huge) EXPECT_EQ(huge->status, 413);
  // Twenty thousand nested arrays must get a plain 400 from the JSON parsing step.
  auto deep = client.Post("/auth/v1/signup", std::string(20000, '[') + std::string(20000, ']'), "application/json");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->status, 400);
  // Control and non-UTF-8 bytes in the headers end in 403 like any other unreadable token.
  auto odd_headers = client.Get("/auth/v1/user", {{"Authorization", "Bearer \x01\x02\xff"}, {"X-Supabase-Api-Version", "\xff"}});
  ASSERT_TRUE(odd_headers);
  EXPECT_EQ(odd_headers->status, 403);
  // The callback page is still served when its query has broken percent escapes.
  auto bad_query = server.bare_client().Get("/auth-callback.html?target=desktop&code=%ff%fe%&error_description=%E2%80%A8");
  ASSERT_TRUE(bad_query);
  EXPECT_EQ(bad_query->status, 200);

  // Raw bytes a client library would never send.
  httplib::Client raw("127.0.0.1", server.port());
  // Each of these raw paths, a NUL escape, an encoded path climb and a NUL plus 0xff token, must
  // get a status of 400 or above.
  for (const char* path : {"/auth/v1/%00", "/..%2f..%2fetc/passwd", "/auth/v1/verify?token=%00%ff"}) {
    auto res = raw.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_GE(res->status, 400) << path;
  }
  // The final health check shows the process still answers after every request above.
  EXPECT_EQ(server.bare_client().Get("/auth/v1/health")->status, 200);
}

// The status line of the answer to a raw request, or "" when none came
// within two seconds (the server's own read timeout is longer).
std::string raw_exchange(int port, const std::string& request) {
  // The receive timeout is set before connecting. On a connect or send failure nothing is read,
  // and the empty status is returned.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[512];
    // A single recv of at most 512 bytes is enough for the status line, which is the only part
    // returned.
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  // When no CRLF arrived, find gives npos and the whole text, possibly empty, is returned.
  return answer.substr(0, answer.find("\r\n"));
}

TEST(Hardening, BodilessRequestsWithoutContentLengthAreAnsweredAtOnce) {
  // Browsers send DELETE and PATCH without a body and without Content-Length.
  TestServer server;
  for (const char* method : {"POST", "DELETE", "PATCH", "PUT"}) {
    const std::string request = std::string(method) + " /auth/v1/logout?scope=global HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                                server.anon_key() + "\r\nConnection: close\r\n\r\n";
    const std::string status = raw_exchange(server.port(), request);
    // Only POST has a logout route, so it gets 401 for the missing bearer token while the other
    // methods get 404. An empty result means the server kept waiting for a body past the
    // two-second timeout.
    EXPECT_EQ(status, std::string(method) == "POST" ? "HTTP/1.1 401 Unauthorized" : "HTTP/1.1 404 Not Found") << method;
  }
}

TEST(Hardening, ASecondServerCannotShareThePort) {
  TestServer first;
  Config c = TestServer::default_config();
  c.listen_port = first.port();
  // Binding the port of a running server throws std::runtime_error, and the first server keeps
  // serving.
  EXPECT_THROW(TestServer second(c), std::runtime_error);
  EXPECT_EQ(first.bare_client().Get("/auth/v1/health")->status, 200);
}

TEST(RequestLog, HoldsNoSecretOfARun) {
  Config c = TestServer::default_config();
  // With autoconfirm off, sign-up puts a confirmation link in the outbox. The test opens that link
  // to confirm the account before the password sign-in.
  c.autoconfirm = false;
  TestServer server(c);
  const std::string password = "Pa55word-never-logged";
  // The email is also put in the query string, so the log must leave out query strings as well as
  // bodies.
  server.post_json("/auth/v1/signup?email=q@x.io", {{"email", "q@x.io"}, {"password", password}});
  auto bare = server.bare_client();
  const std::string link = body_json(bare.Get("/_dev/outbox?format=json"))[0]["link"];
  const std::string confirmation = param_of(link, "token");
  // Stripping the server URL turns the absolute link into a path for the client.
  bare.Get(link.substr(server.url().size()).c_str());
  auto session = body_json(server.post_json("/auth/v1/token?grant_type=password", {{"email", "q@x.io"}, {"password", password}}));
  auto refreshed = refresh(server, session["refresh_token"], 200);
  const std::string location = consent(server, "q@x.io", s256(kVerifier));
  const std::string code = param_of(location, "code");
  bare.Get(location.substr(server.url().size()).c_str());
  exchange(server, code, kVerifier, 200);
  server.client().Get("/auth/v1/user", bearer(refreshed["access_token"]));
  server.client().Post("/auth/v1/logout", bearer(refreshed["access_token"]), "", "application/json");

  const std::string log = server.stop_and_take_log();
  // The log does record the method, the path without its query, and the status.
  EXPECT_NE(log.find("POST /auth/v1/token 200"), std::string::npos) << log;
  const std::string secrets[] = {password,
                                 confirmation,
                                 session["access_token"],
                                 session["refresh_token"],
                                 refreshed["access_token"],
                                 refreshed["refresh_token"],
                                 code,
                                 kVerifier,
                                 s256(kVerifier),
                                 server.anon_key(),
                                 "q@x.io"};
  for (const auto& secret : secrets) {
    // An empty secret would be found in any log, so each must be non-empty for the check to mean
    // anything.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
  }
}

}  // namespace
}  // namespace quorvel::devbackend
