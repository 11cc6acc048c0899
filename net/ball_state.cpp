// Packing a ball's state into 96 bits and back; the layout is described in ball_state.h.
#include "net/ball_state.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

// The widths must add up to the 96 bits of the packet: 3 * 17 for the position, 2 for the index of
// the largest component, 3 * 9 for the others and 16 for the tick make 96.
constexpr int POSITION_BITS = 17;
constexpr int SMALL_BITS = 9;
constexpr std::int32_t POSITION_MAX = (1 << (POSITION_BITS - 1)) - 1;  // counts, symmetric range
constexpr std::uint32_t SMALL_MAX = (1u << SMALL_BITS) - 1;
constexpr float SMALL_LIMIT = 0.70710678f;  // no component but the largest exceeds 1/sqrt2

// Bits appended from the lowest of byte 0 upwards.
class BitWriter {
 public:
  // put() only sets bits and never clears them, so the buffer has to start at zero.
  explicit BitWriter(BallStateBytes& out) : m_out(out) { m_out.fill(0); }
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++m_pos)
      if ((value >> i) & 1u) m_out[m_pos / 8] |= static_cast<std::uint8_t>(1u << (m_pos % 8));
  }

 private:
  BallStateBytes& m_out;
  std::size_t m_pos = 0;
};

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : m_in(in) {}
  // There is no bounds test here: decodeBallState() checks the size first. Fields must be taken in
  // the order and widths in which they were put, since nothing in the data marks them.
  std::uint32_t take(int bits) {
    std::uint32_t value = 0;
    for (int i = 0; i < bits; ++i, ++m_pos)
      if ((static_cast<unsigned>(m_in[m_pos / 8]) >> (m_pos % 8)) & 1u) value |= 1u << i;
    return value;
  }

 private:
  std::span<const std::uint8_t> m_in;
  std::size_t m_pos = 0;
};

std::uint32_t positionCounts(float metres) {
  // NaN would pass through the clamp and has no integer value, so a coordinate that is not finite
  // is sent as 0, which is the origin.
  if (!std::isfinite(metres)) metres = 0.0f;
  const float counts = std::clamp(metres / BALL_POSITION_STEP, -static_cast<float>(POSITION_MAX),
                                  static_cast<float>(POSITION_MAX));
  const auto value = static_cast<std::int32_t>(std::lround(counts));
  // The mask keeps the low 17 bits of the two's complement form, so -1 becomes 131071.
  return static_cast<std::uint32_t>(value) & ((1u << POSITION_BITS) - 1);
}

float positionMetres(std::uint32_t bits) {
  std::int32_t value = static_cast<std::int32_t>(bits);
  // Bit 16 is the sign: 131071 has it set, and 131071 - 131072 gives back -1.
  if (value & (1 << (POSITION_BITS - 1))) value -= 1 << POSITION_BITS;  // sign-extend
  // The encoder stops at -65535, but 17 bits can also hold -65536; the clamp brings that code back
  // into the symmetric range.
  value = std::clamp(value, -POSITION_MAX, POSITION_MAX);
  return static_cast<float>(value) * BALL_POSITION_STEP;
}

std::uint32_t smallCode(float component) {
  // The range from -SMALL_LIMIT to SMALL_LIMIT is spread over codes 0 to 511. Zero falls between
  // two codes: 255.5 rounds to 256, which reads back as about 0.0014.
  const float unit = (std::clamp(component, -SMALL_LIMIT, SMALL_LIMIT) + SMALL_LIMIT) / (2.0f * SMALL_LIMIT);
  return static_cast<std::uint32_t>(std::lround(unit * static_cast<float>(SMALL_MAX)));
}

float smallValue(std::uint32_t code) {
  return static_cast<float>(code) / static_cast<float>(SMALL_MAX) * (2.0f * SMALL_LIMIT) - SMALL_LIMIT;
}

}  // namespace

BallStateBytes encodeBallState(const BallState& state, const glm::vec3& origin) {
  BallStateBytes out{};
  BitWriter bits(out);
  const glm::vec3 relative = state.position - origin;
  for (int axis = 0; axis < 3; ++axis) bits.put(positionCounts(relative[axis]), POSITION_BITS);

  glm::quat q = state.rotation;
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A rotation too short to normalize, or one that is not finite, is sent as no rotation instead
  // of being divided by its length.
  if (!std::isfinite(length) || length < 1e-6f) q = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  else q = glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
  const float c[4] = {q.x, q.y, q.z, q.w};
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
  // q and -q are the same rotation, so the signs are flipped to make the largest component
  // positive. The decoder can then rebuild it as a positive root, and neither its value nor its
  // sign is sent.
  const float sign = c[largest] < 0.0f ? -1.0f : 1.0f;
  bits.put(static_cast<std::uint32_t>(largest), 2);
  for (int i = 0; i < 4; ++i)
    if (i != largest) bits.put(smallCode(sign * c[i]), SMALL_BITS);
  bits.put(state.tick, 16);
  return out;
}

bool decodeBallState(std::span<const std::uint8_t> bytes, const glm::vec3& origin, BallState& out) {
  if (bytes.size() != BALL_STATE_BYTES) return false;
  BitReader bits(bytes);
  BallState state;
  for (int axis = 0; axis < 3; ++axis) state.position[axis] = origin[axis] + positionMetres(bits.take(POSITION_BITS));

  const int largest = static_cast<int>(bits.take(2));
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    c[i] = smallValue(bits.take(SMALL_BITS));
    sum += c[i] * c[i];
  }
  // Three small codes of 511 give a sum of about 1.5; max() then makes the missing component 0
  // instead of the root of a negative number.
  c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
  // Codes no encoder makes (three large small components) still come back as a unit rotation.
  const float length = std::sqrt(sum + c[largest] * c[largest]);
  // The glm constructor takes w first, while c holds x, y, z, w, hence c[3] in front.
  state.rotation = glm::quat(c[3] / length, c[0] / length, c[1] / length, c[2] / length);
  state.tick = static_cast<std::uint16_t>(bits.take(16));
  // The result is built in a local and copied at the end, so a rejected packet leaves the caller's
  // state untouched.
  out = state;
  return true;
}

}  // namespace net
