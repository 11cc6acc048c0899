// Writing and reading the stream port's datagrams (layouts in datagram.h), into and out of
// caller-owned buffers: nothing here allocates, since the server runs it for every state.
#include "net/protocol/datagram.h"

#include <cstring>

namespace net::protocol {

namespace {

// Turns stream-port messages into bytes and back through two bounds-checked cursors, one writing
// and one reading. Multi-byte integers go low byte first, view ids as varints, and the state bytes
// come last without a length, so the datagram's end marks theirs. A cursor that runs out of room
// or input stays failed, which lets the functions below chain calls and check once at the end.
// Writers then return 0 and readers false.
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
  void varint(std::uint32_t v) {
    while (v >= 0x80u) {
      u8(static_cast<std::uint8_t>((v & 0x7fu) | 0x80u));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  void bytes(std::span<const std::uint8_t> b) { put(b.data(), b.size()); }
  // A failed write reports 0 rather than a partial length, though earlier fields may already be in
  // the buffer.
  std::size_t done() const { return m_ok ? m_pos : 0; }

 private:
  void put(const std::uint8_t* b, std::size_t n) {
    if (!m_ok || m_to.size() - m_pos < n) {
      m_ok = false;
      return;
    }
    // An empty state may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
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
  // Seven bits per byte, lowest group first, high bit set while more follow: AC 02 reads as 0x2C +
  // (2 << 7) = 300.
  std::uint32_t varint() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const std::uint8_t byte = u8();
      // The fifth byte starts at bit 28, so only its low four bits fit in 32; a higher bit, the
      // continuation bit included, fails the read.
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
  std::span<const std::uint8_t> rest() {
    auto r = m_from.subspan(m_pos);
    m_pos = m_from.size();
    return r;
  }
  bool ok() const { return m_ok; }
  bool atEnd() const { return m_pos == m_from.size(); }

 private:
  bool need(std::size_t n) {
    // m_pos never passes the size, so the subtraction cannot wrap.
    if (!m_ok || m_from.size() - m_pos < n) m_ok = false;
    return m_ok;
  }
  std::span<const std::uint8_t> m_from;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

}  // namespace

std::size_t writeHelloDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, bool confirmed) {
  Out o(out);
  o.u8(static_cast<std::uint8_t>(DatagramType::Hello));
  o.u16(c.index);
  o.u32(c.token);
  o.u8(confirmed ? 1 : 0);
  return o.done();
}

std::size_t writeStreamDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, std::uint16_t seq,
                                std::uint32_t viewId, std::span<const std::uint8_t> state) {
  Out o(out);
  o.u8(static_cast<std::uint8_t>(DatagramType::Stream));
  o.u16(c.index);
  o.u32(c.token);
  o.u16(seq);
  o.varint(viewId);
  o.bytes(state);
  return o.done();
}

std::size_t writeRelayDatagram(std::span<std::uint8_t> out, std::uint16_t seq, std::uint32_t viewId,
                               std::span<const std::uint8_t> state) {
  Out o(out);
  o.u16(seq);
  o.varint(viewId);
  o.bytes(state);
  return o.done();
}

// Fields are stored before the checks finish, so `out` is meaningful only when this returns true.
// A Hello must end right after its flag, which must be 0 or 1.
bool readClientDatagram(std::span<const std::uint8_t> in, ClientDatagram& out) {
  In r(in);
  const std::uint8_t type = r.u8();
  out.credentials.index = r.u16();
  out.credentials.token = r.u32();
  if (type == static_cast<std::uint8_t>(DatagramType::Hello)) {
    out.type = DatagramType::Hello;
    const std::uint8_t confirmed = r.u8();
    out.confirmed = confirmed == 1;
    return r.ok() && confirmed <= 1 && r.atEnd();
  }
  if (type != static_cast<std::uint8_t>(DatagramType::Stream)) return false;
  out.type = DatagramType::Stream;
  out.seq = r.u16();
  out.viewId = r.varint();
  out.state = r.rest();
  return r.ok();
}

// On success `state` points into `in` and may be empty; it is valid only as long as that buffer.
bool readRelayDatagram(std::span<const std::uint8_t> in, std::uint16_t& seq, std::uint32_t& viewId,
                       std::span<const std::uint8_t>& state) {
  In r(in);
  seq = r.u16();
  viewId = r.varint();
  state = r.rest();
  return r.ok();
}

}  // namespace net::protocol
