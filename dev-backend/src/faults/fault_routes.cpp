#include "faults/fault_routes.hpp"

#include "http/responses.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quorvel::devbackend::faults {
namespace {

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

}  // namespace

void dropConnection(const Request& req) {
  // The HTTP library doesn't hand out the socket, so find it by its two
  // ports. Shutting it down (rather than closing it) leaves the descriptor
  // to its owner; the client sees the connection end with no answer.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  int highest = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536 ? 65536 : static_cast<int>(limit.rlim_cur);
  for (int fd = 0; fd < highest; ++fd) {
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

bool applyFaults(FaultRules& rules, const Request& req, Response& res) {
  if (req.path.rfind("/_dev/", 0) == 0) return false;
  auto rule = rules.take(req.method, req.path);
  if (!rule) return false;
  if (rule->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule->delayMs));
  if (rule->drop) {
    dropConnection(req);
    res.status = 503;
    res.set_content("{\"message\":\"connection dropped\"}", "application/json");
    return true;
  }
  if (!rule->status) return false;  // a pure delay: the request goes on
  res.status = *rule->status;
  if (rule->retryAfter) res.set_header("Retry-After", *rule->retryAfter);
  // Always a body: an empty error answer would be replaced by the server's own.
  res.set_content(rule->body.empty() ? "{\"message\":\"injected fault\"}" : rule->body, "application/json");
  return true;
}

void registerFaultRoutes(HttpServer& server, FaultRules& rules) {
  server.post("/_dev/faults", [&rules](const Request& req, Response& res) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    auto parsed = ruleFromJson(body);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      respond_json(res, 400, nlohmann::json{{"error", *error}});
      return;
    }
    auto& rule = std::get<FaultRule>(parsed);
    rule.id = rules.add(rule);
    respond_json(res, 201, ruleToJson(rule));
  });
  server.get("/_dev/faults", [&rules](const Request&, Response& res) { respond_json(res, 200, rules.list()); });
  server.del("/_dev/faults", [&rules](const Request&, Response& res) {
    rules.clear();
    respond_no_content(res);
  });
}

}  // namespace quorvel::devbackend::faults
