#include "http/server.hpp"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "http/cors.hpp"
#include "http/request_log.hpp"
#include "http/responses.hpp"

namespace quorvel::devbackend {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A connection's requests are handled start to finish on one pool thread,
// so the start time can wait there for the log line.
thread_local const Request* timed_request = nullptr;
thread_local SteadyClock::time_point request_started;

ApiError error_for_status(int status) {
  switch (status) {
    case 404: return errors::not_found();
    case 405: return errors::auth(405, "method_not_allowed", "Method not allowed");
    case 413: return errors::auth(413, "request_too_large", "Request body is too large");
    case 414: return errors::auth(414, "request_too_large", "Request URI is too long");
    case 400: return errors::auth(400, "bad_request", "Bad request");
    default:
      if (status >= 500) return errors::unexpected();
      return errors::auth(status, "request_failed", "Request failed");
  }
}

}  // namespace

HttpServer::HttpServer(std::size_t max_body_bytes) : server_(std::make_unique<httplib::Server>()) {
  server_->set_payload_max_length(max_body_bytes);
  // The library's default, SO_REUSEPORT, lets a second server bind the same
  // port and take half of the connections to another database. Address
  // reuse alone still allows a quick restart over old connections.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Headers and body go out in separate writes; without this, delayed ACKs
  // hold every answer on a kept-alive connection back by about 40 ms.
  server_->set_tcp_nodelay(true);
  server_->set_pre_routing_handler([this](const Request& req, Response& res) {
    timed_request = &req;
    request_started = SteadyClock::now();
    // A request without Content-Length or chunked encoding has no body
    // (browsers send DELETE and PATCH without a body that way), but the
    // HTTP library would wait for the peer to close before routing it. The
    // request object is ours and not const; only the callback's view is.
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
      const_cast<Request&>(req).set_header("Content-Length", "0");
    }
    if (req.method == "OPTIONS") {
      answer_preflight(req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (interceptor_ && interceptor_(req, res)) return httplib::Server::HandlerResponse::Handled;
    if (gate_) {
      if (auto refused = gate_(req)) {
        respond_error(req, res, *refused);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
    // Called for every 4xx/5xx answer; only those without a body of their
    // own (unknown route, oversize body, unparsable request) get one here.
    if (res.body.empty()) respond_error(req, res, error_for_status(res.status));
    return httplib::Server::HandlerResponse::Handled;
  }));
  server_->set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      spdlog::error("unhandled exception on {}: {}", request_log_line(req.method, req.path, 500, 0), e.what());
    } catch (...) {
      spdlog::error("unhandled exception");
    }
    res.body.clear();
    respond_error(req, res, errors::unexpected());
  });
  server_->set_post_routing_handler([](const Request&, Response& res) { add_cors_headers(res); });
  server_->set_logger([](const Request& req, const Response& res) {
    double ms = 0;
    if (timed_request == &req) {
      ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - request_started).count();
    }
    timed_request = nullptr;
    spdlog::info("{}", request_log_line(req.method, req.path, res.status, ms));
  });
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::set_gate(Gate gate) { gate_ = std::move(gate); }
void HttpServer::set_interceptor(std::function<bool(const Request&, Response&)> interceptor) {
  interceptor_ = std::move(interceptor);
}

void HttpServer::get(const std::string& p, Handler h) { server_->Get(p, std::move(h)); }
void HttpServer::post(const std::string& p, Handler h) { server_->Post(p, std::move(h)); }
void HttpServer::put(const std::string& p, Handler h) { server_->Put(p, std::move(h)); }
void HttpServer::patch(const std::string& p, Handler h) { server_->Patch(p, std::move(h)); }
void HttpServer::del(const std::string& p, Handler h) { server_->Delete(p, std::move(h)); }

int HttpServer::bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = server_->bind_to_any_port(host);
    if (bound < 0) bound = 0;
  } else if (!server_->bind_to_port(host, port)) {
    bound = 0;
  }
  if (bound <= 0) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  return bound;
}

void HttpServer::run() { server_->listen_after_bind(); }

void HttpServer::stop() {
  if (server_) server_->stop();
}

}  // namespace quorvel::devbackend
