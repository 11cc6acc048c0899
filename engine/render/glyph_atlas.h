// The GUI's font atlas, which grows with the text in use.
//
// Every family and size of defaultFonts() draws Latin, Greek, Cyrillic, Hebrew and Arabic (the
// joined shapes too) and kana from the start. Other characters (kanji, Hangul, emoji, rarer
// scripts) are too many to bake at every start: text about to be drawn is passed to request(),
// which notes the characters the atlas lacks and the font that draws each (the family's own
// font, else the fallback fonts below, in order); rebuild() then adds them all, between two
// frames. A character no installed font draws is noted once in the log and not asked again.
//
// Fallback fonts come from Debian's font packages when installed (each is tested and skipped
// with a log line when absent): DejaVu Sans (for what the bold and mono families lack, e.g.
// Hebrew in mono), Droid Sans Fallback (kanji and kana), Nanum Gothic (Hangul), Noto Color
// Emoji (its colour pictures, scaled to the text's size, are drawn into the atlas by us) and
// Symbola (monochrome emoji and symbols, for when there is no colour font). The browser build
// carries DejaVu alone and has whatever else it needs drawn by the browser's own fonts.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "engine/render/font_file.h"

namespace engine::detail {

class GlyphAtlas {
 public:
  using FontList = std::vector<std::pair<std::string, ImFont*>>;

  // `keepPixels` false: the atlas is only measured with (headless), its pixels are dropped
  // after every build.
  explicit GlyphAtlas(bool keepPixels);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;
  ~GlyphAtlas();

  ImFontAtlas& atlas() { return *m_atlas; }
  const FontList& fonts() const { return m_fonts; }
  ImFont* defaultFont() const { return m_default; }

  // Notes the characters of UTF-8 `text` the atlas lacks; true when a rebuild is pending.
  bool request(std::string_view text);
  bool pending() const { return m_dirty; }
  // Adds the requested characters and builds the atlas again; the pixels (when kept) then
  // hold the colour pictures as well. Only between frames.
  void rebuild();
  // Whether the atlas holds colour pictures (its pixels must then go to the GPU as RGBA).
  bool hasColour() const { return !m_colour.empty(); }
  // Hides (or shows again) the glyphs drawn in their own colours, for a text's shadow: a
  // shadow of an emoji would be a second, offset emoji.
  void showColourGlyphs(bool shown);
  // Whether every font of the atlas draws `character` with a glyph of its own.
  bool drawsEverywhere(char32_t character) const;

 private:
  struct Source {        // a font file and the characters the atlas takes from it
    std::shared_ptr<FontFile> file;
    ImVector<ImWchar> ranges;  // pairs of first and last, zero-terminated
    std::vector<int> configs;  // its entries in the atlas's ImFontConfig list
  };
  struct ColourGlyph {
    ImFont* font;
    char32_t character;
    int rect;  // the atlas's custom rectangle
  };

  void addFonts();
  std::vector<Source*> sources();
  static void addCharacter(Source& source, char32_t character);
  // Chooses the font that draws a new character and adds it there.
  void place(char32_t character);
  bool placeColour(char32_t character);
#ifdef __EMSCRIPTEN__
  bool placeFromBrowser(char32_t character);
#endif
  void drawColourGlyphs();
  static ImFontGlyph* glyphOf(const ColourGlyph& glyph);

  bool m_keepPixels;
  std::unique_ptr<ImFontAtlas> m_atlas;
  FontList m_fonts;
  ImFont* m_default = nullptr;
  std::vector<Source> m_families;  // the families' own fonts (one per file)
  std::vector<Source> m_fallbacks;  // outline fallbacks, in order (the installed ones)
  std::shared_ptr<FontFile> m_emoji;
  std::set<char32_t> m_known;      // placed, or drawn by no font
  bool m_dirty = false;                 // characters added since the last build
  std::vector<char32_t> m_pendingColour;  // colour characters without their rectangles yet
  std::vector<char32_t> m_colour;  // characters drawn from the colour font
  std::vector<ColourGlyph> m_colourGlyphs;
};

}  // namespace engine::detail
