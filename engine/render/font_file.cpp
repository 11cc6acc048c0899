// Font files: tables, character map, colour bitmaps; see font_file.h.
#include "engine/render/font_file.h"

#include <fstream>
#include <iterator>

#include <stb_image.h>

namespace engine::detail {

namespace {

// Reads a font file whole into memory and answers from its raw bytes which glyph draws a character
// and what a glyph's colour picture looks like. FontFile::load fills the buffer, then readTables
// records where the chosen character map and the two bitmap tables start; later lookups begin from
// those offsets. A colour picture is found by picking a strike, asking locateBitmap for the
// image's byte range, and decoding the PNG there. Fields are read through u8, u16 and u32, which
// give 0 outside the buffer, so lookups treat 0 as absent.
constexpr std::uint32_t tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

constexpr std::size_t BITMAP_SIZE_RECORD = 48;  // one strike in CBLC

}  // namespace

std::optional<FontFile> FontFile::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  FontFile font;
  font.m_path = path;
  // Must come before readTables, which looks only at m_bytes. An empty file leaves the buffer
  // empty, its version reads as 0 and the font is refused.
  font.m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!font.readTables(error)) {
    error = path + ": " + error;
    return std::nullopt;
  }
  return font;
}

std::uint32_t FontFile::u8(std::size_t at) const { return inside(at, 1) ? m_bytes[at] : 0u; }

// Big-endian: bytes 0x01 0x02 give 0x0102, that is 258.
std::uint32_t FontFile::u16(std::size_t at) const {
  return inside(at, 2) ? static_cast<std::uint32_t>(m_bytes[at]) << 8 | m_bytes[at + 1] : 0u;
}

// All four bytes are checked first, so a field that straddles the end reads as 0 and not as half a
// value.
std::uint32_t FontFile::u32(std::size_t at) const { return inside(at, 4) ? u16(at) << 16 | u16(at + 2) : 0u; }

bool FontFile::readTables(std::string& error) {
  const std::uint32_t version = u32(0);
  if (version != 0x00010000u && version != tag("OTTO") && version != tag("true")) {
    error = "not a TrueType or OpenType font";
    return false;
  }
  const std::size_t tables = u16(4);
  Table characterMap;
  for (std::size_t i = 0; i < tables; ++i) {
    // The directory has a 12-byte header and 16-byte records holding the tag at 0, the offset at 8
    // and the length at 12; record 2 starts at 44. Records past the end read as tag 0 and match
    // nothing.
    const std::size_t record = 12 + 16 * i;
    const Table table{u32(record + 8), u32(record + 12)};
    // A table that overhangs the file is skipped as if the font lacked it.
    if (!inside(table.offset, table.size)) continue;
    const std::uint32_t name = u32(record);
    if (name == tag("cmap")) characterMap = table;
    if (name == tag("CBLC")) m_cblc = table;
    if (name == tag("CBDT")) m_cbdt = table;
  }
  if (characterMap.size == 0) {
    error = "no character map";
    return false;
  }
  // The Unicode subtable: the full repertoire (format 12) when there is one, else the basic
  // plane's (format 4).
  const std::size_t subtables = u16(characterMap.offset + 2);
  for (std::size_t i = 0; i < subtables; ++i) {
    const std::size_t record = characterMap.offset + 4 + 8 * i;
    const std::uint32_t platform = u16(record);
    const std::uint32_t encoding = u16(record + 2);
    const std::size_t subtable = characterMap.offset + u32(record + 4);
    const std::uint32_t format = u16(subtable);
    // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the basic plane and 10
    // the full repertoire.
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode || (format != 4 && format != 12)) continue;
    // Format 12 is never replaced by format 4, whatever their order; between two of the same
    // format the later one wins.
    if (m_characterMapFormat == 12 && format == 4) continue;
    m_characterMap = subtable;
    m_characterMapFormat = format;
  }
  if (m_characterMapFormat == 0) {
    error = "no Unicode character map";
    return false;
  }
  return true;
}

