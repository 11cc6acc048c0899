// The growing font atlas; see glyph_atlas.h.
#include "engine/render/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <imgui_internal.h>

#include "engine/log/log.h"
#include "engine/render/gui.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Draws one character with the browser's own fonts (those of the phone or computer: kanji,
// Hangul and colour emoji are there everywhere), white or in its own colours, on a clear line
// `height` pixels tall whose baseline lies where DejaVu's does (its ascent is 0.928 of the
// em, and the line 1.164). Emoji ask for the colour emoji fonts first (the plain ones may hold
// monochrome shapes of them). Writes the RGBA pixels to `out` and returns the width, 0 when
// the picture would not fit in `capacity` bytes.
EM_JS(int, putt_browser_glyph, (unsigned codePoint, int emoji, int height, unsigned char* out, int capacity), {
  const text = String.fromCodePoint(codePoint);
  if (!Module.puttGlyphCanvas)
    Module.puttGlyphCanvas = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(1, 1) : document.createElement("canvas");
  const canvas = Module.puttGlyphCanvas;
  const em = height / 1.164;
  const families = emoji ? '"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", emoji, sans-serif' : "sans-serif";
  const font = em.toFixed(1) + "px " + families;
  let context = canvas.getContext("2d", {willReadFrequently: true});
  context.font = font;
  const width = Math.max(1, Math.ceil(context.measureText(text).width));
  if (width * height * 4 > capacity) return 0;
  canvas.width = width;
  canvas.height = height;
  context = canvas.getContext("2d", {willReadFrequently: true});
  context.clearRect(0, 0, width, height);
  context.font = font;
  context.fillStyle = "#fff";
  context.textBaseline = "alphabetic";
  context.fillText(text, 0, Math.round(em * 0.928));
  HEAPU8.set(context.getImageData(0, 0, width, height).data, out);
  return width;
});
#endif

namespace engine::detail {

namespace {

// What every family draws from the start (pairs of first and last): the scripts of most
// players' names, the joined Arabic shapes, punctuation and currency signs.
constexpr ImWchar FAMILY_RANGES[] = {
    0x0020, 0x024F,  // Basic Latin, Latin-1, Latin Extended-A and -B
    0x0300, 0x036F,  // combining diacritical marks
    0x0370, 0x03FF,  // Greek
    0x0400, 0x04FF,  // Cyrillic
    0x0590, 0x05FF,  // Hebrew
    0x0600, 0x06FF,  // Arabic
    0x2000, 0x206F,  // general punctuation
    0x20A0, 0x20CF,  // currency signs
    0xFB1D, 0xFB4F,  // Hebrew presentation forms
    0xFB50, 0xFDFF,  // Arabic presentation forms A (Persian and Urdu letters' shapes)
    0xFE70, 0xFEFF,  // Arabic presentation forms B (the joined shapes)
    0,
};
// Kana and CJK punctuation: a few hundred glyphs, from the start as well.
constexpr ImWchar CJK_RANGES[] = {
    0x3000, 0x30FF,  // CJK punctuation, hiragana, katakana
    0xFF00, 0xFFEF,  // half- and full-width forms
    0,
};
constexpr ImWchar SYMBOL_RANGES[] = {
    0x2600, 0x27BF,  // miscellaneous symbols, dingbats
    0,
};
constexpr ImWchar NO_RANGES[] = {0};

// The outline fallbacks, in the order they are asked for a character.
struct Fallback {
  const char* file;
  const char* role;
  const ImWchar* ranges;  // drawn from the start
};
constexpr Fallback FALLBACKS[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "what the other families lack", NO_RANGES},
    {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "kanji and kana", CJK_RANGES},
    {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "Hangul", NO_RANGES},
    {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", "monochrome emoji and symbols", SYMBOL_RANGES},
};
constexpr const char* EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Pictographs drawn as emoji (in colour when a colour font is there) before any text font's
// own monochrome shape of them.
bool isEmoji(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }

std::string codePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::shared_ptr<FontFile> loadFont(const char* path, const char* role) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Log::info(std::string("font for ") + role + " not installed: " + path + " (skipped)");
    return nullptr;
  }
  std::string error;
  std::optional<FontFile> font = FontFile::load(path, error);
  if (!font) {
    Log::error("cannot read the font for " + std::string(role) + ": " + error);
    return nullptr;
  }
  return std::make_shared<FontFile>(std::move(*font));
}

