#include "platform/host_services.h"

#include "platform/app.h"

namespace quorvel {

void register_host_services(App&) {}

}  // namespace quorvel
