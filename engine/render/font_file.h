// One TrueType / OpenType font file read into memory, and what the GUI's glyph atlas asks of
// it: which glyph draws a character (the font's character map, formats 4 and 12), and for a
// colour bitmap font (CBLC / CBDT tables, PNG glyph images, as colour emoji fonts are made)
// a glyph's picture decoded to RGBA.
//
// The bytes are read from the file and checked as they are used: a table or offset that
// points outside the file reads as "no glyph", never past the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::detail {

// A glyph's picture, straight (not premultiplied) RGBA, top row first: from a colour bitmap
// font, with its strike's size in pixels per em; or drawn by the browser's own fonts as a
// whole line, its top the line's top and its height the line's height. A picture in colours
// of its own (an emoji) is drawn as it is; a white one takes the text's colour.
struct ColourBitmap {
  int width = 0;
  int height = 0;
  int pixelsPerEm = 0;
  bool wholeLine = false;
  bool ownColours = true;
  std::vector<unsigned char> rgba;
};

class FontFile {
 public:
  // The file at `path`; nullopt with `error` set when it cannot be read or is not a font.
  static std::optional<FontFile> load(const std::string& path, std::string& error);

  const std::string& path() const { return m_path; }
  // The whole file, for the atlas builder (which reads the outlines itself).
  std::vector<unsigned char>& bytes() { return m_bytes; }

  // The glyph that draws `character`, 0 when the font has none.
  std::uint32_t glyphIndex(char32_t character) const;
  bool hasCharacter(char32_t character) const { return glyphIndex(character) != 0; }

  // Whether the font's glyphs are colour bitmaps (CBLC and CBDT tables).
  bool hasColourBitmaps() const { return m_cblc.size != 0 && m_cbdt.size != 0; }
  // The glyph's picture from the largest strike; nullopt when it has none or it cannot be
  // decoded.
  std::optional<ColourBitmap> colourBitmap(std::uint32_t glyph) const;

 private:
  struct Table {
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  bool readTables(std::string& error);
  // Big-endian fields at an absolute offset; 0 past the end of the file.
  std::uint32_t u8(std::size_t at) const;
  std::uint32_t u16(std::size_t at) const;
  std::uint32_t u32(std::size_t at) const;
  bool inside(std::size_t at, std::size_t length) const { return at <= m_bytes.size() && length <= m_bytes.size() - at; }
  std::uint32_t glyphFormat4(std::size_t subtable, char32_t character) const;
  std::uint32_t glyphFormat12(std::size_t subtable, char32_t character) const;
  // Where the glyph's image lies in CBDT (offset, length, image format), from one strike.
  bool locateBitmap(std::size_t strike, std::uint32_t glyph, std::size_t& at, std::size_t& length,
                    std::uint32_t& imageFormat) const;

  std::string m_path;
  std::vector<unsigned char> m_bytes;
  std::size_t m_characterMap = 0;  // the chosen cmap subtable, absolute
  std::uint32_t m_characterMapFormat = 0;
  Table m_cblc, m_cbdt;
};

}  // namespace engine::detail
