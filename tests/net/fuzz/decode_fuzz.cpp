// libFuzzer target for the room protocol's decoders: any bytes a peer may send must decode
// or be rejected, never crash, read out of bounds or hit undefined behaviour; what decodes
// must survive a second round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/protocol/messages.h"
#include "net/protocol/validate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace proto = net::protocol;
  const std::span<const std::uint8_t> bytes(data, size);

  // What decodes must encode to bytes that decode again to the same encoding (tables are
  // re-encoded in key order, so the first encoding may differ from the input).
  const auto fromClient = proto::decodeClientMessage(bytes);
  if (fromClient.ok) {
    const auto once = proto::encode(fromClient.message);
    const auto again = proto::decodeClientMessage(once);
    if (!again.ok || proto::encode(again.message) != once) std::abort();
  }
  const auto fromServer = proto::decodeServerMessage(bytes);
  if (fromServer.ok) {
    const auto once = proto::encode(fromServer.message);
    const auto again = proto::decodeServerMessage(once);
    if (!again.ok || proto::encode(again.message) != once) std::abort();
  }
  std::uint32_t viewId = 0;
  std::size_t offset = 0;
  if (proto::peekStream(bytes, viewId, offset) && offset > size) std::abort();
  proto::isCleanText(std::string_view(reinterpret_cast<const char*>(data), size), 64, true);
  return 0;
}
