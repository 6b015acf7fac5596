#pragma once

#include <functional>

#include <httplib.h>

namespace quorvel::devbackend {

using Request = httplib::Request;
using Response = httplib::Response;
using Handler = std::function<void(const Request&, Response&)>;

}  // namespace quorvel::devbackend