ImVector<ImWchar> rangesOf(const ImWchar* ranges) {
  ImVector<ImWchar> out;
  for (const ImWchar* r = ranges; *r != 0; ++r) out.push_back(*r);
  out.push_back(0);
  return out;
}

// The decoded colour pictures, by character: read once, drawn at every build and size.
std::map<char32_t, ColourBitmap>& pictures() {
  static std::map<char32_t, ColourBitmap> decoded;
  return decoded;
}

// Scales `picture` into a `width` by `height` box of the RGBA atlas at (x, y): every target
// pixel is the mean of the source pixels under it, weighted by their coverage (so edges do
// not darken).
void drawScaled(const ColourBitmap& picture, unsigned char* atlas, int atlasWidth, int x, int y, int width, int height) {
  const float stepX = static_cast<float>(picture.width) / static_cast<float>(width);
  const float stepY = static_cast<float>(picture.height) / static_cast<float>(height);
  for (int ty = 0; ty < height; ++ty) {
    const int y0 = static_cast<int>(std::floor(static_cast<float>(ty) * stepY));
    const int y1 = std::max(y0 + 1, std::min(picture.height, static_cast<int>(std::ceil(static_cast<float>(ty + 1) * stepY))));
    for (int tx = 0; tx < width; ++tx) {
      const int x0 = static_cast<int>(std::floor(static_cast<float>(tx) * stepX));
      const int x1 = std::max(x0 + 1, std::min(picture.width, static_cast<int>(std::ceil(static_cast<float>(tx + 1) * stepX))));
      float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
      int count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const unsigned char* p =
              &picture.rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(sx)) * 4];
          const float alpha = p[3] / 255.0f;
          r += p[0] * alpha;
          g += p[1] * alpha;
          b += p[2] * alpha;
          a += alpha;
          ++count;
        }
      }
      unsigned char* out = atlas + (static_cast<std::size_t>(y + ty) * static_cast<std::size_t>(atlasWidth) + static_cast<std::size_t>(x + tx)) * 4;
      const float coverage = count > 0 ? a / static_cast<float>(count) : 0.0f;
      out[0] = static_cast<unsigned char>(a > 0.0f ? std::lround(r / a) : 0);
      out[1] = static_cast<unsigned char>(a > 0.0f ? std::lround(g / a) : 0);
      out[2] = static_cast<unsigned char>(a > 0.0f ? std::lround(b / a) : 0);
      out[3] = static_cast<unsigned char>(std::lround(coverage * 255.0f));
    }
  }
}

}  // namespace

GlyphAtlas::GlyphAtlas(bool keepPixels) : m_keepPixels(keepPixels), m_atlas(std::make_unique<ImFontAtlas>()) {
  addFonts();
  rebuild();
}

GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::addFonts() {
  for (const Fallback& fallback : FALLBACKS) {
    if (std::shared_ptr<FontFile> file = loadFont(fallback.file, fallback.role))
      m_fallbacks.push_back({std::move(file), rangesOf(fallback.ranges), {}});
  }
  m_emoji = loadFont(EMOJI_FONT, "colour emoji");
  if (m_emoji && !m_emoji->hasColourBitmaps()) {
    Log::error(std::string(EMOJI_FONT) + " has no colour pictures (skipped)");
    m_emoji.reset();
  }

  auto addSource = [this](Source& source, float pixels, bool merge, int oversample) -> ImFont* {
    ImFontConfig config;
    config.MergeMode = merge;
    config.FontDataOwnedByAtlas = false;  // the file stays ours, for the next build
    config.OversampleH = oversample;
    config.OversampleV = 1;
    std::vector<unsigned char>& bytes = source.file->bytes();
    ImFont* font = m_atlas->AddFontFromMemoryTTF(bytes.data(), static_cast<int>(bytes.size()), pixels, &config, source.ranges.Data);
    source.configs.push_back(m_atlas->ConfigData.Size - 1);
    return font;
  };

  for (const FontFace& face : defaultFonts()) {
    auto family = std::find_if(m_families.begin(), m_families.end(),
                               [&](const Source& s) { return s.file->path() == face.file; });
    if (family == m_families.end()) {
      // A family's file that is a fallback too is read once.
      std::shared_ptr<FontFile> file;
      for (const Source& fallback : m_fallbacks)
        if (fallback.file->path() == face.file) file = fallback.file;
      if (!file) file = loadFont(face.file.c_str(), face.name.c_str());
      if (!file) continue;
      m_families.push_back({std::move(file), rangesOf(FAMILY_RANGES), {}});
      family = m_families.end() - 1;
    }
    ImFont* font = addSource(*family, face.pixels, false, 2);
    for (Source& fallback : m_fallbacks) addSource(fallback, face.pixels, true, fallback.file == family->file ? 2 : 1);
    m_fonts.emplace_back(face.name, font);
    if (face.name == "Fonts/Regular") m_default = font;
  }
  if (m_fonts.empty()) {
    // Without DejaVu the GUI still works with ImGui's built-in font under the regular name.
    m_default = m_atlas->AddFontDefault();
    m_fonts.emplace_back("Fonts/Regular", m_default);
  }
  if (m_default == nullptr) m_default = m_fonts.front().second;
  m_dirty = true;
}

bool GlyphAtlas::request(std::string_view text) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    unsigned int c = 0;
    const int length = ImTextCharFromUtf8(&c, at, end);
    if (length <= 0) break;
    at += length;
    if (c < 0x20 || c == IM_UNICODE_CODEPOINT_INVALID || m_known.count(c) != 0) continue;
    if (drawsEverywhere(c)) {
      m_known.insert(c);
      continue;
    }
    place(c);
    m_known.insert(c);
  }
  return m_dirty;
}

void GlyphAtlas::addCharacter(Source& source, char32_t c) {
  source.ranges.back() = static_cast<ImWchar>(c);
  source.ranges.push_back(static_cast<ImWchar>(c));
  source.ranges.push_back(0);
}

void GlyphAtlas::place(char32_t c) {
  // Emoji in colour before any text font's monochrome shape of them (DejaVu has a few).
  if (isEmoji(c)) {
    if (m_emoji && placeColour(c)) return;
#ifdef __EMSCRIPTEN__
    if (placeFromBrowser(c)) return;
#endif
  }
  bool everyFamily = true;
  for (Source& family : m_families) {
    if (family.file->hasCharacter(c)) {
      addCharacter(family, c);
      m_dirty = true;
    } else {
      everyFamily = false;
    }
  }
  if (everyFamily && !m_families.empty()) return;
  for (Source& fallback : m_fallbacks) {
    if (fallback.file->hasCharacter(c)) {
      addCharacter(fallback, c);
      m_dirty = true;
      return;
    }
  }
  if (m_emoji && placeColour(c)) return;
#ifdef __EMSCRIPTEN__
  if (placeFromBrowser(c)) return;
#endif
  Log::info("no installed font draws " + codePointName(c) + " (drawn as a box)");
}

#ifdef __EMSCRIPTEN__
bool GlyphAtlas::placeFromBrowser(char32_t c) {
  // Drawn once, large, and scaled to every size like the colour pictures.
  constexpr int HEIGHT = 64;
  constexpr int MOST_WIDTH = 4 * HEIGHT;
  auto& decoded = pictures();
  if (decoded.find(c) == decoded.end()) {
    ColourBitmap picture;
    picture.height = HEIGHT;
    picture.wholeLine = true;
    picture.ownColours = isEmoji(c);
    picture.rgba.resize(static_cast<std::size_t>(MOST_WIDTH) * HEIGHT * 4);
    picture.width = putt_browser_glyph(static_cast<unsigned>(c), isEmoji(c) ? 1 : 0, HEIGHT, picture.rgba.data(), static_cast<int>(picture.rgba.size()));
    if (picture.width <= 0) return false;
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * HEIGHT * 4);
    decoded.emplace(c, std::move(picture));
  }
  m_pendingColour.push_back(c);
  m_dirty = true;
  return true;
}
#endif

