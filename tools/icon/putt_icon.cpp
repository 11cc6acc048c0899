// putt-icon: draws the game's application icon (a green with its cup, flag and ball) and writes
// it as PNG files at the sizes desktops look for:
//   putt-icon OUT_DIR NAME   ->   OUT_DIR/NxN/apps/NAME.png for each size
// Every pixel is averaged over a grid of samples so small sizes stay smooth.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/image.h"

namespace {

struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

Colour over(Colour top, Colour under) {
  const float a = top.a + under.a * (1.0f - top.a);
  if (a <= 0.0f) return {};
  auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

float roundedBox(float x, float y, float half, float radius) {
  const float qx = std::abs(x - 0.5f) - (half - radius);
  const float qy = std::abs(y - 0.5f) - (half - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

bool inTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const float d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// The icon at one point of the unit square, y growing downwards.
Colour sample(float x, float y, float pixel) {
  Colour colour;
  const float box = roundedBox(x, y, 0.46f, 0.18f);
  if (box > 0.0f) return colour;
  // The green: lighter at the top, with a darker rim.
  const float shade = 0.85f + 0.25f * (1.0f - y);
  colour = {0.20f * shade, 0.62f * shade, 0.24f * shade, 1.0f};
  if (box > -0.035f) colour = {0.11f, 0.38f, 0.15f, 1.0f};

  // The cup, a dark ellipse with a lighter lip.
  const float cupX = (x - 0.64f) / 0.15f, cupY = (y - 0.71f) / 0.055f;
  const float cup = cupX * cupX + cupY * cupY;
  if (cup <= 1.0f) colour = cup > 0.6f ? Colour{0.55f, 0.78f, 0.50f, 1.0f} : Colour{0.05f, 0.12f, 0.06f, 1.0f};

  // The flag on its pole, at least a pixel wide at the smallest size.
  const float poleHalf = std::max(0.012f, pixel * 0.5f);
  if (std::abs(x - 0.64f) <= poleHalf && y >= 0.17f && y <= 0.71f) colour = {0.93f, 0.93f, 0.90f, 1.0f};
  if (inTriangle(x, y, 0.64f + poleHalf, 0.17f, 0.64f + poleHalf, 0.41f, 0.90f, 0.29f))
    colour = {0.86f, 0.18f, 0.16f, 1.0f};

  // The ball's shadow, then the ball, lit from the top left.
  const float shadowX = (x - 0.35f) / 0.14f, shadowY = (y - 0.80f) / 0.045f;
  if (shadowX * shadowX + shadowY * shadowY <= 1.0f) colour = over({0.0f, 0.0f, 0.0f, 0.35f}, colour);
  const float ballX = x - 0.33f, ballY = y - 0.68f;
  const float ball = std::hypot(ballX, ballY) / 0.13f;
  if (ball <= 1.0f) {
    const float light = std::clamp(0.95f - 0.35f * (ballX + ballY) / 0.13f * 0.5f - 0.15f * ball * ball, 0.55f, 1.0f);
    colour = {light, light, light * 0.98f, 1.0f};
  }
  return colour;
}

engine::Image draw(int size) {
  engine::Image image(size, size);
  const int grid = 4;
  const float pixel = 1.0f / static_cast<float>(size);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Colour sum;
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / grid) * pixel;
          const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / grid) * pixel;
          const Colour c = sample(x, y, pixel);
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      const float samples = static_cast<float>(grid * grid);
      auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4;
      const float alpha = sum.a / samples;
      image.pixels[at + 0] = byte(sum.a > 0 ? sum.r / sum.a : 0.0f);
      image.pixels[at + 1] = byte(sum.a > 0 ? sum.g / sum.a : 0.0f);
      image.pixels[at + 2] = byte(sum.a > 0 ? sum.b / sum.a : 0.0f);
      image.pixels[at + 3] = byte(alpha);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: putt-icon OUT_DIR NAME\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string name = argv[2];
  for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = out / folder / "apps";
    std::error_code failed;
    std::filesystem::create_directories(dir, failed);
    std::string error;
    if (failed || !engine::savePng(draw(size), (dir / (name + ".png")).string(), error)) {
      std::fprintf(stderr, "putt-icon: cannot write %s: %s\n", (dir / (name + ".png")).string().c_str(),
                   failed ? failed.message().c_str() : error.c_str());
      return 1;
    }
  }
  return 0;
}
