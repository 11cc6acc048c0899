// The house ads' pictures, drawn in code: full-screen promotions of the ball shop
// ("HouseAds/BallShop"), online play ("HouseAds/OnlinePlay") and the course
// ("HouseAds/Course"), and a banner strip ("HouseAds/Banner"). Each full-screen picture keeps
// its lower third dark and calm, where the overlay writes the headline.
#include <algorithm>
#include <cmath>

#include "engine/components/render_system.h"
#include "engine/render/image.h"

namespace game {
namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 480;

// [SECTION] painting helpers -----------------------------------------------------------------

// An image being painted in floating-point colour, composited "over" shape by shape.
class Painting {
 public:
  Painting(int width, int height) : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width * height)) {}
  int width() const { return m_width; }
  int height() const { return m_height; }

  void blend(int x, int y, glm::vec3 colour, float alpha) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0.0f) return;
    glm::vec3& p = m_pixels[static_cast<std::size_t>(y * m_width + x)];
    p = glm::mix(p, colour, std::min(alpha, 1.0f));
  }
  // A vertical gradient from `top` to `bottom` over the whole image.
  void verticalGradient(glm::vec3 top, glm::vec3 bottom) {
    for (int y = 0; y < m_height; ++y) {
      const glm::vec3 c = glm::mix(top, bottom, static_cast<float>(y) / static_cast<float>(m_height - 1));
      for (int x = 0; x < m_width; ++x) m_pixels[static_cast<std::size_t>(y * m_width + x)] = c;
    }
  }
  // Any shape given by a coverage function (0..1) over its bounding box.
  template <class Coverage>
  void fill(int x0, int y0, int x1, int y1, Coverage coverage) {
    for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const auto [colour, alpha] = coverage(p);
        blend(x, y, colour, alpha);
      }
  }
  void disc(glm::vec2 centre, float radius, glm::vec3 colour, float alpha = 1.0f) {
    fill(static_cast<int>(centre.x - radius) - 1, static_cast<int>(centre.y - radius) - 1,
         static_cast<int>(centre.x + radius) + 2, static_cast<int>(centre.y + radius) + 2, [&](glm::vec2 p) {
           const float edge = std::clamp(radius - glm::distance(p, centre) + 0.5f, 0.0f, 1.0f);
           return std::pair{colour, edge * alpha};
         });
  }
  void rect(float x0, float y0, float x1, float y1, glm::vec3 colour, float alpha = 1.0f) {
    fill(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1)),
         [&](glm::vec2) { return std::pair{colour, alpha}; });
  }
  // A thick line from a to b with round ends.
  void line(glm::vec2 a, glm::vec2 b, float width, glm::vec3 colour, float alpha = 1.0f) {
    const float half = width / 2.0f;
    fill(static_cast<int>(std::min(a.x, b.x) - half) - 1, static_cast<int>(std::min(a.y, b.y) - half) - 1,
         static_cast<int>(std::max(a.x, b.x) + half) + 2, static_cast<int>(std::max(a.y, b.y) + half) + 2,
         [&](glm::vec2 p) {
           const glm::vec2 ab = b - a;
           const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
           const float d = glm::distance(p, a + t * ab);
           return std::pair{colour, std::clamp(half - d + 0.5f, 0.0f, 1.0f) * alpha};
         });
  }
  // A golf ball: a lit sphere with dimples, a highlight and a soft shadow below it.
  void ball(glm::vec2 centre, float radius, glm::vec3 colour) {
    fill(static_cast<int>(centre.x - radius * 1.3f), static_cast<int>(centre.y + radius * 0.7f),
         static_cast<int>(centre.x + radius * 1.3f) + 1, static_cast<int>(centre.y + radius * 1.3f) + 1, [&](glm::vec2 p) {
           const glm::vec2 d = (p - (centre + glm::vec2(0.0f, radius))) / glm::vec2(radius * 1.2f, radius * 0.28f);
           return std::pair{glm::vec3(0.0f), std::clamp(1.0f - glm::length(d), 0.0f, 1.0f) * 0.35f};
         });
    const glm::vec3 light = glm::normalize(glm::vec3(-0.5f, -0.6f, 0.8f));
    fill(static_cast<int>(centre.x - radius) - 1, static_cast<int>(centre.y - radius) - 1,
         static_cast<int>(centre.x + radius) + 2, static_cast<int>(centre.y + radius) + 2, [&](glm::vec2 p) {
           const glm::vec2 uv = (p - centre) / radius;
           const float r2 = glm::dot(uv, uv);
           if (r2 > 1.05f) return std::pair{colour, 0.0f};
           const glm::vec3 normal(uv.x, uv.y, std::sqrt(std::max(1.0f - r2, 0.0f)));
           const float diffuse = std::max(glm::dot(normal, light), 0.0f);
           const float highlight = std::pow(std::max(glm::dot(normal, glm::normalize(light + glm::vec3(0, 0, 1))), 0.0f), 30.0f);
           const float du = std::fmod(std::abs(uv.x * 6.0f), 1.0f) - 0.5f;
           const float dv = std::fmod(std::abs(uv.y * 6.0f), 1.0f) - 0.5f;
           const float dimple = (du * du + dv * dv) < 0.05f ? 0.9f : 1.0f;
           const glm::vec3 shaded = colour * (0.4f + 0.6f * diffuse) * dimple + glm::vec3(0.6f * highlight);
           const float edge = std::clamp((1.0f - std::sqrt(r2)) * radius + 0.5f, 0.0f, 1.0f);
           return std::pair{glm::min(shaded, glm::vec3(1.0f)), edge};
         });
  }
  // A five-pointed star (sparkle).
  void star(glm::vec2 centre, float radius, glm::vec3 colour, float alpha = 1.0f) {
    fill(static_cast<int>(centre.x - radius) - 1, static_cast<int>(centre.y - radius) - 1,
         static_cast<int>(centre.x + radius) + 2, static_cast<int>(centre.y + radius) + 2, [&](glm::vec2 p) {
           const glm::vec2 d = p - centre;
           const float angle = std::atan2(d.y, d.x) + 1.5707963f;
           const float sector = std::fmod(std::abs(angle) * 5.0f / 6.2831853f, 1.0f);
           const float reach = radius * (0.45f + 0.55f * std::abs(sector - 0.5f) * 2.0f);
           return std::pair{colour, std::clamp(reach - glm::length(d) + 0.5f, 0.0f, 1.0f) * alpha};
         });
  }
  // A flag on a pole standing at `foot`.
  void flag(glm::vec2 foot, float height, glm::vec3 cloth) {
    line(foot, foot - glm::vec2(0.0f, height), 5.0f, glm::vec3(0.95f));
    const glm::vec2 top = foot - glm::vec2(0.0f, height);
    fill(static_cast<int>(top.x), static_cast<int>(top.y), static_cast<int>(top.x + height * 0.5f) + 1,
         static_cast<int>(top.y + height * 0.32f) + 1, [&](glm::vec2 p) {
           const float u = (p.x - top.x) / (height * 0.5f);
           const float v = (p.y - top.y) / (height * 0.32f);
           const float wave = 0.06f * std::sin(u * 6.0f);
           const bool inside = u >= 0.0f && u <= 1.0f && v >= wave + u * 0.5f * 0.0f && v <= 1.0f - u * 0.5f + wave;
           return std::pair{cloth * (0.85f + 0.15f * std::cos(u * 6.0f)), inside ? 1.0f : 0.0f};
         });
  }
  // Darkens the lower part of the picture smoothly, so white text over it reads well.
  void textBand(float fromFraction) {
    const int start = static_cast<int>(fromFraction * static_cast<float>(m_height));
    for (int y = start; y < m_height; ++y) {
      const float t = static_cast<float>(y - start) / static_cast<float>(std::max(m_height - start, 1));
      const float alpha = 0.62f * std::min(t * 2.2f, 1.0f);
      for (int x = 0; x < m_width; ++x) blend(x, y, glm::vec3(0.04f, 0.05f, 0.12f), alpha);
    }
  }

  engine::Image image() const {
    engine::Image out(m_width, m_height);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        const glm::vec3 p = m_pixels[static_cast<std::size_t>(y * m_width + x)];
        out.set(x, y, {byte(p.r), byte(p.g), byte(p.b), 255});
      }
    return out;
  }

 private:
  int m_width;
  int m_height;
  std::vector<glm::vec3> m_pixels;
};

