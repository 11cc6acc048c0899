// Which transport reaches an address.
#include "net/client/transport.h"

#include "net/client/transport_impls.h"

namespace net {

std::unique_ptr<Transport> makeTransport(const std::string& /*address*/, const TransportOptions& options) {
  return makeEnetTransport(options);
}

}  // namespace net
