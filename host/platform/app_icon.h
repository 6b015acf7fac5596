#pragma once

#include <string_view>

namespace quorvel {

// Makes the compiled-in application icon the default icon of every window
// (its name is the bundle id). Needs an open display.
void install_app_icon(std::string_view bundle_id);

}  // namespace quorvel
