// Writing, reading and authenticating the stream port's datagrams (layouts in datagram.h),
// into and out of caller-owned buffers: nothing here allocates, since the server runs it for
// every state.
#include "net/protocol/datagram.h"

#include <cstring>

#if PUTT_HAVE_SODIUM
#include <sodium.h>
#else
#include <random>
#endif

namespace net::protocol {

namespace {

// Builds and parses datagrams through two small cursors over the caller's buffer, one writing and
// one reading, and keeps the window of counters already taken. Both cursors latch their first
// failure, so callers chain field after field and test once at the end. A writer puts its fields
// in wire order and seals last, because the tag covers everything before it. A receiver parses the
// layout first, finds the key, checks the tag over the same bytes, and uses the window to refuse
// repeats. A parsed state is a view into the input, so that buffer must outlive it.
class Out {
 public:
  explicit Out(std::span<std::uint8_t> to) : m_to(to) {}
  void u8(std::uint8_t v) { put(&v, 1); }
  void u16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    put(b, 2);
  }
  void u32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    put(b, 4);
  }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. A 32-bit value takes at most five bytes.
  void varint(std::uint32_t v) {
    while (v >= 0x80u) {
      u8(static_cast<std::uint8_t>((v & 0x7fu) | 0x80u));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void bytes(std::span<const std::uint8_t> b) { put(b.data(), b.size()); }
  // Appends the tag of everything written so far; the datagram's length when it all fitted.
  std::size_t seal(const StreamKey& key, DatagramType type, std::uint32_t counter);

 private:
  void put(const std::uint8_t* b, std::size_t n) {
    // m_pos never passes the end, so the subtraction cannot wrap. Once a field does not fit, later
    // ones are dropped too, even if they would fit, so no datagram with a gap gets sealed.
    if (!m_ok || m_to.size() - m_pos < n) {
      m_ok = false;
      return;
    }
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0) std::memcpy(m_to.data() + m_pos, b, n);
    m_pos += n;
  }
  std::span<std::uint8_t> m_to;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

class In {
 public:
  explicit In(std::span<const std::uint8_t> from) : m_from(from) {}
  std::uint8_t u8() { return need(1) ? m_from[m_pos++] : 0; }
  std::uint16_t u16() {
    if (!need(2)) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(m_from[m_pos] | (m_from[m_pos + 1] << 8));
    m_pos += 2;
    return v;
  }
  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | m_from[m_pos + static_cast<std::size_t>(k)];
    m_pos += 4;
    return v;
  }
  std::uint64_t u64() {
    // The low half is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated; two reads in one expression could swap the halves.
    const std::uint64_t low = u32();
    return low | (static_cast<std::uint64_t>(u32()) << 32);
  }
  std::uint32_t varint() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const std::uint8_t byte = u8();
      // The fifth byte has room for only the top 4 bits of 32. Testing 0xf0 refuses both a value
      // that would overflow and a continuation bit asking for a sixth byte.
      if (!m_ok || (shift == 28 && (byte & 0xf0u) != 0)) {
        m_ok = false;
        return 0;
      }
      v |= static_cast<std::uint32_t>(byte & 0x7fu) << shift;
      if ((byte & 0x80u) == 0) return v;
    }
    m_ok = false;
    return 0;
  }
  // Everything up to the tag at the end.
  std::span<const std::uint8_t> restBeforeTag() {
    // Without room for the tag the length below would wrap to a huge number. Exactly 16 bytes left
    // is fine and gives an empty state.
    if (!need(DATAGRAM_TAG_BYTES)) return {};
    auto r = m_from.subspan(m_pos, m_from.size() - m_pos - DATAGRAM_TAG_BYTES);
    m_pos = m_from.size() - DATAGRAM_TAG_BYTES;
    return r;
  }
  bool ok() const { return m_ok; }
  bool onlyTagLeft() const { return m_from.size() - m_pos == DATAGRAM_TAG_BYTES; }

 private:
  bool need(std::size_t n) {
    // A failed read leaves m_pos where it was and returns zero to the caller, so parsing can go on
    // without reading past the end.
    if (!m_ok || m_from.size() - m_pos < n) m_ok = false;
    return m_ok;
  }
  std::span<const std::uint8_t> m_from;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

