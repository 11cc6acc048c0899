// The transports the client library is built with (internal to net/client).
#pragma once

#include <memory>

#include "net/client/transport.h"

namespace net {

// Every protocol message as one binary WebSocket message (transport_websocket.cpp natively,
// transport_websocket_web.cpp in a browser).
std::unique_ptr<Transport> makeWebSocketTransport(const TransportOptions& options);

#ifndef __EMSCRIPTEN__
// ENet connections and the stream port's datagrams on one UDP socket (transport_enet.cpp).
std::unique_ptr<Transport> makeEnetTransport(const TransportOptions& options);
#endif

}  // namespace net
