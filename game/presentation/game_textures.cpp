// The pictures the hole's GUI and course use, drawn in code: the power bar's two parts, the
// on-screen fire button and the fairway's lawn.
#include <algorithm>
#include <cmath>

#include "engine/components/render_system.h"
#include "engine/render/image.h"

namespace game {
namespace {

glm::u8vec4 rgba(float r, float g, float b, float a = 1.0f) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(r), byte(g), byte(b), byte(a)};
}

// A vertical bar segment: a bright face shading to a darker edge, with a thin dark outline.
engine::Image barSegment(glm::vec3 light, glm::vec3 dark) {
  constexpr int WIDTH = 32;
  constexpr int HEIGHT = 128;
  engine::Image image(WIDTH, HEIGHT);
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const float across = std::abs((static_cast<float>(x) + 0.5f) / WIDTH - 0.5f) * 2.0f;  // 0 centre, 1 edge
      const glm::vec3 colour = glm::mix(light, dark, across * across);
      const bool outline = x < 2 || x >= WIDTH - 2;
      image.set(x, y, outline ? rgba(0.08f, 0.1f, 0.08f, 0.9f) : rgba(colour.r, colour.g, colour.b, 0.95f));
    }
  }
  return image;
}

engine::Image powerGreen() { return barSegment({0.62f, 0.95f, 0.55f}, {0.2f, 0.55f, 0.22f}); }
engine::Image powerRed() { return barSegment({1.0f, 0.55f, 0.25f}, {0.78f, 0.1f, 0.08f}); }

// A round button: an orange disc with a soft rim and a white golf ball with a motion stripe.
engine::Image fireButton() {
  constexpr int SIZE = 128;
  engine::Image image(SIZE, SIZE);
  const glm::vec2 centre(SIZE / 2.0f);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float r = glm::distance(p, centre) / (SIZE / 2.0f);
      if (r > 1.0f) continue;
      const float edge = std::clamp((1.0f - r) * 24.0f, 0.0f, 1.0f);  // anti-aliased rim
      glm::vec3 colour = glm::mix(glm::vec3(1.0f, 0.62f, 0.2f), glm::vec3(0.85f, 0.32f, 0.05f), r);
      if (r > 0.9f) colour *= 0.8f;
      const float ball = glm::distance(p, centre + glm::vec2(6.0f, 0.0f)) / (SIZE * 0.2f);
      if (ball < 1.0f) colour = glm::mix(glm::vec3(1.0f), glm::vec3(0.82f), ball * ball);
      const bool stripe = p.x > SIZE * 0.22f && p.x < SIZE * 0.42f && std::abs(p.y - centre.y) < 3.0f;
      if (stripe) colour = glm::vec3(1.0f);
      image.set(x, y, rgba(colour.r, colour.g, colour.b, edge));
    }
  }
  return image;
}

engine::Image lawn() { return engine::images::lawn(128, 4); }

}  // namespace

PUTT_TEXTURE("Textures/PowerGreen", &powerGreen);
PUTT_TEXTURE("Textures/PowerRed", &powerRed);
PUTT_TEXTURE("Textures/FireButton", &fireButton);
PUTT_TEXTURE("Textures/Lawn", &lawn);

}  // namespace game