#if PUTT_HAVE_SODIUM
constexpr std::size_t NONCE_BYTES = crypto_aead_chacha20poly1305_IETF_NPUBBYTES;

// The nonce of a datagram: who sent it and its counter. Each direction of a session counts on
// its own, so no nonce is used twice under one key.
void makeNonce(std::uint8_t (&nonce)[NONCE_BYTES], DatagramType type, std::uint32_t counter) {
  std::memset(nonce, 0, sizeof nonce);
  // Both directions use one key and each counts from 0, so this first byte is what keeps their
  // nonces apart. The reader must rebuild the same nonce from the parsed type and counter.
  const bool fromServer = type == DatagramType::Answer || type == DatagramType::Relay;
  nonce[0] = fromServer ? 1 : 0;
  for (int k = 0; k < 4; ++k) nonce[4 + k] = static_cast<std::uint8_t>(counter >> (8 * k));
}
#endif

std::size_t Out::seal(const StreamKey& key, DatagramType type, std::uint32_t counter) {
  if (!m_ok || m_to.size() - m_pos < DATAGRAM_TAG_BYTES) return 0;
#if PUTT_HAVE_SODIUM
  std::uint8_t nonce[NONCE_BYTES];
  makeNonce(nonce, type, counter);
  // The whole datagram is the additional data; nothing is enciphered (libsodium wants its
  // pointers valid even for no bytes).
  std::uint8_t nothing = 0;
  // The tag lands directly behind the m_pos bytes it covers, so type, index, counter and view id
  // are protected along with the state.
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(&nothing, m_to.data() + m_pos, nullptr, &nothing, 0, m_to.data(),
                                                     m_pos, nullptr, nonce, key.data());
  m_pos += DATAGRAM_TAG_BYTES;
  return m_pos;
#else
  (void)key, (void)type, (void)counter;
  return 0;  // nothing can be sealed, so nothing is sent
#endif
}

#if PUTT_HAVE_SODIUM
// libsodium picks its fastest code for this processor once, before the first use.
const bool sodiumReady = sodium_init() >= 0;
#endif

}  // namespace

StreamKey newStreamKey() {
  StreamKey key{};
#if PUTT_HAVE_SODIUM
  if (sodiumReady) crypto_aead_chacha20poly1305_ietf_keygen(key.data());
#else
  std::random_device device;
  for (std::uint8_t& byte : key) byte = static_cast<std::uint8_t>(device());
#endif
  return key;
}

std::uint64_t newChallenge() {
  // Starting at zero makes the loop run at least once, and a zero draw is repeated because a Hello
  // uses echo 0 to say it has no challenge yet.
  std::uint64_t challenge = 0;
#if PUTT_HAVE_SODIUM
  while (challenge == 0) randombytes_buf(&challenge, sizeof challenge);
#else
  std::random_device device;
  while (challenge == 0) challenge = (std::uint64_t{device()} << 32) | device();
#endif
  return challenge;
}

std::size_t writeHelloDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, std::uint32_t counter,
                               std::uint64_t echo) {
  Out o(out);
  o.u8(static_cast<std::uint8_t>(DatagramType::Hello));
  o.u16(c.index);
  o.u32(counter);
  o.u64(echo);
  return o.seal(c.key, DatagramType::Hello, counter);
}

std::size_t writeStreamDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, std::uint32_t counter,
                                std::uint32_t viewId, std::span<const std::uint8_t> state) {
  // A 20-byte state for view 300 comes to 1 + 2 + 4 + 2 + 20 + 16 = 45 bytes.
  Out o(out);
  o.u8(static_cast<std::uint8_t>(DatagramType::Stream));
  o.u16(c.index);
  o.u32(counter);
  o.varint(viewId);
  o.bytes(state);
  return o.seal(c.key, DatagramType::Stream, counter);
}

std::size_t writeAnswerDatagram(std::span<std::uint8_t> out, const StreamKey& key, std::uint32_t counter,
                                std::uint64_t challenge) {
  Out o(out);
  o.u8(static_cast<std::uint8_t>(DatagramType::Answer));
  o.u32(counter);
  o.u64(challenge);
  return o.seal(key, DatagramType::Answer, counter);
}

