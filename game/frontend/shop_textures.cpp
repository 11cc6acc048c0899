// The shop's pictures, drawn in code: one shaded ball per ball the shop offers
// ("Textures/Shop/Ball 1" ...), in the colour of its template, and the padlock shown over a
// locked ball ("Textures/Shop/Padlock").
#include <algorithm>
#include <cmath>

#include "engine/components/render_system.h"
#include "engine/render/image.h"

namespace game {
namespace {

constexpr int SIZE = 128;

glm::u8vec4 rgba(glm::vec3 c, float a) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(a)};
}

// A lit sphere: diffuse shading from the upper left, a highlight of `gloss`, a few dimples and a
// soft anti-aliased rim.
engine::Image ballPicture(glm::vec3 colour, float gloss) {
  engine::Image image(SIZE, SIZE);
  const glm::vec3 light = glm::normalize(glm::vec3(-0.5f, -0.6f, 0.8f));
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / (SIZE / 2.0f) - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / (SIZE / 2.0f) - 1.0f;
      const float r2 = u * u + v * v;
      if (r2 > 1.0f) continue;
      const glm::vec3 normal(u, v, std::sqrt(1.0f - r2));
      const float diffuse = std::max(glm::dot(normal, light), 0.0f);
      const glm::vec3 half = glm::normalize(light + glm::vec3(0.0f, 0.0f, 1.0f));
      const float highlight = std::pow(std::max(glm::dot(normal, half), 0.0f), 40.0f) * gloss;
      // Dimples: a faint lattice of darker dots.
      const float du = std::fmod(std::abs(u * 7.0f), 1.0f) - 0.5f;
      const float dv = std::fmod(std::abs(v * 7.0f), 1.0f) - 0.5f;
      const float dimple = (du * du + dv * dv) < 0.04f ? 0.93f : 1.0f;
      const glm::vec3 shaded = colour * (0.35f + 0.65f * diffuse) * dimple + glm::vec3(highlight);
      const float edge = std::clamp((1.0f - std::sqrt(r2)) * SIZE / 2.0f, 0.0f, 1.0f);
      image.set(x, y, rgba(shaded, edge));
    }
  }
  return image;
}

engine::Image ball1() { return ballPicture({0.98f, 0.98f, 0.96f}, 0.5f); }
engine::Image ball2() { return ballPicture({0.90f, 0.22f, 0.18f}, 0.5f); }
engine::Image ball3() { return ballPicture({0.18f, 0.44f, 0.90f}, 0.5f); }
engine::Image ball4() { return ballPicture({0.95f, 0.76f, 0.19f}, 0.9f); }
engine::Image ball5() { return ballPicture({0.21f, 0.69f, 0.29f}, 0.5f); }
engine::Image ball6() { return ballPicture({0.15f, 0.15f, 0.17f}, 0.9f); }

// A padlock: a grey shackle over a gold body with a dark keyhole, on a transparent ground.
engine::Image padlock() {
  engine::Image image(SIZE, SIZE);
  const glm::vec3 gold(0.93f, 0.72f, 0.2f);
  const glm::vec3 steel(0.72f, 0.74f, 0.78f);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      // Shackle: a ring of radius 26..36 around (64, 56), upper half and the legs down to the body.
      const float dx = px - 64.0f;
      const float dy = py - 56.0f;
      const float ring = std::sqrt(dx * dx + dy * dy);
      const bool shackle = ring > 24.0f && ring < 34.0f && (py < 56.0f || std::abs(dx) > 24.0f) && py < 70.0f;
      const bool body = px > 26.0f && px < 102.0f && py > 62.0f && py < 120.0f;
      const bool keyhole = (std::hypot(px - 64.0f, py - 84.0f) < 8.0f) || (std::abs(px - 64.0f) < 3.5f && py > 84.0f && py < 104.0f);
      if (body) {
        const float shade = 1.0f - 0.25f * (py - 62.0f) / 58.0f;
        const bool rim = px < 30.0f || px > 98.0f || py < 66.0f || py > 116.0f;
        const glm::vec3 c = keyhole ? glm::vec3(0.15f, 0.1f, 0.05f) : gold * shade * (rim ? 0.8f : 1.0f);
        image.set(x, y, rgba(c, 1.0f));
      } else if (shackle) {
        image.set(x, y, rgba(steel, 1.0f));
      }
    }
  }
  return image;
}

}  // namespace

PUTT_TEXTURE("Textures/Shop/Ball 1", &ball1);
PUTT_TEXTURE("Textures/Shop/Ball 2", &ball2);
PUTT_TEXTURE("Textures/Shop/Ball 3", &ball3);
PUTT_TEXTURE("Textures/Shop/Ball 4", &ball4);
PUTT_TEXTURE("Textures/Shop/Ball 5", &ball5);
PUTT_TEXTURE("Textures/Shop/Ball 6", &ball6);
PUTT_TEXTURE("Textures/Shop/Padlock", &padlock);

}  // namespace game
