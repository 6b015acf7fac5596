/*
 * Test helper that sends requests to a running TestServer as the UI's client would. signUp()
 * registers an account and signs in with its password, giving an id and a token. The table methods
 * build /rest/v1/ targets with headers chosen by method and pass them to send(), which opens a
 * fresh loopback client for each call and copies the reply into an Answer. A connection that ends
 * without a reply gives an Answer with answered left false, not an exception.
 */
#include "testing/table_client.hpp"

#include <stdexcept>

namespace quorvel::devbackend::testing {

// Parses with exceptions off, so a body that isn't JSON doesn't throw.
nlohmann::json Answer::json() const { return nlohmann::json::parse(body, nullptr, false); }

std::string Answer::header(const std::string& name) const {
  auto it = headers.find(name);
  // An absent header reads as an empty string.
  return it == headers.end() ? std::string() : it->second;
}

SignedUp TableClient::signUp(const std::string& email, const std::string& password) {
  auto signup = server_.post_json("/auth/v1/signup", {{"email", email}, {"password", password}});
  // A missing reply and any status other than 200 both throw, naming the email.
  if (!signup || signup->status != 200) throw std::runtime_error("sign-up failed for " + email);
  auto session = body_json(server_.post_json("/auth/v1/token?grant_type=password",
                                             {{"email", email}, {"password", password}}));
  // A sign-in body that is not JSON, or that lacks access_token, also throws here.
  if (!session.contains("access_token")) throw std::runtime_error("sign-in failed for " + email);
  return {session["user"]["id"].get<std::string>(), session["access_token"].get<std::string>()};
}

Answer TableClient::send(const std::string& method, const std::string& target, const std::string& token,
                         const httplib::Headers& extra, const std::string& body) const {
  httplib::Client client("127.0.0.1", server_.port());
  client.set_url_encode(false);  // the targets are already encoded, "+" included
  httplib::Request req;
  req.method = method;
  req.path = target;
  req.headers = {{"apikey", server_.anon_key()},
                 {"Authorization", "Bearer " + (token.empty() ? server_.anon_key() : token)},
                 {"X-Client-Info", "quorvel-tests/0.1.2; runtime=web"}};
  // Extra headers are added alongside the three defaults, not in place of them.
  for (const auto& h : extra) req.headers.insert(h);
  req.body = body;
  auto result = client.send(req);
  Answer answer;
  if (!result) return answer;
  answer.answered = true;
  answer.status = result->status;
  answer.headers = result->headers;
  answer.body = result->body;
  return answer;
}

Answer TableClient::read(const std::string& query, const std::string& token, bool oneRow) const {
  httplib::Headers h{{"Accept-Profile", "public"}};
  // Asks for a single object instead of an array.
  if (oneRow) h.emplace("Accept", "application/vnd.pgrst.object+json");
  return send("GET", "/rest/v1/" + query, token, h);
}

Answer TableClient::insert(const std::string& query, const std::string& token, const nlohmann::json& row,
                           bool returnRow) const {
  httplib::Headers h{{"Content-Profile", "public"}, {"Content-Type", "application/json"}};
  if (returnRow) {
    h.emplace("Accept", "application/vnd.pgrst.object+json");
    // Without these two headers the insert's answer carries no row, and the caller cannot read the
    // new id from it.
    h.emplace("Prefer", "return=representation");
  }
  return send("POST", "/rest/v1/" + query, token, h, row.dump());
}

Answer TableClient::update(const std::string& query, const std::string& token, const nlohmann::json& changes) const {
  return send("PATCH", "/rest/v1/" + query, token,
              {{"Content-Profile", "public"}, {"Content-Type", "application/json"}}, changes.dump());
}

Answer TableClient::remove(const std::string& query, const std::string& token) const {
  return send("DELETE", "/rest/v1/" + query, token, {{"Content-Profile", "public"}, {"Content-Type", "application/json"}});
}

Answer TableClient::aiChat(const std::string& token, const nlohmann::json& body) const {
  return send("POST", "/functions/v1/ai-chat", token, {{"Content-Type", "application/json"}}, body.dump());
}

}  // namespace quorvel::devbackend::testing
