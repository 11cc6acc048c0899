// WebSocket framing; see websocket_frames.h.
#include "net/protocol/websocket_frames.h"

#include <algorithm>
#include <cstring>

namespace net::protocol::ws {
namespace {

// Text (1) counts as known, so that next() can refuse it with its own close code and not as an
// unknown opcode.
bool knownOpcode(std::uint8_t op) {
  return op == 0 || op == 1 || op == 2 || op == 8 || op == 9 || op == 10;
}

// Codes a close frame may carry on the wire (1005, 1006 and 1015 are for reports only).
bool sendableCloseCode(std::uint16_t code) {
  // Besides the three codes above, this refuses 1004, 1016 to 2999, and anything below 1000 or
  // above 4999.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

std::size_t fail(FrameEvent& event, bool& hasEvent, std::uint16_t code, std::string reason, std::size_t consumed) {
  event = {};
  event.type = FrameEvent::Type::Error;
  event.code = code;
  event.reason = std::move(reason);
  hasEvent = true;
  // At least 1, because a result of 0 from next() tells the caller to wait for more bytes.
  return std::max<std::size_t>(consumed, 1);
}

}  // namespace

// fromClient describes the sender of the frames being read, and so whether they must be masked.
FrameReader::FrameReader(bool fromClient, std::size_t maxMessageBytes)
    : m_fromClient(fromClient), m_maxMessageBytes(maxMessageBytes) {}

// Parses one frame at the front of buffer and returns the bytes it used. Zero means the frame is
// incomplete: nothing has been changed, so call again with the same bytes and more. A non-final
// fragment returns its size with hasEvent false. Payloads are unmasked in place, and an event may
// point into buffer, so use it before reusing that memory.
std::size_t FrameReader::next(std::span<std::uint8_t> buffer, FrameEvent& event, bool& hasEvent) {
  hasEvent = false;
  if (buffer.size() < 2) return 0;
  const std::uint8_t b0 = buffer[0], b1 = buffer[1];
  const bool fin = (b0 & 0x80u) != 0;
  const std::uint8_t op = b0 & 0x0fu;
  const bool masked = (b1 & 0x80u) != 0;
  const std::uint8_t length7 = b1 & 0x7fu;
  const std::size_t all = buffer.size();

  // Header errors consume the whole buffer, since the start of the next frame can no longer be
  // relied on.
  if ((b0 & 0x70u) != 0) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "reserved bits set (no extension was agreed)", all);
  if (!knownOpcode(op)) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "unknown opcode " + std::to_string(op), all);
  const bool control = op >= 8;
  if (control && !fin) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "fragmented control frame", all);
  if (control && length7 > MAX_CONTROL_PAYLOAD)
    return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "control frame over 125 bytes", all);
  if (masked != m_fromClient)
    return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, m_fromClient ? "unmasked frame from a client" : "masked frame from the server", all);
  if (op == static_cast<std::uint8_t>(Opcode::Text))
    return fail(event, hasEvent, CLOSE_UNSUPPORTED_DATA, "text frame (the protocol is binary only)", all);
  // This check and the next keep fragments in sequence. Control frames pass both, so a ping may
  // arrive between two fragments without disturbing the message.
  if (op == static_cast<std::uint8_t>(Opcode::Continuation) && !m_inMessage)
    return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "continuation frame outside a fragmented message", all);
  if (op == static_cast<std::uint8_t>(Opcode::Binary) && m_inMessage)
    return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "new message inside a fragmented one", all);

  std::size_t header = 2;
  std::uint64_t length = length7;
  if (length7 == 126) {
    if (all < 4) return 0;
    // Big-endian: the bytes 0x01, 0x00 give 256.
    length = (std::uint64_t{buffer[2]} << 8) | buffer[3];
    if (length < 126) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "length not in its shortest form", all);
    header = 4;
  } else if (length7 == 127) {
    if (all < 10) return 0;
    length = 0;
    for (std::size_t k = 0; k < 8; ++k) length = (length << 8) | buffer[2 + k];
    // This also keeps the sum with m_fragments.size() below from wrapping around.
    if ((length >> 63) != 0) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "length with its top bit set", all);
    if (length <= 0xffffu) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "length not in its shortest form", all);
    header = 10;
  }
  if (!control) {
    // Refused from the header: nothing of an oversized message is ever stored.
    const std::uint64_t total = (op == 0 ? m_fragments.size() : 0) + length;
    // With a limit of 1000 and 600 bytes already gathered, a continuation of 500 makes 1100 and is
    // refused. Passing also bounds length for the casts to size_t further down.
    if (total > m_maxMessageBytes)
      return fail(event, hasEvent, CLOSE_TOO_BIG,
                  "message of " + std::to_string(total) + (op == 0 ? "+" : "") + " bytes over the limit of " +
                      std::to_string(m_maxMessageBytes),
                  all);
  }
  std::uint8_t mask[4] = {0, 0, 0, 0};
  if (masked) {
    if (all < header + 4) return 0;
    std::memcpy(mask, buffer.data() + header, 4);
    header += 4;
  }
  if (all < header + length) return 0;
  const std::span<std::uint8_t> payload = buffer.subspan(header, static_cast<std::size_t>(length));
  // Must wait until the frame is complete: XOR undoes itself, so unmasking a partial frame and
  // parsing it again would mask those bytes once more.
  if (masked) applyMask(payload, mask);
  const std::size_t consumed = header + static_cast<std::size_t>(length);

  event = {};
  switch (static_cast<Opcode>(op)) {
    case Opcode::Binary:
      if (fin) {
        event.type = FrameEvent::Type::Message;
        event.payload = payload;
        hasEvent = true;
      } else {
        m_inMessage = true;
        m_fragments.assign(payload.begin(), payload.end());
      }
      return consumed;
    case Opcode::Continuation:
      m_fragments.insert(m_fragments.end(), payload.begin(), payload.end());
      if (fin) {
        // The swap leaves the finished message in m_message, so the event's payload survives the
        // clear and stays valid until another fragmented message completes.
        m_message.swap(m_fragments);
        m_fragments.clear();
        m_inMessage = false;
        event.type = FrameEvent::Type::Message;
        event.payload = m_message;
        hasEvent = true;
      }
      return consumed;
    case Opcode::Ping:
    case Opcode::Pong:
      event.type = op == static_cast<std::uint8_t>(Opcode::Ping) ? FrameEvent::Type::Ping : FrameEvent::Type::Pong;
      event.payload = payload;
      hasEvent = true;
      return consumed;
    case Opcode::Close: {
      if (payload.size() == 1) return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "close frame of one byte", consumed);
      // An empty close frame is allowed and reported with this code; a single byte is refused
      // above because a code takes two.
      std::uint16_t code = CLOSE_NO_STATUS;
      if (payload.size() >= 2) {
        code = static_cast<std::uint16_t>((payload[0] << 8) | payload[1]);
        if (!sendableCloseCode(code))
          return fail(event, hasEvent, CLOSE_PROTOCOL_ERROR, "close code " + std::to_string(code) + " is not sendable", consumed);
        const auto reason = payload.subspan(2);
        if (!isValidUtf8(reason)) return fail(event, hasEvent, CLOSE_INVALID_DATA, "close reason is not UTF-8", consumed);
        event.reason.assign(reason.begin(), reason.end());
      }
      event.type = FrameEvent::Type::Close;
      event.code = code;
      hasEvent = true;
      return consumed;
    }
    case Opcode::Text: break;  // refused above
  }
  return consumed;
}

