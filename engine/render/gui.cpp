// The Dear ImGui layer: context, fonts, the input glue fed by the engine, the full-screen
// window of the GUI pass, and drawing through our own renderer (gui_renderer.h).
// The platform side is our own small glue (display size, time, input), not the SDL backend,
// so that scripted input and headless runs drive the GUI exactly like a real pointer.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/log/log.h"
#include "engine/render/device_impl.h"
#include "engine/render/glyph_atlas.h"

namespace engine {

namespace {

constexpr const char* FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* SCREEN_WINDOW = "##Screen";

// Our key indices into io.KeysDown (ImGui 1.86 maps its named keys through io.KeyMap).
enum GuiKey : int { KEY_BACKSPACE = 1, KEY_DELETE, KEY_ENTER, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_ESCAPE, KEY_TAB };

ImU32 toColour(glm::vec4 c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

}  // namespace

std::vector<FontFace> defaultFonts() {
  std::vector<FontFace> fonts;
  const std::pair<const char*, const char*> families[] = {
      {"Fonts/Regular", "DejaVuSans.ttf"}, {"Fonts/Bold", "DejaVuSans-Bold.ttf"}, {"Fonts/Mono", "DejaVuSansMono.ttf"}};
  const std::pair<const char*, float> sizes[] = {{"", 18.0f}, {"_smaller", 12.0f}, {"_bigger", 30.0f}};
  for (const auto& [name, file] : families) {
    for (const auto& [suffix, pixels] : sizes) {
      fonts.push_back({std::string(name) + suffix, std::string(FONT_DIR) + file, pixels});
    }
  }
  return fonts;
}

// [lifecycle] -----------------------------------------------------------------------------

namespace {

// Headless GUIs draw nothing, so they can all measure text with one atlas, built once per
// process: a tool that plays hole after hole (the replay finder, the tests, the benchmark)
// does not rasterise nine fonts at every start.
detail::GlyphAtlas& headlessAtlas() {
  static detail::GlyphAtlas shared(false);
  return shared;
}

}  // namespace

bool Gui::Impl::init(bool withGl, std::string& error) {
  IMGUI_CHECKVERSION();
  if (withGl) ownGlyphs = std::make_unique<detail::GlyphAtlas>(true);
  glyphs = withGl ? ownGlyphs.get() : &headlessAtlas();
  context = ImGui::CreateContext(&glyphs->atlas());
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the game
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.KeyMap[ImGuiKey_Backspace] = KEY_BACKSPACE;
  io.KeyMap[ImGuiKey_Delete] = KEY_DELETE;
  io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
  io.KeyMap[ImGuiKey_LeftArrow] = KEY_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = KEY_RIGHT;
  io.KeyMap[ImGuiKey_Home] = KEY_HOME;
  io.KeyMap[ImGuiKey_End] = KEY_END;
  io.KeyMap[ImGuiKey_Escape] = KEY_ESCAPE;
  io.KeyMap[ImGuiKey_Tab] = KEY_TAB;

  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 6.0f;
  style.FrameRounding = 5.0f;
  style.GrabRounding = 4.0f;
  style.WindowBorderSize = 0.0f;

  // The atlas is built; its pixels go once the first frame has put them on the GPU (see
  // beginFrame), and come back whenever it grows.
  fonts = glyphs->fonts();
  defaultFont = glyphs->defaultFont();
  io.FontDefault = defaultFont;

  gl = withGl;
  if (gl) {
    io.BackendRendererName = "putt";
    std::string rendererError;
    if (!renderer.init(rendererError)) {
      error = "cannot start the GUI renderer: " + rendererError;
      ImGui::DestroyContext(context);
      context = nullptr;
      ownGlyphs.reset();
      return false;
    }
  }
  return true;
}

void Gui::Impl::shutdown() {
  if (context == nullptr) return;
  ImGui::SetCurrentContext(context);
  if (inFrame) {
    ImGui::End();
    ImGui::EndFrame();
    inFrame = false;
  }
  if (gl) renderer.release();
  if (fontTexture != 0) glDeleteTextures(1, &fontTexture);
  fontTexture = 0;
  ImGui::DestroyContext(context);
  context = nullptr;
  glyphs = nullptr;
  ownGlyphs.reset();
}

// [frame] ---------------------------------------------------------------------------------

void Gui::Impl::beginFrame(glm::ivec2 size) {
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  const auto now = std::chrono::steady_clock::now();
  float dt = input.deltaTime;
  if (dt <= 0.0f) {
    dt = lastFrame.time_since_epoch().count() == 0 ? 1.0f / 60.0f : std::chrono::duration<float>(now - lastFrame).count();
  }
  io.DeltaTime = std::clamp(dt, 1e-4f, 0.25f);
  lastFrame = now;

  io.MousePos = input.pointerPresent ? ImVec2(input.pointer.x, input.pointer.y) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int i = 0; i < 3; ++i) io.MouseDown[i] = input.buttons[i];
  io.MouseWheel = input.wheel;
  if (!input.text.empty()) io.AddInputCharactersUTF8(input.text.c_str());
  io.KeysDown[KEY_BACKSPACE] = input.backspace;
  io.KeysDown[KEY_DELETE] = input.del;
  io.KeysDown[KEY_ENTER] = input.enter;
  io.KeysDown[KEY_LEFT] = input.left;
  io.KeysDown[KEY_RIGHT] = input.right;
  io.KeysDown[KEY_HOME] = input.home;
  io.KeysDown[KEY_END] = input.end;
  io.KeysDown[KEY_ESCAPE] = input.escape;
  io.KeysDown[KEY_TAB] = input.tab;
  io.KeyCtrl = input.ctrl;
  io.KeyShift = input.shift;
  // Typed text and the wheel are events: they count once.
  input.text.clear();
  input.wheel = 0.0f;

