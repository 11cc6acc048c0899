// The pictures the menus use, drawn in code: the player avatars (round portraits, one per
// avatar number) and the menu's backdrop (sky over rolling greens with a flag).
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/components/render_system.h"
#include "engine/render/image.h"

namespace game {
namespace {

glm::u8vec4 rgba(glm::vec3 c, float a = 1.0f) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(a)};
}

// Coverage of a disc edge for anti-aliasing: 1 inside, 0 outside, a one-pixel ramp between.
float disc(glm::vec2 p, glm::vec2 centre, float radius) {
  return std::clamp(radius - glm::distance(p, centre) + 0.5f, 0.0f, 1.0f);
}
float ellipse(glm::vec2 p, glm::vec2 centre, glm::vec2 radii) {
  const glm::vec2 d = (p - centre) / radii;
  const float r = std::sqrt(glm::dot(d, d));
  return std::clamp((1.0f - r) * std::min(radii.x, radii.y) + 0.5f, 0.0f, 1.0f);
}

struct AvatarLook {
  glm::vec3 backdrop;
  glm::vec3 skin;
  glm::vec3 hair;
  int headwear;  // 0 cap, 1 short hair, 2 long hair, 3 visor, 4 bobble hat, 5 curls
};

constexpr std::array<AvatarLook, 6> LOOKS{{
    {{0.25f, 0.55f, 0.95f}, {0.98f, 0.82f, 0.68f}, {0.85f, 0.15f, 0.15f}, 0},
    {{0.95f, 0.6f, 0.2f}, {0.78f, 0.56f, 0.4f}, {0.2f, 0.12f, 0.08f}, 1},
    {{0.55f, 0.3f, 0.85f}, {0.96f, 0.78f, 0.62f}, {0.95f, 0.78f, 0.3f}, 2},
    {{0.2f, 0.7f, 0.45f}, {0.55f, 0.36f, 0.24f}, {0.98f, 0.98f, 0.98f}, 3},
    {{0.92f, 0.3f, 0.5f}, {0.99f, 0.86f, 0.74f}, {0.15f, 0.45f, 0.85f}, 4},
    {{0.2f, 0.72f, 0.78f}, {0.66f, 0.46f, 0.32f}, {0.1f, 0.08f, 0.08f}, 5},
}};

engine::Image avatar(const AvatarLook& look) {
  constexpr int SIZE = 128;
  engine::Image image(SIZE, SIZE);
  const glm::vec2 centre(SIZE / 2.0f);
  const glm::vec2 head(64.0f, 70.0f);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float outer = disc(p, centre, 63.0f);
      if (outer <= 0.0f) continue;
      // Backdrop with a light rim and a soft top-down shade.
      glm::vec3 c = look.backdrop * (1.05f - 0.25f * (p.y / SIZE));
      if (glm::distance(p, centre) > 58.0f) c = glm::mix(c, glm::vec3(1.0f), 0.55f);
      // Shoulders (a shirt in the hair colour, darker).
      const float body = ellipse(p, {64.0f, 132.0f}, {46.0f, 34.0f});
      c = glm::mix(c, look.hair * 0.7f + glm::vec3(0.1f), body);
      // Long hair falls behind the head.
      if (look.headwear == 2) c = glm::mix(c, look.hair, ellipse(p, {64.0f, 80.0f}, {36.0f, 40.0f}));
      // Head.
      const float face = disc(p, head, 30.0f);
      c = glm::mix(c, look.skin, face);
      // Hair and headwear over the head's top.
      const bool top = p.y < head.y - 6.0f;
      switch (look.headwear) {
        case 0: {  // cap with a brim to the right
          const float crown = disc(p, head, 31.0f) * (p.y < head.y - 10.0f ? 1.0f : 0.0f);
          c = glm::mix(c, look.hair, crown);
          const float brim = ellipse(p, {82.0f, head.y - 11.0f}, {22.0f, 5.0f});
          c = glm::mix(c, look.hair * 0.8f, brim);
          break;
        }
        case 1:  // short hair
        case 2:  // long hair (its back is drawn above)
          c = glm::mix(c, look.hair, disc(p, head, 31.5f) * (top ? 1.0f : 0.0f));
          break;
        case 3: {  // visor: a band and a brim
          const bool band = std::abs(p.y - (head.y - 16.0f)) < 4.0f;
          c = glm::mix(c, look.hair, disc(p, head, 31.0f) * (band ? 1.0f : 0.0f));
          c = glm::mix(c, glm::vec3(0.1f, 0.3f, 0.2f), ellipse(p, {64.0f, head.y - 12.0f}, {26.0f, 4.0f}));
          break;
        }
        case 4: {  // bobble hat
          c = glm::mix(c, look.hair, disc(p, head, 31.5f) * (p.y < head.y - 8.0f ? 1.0f : 0.0f));
          const bool stripe = std::abs(p.y - (head.y - 12.0f)) < 3.0f;
          c = glm::mix(c, glm::vec3(1.0f), disc(p, head, 31.5f) * (stripe ? 1.0f : 0.0f));
          c = glm::mix(c, glm::vec3(1.0f), disc(p, {64.0f, head.y - 34.0f}, 8.0f));
          break;
        }
        default: {  // curls: small discs along the hairline
          for (int i = 0; i < 7; ++i) {
            const float a = 3.14159f * (0.05f + 0.9f * static_cast<float>(i) / 6.0f);
            const glm::vec2 at = head + glm::vec2(-std::cos(a) * 27.0f, -std::sin(a) * 25.0f);
            c = glm::mix(c, look.hair, disc(p, at, 10.0f));
          }
          break;
        }
      }
      // Eyes and smile.
      c = glm::mix(c, glm::vec3(0.1f), disc(p, {53.0f, head.y + 2.0f}, 3.6f));
      c = glm::mix(c, glm::vec3(0.1f), disc(p, {75.0f, head.y + 2.0f}, 3.6f));
      const float smileRing = std::abs(glm::distance(p, head + glm::vec2(0.0f, 6.0f)) - 13.0f);
      const bool smile = smileRing < 1.6f && p.y > head.y + 12.0f;
      if (smile) c = glm::mix(c, glm::vec3(0.45f, 0.12f, 0.12f), face);
      image.set(x, y, rgba(c, outer));
    }
  }
  return image;
}

