// Byte-level encoding of the room protocol (see wire.h and net/PROTOCOL.md).
#include "net/protocol/wire.h"

#include <bit>
#include <cstring>

namespace net::protocol {

namespace {
// A string, a table or a list can never hold more entries than there are bytes left, so these
// counts only guard the cost of a hostile length before the byte check catches it.
constexpr std::uint32_t MAX_ENTRIES = 4096;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Writer

void Writer::u16(std::uint16_t v) {
  // Low byte first: 0x1234 is stored as 34 12.
  m_bytes.push_back(static_cast<std::uint8_t>(v & 0xffu));
  m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Writer::u32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<std::uint8_t>((v >> shift) & 0xffu));
}

// The bit pattern is sent unchanged, so NaN and infinity cross the wire too; rejecting them is the
// job of isFinite.
void Writer::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

void Writer::f64(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  // The low half goes first, which keeps all eight bytes little-endian: 1.0 becomes 00 00 00 00 00
  // 00 F0 3F.
  u32(static_cast<std::uint32_t>(bits & 0xffffffffu));
  u32(static_cast<std::uint32_t>(bits >> 32));
}

void Writer::varint(std::uint32_t v) {
  // Seven bits per byte, lowest first, with the top bit saying that more follow. 300 gives AC
  // (0x2C | 0x80), then 02. Values below 128 take one byte and the largest take five.
  while (v >= 0x80u) {
    m_bytes.push_back(static_cast<std::uint8_t>((v & 0x7fu) | 0x80u));
    v >>= 7;
  }
  m_bytes.push_back(static_cast<std::uint8_t>(v));
}

void Writer::string(std::string_view s) {
  // The length counts bytes, not characters, and no terminator follows.
  varint(static_cast<std::uint32_t>(s.size()));
  m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

void Writer::bytes(std::span<const std::uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }

void Writer::value(const Value& v) {
  // The kind tag goes first because Reader::value picks its decoding from it.
  u8(static_cast<std::uint8_t>(kindOf(v)));
  std::visit(
      [this](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::int32_t>) i32(held);
        else if constexpr (std::is_same_v<T, float>) f32(held);
        else if constexpr (std::is_same_v<T, double>) f64(held);
        else if constexpr (std::is_same_v<T, bool>) boolean(held);
        else if constexpr (std::is_same_v<T, std::string>) string(held);
        else if constexpr (std::is_same_v<T, glm::vec3>) {
          f32(held.x); f32(held.y); f32(held.z);
        } else {
          // The final branch takes every type not named above, which is the quaternion. A new
          // alternative in Value needs its own branch here and a case in Reader::value. w is sent
          // last.
          f32(held.x); f32(held.y); f32(held.z); f32(held.w);
        }
      },
      v);
}

void Writer::properties(const Properties& properties) {
  varint(static_cast<std::uint32_t>(properties.size()));
  for (const auto& [key, v] : properties) {
    string(key);
    value(v);
  }
}

void Writer::args(const Args& args) {
  varint(static_cast<std::uint32_t>(args.size()));
  for (const auto& v : args) value(v);
}

// ---------------------------------------------------------------------------------------------
// Reader

void Reader::fail(std::string reason) {
  // The first reason is kept, since later failures are mostly consequences of it. An empty m_error
  // means success, so `reason` must never be empty.
  if (m_error.empty()) m_error = std::move(reason);
  // Jumping to the end leaves nothing for later reads to consume.
  m_pos = m_data.size();
}

bool Reader::need(std::size_t count, const char* what) {
  if (!m_error.empty()) return false;
  // Subtracting cannot wrap because m_pos never exceeds the size, whereas m_pos + count could for
  // a huge count.
  if (m_data.size() - m_pos < count) {
    fail(std::string("truncated ") + what);
    return false;
  }
  return true;
}

std::uint8_t Reader::u8() {
  // Zero is also a legal value, so callers can tell a failure only from ok().
  if (!need(1, "u8")) return 0;
  return m_data[m_pos++];
}

std::uint16_t Reader::u16() {
  if (!need(2, "u16")) return 0;
  const auto v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
  m_pos += 2;
  return v;
}

std::uint32_t Reader::u32() {
  if (!need(4, "u32")) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
  m_pos += 4;
  return v;
}

float Reader::f32() { return std::bit_cast<float>(u32()); }

double Reader::f64() {
  // Two statements guarantee that the low half is read first; within one expression the order
  // would be unspecified.
  const std::uint64_t low = u32();
  const std::uint64_t high = u32();
  return std::bit_cast<double>(low | (high << 32));
}

std::uint32_t Reader::varint() {
  std::uint32_t v = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (!need(1, "varint")) return 0;
    const std::uint8_t byte = m_data[m_pos++];
    // The fifth byte lands at bit 28, where only four bits fit. Anything in its upper half,
    // including the "more follows" bit, would go past 32 bits, so FF FF FF FF 0F is the largest
    // value accepted.
    if (shift == 28 && (byte & 0xf0u) != 0) {
      fail("varint overflows 32 bits");
      return 0;
    }
    v |= static_cast<std::uint32_t>(byte & 0x7fu) << shift;
    if ((byte & 0x80u) == 0) return v;
  }
  fail("varint too long");
  return 0;
}