const glm::vec3 WHITE(1.0f);
const glm::vec3 RED(0.92f, 0.22f, 0.2f);
const glm::vec3 BLUE(0.2f, 0.45f, 0.95f);
const glm::vec3 YELLOW(1.0f, 0.84f, 0.2f);
const glm::vec3 GREEN(0.25f, 0.72f, 0.3f);
const glm::vec3 PURPLE(0.61f, 0.19f, 1.0f);

// [SECTION] the pictures ---------------------------------------------------------------------

// The ball shop: a striped awning over a shelf of colourful balls, with sparkles.
engine::Image ballShop() {
  Painting c(WIDTH, HEIGHT);
  c.verticalGradient({1.0f, 0.86f, 0.45f}, {1.0f, 0.55f, 0.3f});
  for (int i = 0; i < 10; ++i) {  // awning: stripes with a scalloped edge
    const float x0 = static_cast<float>(i) * 80.0f;
    c.rect(x0, 0.0f, x0 + 80.0f, 70.0f, i % 2 == 0 ? RED : WHITE);
    c.disc({x0 + 40.0f, 70.0f}, 40.0f, i % 2 == 0 ? RED : WHITE);
  }
  c.rect(0.0f, 0.0f, static_cast<float>(WIDTH), 10.0f, glm::vec3(0.55f, 0.1f, 0.1f));
  c.rect(90.0f, 262.0f, 710.0f, 278.0f, glm::vec3(0.55f, 0.33f, 0.18f));  // the shelf
  c.rect(90.0f, 278.0f, 710.0f, 284.0f, glm::vec3(0.38f, 0.22f, 0.12f));
  const glm::vec3 colours[] = {WHITE, RED, BLUE, YELLOW, GREEN, PURPLE};
  for (int i = 0; i < 6; ++i) c.ball({150.0f + 100.0f * static_cast<float>(i), 225.0f}, 36.0f, colours[i]);
  c.star({120.0f, 150.0f}, 18.0f, WHITE, 0.9f);
  c.star({680.0f, 140.0f}, 24.0f, WHITE, 0.9f);
  c.star({400.0f, 140.0f}, 14.0f, YELLOW, 0.95f);
  c.textBand(0.62f);
  return c.image();
}

