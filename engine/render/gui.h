// The immediate-mode GUI layer over Dear ImGui, run inside every frame of the GraphicsDevice.
//
// The device starts the GUI frame in beginFrame and draws it in endFrame, over the finished 3D
// image; between the two, GUI-pass code calls Dear ImGui directly (imgui.h) and the helpers
// below. Coordinates are frame pixels with the origin at the top left, on every display.
//
// A full-screen, transparent, undecorated window ("##Screen") is open during the GUI pass, so
// widgets placed with ImGui::SetCursorScreenPos land at absolute pixel positions without any
// window of their own.
//
// Input reaches the GUI through setInput, fed by the engine's input layer (so scripted input
// and touches drive it exactly like a mouse); nothing here reads SDL events.
//
// Fonts: DejaVu (fonts-dejavu-core), loaded at start in several sizes and found by resource
// name: "Fonts/Regular", "Fonts/Bold", "Fonts/Mono", each also with "_smaller" and "_bigger"
// variants, e.g. "Fonts/Regular_bigger". Characters DejaVu lacks (kanji, Hangul, emoji) come
// from fallback fonts as text needs them (glyph_atlas.h).
//
// Headless: the same frame runs with a fixed display size and a built font atlas; nothing is
// drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render.h"

struct ImFont;
struct ImDrawList;

namespace engine {

// A rectangle in frame pixels: left, top, width, height.
struct PixelRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

// What the pointer and keyboard did, in frame pixels. Keys are the few a text field needs.
struct GuiInput {
  bool pointerPresent = false;  // false: no pointer over the frame (e.g. no touch)
  glm::vec2 pointer{0.0f};
  bool buttons[3] = {false, false, false};  // primary, secondary, middle
  float wheel = 0.0f;                       // +1 per notch away from the user
  std::string text;                         // UTF-8 typed since the last frame
  float deltaTime = 0.0f;  // seconds since the last GUI frame; 0: measured on the wall clock
  bool backspace = false, del = false, enter = false, left = false, right = false,
       home = false, end = false, escape = false, tab = false, ctrl = false, shift = false;
};

struct FontFace {
  std::string name;  // resource name, e.g. "Fonts/Regular"
  std::string file;  // TTF path
  float pixels = 18.0f;
};

// The fonts loaded at start: each family at 18 px, its "_smaller" variant at 12 px and its
// "_bigger" at 30 px.
std::vector<FontFace> defaultFonts();

class Gui {
 public:
  struct Impl;
  explicit Gui(Impl& impl) : m_impl(&impl) {}

  // The font loaded under `name`, or null when there is none.
  ImFont* font(const std::string& name) const;
  bool hasFont(const std::string& name) const { return font(name) != nullptr; }
  std::vector<std::string> fontNames() const;
  ImFont* defaultFont() const;

  // Input for the next frame (kept until replaced).
  void setInput(const GuiInput& input);
  // Whether the last GUI frame used the pointer: a widget under it or held by it, or a GUI
  // window other than the full-screen one under it. When false the game may take the pointer.
  bool wantsPointer() const;

  // The screen window's draw list for the current GUI pass; only between beginFrame/endFrame.
  ImDrawList* drawList() const;
  // Draws `texture` stretched into `rect`, tinted; uv (0,0) is the texture's top left.
  // An invalid handle draws nothing. Only inside a frame.
  void drawTexture(TextureHandle texture, const PixelRect& rect, glm::vec4 tint = glm::vec4(1.0f),
                   glm::vec2 uv0 = glm::vec2(0.0f), glm::vec2 uv1 = glm::vec2(1.0f));
  // A filled rectangle, e.g. a plain-colour bar.
  void drawRect(const PixelRect& rect, glm::vec4 colour);
  // Makes sure the font atlas draws every character of `text` from the next frame on (it
  // grows between frames with the characters asked for); drawText and measureText ask too.
  void prepareText(std::string_view text);
  // Whether emoji (glyphs in colours of their own) are drawn: off while a text's shadow is
  // drawn, so that the shadow of an emoji is not a second emoji.
  void showColourGlyphs(bool shown);
  // Text at a pixel position (its top left), in a font by name (the default when unknown).
  void drawText(const std::string& text, glm::vec2 position, glm::vec4 colour,
                const std::string& fontName = "Fonts/Regular");
  // The size in pixels `text` takes in that font (to centre it, or to fit a box behind it).
  glm::vec2 measureText(const std::string& text, const std::string& fontName = "Fonts/Regular");

 private:
  Impl* m_impl;
};

}  // namespace engine
