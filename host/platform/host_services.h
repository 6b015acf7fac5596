#pragma once

namespace quorvel {

class App;

// Registers the host's services on `app`, in start-up order: the URL
// opener, then the deep-link receiver, then the page's own commands.
void register_host_services(App& app);

// Test variant only: lets a WebDriver session drive the window.
void enable_automation(App& app, int& argc, char** argv);

}  // namespace quorvel
