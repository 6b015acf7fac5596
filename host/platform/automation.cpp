#include "platform/app.h"
#include "platform/host_services.h"

namespace quorvel {

void enable_automation(App&) {}

}  // namespace quorvel
