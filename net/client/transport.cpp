// Which transport reaches an address.
#include "net/client/transport.h"

#include "net/client/transport_impls.h"

namespace net {

std::unique_ptr<Transport> makeTransport(const std::string& address, const TransportOptions& options) {
#ifdef __EMSCRIPTEN__
  // A browser sends no UDP: every server is reached by WebSocket.
  (void)address;
  return makeWebSocketTransport(options);
#else
  if (address.rfind("ws://", 0) == 0) return makeWebSocketTransport(options);
  return makeEnetTransport(options);
#endif
}

}  // namespace net