std::size_t writeRelayDatagram(std::span<std::uint8_t> out, const StreamKey& key, std::uint32_t counter,
                               std::uint32_t viewId, std::span<const std::uint8_t> state) {
  // No index goes in this direction, so the header is two bytes shorter than a Stream's.
  Out o(out);
  o.u8(static_cast<std::uint8_t>(DatagramType::Relay));
  o.u32(counter);
  o.varint(viewId);
  o.bytes(state);
  return o.seal(key, DatagramType::Relay, counter);
}

bool readClientDatagram(std::span<const std::uint8_t> in, Datagram& out) {
  In r(in);
  const std::uint8_t type = r.u8();
  out.index = r.u16();
  out.counter = r.u32();
  // Fields the type does not carry are cleared, so a Datagram reused between reads keeps nothing
  // from the previous one.
  out.token = 0;
  out.viewId = 0;
  out.state = {};
  if (type == static_cast<std::uint8_t>(DatagramType::Hello)) {
    out.type = DatagramType::Hello;
    out.token = r.u64();
    // A Hello has a fixed size of 31 bytes: one byte more or less fails here.
    return r.ok() && r.onlyTagLeft();
  }
  // Input too short even for the type reads as 0, which matches neither client type and ends here.
  if (type != static_cast<std::uint8_t>(DatagramType::Stream)) return false;
  out.type = DatagramType::Stream;
  out.viewId = r.varint();
  out.state = r.restBeforeTag();
  return r.ok();
}

bool readServerDatagram(std::span<const std::uint8_t> in, Datagram& out) {
  In r(in);
  const std::uint8_t type = r.u8();
  // Server datagrams carry no index; zero stands in for it.
  out.index = 0;
  out.counter = r.u32();
  out.token = 0;
  out.viewId = 0;
  out.state = {};
  if (type == static_cast<std::uint8_t>(DatagramType::Answer)) {
    out.type = DatagramType::Answer;
    out.token = r.u64();
    return r.ok() && r.onlyTagLeft();
  }
  if (type != static_cast<std::uint8_t>(DatagramType::Relay)) return false;
  out.type = DatagramType::Relay;
  out.viewId = r.varint();
  out.state = r.restBeforeTag();
  return r.ok();
}

bool datagramIsAuthentic(std::span<const std::uint8_t> in, const Datagram& d, const StreamKey& key) {
  if (in.size() < DATAGRAM_TAG_BYTES) return false;
#if PUTT_HAVE_SODIUM
  std::uint8_t nonce[NONCE_BYTES];
  makeNonce(nonce, d.type, d.counter);
  // The tag is checked over the raw input, not the parsed fields, so `d` must have been read from
  // these same bytes.
  const std::size_t signedBytes = in.size() - DATAGRAM_TAG_BYTES;
  std::uint8_t nothing = 0;
  return crypto_aead_chacha20poly1305_ietf_decrypt_detached(&nothing, nullptr, &nothing, 0, in.data() + signedBytes,
                                                            in.data(), signedBytes, nonce, key.data()) == 0;
#else
  (void)d, (void)key;
  return false;
#endif
}

bool ReplayWindow::fresh(std::uint32_t counter) const {
  // Before the first take every counter is fresh, including 0. Asking changes nothing; only take()
  // records a counter.
  if (!m_any || counter > m_highest) return true;
  const std::uint32_t behind = m_highest - counter;
  // With 100 as the highest, 37 is 63 behind and still judged by its bit, while 36 is refused. The
  // bound also keeps the shift below the 64-bit width, where it would be undefined.
  return behind < 64 && (m_taken & (std::uint64_t{1} << behind)) == 0;
}

void ReplayWindow::take(std::uint32_t counter) {
  if (!m_any) {
    m_any = true;
    m_highest = counter;
    m_taken = 1;
    return;
  }
  if (counter > m_highest) {
    const std::uint32_t ahead = counter - m_highest;
    // Moving the top from 10 to 13 shifts the bits by 3, so bit 3 now stands for 10 and bit 0 is
    // set for 13. A jump of 64 or more leaves no old counter inside the window.
    m_taken = ahead >= 64 ? 0 : m_taken << ahead;
    m_taken |= 1;
    m_highest = counter;
    return;
  }
  const std::uint32_t behind = m_highest - counter;
  // A late counter fills its own bit and leaves the top alone; one below the window is not
  // recorded, since fresh() refuses it anyway.
  if (behind < 64) m_taken |= std::uint64_t{1} << behind;
}

}  // namespace net::protocol