std::uint32_t FontFile::glyphIndex(char32_t character) const {
  if (m_characterMapFormat == 12) return glyphFormat12(m_characterMap, character);
  if (m_characterMapFormat == 4) return glyphFormat4(m_characterMap, character);
  return 0;
}

std::uint32_t FontFile::glyphFormat4(std::size_t subtable, char32_t character) const {
  if (character > 0xffff) return 0;
  // The stored field is twice the segment count.
  const std::size_t segments = u16(subtable + 6) / 2;
  const std::size_t ends = subtable + 14;
  // The extra 2 steps over a padding word between the arrays. With 3 segments the ends start at
  // byte 14, the starts at 22, the deltas at 28 and the range offsets at 34.
  const std::size_t starts = ends + 2 * segments + 2;
  const std::size_t deltas = starts + 2 * segments;
  const std::size_t rangeOffsets = deltas + 2 * segments;
  for (std::size_t i = 0; i < segments; ++i) {
    // Segments are sorted by their last character, so the first one that ends at or after the
    // character is the sole candidate; if it starts later, the character falls in a gap.
    if (u16(ends + 2 * i) < character) continue;
    const std::uint32_t start = u16(starts + 2 * i);
    if (start > character) return 0;
    const std::uint32_t delta = u16(deltas + 2 * i);
    const std::uint32_t rangeOffset = u16(rangeOffsets + 2 * i);
    // The delta is added modulo 65536, which lets it act as a negative: 0x41 + 0xFFE3 = 0x10024,
    // masked to glyph 0x24.
    if (rangeOffset == 0) return (character + delta) & 0xffffu;
    // The range offset counts from its own position in the array, hence the slot's address in the
    // sum.
    const std::uint32_t glyph = u16(rangeOffsets + 2 * i + rangeOffset + 2 * (character - start));
    return glyph == 0 ? 0 : (glyph + delta) & 0xffffu;
  }
  return 0;
}

// Binary search over sorted 12-byte groups (first character, last character, first glyph), keeping
// the candidates in [low, high).
std::uint32_t FontFile::glyphFormat12(std::size_t subtable, char32_t character) const {
  std::size_t low = 0;
  std::size_t high = u32(subtable + 12);
  const std::size_t groups = subtable + 16;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const std::size_t group = groups + 12 * middle;
    // The group count comes from the file, so a probe beyond the buffer ends the search.
    if (!inside(group, 12)) return 0;
    if (character < u32(group)) {
      high = middle;
    } else if (character > u32(group + 4)) {
      low = middle + 1;
    } else {
      // In a group starting at 0x1F600 with glyph 100, character 0x1F602 gives 102.
      return u32(group + 8) + (character - u32(group));
    }
  }
  return 0;
}

