// Misc: platform test, sized fonts and scaled screen-text offsets.
#include "game/core/misc.h"

#include <array>
#include <fstream>

#include "engine/components/input_system.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/render/gui.h"
#include "engine/ui/ui.h"

namespace game {

namespace {

// The first four bytes of a TrueType, OpenType or TrueType-collection file.
bool isFontFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are on disk, so the comparison below sees the file's true
  // first four bytes.
  std::ifstream in(file, std::ios::binary);
  std::array<char, 4> tag{};
  // A file that can't be opened or holds fewer than four bytes fails this read and counts as no
  // font.
  if (!in.read(tag.data(), static_cast<std::streamsize>(tag.size()))) return false;
  const std::string_view head(tag.data(), tag.size());
  // The first tag starts with a zero byte, so its length is given explicitly; without it the view
  // would end at that byte, be empty and never match.
  return head == std::string_view("\x00\x01\x00\x00", 4) || head == "OTTO" || head == "true" ||
         head == "ttcf";
}

}  // namespace

bool Misc::isMobilePlatform() {
  const engine::Input* input = engine::currentInput();
  return engine::isHandheld(input ? input->platform() : engine::buildPlatform());
}

std::string Misc::getPostFix(glm::vec2 vec) {
  if (vec.x >= 2.0f) return "_bigger";
  // The comparison is exact: 0.5 gives "_smaller", while 0.4 or 0.75 falls through to the
  // unsuffixed name.
  if (vec.x == 0.5f) return "_smaller";
  return "";
}

std::optional<Font> Misc::getFont(std::string_view fontName, glm::vec2 vec) {
  // The list is fetched on the first call and reused for the rest of the process.
  static const std::vector<engine::FontFace> shipped = engine::defaultFonts();
  return getFont(shipped, fontName, vec);
}

std::optional<Font> Misc::getFont(const std::vector<engine::FontFace>& fonts,
                                  std::string_view fontName, glm::vec2 vec) {
  Font font;
  font.name = std::string(fontName) + getPostFix(vec);
  font.resourcePath = "Fonts/" + font.name;
  for (const engine::FontFace& shipped : fonts) {
    if (shipped.name != font.resourcePath) continue;
    std::error_code error;
    // The first entry with the right name decides: if its file is absent or no font, the break
    // ends the search and the result is empty. The error argument makes a failed file query return
    // false instead of throwing.
    if (!std::filesystem::is_regular_file(shipped.file, error) || !isFontFile(shipped.file)) break;
    font.file = shipped.file;
    return font;
  }
  return std::nullopt;
}

void Misc::changeFont(engine::LegacyText* text, glm::vec2 vec) {
  if (!text) return;
  if (std::optional<Font> font = getFont(text->fontName(), vec)) text->setFont(font->resourcePath);
}

void Misc::resizeGUIText(engine::LegacyText* text, glm::vec2 vec) {
  if (!text) return;
  // The offset is scaled in place, so repeated calls add up: 10 with factor 2 becomes 20, then 40.
  text->pixelOffset = {text->pixelOffset.x * vec.x, text->pixelOffset.y * vec.y};
}

}  // namespace game

using game::Misc;
PUTT_COMPONENT(Misc) {}
