// Sign-up, password sign-in, confirmation mail, the gateway's apikey check,
// CORS and both error formats, against a real server.
#include <gtest/gtest.h>

#include "testing/test_server.hpp"

namespace quorvel::devbackend {
namespace {

using testing::body_json;
using testing::TestServer;
using nlohmann::json;

// Names a dated API version. Errors for requests sent with it use the code/message shape, which is
// what the case tables below read through body["code"].
const httplib::Headers kDated = {{"X-Supabase-Api-Version", "2024-01-01"}};

// Leaves new users unconfirmed, so sign-up answers a user without a session and a confirmation
// mail lands in the outbox.
Config no_autoconfirm() {
  Config c = TestServer::default_config();
  c.autoconfirm = false;
  return c;
}

TEST(AuthHttp, HealthNeedsNoKeyButApiPathsDo) {
  TestServer server;
  // bare_client sends no apikey. Health still answers 200, while each API path below does not.
  auto bare = server.bare_client();
  EXPECT_EQ(bare.Get("/auth/v1/health")->status, 200);

  // A null apikey means the header is left out entirely. Each case must fail on all four paths
  // with 401 and its own message, and the CORS header is present on these errors as well.
  struct Case {
    const char* apikey;
    const char* message;
  } cases[] = {{nullptr, "No API key found in request"}, {"nonsense", "Invalid API key"}};
  for (const auto& c : cases) {
    httplib::Headers headers;
    if (c.apikey) headers.emplace("apikey", c.apikey);
    for (const char* path : {"/auth/v1/user", "/auth/v1/settings", "/rest/v1/profiles", "/functions/v1/ai-chat"}) {
      auto res = bare.Get(path, headers);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 401) << path;
      EXPECT_EQ(body_json(res)["message"], c.message) << path;
      EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    }
  }
  // A user's access token is not a project key.
  auto session = body_json(server.post_json("/auth/v1/signup", {{"email", "k@x.io"}, {"password", "secret1"}}));
  // A valid user access token sent as the apikey is still refused.
  auto res = bare.Get("/auth/v1/settings", {{"apikey", session["access_token"].get<std::string>()}});
  EXPECT_EQ(res->status, 401);
}

// Preflight answers 200 on any path, unknown ones included, echoes the requested header list
// verbatim, and allows all four methods.
TEST(AuthHttp, PreflightEchoesRequestedHeadersOnAnyPath) {
  TestServer server;
  auto bare = server.bare_client();
  for (const char* path : {"/auth/v1/token", "/rest/v1/tasks", "/functions/v1/ai-chat", "/unknown"}) {
    auto res = bare.Options(path, {{"Origin", "quorvel://app"},
                                   {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "authorization, apikey, x-client-info, content-type"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "authorization, apikey, x-client-info, content-type");
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
      EXPECT_NE(res->get_header_value("Access-Control-Allow-Methods").find(method), std::string::npos);
    }
  }
}

// A request naming a later version gets the newer error shape, and the response names the version
// it used. No header, or an older version, gets the legacy shape with a numeric code, error_code
// and msg, and no version header.
TEST(AuthHttp, ErrorFormatFollowsTheRequestedApiVersion) {
  TestServer server;
  const json bad = {{"email", "nobody@x.io"}, {"password", "whatever1"}};
  auto dated = server.post_json("/auth/v1/token?grant_type=password", bad, {{"X-Supabase-Api-Version", "2025-03-04"}});
  EXPECT_EQ(dated->status, 400);
  EXPECT_EQ(dated->get_header_value("X-Supabase-Api-Version"), "2024-01-01");
  EXPECT_EQ(body_json(dated), json({{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}}));

  for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"X-Supabase-Api-Version", "2023-06-01"}}}) {
    auto legacy = server.post_json("/auth/v1/token?grant_type=password", bad, headers);
    EXPECT_FALSE(legacy->has_header("X-Supabase-Api-Version"));
    EXPECT_EQ(body_json(legacy),
              json({{"code", 400}, {"error_code", "invalid_credentials"}, {"msg", "Invalid login credentials"}}));
  }
}