// Finds the index subtable whose glyph range holds the glyph, then turns its index format into a
// byte range. The outputs are meaningful only on true, as imageFormat may be set before a later
// failure.
bool FontFile::locateBitmap(std::size_t strike, std::uint32_t glyph, std::size_t& at, std::size_t& length,
                            std::uint32_t& imageFormat) const {
  const std::size_t array = m_cblc.offset + u32(strike);
  const std::size_t subtables = u32(strike + 8);
  for (std::size_t i = 0; i < subtables; ++i) {
    const std::size_t entry = array + 8 * i;
    const std::uint32_t first = u16(entry);
    const std::uint32_t last = u16(entry + 2);
    if (glyph < first || glyph > last) continue;
    const std::size_t subtable = array + u32(entry + 4);
    const std::uint32_t indexFormat = u16(subtable);
    imageFormat = u16(subtable + 2);
    const std::size_t images = m_cbdt.offset + u32(subtable + 4);
    const std::size_t body = subtable + 8;
    std::size_t begin = 0, end = 0;
    if (indexFormat == 1 || indexFormat == 3) {  // an offset per glyph, 32 or 16 bits
      const std::size_t width = indexFormat == 1 ? 4 : 2;
      // The next slot's offset marks the end of this image. With 16-bit offsets, first 10 and
      // glyph 12, the begin is at body + 4 and the end at body + 6.
      const std::size_t slot = body + width * (glyph - first);
      begin = width == 4 ? u32(slot) : u16(slot);
      end = width == 4 ? u32(slot + 4) : u16(slot + 2);
    } else if (indexFormat == 2) {  // images of one size
      const std::size_t size = u32(body);
      begin = size * (glyph - first);
      end = begin + size;
    } else if (indexFormat == 4 || indexFormat == 5) {  // sparse: (glyph, offset) pairs or a glyph list
      if (indexFormat == 4) {
        const std::size_t count = u32(body);
        for (std::size_t k = 0; k < count; ++k) {
          if (u16(body + 4 + 4 * k) != glyph) continue;
          begin = u16(body + 4 + 4 * k + 2);
          // The end comes from the following pair, so the array carries one closing pair beyond
          // count.
          end = u16(body + 4 + 4 * (k + 1) + 2);
          break;
        }
      } else {
        const std::size_t size = u32(body);
        const std::size_t count = u32(body + 12);
        for (std::size_t k = 0; k < count; ++k) {
          if (u16(body + 16 + 2 * k) != glyph) continue;
          begin = size * k;
          end = begin + size;
          break;
        }
      }
    } else {
      return false;
    }
    // Equal offsets mean no image, and so does a glyph missing from a sparse list, which leaves
    // both at 0. Testing the order first keeps end - begin from wrapping.
    if (end <= begin || !inside(images + begin, end - begin)) return false;
    at = images + begin;
    length = end - begin;
    return true;
  }
  return false;
}

std::optional<ColourBitmap> FontFile::colourBitmap(std::uint32_t glyph) const {
  if (!hasColourBitmaps() || glyph == 0) return std::nullopt;
  // The largest strike draws the sharpest picture once scaled down.
  const std::size_t strikes = u32(m_cblc.offset + 4);
  std::size_t best = 0;
  std::uint32_t bestPixels = 0;
  for (std::size_t i = 0; i < strikes; ++i) {
    const std::size_t strike = m_cblc.offset + 8 + BITMAP_SIZE_RECORD * i;
    // Bounds the loop by the file's real size, whatever strike count it claims.
    if (!inside(strike, BITMAP_SIZE_RECORD)) break;
    const std::uint32_t pixels = u8(strike + 45);
    // The strict comparison keeps the first of equal strikes and never picks one of 0 pixels, so
    // bestPixels == 0 afterwards means no strike covers the glyph.
    if (glyph < u16(strike + 40) || glyph > u16(strike + 42) || pixels <= bestPixels) continue;
    best = strike;
    bestPixels = pixels;
  }
  if (bestPixels == 0) return std::nullopt;
  std::size_t at = 0, length = 0;
  std::uint32_t imageFormat = 0;
  if (!locateBitmap(best, glyph, at, length, imageFormat)) return std::nullopt;
  // PNG images: after small (5 bytes) or big (8 bytes) metrics, or none; then the data length.
  std::size_t metrics = 0;
  if (imageFormat == 17) metrics = 5;
  else if (imageFormat == 18) metrics = 8;
  else if (imageFormat != 19) return std::nullopt;
  // Makes sure the metrics and the 4-byte length field fit, so the subtraction below cannot wrap.
  // For format 17 and a length of 100, at most 91 bytes of PNG remain.
  if (length < metrics + 4) return std::nullopt;
  const std::size_t dataLength = u32(at + metrics);
  const std::size_t data = at + metrics + 4;
  if (dataLength > length - metrics - 4 || dataLength > 0x7fffffff) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels yields RGBA whatever the PNG holds; channels only reports the file's own
  // count.
  unsigned char* pixels = stbi_load_from_memory(m_bytes.data() + data, static_cast<int>(dataLength), &width, &height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  ColourBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixelsPerEm = static_cast<int>(bestPixels);
  // The pixels are copied out before stb_image's buffer is freed.
  bitmap.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(pixels);
  return bitmap;
}

}  // namespace engine::detail