bool GlyphAtlas::placeColour(char32_t c) {
  const std::uint32_t glyph = m_emoji->glyphIndex(c);
  if (glyph == 0) return false;
  auto& decoded = pictures();
  if (decoded.find(c) == decoded.end()) {
    std::optional<ColourBitmap> picture = m_emoji->colourBitmap(glyph);
    if (!picture || picture->width <= 0 || picture->height <= 0) return false;
    decoded.emplace(c, std::move(*picture));
  }
  m_pendingColour.push_back(c);
  m_dirty = true;
  return true;
}

void GlyphAtlas::rebuild() {
  if (!m_dirty) return;
  m_dirty = false;
  // The colour pictures of new characters get a rectangle in every font, sized to it.
  for (char32_t c : m_pendingColour) {
    const ColourBitmap& picture = pictures().at(c);
    for (const auto& entry : m_fonts) {
      ImFont* font = entry.second;
      const float size = font->FontSize > 0.0f ? font->FontSize : font->ConfigData->SizePixels;
      // An emoji a little smaller than the line, centred on it; a character the browser drew
      // fills the line as drawn.
      const int height = std::max(1, static_cast<int>(std::lround(size * (picture.wholeLine ? 1.0f : 0.92f))));
      const int width = std::max(1, static_cast<int>(std::lround(static_cast<float>(height * picture.width) / static_cast<float>(picture.height))));
      const float gap = picture.wholeLine ? 0.0f : std::max(1.0f, std::round(size * 0.06f));
      const ImVec2 offset(gap * 0.5f, std::round((size - static_cast<float>(height)) * 0.5f));
      const int rect = m_atlas->AddCustomRectFontGlyph(font, static_cast<ImWchar>(c), width, height, static_cast<float>(width) + gap, offset);
      m_colourGlyphs.push_back({font, c, rect});
    }
    m_colour.push_back(c);
  }
  m_pendingColour.clear();
  // The ranges grew (and may have moved): every entry reads them afresh.
  for (Source* source : sources())
    for (int config : source->configs) m_atlas->ConfigData[config].GlyphRanges = source->ranges.Data;
  m_atlas->TexPixelsUseColors = hasColour();
  m_atlas->Build();
  // Emoji keep their own colours whatever the text's (a name in dark grey on a light panel);
  // other pictures are white and take it.
  for (const ColourGlyph& glyph : m_colourGlyphs)
    if (ImFontGlyph* drawn = glyphOf(glyph)) drawn->Colored = pictures().at(glyph.character).ownColours ? 1 : 0;
  if (m_keepPixels) {
    drawColourGlyphs();
  } else {
    m_atlas->ClearTexData();
  }
}

std::vector<GlyphAtlas::Source*> GlyphAtlas::sources() {
  std::vector<Source*> all;
  for (Source& family : m_families) all.push_back(&family);
  for (Source& fallback : m_fallbacks) all.push_back(&fallback);
  return all;
}

void GlyphAtlas::drawColourGlyphs() {
  if (m_colourGlyphs.empty()) return;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  m_atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (pixels == nullptr) return;
  for (const ColourGlyph& glyph : m_colourGlyphs) {
    const ImFontAtlasCustomRect* rect = m_atlas->GetCustomRectByIndex(glyph.rect);
    if (rect == nullptr || !rect->IsPacked()) continue;
    drawScaled(pictures().at(glyph.character), pixels, width, rect->X, rect->Y, rect->Width, rect->Height);
  }
}

ImFontGlyph* GlyphAtlas::glyphOf(const ColourGlyph& glyph) {
  // The font's own glyph, to change how it is drawn.
  return const_cast<ImFontGlyph*>(glyph.font->FindGlyphNoFallback(static_cast<ImWchar>(glyph.character)));
}

void GlyphAtlas::showColourGlyphs(bool shown) {
  for (const ColourGlyph& glyph : m_colourGlyphs) {
    ImFontGlyph* drawn = glyphOf(glyph);
    if (drawn != nullptr && drawn->Colored) drawn->Visible = shown ? 1 : 0;
  }
}

bool GlyphAtlas::drawsEverywhere(char32_t c) const {
  for (const auto& entry : m_fonts) {
    if (entry.second->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
  }
  return !m_fonts.empty();
}

}  // namespace engine::detail
