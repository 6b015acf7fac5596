#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api_error.hpp"
#include "http/http_types.hpp"

namespace quorvel::devbackend {

// Decides, before a request is routed and before its body is read, whether
// it may go on; an error answers it at once (e.g. a missing apikey).
using Gate = std::function<std::optional<ApiError>(const Request&)>;

// The HTTP server with the behaviour every route shares: CORS on every
// answer and preflights answered, one log line per request, a body size
// limit, the gate, and every failure (including unknown routes, oversize
// bodies and handler exceptions) rendered by the one error renderer.
class HttpServer {
 public:
  explicit HttpServer(std::size_t max_body_bytes);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void set_gate(Gate gate);
  // Sees every request but preflights before the gate; returning true means
  // it has answered (or dropped) the request. Used by fault injection.
  void set_interceptor(std::function<bool(const Request&, Response&)> interceptor);

  // Patterns are regular expressions matched against the whole path.
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void put(const std::string& pattern, Handler handler);
  void patch(const std::string& pattern, Handler handler);
  void del(const std::string& pattern, Handler handler);

  // Binds the socket; returns the bound port (useful with port 0).
  // Throws std::runtime_error when the address can't be bound.
  int bind(const std::string& host, int port);
  // Serves until stop(); call after bind().
  void run();
  void stop();

 private:
  std::unique_ptr<httplib::Server> server_;
  Gate gate_;
  std::function<bool(const Request&, Response&)> interceptor_;
};

}  // namespace quorvel::devbackend