TEST(AuthHttp, SignUpWithAutoconfirmAnswersASession) {
  TestServer server;
  // The address has blanks and capitals, and the answer shows it trimmed and lowercased. Extra
  // members and a 43-character challenge with lowercase method s256 are accepted.
  auto res = server.post_json("/auth/v1/signup", {{"email", "  New.User@Example.com "},
                                                  {"password", "secret1"},
                                                  {"data", json::object()},
                                                  {"gotrue_meta_security", json::object()},
                                                  {"code_challenge", std::string(43, 'c')},
                                                  {"code_challenge_method", "s256"}});
  ASSERT_EQ(res->status, 200) << res->body;
  auto session = body_json(res);
  EXPECT_EQ(session["token_type"], "bearer");
  EXPECT_EQ(session["expires_in"], 3600);
  // expires_at is the test clock's now plus expires_in, so the server takes time from that clock.
  EXPECT_EQ(session["expires_at"], server.clock().now() + 3600);
  EXPECT_FALSE(session["refresh_token"].get<std::string>().empty());
  EXPECT_EQ(session["user"]["email"], "new.user@example.com");
  // The password never appears in the answer.
  EXPECT_EQ(res->body.find("secret1"), std::string::npos);

  // Signing in with the address in a different case finds the same user, as the matching id shows.
  auto again = server.post_json("/auth/v1/token?grant_type=password",
                                {{"email", "NEW.USER@example.com"}, {"password", "secret1"}, {"gotrue_meta_security", json::object()}});
  ASSERT_EQ(again->status, 200);
  EXPECT_EQ(body_json(again)["user"]["id"], session["user"]["id"]);
}

// The first sign-up takes an address, so the first case can differ only in case and still collide.
// Other cases cover a short password (weak), an over-long one, a bad or missing address, a missing
// password, a challenge that is short, has an unknown method or has no method, and an email that
// is not a string.
TEST(AuthHttp, SignUpRejections) {
  TestServer server;
  ASSERT_EQ(server.post_json("/auth/v1/signup", {{"email", "taken@x.io"}, {"password", "secret1"}})->status, 200);
  struct Case {
    json body;
    int status;
    const char* code;
    const char* message;  // nullptr: not checked
  } cases[] = {
      {{{"email", "Taken@X.io"}, {"password", "another1"}}, 422, "user_already_exists", "User already registered"},
      {{{"email", "w@x.io"}, {"password", "12345"}}, 422, "weak_password", nullptr},
      {{{"email", "w@x.io"}, {"password", std::string(73, 'p')}}, 400, "validation_failed", nullptr},
      {{{"email", "not-an-address"}, {"password", "secret1"}}, 400, "validation_failed",
       "Unable to validate email address: invalid format"},
      {{{"password", "secret1"}}, 400, "validation_failed", "Unable to validate email address: invalid format"},
      {{{"email", "w@x.io"}}, 400, "validation_failed", nullptr},
      {{{"email", "w@x.io"}, {"password", "secret1"}, {"code_challenge", "short"}, {"code_challenge_method", "s256"}},
       400, "validation_failed", nullptr},
      {{{"email", "w@x.io"}, {"password", "secret1"}, {"code_challenge", std::string(43, 'c')}, {"code_challenge_method", "md5"}},
       400, "validation_failed", nullptr},
      {{{"email", "w@x.io"}, {"password", "secret1"}, {"code_challenge", std::string(43, 'c')}}, 400, "validation_failed", nullptr},
      {{{"email", 42}, {"password", "secret1"}}, 400, "bad_json", nullptr},
  };
  for (const auto& c : cases) {
    auto res = server.post_json("/auth/v1/signup", c.body, kDated);
    ASSERT_TRUE(res);
    auto body = body_json(res);
    EXPECT_EQ(res->status, c.status) << c.body;
    EXPECT_EQ(body["code"], c.code) << c.body;
    if (c.message) EXPECT_EQ(body["message"], c.message);
  }
  // A three-character password reports "length" as its only reason.
  auto weak = body_json(server.post_json("/auth/v1/signup", {{"email", "w@x.io"}, {"password", "123"}}, kDated));
  EXPECT_EQ(weak["weak_password"]["reasons"], json::array({"length"}));
}

// Bodies that are empty, truncated, not JSON, not an object, carry invalid UTF-8 or have data
// after the object are all refused with bad_json on both endpoints.
TEST(AuthHttp, BodiesThatAreNotJsonObjects) {
  TestServer server;
  auto client = server.client();
  for (const char* body : {"", "{", "not json", "[1,2]", "\"text\"", "{\"email\":\"\xff\xfe\"}", "{\"a\":1}{"}) {
    for (const char* path : {"/auth/v1/signup", "/auth/v1/token?grant_type=password"}) {
      auto res = client.Post(path, kDated, body, "application/json");
      ASSERT_TRUE(res) << path;
      EXPECT_EQ(res->status, 400) << path << " " << body;
      EXPECT_EQ(body_json(res)["code"], "bad_json") << path << " " << body;
    }
  }
}