engine::Image avatar0() { return avatar(LOOKS[0]); }
engine::Image avatar1() { return avatar(LOOKS[1]); }
engine::Image avatar2() { return avatar(LOOKS[2]); }
engine::Image avatar3() { return avatar(LOOKS[3]); }
engine::Image avatar4() { return avatar(LOOKS[4]); }
engine::Image avatar5() { return avatar(LOOKS[5]); }

// The backdrop: a sky gradient over two rolling greens, a flag on the far green.
engine::Image backdrop() {
  constexpr int W = 640;
  constexpr int H = 400;
  engine::Image image(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / W;
      const float v = (static_cast<float>(y) + 0.5f) / H;
      const float pixel = 1.0f / H;
      // Coverage of "below the edge at `edge`", soft over about two pixels.
      auto below = [&](float edge) { return std::clamp((v - edge) / (2.0f * pixel) + 0.5f, 0.0f, 1.0f); };
      glm::vec3 c = glm::mix(glm::vec3(0.42f, 0.7f, 0.98f), glm::vec3(0.82f, 0.93f, 1.0f), std::min(1.0f, v / 0.6f));
      // A pin and its flag on the far green, right of centre (behind the near green).
      const float poleX = 0.72f;
      const float poleTop = 0.36f;
      const float across = std::abs(u - poleX) * W;  // pixels from the pole's middle
      if (v > poleTop) c = glm::mix(c, glm::vec3(0.95f), std::clamp(1.5f - across, 0.0f, 1.0f));
      const float flagBottom = poleTop + 0.06f - (u - poleX) * 0.4f;
      if (u > poleX && u < poleX + 0.06f) {
        const float inside = std::min(below(poleTop), 1.0f - below(flagBottom));
        c = glm::mix(c, glm::vec3(0.9f, 0.2f, 0.2f), inside);
      }
      const float far = 0.6f - 0.06f * std::sin(u * 5.0f + 0.6f);
      const float near = 0.74f - 0.08f * std::sin(u * 3.2f + 2.0f);
      c = glm::mix(c, glm::mix(glm::vec3(0.42f, 0.72f, 0.36f), glm::vec3(0.3f, 0.6f, 0.28f),
                               std::clamp((v - far) * 3.0f, 0.0f, 1.0f)), below(far));
      c = glm::mix(c, glm::mix(glm::vec3(0.3f, 0.62f, 0.26f), glm::vec3(0.16f, 0.42f, 0.16f),
                               std::clamp((v - near) * 3.0f, 0.0f, 1.0f)), below(near));
      image.set(x, y, rgba(c));
    }
  }
  return image;
}

}  // namespace

PUTT_TEXTURE("Textures/Avatar0", &avatar0);
PUTT_TEXTURE("Textures/Avatar1", &avatar1);
PUTT_TEXTURE("Textures/Avatar2", &avatar2);
PUTT_TEXTURE("Textures/Avatar3", &avatar3);
PUTT_TEXTURE("Textures/Avatar4", &avatar4);
PUTT_TEXTURE("Textures/Avatar5", &avatar5);
PUTT_TEXTURE("Textures/MenuBackdrop", &backdrop);

}  // namespace game
