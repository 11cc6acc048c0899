// For a browser build whose client has no transport of the page's own yet: declares the ENet
// transport, which the client's transport list keeps to desktop builds, so that the browser
// build links it over Emscripten's sockets (net/CMakeLists.txt gives this to that one file).
#pragma once

#include <memory>

#include "net/client/transport.h"

namespace net {
std::unique_ptr<Transport> makeEnetTransport(const TransportOptions& options);
}  // namespace net