// Online play: two balls, red and blue, racing along dotted paths to one flag on a hill.
engine::Image onlinePlay() {
  Painting c(WIDTH, HEIGHT);
  c.verticalGradient({0.35f, 0.7f, 1.0f}, {0.7f, 0.9f, 1.0f});
  c.disc({660.0f, 90.0f}, 48.0f, YELLOW);
  c.disc({170.0f, 80.0f}, 30.0f, WHITE, 0.9f);  // a cloud
  c.disc({205.0f, 70.0f}, 36.0f, WHITE, 0.9f);
  c.disc({245.0f, 84.0f}, 28.0f, WHITE, 0.9f);
  c.fill(0, 200, WIDTH, HEIGHT, [](glm::vec2 p) {  // the rolling green
    const float ground = 300.0f - 70.0f * std::exp(-std::pow((p.x - 400.0f) / 210.0f, 2.0f));
    const float stripe = std::fmod(p.x + p.y * 0.6f, 60.0f) < 30.0f ? 1.0f : 0.92f;
    return std::pair{GREEN * stripe, std::clamp(p.y - ground + 0.5f, 0.0f, 1.0f)};
  });
  c.flag({400.0f, 232.0f}, 120.0f, YELLOW);
  for (int i = 0; i < 7; ++i) {  // dotted paths from each ball to the cup
    const float t = static_cast<float>(i) / 7.0f;
    c.disc(glm::mix(glm::vec2(150.0f, 300.0f), glm::vec2(385.0f, 236.0f), t), 4.0f, WHITE, 0.85f);
    c.disc(glm::mix(glm::vec2(650.0f, 300.0f), glm::vec2(415.0f, 236.0f), t), 4.0f, WHITE, 0.85f);
  }
  c.ball({120.0f, 300.0f}, 40.0f, RED);
  c.ball({680.0f, 300.0f}, 40.0f, BLUE);
  c.star({400.0f, 72.0f}, 26.0f, WHITE, 0.95f);  // the prize above the flag
  c.textBand(0.62f);
  return c.image();
}

