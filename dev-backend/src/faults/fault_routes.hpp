#pragma once
// The dev endpoints for fault injection, and the interceptor that applies
// the rules to incoming requests.
#include "faults/fault_rules.hpp"
#include "http/server.hpp"

namespace quorvel::devbackend::faults {

// POST /_dev/faults (add a rule), GET /_dev/faults (rules with how often
// each fired), DELETE /_dev/faults (remove all). Rules never match /_dev/.
void registerFaultRoutes(HttpServer& server, FaultRules& rules);

// Applies the first matching rule: waits, then answers with its status or
// drops the connection. True when the request has been dealt with.
bool applyFaults(FaultRules& rules, const Request& req, Response& res);

// Closes the connection a request came on without answering it.
void dropConnection(const Request& req);

}  // namespace quorvel::devbackend::faults
