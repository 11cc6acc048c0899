// Images in memory: RGBA8 pixels, row 0 at the top. Loading and writing PNG files (stb), and
// the few textures the game makes in code instead of shipping files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, RGBA, top row first

  Image() = default;
  Image(int w, int h, glm::u8vec4 fill = glm::u8vec4(0));

  bool empty() const { return width <= 0 || height <= 0; }
  glm::u8vec4 at(int x, int y) const;          // (0, 0, 0, 0) outside
  void set(int x, int y, glm::u8vec4 colour);  // ignored outside
};

// Reads an image file (PNG, JPEG, ... whatever stb_image reads) as RGBA. Nothing and `error`
// set (naming the file) when it cannot be read or decoded.
std::optional<Image> loadImage(const std::string& path, std::string& error);
// Decodes an image held in memory.
std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size, std::string& error);
// Writes `image` as a PNG file. False and `error` set (naming the file) on failure.
bool savePng(const Image& image, const std::string& path, std::string& error);

// The next smaller mip level of `image`: half the size in each direction (rounded down, at
// least 1), each pixel the average of the block of `image` it covers. Odd sizes fold their
// last row or column into the pixel beside it, so every source pixel counts.
Image halfSize(const Image& image);
// The mean of all pixels, each channel 0..1; white for an empty image.
glm::vec4 averageColour(const Image& image);

namespace images {

// A checkerboard of `cells` x `cells` squares.
Image checker(int size, int cells, glm::u8vec4 a, glm::u8vec4 b);
// Mown-lawn stripes for the fairway: `stripes` bands alternating between two close greens,
// with a faint grain; tiles seamlessly.
Image lawn(int size = 128, int stripes = 4);
// A round soft spot: alpha 1 at the centre falling smoothly to 0 at the edge, colour white.
// The blob shadow is drawn with it.
Image softDisc(int size = 64);

}  // namespace images
}  // namespace engine