// The course: a mown fairway in perspective, the cup with its flag and a ball rolling in.
engine::Image course() {
  Painting c(WIDTH, HEIGHT);
  c.verticalGradient({0.45f, 0.75f, 1.0f}, {0.9f, 0.97f, 1.0f});
  c.fill(0, 150, WIDTH, HEIGHT, [](glm::vec2 p) {
    const float depth = (p.y - 150.0f) / 330.0f;  // 0 at the horizon, 1 at the bottom
    const float centreX = 400.0f;
    const float halfWidth = 120.0f + 420.0f * depth;
    const bool onFairway = std::abs(p.x - centreX) < halfWidth;
    const float band = std::fmod(std::sqrt(std::max(depth, 0.0f)) * 9.0f, 1.0f) < 0.5f ? 1.0f : 0.9f;
    const glm::vec3 colour = onFairway ? glm::vec3(0.3f, 0.78f, 0.32f) * band : glm::vec3(0.16f, 0.5f, 0.2f);
    return std::pair{colour, 1.0f};
  });
  c.fill(0, 150, WIDTH, HEIGHT, [](glm::vec2 p) {  // wooden borders along the fairway
    const float depth = (p.y - 150.0f) / 330.0f;
    const float halfWidth = 120.0f + 420.0f * depth;
    const float d = std::abs(std::abs(p.x - 400.0f) - halfWidth);
    return std::pair{glm::vec3(0.55f, 0.38f, 0.25f), std::clamp(4.0f + 10.0f * depth - d, 0.0f, 1.0f)};
  });
  c.fill(330, 200, 470, 240, [](glm::vec2 p) {  // the cup
    const glm::vec2 d = (p - glm::vec2(400.0f, 220.0f)) / glm::vec2(28.0f, 9.0f);
    return std::pair{glm::vec3(0.05f, 0.1f, 0.05f), std::clamp((1.0f - glm::length(d)) * 9.0f, 0.0f, 1.0f)};
  });
  c.flag({400.0f, 218.0f}, 110.0f, RED);
  for (int i = 0; i < 6; ++i) {  // the ball's path
    const float t = static_cast<float>(i) / 6.0f;
    c.disc(glm::mix(glm::vec2(455.0f, 268.0f), glm::vec2(410.0f, 224.0f), t), 4.0f - 2.0f * t, WHITE, 0.8f);
  }
  c.ball({482.0f, 282.0f}, 26.0f, WHITE);
  c.star({140.0f, 90.0f}, 20.0f, WHITE, 0.9f);
  c.star({660.0f, 70.0f}, 16.0f, YELLOW);
  c.textBand(0.62f);
  return c.image();
}

// The banner strip: the purple of the ad request's background, three balls at the left.
engine::Image banner() {
  Painting c(640, 100);
  c.verticalGradient({0.7f, 0.35f, 1.0f}, {0.45f, 0.12f, 0.8f});
  c.ball({40.0f, 46.0f}, 22.0f, WHITE);
  c.ball({88.0f, 46.0f}, 22.0f, RED);
  c.ball({136.0f, 46.0f}, 22.0f, YELLOW);
  return c.image();
}

}  // namespace

PUTT_TEXTURE("HouseAds/BallShop", &ballShop);
PUTT_TEXTURE("HouseAds/OnlinePlay", &onlinePlay);
PUTT_TEXTURE("HouseAds/Course", &course);
PUTT_TEXTURE("HouseAds/Banner", &banner);

}  // namespace game
