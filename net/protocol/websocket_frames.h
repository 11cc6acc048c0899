// WebSocket framing (RFC 6455 section 5), as both ends of the room protocol use it: every
// protocol message is one binary message; text messages are refused, since the protocol has
// none.
//
// `FrameReader` reads frames out of a connection's input buffer in place: it checks every rule
// the other side must keep (masking from clients and none from servers, reserved bits, known
// opcodes, minimal length encodings, control frames short and whole, continuations only inside
// a fragmented message), refuses a message over the size limit from its header alone, before
// any of it is stored, and puts fragments together up to that limit. `writeFrameHeader` frames
// what this side sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace net::protocol::ws {

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// Close codes (RFC 6455 section 7.4); a connection the room server ends for a cause of its own
// carries CLOSE_CAUSE_BASE + the DisconnectCause (net/codes.h).
constexpr std::uint16_t CLOSE_NORMAL = 1000;
constexpr std::uint16_t CLOSE_GOING_AWAY = 1001;
constexpr std::uint16_t CLOSE_PROTOCOL_ERROR = 1002;
constexpr std::uint16_t CLOSE_UNSUPPORTED_DATA = 1003;
constexpr std::uint16_t CLOSE_NO_STATUS = 1005;  // never sent: a close frame without a code
constexpr std::uint16_t CLOSE_INVALID_DATA = 1007;
constexpr std::uint16_t CLOSE_TOO_BIG = 1009;
constexpr std::uint16_t CLOSE_CAUSE_BASE = 4000;

constexpr std::size_t MAX_FRAME_HEADER = 14;
constexpr std::size_t MAX_CONTROL_PAYLOAD = 125;

struct FrameEvent {
  enum class Type {
    Message,  // a whole binary message: `payload`
    Ping,     // answer with a pong carrying `payload`
    Pong,
    Close,    // the other side closes: `code` (CLOSE_NO_STATUS when none), `reason`
    Error,    // the other side broke a rule: close with `code`; `reason` says which
  };
  Type type = Type::Message;
  std::span<const std::uint8_t> payload;  // valid until the next call of next()
  std::uint16_t code = 0;
  std::string reason;
};

class FrameReader {
 public:
  // `fromClient`: frames must be masked (a server reading its clients); else they must not.
  FrameReader(bool fromClient, std::size_t maxMessageBytes);

  // Reads the next frame that yields an event from the start of `buffer` (unmasking it in
  // place). Returns the bytes consumed, which may be more than 0 with no event (a fragment
  // stored); `event` is set only when `hasEvent` comes back true. Returns 0 when the buffer
  // holds no whole frame yet, except for an Error, which is found as soon as the header shows
  // it. After an Error or a Close nothing more should be read.
  std::size_t next(std::span<std::uint8_t> buffer, FrameEvent& event, bool& hasEvent);

  std::size_t maxMessageBytes() const { return m_maxMessageBytes; }
  // The largest input a reader needs buffered at once: one whole frame at the size limit.
  std::size_t maxBufferedBytes() const { return m_maxMessageBytes + MAX_FRAME_HEADER; }

 private:
  bool m_fromClient;
  std::size_t m_maxMessageBytes;
  bool m_inMessage = false;  // a fragmented message is being put together
  std::vector<std::uint8_t> m_fragments;
  std::vector<std::uint8_t> m_message;  // the last one put together, handed out by span
};

// Writes a frame header for a payload of `length` bytes into `out`; returns its size. With a
// mask (a client's frames) the caller masks the payload with `applyMask`.
std::size_t writeFrameHeader(std::uint8_t (&out)[MAX_FRAME_HEADER], Opcode opcode, std::uint64_t length,
                             const std::uint8_t* mask = nullptr, bool fin = true);
void applyMask(std::span<std::uint8_t> bytes, const std::uint8_t (&mask)[4]);

// A whole close frame's payload: the code, then the reason (cut to fit a control frame).
std::vector<std::uint8_t> closePayload(std::uint16_t code, const std::string& reason);

// Whether `bytes` is well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace net::protocol::ws