// Fills out and returns how many bytes of it to send. The payload itself is untouched: with a mask
// given, the caller must run applyMask over it with the same four bytes.
std::size_t writeFrameHeader(std::uint8_t (&out)[MAX_FRAME_HEADER], Opcode opcode, std::uint64_t length,
                             const std::uint8_t* mask, bool fin) {
  out[0] = static_cast<std::uint8_t>((fin ? 0x80u : 0u) | static_cast<std::uint8_t>(opcode));
  const std::uint8_t maskBit = mask != nullptr ? 0x80u : 0u;
  std::size_t size = 2;
  // Picks the shortest form, the one next() insists on: 125 fits in the second byte, 126 becomes
  // 126, 0, 126, and 65536 takes the eight-byte form.
  if (length < 126) {
    out[1] = static_cast<std::uint8_t>(maskBit | length);
  } else if (length <= 0xffffu) {
    out[1] = static_cast<std::uint8_t>(maskBit | 126u);
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    size = 4;
  } else {
    out[1] = static_cast<std::uint8_t>(maskBit | 127u);
    for (int k = 0; k < 8; ++k) out[2 + k] = static_cast<std::uint8_t>(length >> (8 * (7 - k)));
    size = 10;
  }
  if (mask != nullptr) {
    std::memcpy(out + size, mask, 4);
    size += 4;
  }
  return size;
}

// The mask index restarts at 0 on each call, so a payload has to be passed whole or in pieces
// whose lengths are multiples of four.
void applyMask(std::span<std::uint8_t> bytes, const std::uint8_t (&mask)[4]) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= mask[i & 3u];
}

std::vector<std::uint8_t> closePayload(std::uint16_t code, const std::string& reason) {
  // Two bytes of the control payload go to the code. If the cut falls inside a character, the loop
  // below backs up to its first byte and drops that character entirely.
  std::size_t keep = std::min(reason.size(), MAX_CONTROL_PAYLOAD - 2);
  // Cut at a character boundary, so the reason stays UTF-8.
  while (keep > 0 && keep < reason.size() && (static_cast<std::uint8_t>(reason[keep]) & 0xc0u) == 0x80u) --keep;
  std::vector<std::uint8_t> out(2 + keep);
  out[0] = static_cast<std::uint8_t>(code >> 8);
  out[1] = static_cast<std::uint8_t>(code);
  if (keep > 0) std::memcpy(out.data() + 2, reason.data(), keep);
  return out;
}

// Decodes each sequence and checks the resulting code point; empty input is valid.
bool isValidUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t c = bytes[i];
    if (c < 0x80u) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    // least is the smallest code point that needs this many bytes. It exposes overlong forms: 0xC0
    // 0x80 decodes to 0, below 0x80, and is refused.
    std::uint32_t cp = 0, least = 0;
    if ((c & 0xe0u) == 0xc0u) extra = 1, cp = c & 0x1fu, least = 0x80;
    else if ((c & 0xf0u) == 0xe0u) extra = 2, cp = c & 0x0fu, least = 0x800;
    else if ((c & 0xf8u) == 0xf0u) extra = 3, cp = c & 0x07u, least = 0x10000;
    else return false;
    // Rejects a sequence cut off by the end of the input before its continuation bytes are read.
    if (bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xc0u) != 0x80u) return false;
      cp = (cp << 6) | (bytes[i + k] & 0x3fu);
    }
    if (cp < least || cp > 0x10ffffu || (cp >= 0xd800u && cp <= 0xdfffu)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace net::protocol::ws