  // Characters asked for since the last frame join the atlas now, between two frames.
  if (glyphs->pending()) {
    glyphs->rebuild();
    fontPixelsFreed = false;
  }
  if (gl && !fontPixelsFreed) uploadFontAtlas();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::Begin(SCREEN_WINDOW, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  inFrame = true;
}

void Gui::Impl::uploadFontAtlas() {
  // Without colour pictures the atlas goes to the GPU as one 8-bit channel read as (1, 1, 1,
  // coverage): the colour channels of a font are white, so this draws as an RGBA atlas would
  // for a quarter of the memory. From then on its pixels on the CPU are not needed (freed
  // before the frame's shaders are compiled, which is when the process needs the most memory).
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no texture swizzles: the browser keeps the atlas as white with its coverage.
  const bool rgba = true;
#else
  const bool rgba = glyphs->hasColour();
#endif
  if (rgba) {
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  } else {
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  }
  if (pixels != nullptr) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (fontTexture == 0) glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (rgba) {
#ifndef __EMSCRIPTEN__
      const GLint identity[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, identity);
#endif
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
#ifndef __EMSCRIPTEN__
      const GLint coverage[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, coverage);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
#endif
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTexture)));
  }
  io.Fonts->ClearTexData();
  fontPixelsFreed = true;
}

void Gui::Impl::endFrame() {
  if (!inFrame) return;
  ImGui::SetCurrentContext(context);
  ImGui::End();
  ImGui::Render();
  inFrame = false;
  if (gl) {
    const ImGuiIO& io = ImGui::GetIO();
    renderer.draw(*ImGui::GetDrawData(), static_cast<int>(io.DisplaySize.y), {fontTexture, io.Fonts->TexUvWhitePixel});
  }
}

// [public helpers] ------------------------------------------------------------------------

ImFont* Gui::font(const std::string& name) const {
  for (const auto& [fontName, font] : m_impl->fonts) {
    if (fontName == name) return font;
  }
  return nullptr;
}

std::vector<std::string> Gui::fontNames() const {
  std::vector<std::string> names;
  for (const auto& entry : m_impl->fonts) names.push_back(entry.first);
  return names;
}

ImFont* Gui::defaultFont() const { return m_impl->defaultFont; }

void Gui::setInput(const GuiInput& input) {
  // Events not yet delivered to a frame are kept, not replaced.
  std::string pending = std::move(m_impl->input.text);
  const float wheel = m_impl->input.wheel;
  m_impl->input = input;
  m_impl->input.text = pending + input.text;
  m_impl->input.wheel = wheel + input.wheel;
}

bool Gui::wantsPointer() const {
  ImGui::SetCurrentContext(m_impl->context);
  // The screen window covers everything, so hovering it alone does not count: a widget must
  // be under or held by the pointer, or another GUI window under it.
  if (GImGui->HoveredId != 0 || GImGui->ActiveId != 0) return true;
  const ImGuiWindow* hovered = GImGui->HoveredWindow;
  return hovered != nullptr && std::string_view(hovered->Name) != SCREEN_WINDOW;
}

ImDrawList* Gui::drawList() const {
  if (!m_impl->inFrame) return nullptr;
  ImGui::SetCurrentContext(m_impl->context);
  return ImGui::GetWindowDrawList();
}

void Gui::drawTexture(TextureHandle texture, const PixelRect& rect, glm::vec4 tint, glm::vec2 uv0, glm::vec2 uv1) {
  ImDrawList* list = drawList();
  if (list == nullptr || resolveHandle(m_impl->device->textures, texture, "texture", {"Gui", __func__}) == nullptr)
    return;
  const GLuint name = m_impl->device->textureName(texture);
  // Headless: the texture has no GL name; record the handle so the draw data still shows it.
  const std::uintptr_t id =
      name != 0 ? name : static_cast<std::uintptr_t>(std::uint64_t{texture.generation} << 32 | texture.index);
  list->AddImage(reinterpret_cast<ImTextureID>(id), ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height),
                 ImVec2(uv0.x, uv0.y), ImVec2(uv1.x, uv1.y), toColour(tint));
}

void Gui::drawRect(const PixelRect& rect, glm::vec4 colour) {
  ImDrawList* list = drawList();
  if (list == nullptr) return;
  list->AddRectFilled(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), toColour(colour));
}

void Gui::prepareText(std::string_view text) { m_impl->glyphs->request(text); }

void Gui::showColourGlyphs(bool shown) { m_impl->glyphs->showColourGlyphs(shown); }

void Gui::drawText(const std::string& text, glm::vec2 position, glm::vec4 colour, const std::string& fontName) {
  prepareText(text);
  ImDrawList* list = drawList();
  if (list == nullptr) return;
  ImFont* f = font(fontName);
  if (f == nullptr) f = m_impl->defaultFont;
  list->AddText(f, f->FontSize, ImVec2(position.x, position.y), toColour(colour), text.c_str(), text.c_str() + text.size());
}

glm::vec2 Gui::measureText(const std::string& text, const std::string& fontName) {
  prepareText(text);
  ImFont* f = font(fontName);
  if (f == nullptr) f = m_impl->defaultFont;
  if (f == nullptr) return glm::vec2(0.0f);
  const ImVec2 size = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.c_str(), text.c_str() + text.size());
  return {size.x, size.y};
}

}  // namespace engine