// With confirmation on, correct credentials of an unconfirmed user give email_not_confirmed. A
// wrong password and an unknown address both give invalid_credentials. A missing password, an
// unknown grant type or no grant type gives validation_failed.
TEST(AuthHttp, PasswordGrantRejections) {
  TestServer server(no_autoconfirm());
  ASSERT_EQ(server.post_json("/auth/v1/signup", {{"email", "pending@x.io"}, {"password", "secret1"}})->status, 200);
  struct Case {
    const char* query;
    json body;
    int status;
    const char* code;
  } cases[] = {
      {"grant_type=password", {{"email", "pending@x.io"}, {"password", "secret1"}}, 400, "email_not_confirmed"},
      {"grant_type=password", {{"email", "pending@x.io"}, {"password", "wrong12"}}, 400, "invalid_credentials"},
      {"grant_type=password", {{"email", "nobody@x.io"}, {"password", "secret1"}}, 400, "invalid_credentials"},
      {"grant_type=password", {{"email", "pending@x.io"}}, 400, "validation_failed"},
      {"grant_type=magic", {{"email", "pending@x.io"}, {"password", "secret1"}}, 400, "validation_failed"},
      {"", {{"email", "pending@x.io"}, {"password", "secret1"}}, 400, "validation_failed"},
  };
  for (const auto& c : cases) {
    auto res = server.post_json(std::string("/auth/v1/token?") + c.query, c.body, kDated);
    EXPECT_EQ(res->status, c.status) << c.query << c.body;
    EXPECT_EQ(body_json(res)["code"], c.code) << c.query << c.body;
  }
  EXPECT_EQ(body_json(server.post_json("/auth/v1/token?grant_type=password",
                                       {{"email", "pending@x.io"}, {"password", "secret1"}}, kDated))["message"],
            "Email not confirmed");
}

TEST(AuthHttp, ConfirmationMailFlow) {
  TestServer server(no_autoconfirm());
  auto res = server.post_json("/auth/v1/signup", {{"email", "Mail@X.io"}, {"password", "secret1"}});
  ASSERT_EQ(res->status, 200);
  auto user = body_json(res);
  // Without autoconfirm, sign-up answers the user object without a session, with a null
  // confirmation time.
  EXPECT_FALSE(user.contains("access_token"));
  EXPECT_EQ(user["email"], "mail@x.io");
  EXPECT_TRUE(user["email_confirmed_at"].is_null());

  auto bare = server.bare_client();
  auto outbox = body_json(bare.Get("/_dev/outbox?format=json"));
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0]["to"], "mail@x.io");
  // The outbox answers JSON through either ?format=json or an Accept header, and the two answers
  // are equal. Otherwise it answers an HTML page.
  EXPECT_EQ(body_json(bare.Get("/_dev/outbox", {{"Accept", "application/json"}})), outbox);
  auto html = bare.Get("/_dev/outbox");
  EXPECT_NE(html->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(html->body.find("mail@x.io"), std::string::npos);

  const std::string link = outbox[0]["link"];
  // Stripping the server URL leaves the path, which the bare client can request without a key.
  const std::string path = link.substr(server.url().size());
  ASSERT_EQ(path.rfind("/auth/v1/verify?", 0), 0u) << link;
  auto verified = bare.Get(path.c_str());
  EXPECT_EQ(verified->status, 200);
  EXPECT_NE(verified->body.find("confirmed"), std::string::npos);
  // The link works once. Reusing it, or using an unknown token, answers 403.
  EXPECT_EQ(bare.Get(path.c_str())->status, 403);  // spent
  EXPECT_EQ(bare.Get("/auth/v1/verify?token=made-up")->status, 403);

  EXPECT_EQ(server.post_json("/auth/v1/token?grant_type=password", {{"email", "mail@x.io"}, {"password", "secret1"}})->status,
            200);
}

TEST(AuthHttp, ConfirmationLinkExpires) {
  TestServer server(no_autoconfirm());
  server.post_json("/auth/v1/signup", {{"email", "late@x.io"}, {"password", "secret1"}});
  auto bare = server.bare_client();
  const std::string link = body_json(bare.Get("/_dev/outbox?format=json"))[0]["link"];
  // Moving the test clock a day and a second past sign-up makes the unused link answer 403.
  server.clock().advance(24 * 3600 + 1);
  EXPECT_EQ(bare.Get(link.substr(server.url().size()).c_str())->status, 403);
}

TEST(AuthHttp, DevEndpointsAreOffUnlessAskedFor) {
  Config c = TestServer::default_config();
  c.dev_endpoints = false;
  TestServer server(c);
  auto bare = server.bare_client();
  // With dev_endpoints off, both dev routes answer 404 as if absent.
  EXPECT_EQ(bare.Get("/_dev/outbox")->status, 404);
  EXPECT_EQ(bare.Post("/_dev/google-auto-approve", R"({"email":"a@b.co"})", "application/json")->status, 404);
}

}  // namespace
}  // namespace quorvel::devbackend
