// Images: stb_image decoding, stb_image_write PNG output, and the textures made in code.
#include "engine/render/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

// Turns image files or memory into RGBA8 buffers, shrinks and averages them, writes PNGs and
// computes a few patterns pixel by pixel. loadImage reads the whole file and passes the bytes to
// decodeImage, which copies stb's result into the Image's own vector. halfSize and the pattern
// makers go through at and set, while averageColour and savePng use the bytes directly. All of
// them depend on pixels holding width * height * 4 bytes.
Image::Image(int w, int h, glm::u8vec4 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = fill.r;
    pixels[i + 1] = fill.g;
    pixels[i + 2] = fill.b;
    pixels[i + 3] = fill.a;
  }
}

// Only width and height are checked, so pixels must already match them. In an image 4 wide, pixel
// (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
glm::u8vec4 Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void Image::set(int x, int y, glm::u8vec4 colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  pixels[i] = colour.r;
  pixels[i + 1] = colour.g;
  pixels[i + 2] = colour.b;
  pixels[i + 3] = colour.a;
}

Image halfSize(const Image& image) {
  if (image.empty()) return {};
  const int w = std::max(image.width / 2, 1);
  const int h = std::max(image.height / 2, 1);
  Image half(w, h);
  // Source columns [x0, x1) and rows [y0, y1) of a destination pixel; the last one on each
  // axis also takes the odd row or column left over.
  auto span = [](int i, int from, int to) {
    // A length of 5 halves to 2, giving the spans [0, 2) and [2, 5); a length of 1 gives [0, 1).
    const int first = from == 1 ? 0 : i * 2;
    const int last = from == 1 ? 1 : (i == to - 1 ? from : i * 2 + 2);
    return std::pair{first, last};
  };
  for (int y = 0; y < h; ++y) {
    const auto [y0, y1] = span(y, image.height, h);
    for (int x = 0; x < w; ++x) {
      const auto [x0, x1] = span(x, image.width, w);
      // A block can be 3 x 3, so a channel can sum to 9 * 255 = 2295, far beyond a byte.
      glm::uvec4 sum(0);
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) sum += glm::uvec4(image.at(sx, sy));
      const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3,
      // where plain division gives 2.
      half.set(x, y, glm::u8vec4((sum + glm::uvec4(count / 2)) / count));
    }
  }
  return half;
}

glm::vec4 averageColour(const Image& image) {
  if (image.empty()) return glm::vec4(1.0f);
  // A float counts whole numbers exactly only up to 2^24, which about 65,800 full-bright pixels
  // would pass; a double keeps the sum exact.
  glm::dvec4 sum(0.0);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    sum += glm::dvec4(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]);
  }
  return glm::vec4(sum / (255.0 * static_cast<double>(image.pixels.size() / 4)));
}

std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size, std::string& error) {
  // stb takes the length as an int, so a larger size must be refused before the cast below. An
  // empty file from loadImage also ends here.
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
    error = "image data is empty or too large";
    return std::nullopt;
  }
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb return RGBA whatever the file stores; `channels` receives the file's own
  // count.
  stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (decoded == nullptr) {
    error = std::string("cannot decode image: ") + stbi_failure_reason();
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.pixels.assign(decoded, decoded + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The pixels were copied above, so stb's buffer can go; the Image owns its copy.
  stbi_image_free(decoded);
  return image;
}

std::optional<Image> loadImage(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open image file " + path;
    return std::nullopt;
  }
  // The extra parentheses stop this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string reason;
  auto image = decodeImage(bytes.data(), bytes.size(), reason);
  if (!image) error = path + ": " + reason;
  return image;
}

bool savePng(const Image& image, const std::string& path, std::string& error) {
  // stb gets a bare pointer and would read past the end if the vector were shorter than the size
  // claims.
  if (image.empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    error = "no image to write to " + path;
    return false;
  }
  // The last argument is the distance between rows in bytes, not pixels.
  if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) == 0) {
    error = "cannot write PNG file " + path;
    return false;
  }
  return true;
}

namespace images {

namespace {
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A small integer hash for repeatable grain.
float noise(int x, int y) {
  auto h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The low 16 bits give 0 to 1 inclusive, the same for the same x and y.
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}
}  // namespace

Image checker(int size, int cells, glm::u8vec4 a, glm::u8vec4 b) {
  size = std::max(size, 1);
  cells = std::clamp(cells, 1, size);
  Image image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Multiplying before dividing spreads uneven sizes: size 10 with 3 cells gives columns 4, 3
      // and 3 pixels wide.
      const bool odd = ((x * cells / size) + (y * cells / size)) % 2 == 1;
      image.set(x, y, odd ? b : a);
    }
  }
  return image;
}

Image lawn(int size, int stripes) {
  size = std::max(size, 2);
  stripes = std::clamp(stripes, 1, size);
  Image image(size, size);
  for (int y = 0; y < size; ++y) {
    // With the defaults, rows 0 to 31 are light and 32 to 63 dark. An even count ends on a dark
    // band, so the alternation carries on across a repeat.
    const bool light = (y * stripes / size) % 2 == 0;
    for (int x = 0; x < size; ++x) {
      // Stripes are light and dark versions of white (the material gives the green), so the
      // texture multiplies whatever fairway colour a hole uses.
      const float grain = (noise(x, y) - 0.5f) * 0.05f;
      // Grain adds at most 0.025 either way; toByte cuts off what rises above 1 in the light
      // bands.
      const float v = (light ? 1.0f : 0.92f) + grain;
      image.set(x, y, {toByte(v), toByte(v), toByte(v), 255});
    }
  }
  return image;
}

Image softDisc(int size) {
  size = std::max(size, 2);
  Image image(size, size);
  const float half = static_cast<float>(size) * 0.5f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Measuring from pixel centres keeps the disc symmetric: at size 64, column 0 gives -0.984
      // and column 63 gives +0.984.
      const float dx = (static_cast<float>(x) + 0.5f - half) / half;
      const float dy = (static_cast<float>(y) + 0.5f - half) / half;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Smooth falloff: full at the centre, a soft penumbra toward the rim.
      const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
      // The curve is level at both ends, so neither centre nor rim shows a crease; halfway out, t
      // = 0.5 gives alpha 0.5. Corners have r above 1 and get 0.
      const float alpha = t * t * (3.0f - 2.0f * t);
      image.set(x, y, {255, 255, 255, toByte(alpha)});
    }
  }
  return image;
}

}  // namespace images
}  // namespace engine
