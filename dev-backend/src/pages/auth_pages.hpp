#pragma once

#include <string>
#include <vector>

#include "http/url.hpp"
#include "store/auth_store.hpp"

namespace quorvel::devbackend {

// The pages a browser opens. Every value from outside is escaped for the
// context it lands in.

// The simulated provider's consent page: "Continue as" an address, or Cancel.
std::string consent_page(const std::string& state, const std::string& redirect_to,
                         const std::string& email = "", const std::string& error = "");
std::string message_page(const std::string& title, const std::string& text);

// The website's sign-in callback page. With target=desktop it sends the
// browser on to quorvel://auth-callback with the code, error and
// error_description it received (re-encoded), by script and by meta
// refresh, and shows an "Open Quorvel" link.
std::string callback_page(const QueryParams& params);
// The deep link that page opens; none without target=desktop.
std::optional<std::string> callback_deep_link(const QueryParams& params);

std::string outbox_page(const std::vector<auth_store::Mail>& mail);

}  // namespace quorvel::devbackend
