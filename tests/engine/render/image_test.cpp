// Mip levels made on the CPU: sizes and averages, odd sizes included.
#include <gtest/gtest.h>

#include "engine/render/image.h"

namespace engine {
namespace {

struct HalfCase {
  int width, height;
  int halfWidth, halfHeight;
};

class HalfSizeCases : public ::testing::TestWithParam<HalfCase> {};

// Each pixel holds its column in red and its row in green, so every destination pixel's
// average tells which source pixels it took.
TEST_P(HalfSizeCases, EverySourcePixelCountsOnceAndTheSizeHalves) {
  const HalfCase c = GetParam();
  Image image(c.width, c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) image.set(x, y, {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 200, 255});
  const Image half = halfSize(image);
  ASSERT_EQ(half.width, c.halfWidth);
  ASSERT_EQ(half.height, c.halfHeight);
  // The mean of all columns (rows) is kept when the blocks are weighted by their size.
  double red = 0.0, green = 0.0;
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      const glm::u8vec4 p = half.at(x, y);
      EXPECT_EQ(p.b, 200);
      EXPECT_EQ(p.a, 255);
      // Block widths: 2, except a lone pixel (1) or the last block of an odd size (3).
      const int bw = c.width == 1 ? 1 : (x == half.width - 1 ? c.width - x * 2 : 2);
      const int bh = c.height == 1 ? 1 : (y == half.height - 1 ? c.height - y * 2 : 2);
      EXPECT_NEAR(p.r, 10.0 * (x * 2 + (bw - 1) / 2.0), 0.51) << x << "," << y;
      EXPECT_NEAR(p.g, 10.0 * (y * 2 + (bh - 1) / 2.0), 0.51) << x << "," << y;
      red += p.r * bw * bh;
      green += p.g * bw * bh;
    }
  }
  const double pixels = static_cast<double>(c.width * c.height);
  EXPECT_NEAR(red / pixels, 10.0 * (c.width - 1) / 2.0, 0.51);
  EXPECT_NEAR(green / pixels, 10.0 * (c.height - 1) / 2.0, 0.51);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HalfSizeCases,
                         ::testing::Values(HalfCase{2, 2, 1, 1}, HalfCase{4, 4, 2, 2}, HalfCase{1, 1, 1, 1},
                                           HalfCase{3, 1, 1, 1}, HalfCase{1, 4, 1, 2}, HalfCase{5, 4, 2, 2},
                                           HalfCase{7, 3, 3, 1}));

TEST(HalfSize, EmptyImageGivesAnEmptyImage) { EXPECT_TRUE(halfSize(Image()).empty()); }

}  // namespace
}  // namespace engine