bool Reader::boolean() {
  const std::uint8_t b = u8();
  // Accepting just 0 and 1 leaves each bool a single encoding. A truncated read yields 0 and
  // returns false with its error already set.
  if (b > 1) fail("bool is neither 0 nor 1");
  return b == 1;
}

std::string Reader::string() {
  const std::uint32_t length = varint();
  // Checked before the string is built, so a false length never leads to an allocation. The
  // content is not checked as UTF-8 here.
  if (!need(length, "string")) return {};
  std::string s(reinterpret_cast<const char*>(m_data.data() + m_pos), length);
  m_pos += length;
  return s;
}

Value Reader::value() {
  const std::uint8_t tag = u8();
  // A missing tag reads as 0, which must not be mistaken for a real one.
  if (!ok()) return std::int32_t{0};
  switch (static_cast<ValueKind>(tag)) {
    case ValueKind::Int: return i32();
    case ValueKind::Float: return f32();
    case ValueKind::Double: return f64();
    case ValueKind::Bool: return boolean();
    case ValueKind::String: return string();
    case ValueKind::Vec3: {
      // Declarators are evaluated left to right, unlike function arguments, so the components are
      // read in wire order.
      const float x = f32(), y = f32(), z = f32();
      return glm::vec3(x, y, z);
    }
    case ValueKind::Quat: {
      const float x = f32(), y = f32(), z = f32(), w = f32();
      // This glm constructor takes w first, although w arrives last.
      return glm::quat(w, x, y, z);
    }
  }
  fail("unknown value tag " + std::to_string(tag));
  return std::int32_t{0};
}

Properties Reader::properties() {
  Properties result;
  const std::uint32_t count = varint();
  // Each entry takes at least one byte, so a count above the bytes left is certainly false.
  if (count > MAX_ENTRIES || count > remaining()) {
    fail("property count " + std::to_string(count) + " exceeds the message");
    return result;
  }
  for (std::uint32_t i = 0; i < count && ok(); ++i) {
    std::string key = string();
    Value v = value();
    // Stops a half-read entry from being stored under a valid key.
    if (!ok()) break;
    // emplace keeps the first value and reports the clash, so a repeated key fails the message
    // instead of one value silently winning.
    if (!result.emplace(std::move(key), std::move(v)).second) fail("duplicate property key");
  }
  return result;
}

Args Reader::args() {
  Args result;
  const std::uint32_t count = varint();
  if (count > MAX_ENTRIES || count > remaining()) {
    fail("argument count " + std::to_string(count) + " exceeds the message");
    return result;
  }
  // The check above caps this reservation at 4096 entries.
  result.reserve(count);
  // If a value fails, its placeholder is still appended, so the list is meaningful only while ok()
  // holds.
  for (std::uint32_t i = 0; i < count && ok(); ++i) result.push_back(value());
  return result;
}

std::span<const std::uint8_t> Reader::rest() {
  // A view into the input, not a copy, so it is valid only as long as that buffer. After a failure
  // m_pos is at the end and the view is empty.
  auto tail = m_data.subspan(m_pos);
  m_pos = m_data.size();
  return tail;
}

}  // namespace net::protocol
