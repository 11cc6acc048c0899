// The renderer in the frame: owns the graphics device, turns the scene's cameras, lights
// and renderers into one frame, runs the GUI pass inside it, and takes screenshots.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/gui.h"
#include "engine/render/render.h"

namespace engine {

class MeshRenderer;
struct MeshDescription;

class RenderSystem final : public System {
 public:
  explicit RenderSystem(std::unique_ptr<GraphicsDevice> device);
  ~RenderSystem() override;

  GraphicsDevice& device() { return *m_device; }
  // The GUI helpers; usable during the GUI pass (onGUI and the UI layer's drawing).
  Gui& gui();
  glm::vec2 screenSize() const;

  // Called by the GUI pass after every onGUI, inside the frame (the UI layer draws here).
  void setOverlay(std::function<void(RenderSystem&)> overlay) { m_overlay = std::move(overlay); }

  void render(Runtime& runtime) override;
  bool drawsGUI() const override { return true; }
  void beforeSceneUnload(Runtime& runtime) override;

  // Queues a capture of the next finished frame to a PNG file; the result is logged.
  void requestScreenshot(std::string path) { m_pendingShots.push_back(std::move(path)); }

  // --- scene-wide look (RenderSettings) ---
  Lighting& lighting() { return m_lighting; }
  FrameSettings& frameSettings() { return m_frame; }

  // --- for the components ---
  void addRenderer(MeshRenderer& renderer);
  void removeRenderer(MeshRenderer& renderer);
  MeshHandle meshFor(const MeshDescription& description);
  TextureHandle textureFor(const std::string& resourcePath, const std::filesystem::path& contentDir);

 private:
  void resetLook();  // the default lighting, sky and fog of a scene that sets none
  void submitScene(Runtime& runtime);  // camera, lights, meshes, shadows and trails of the frame
  std::unique_ptr<GraphicsDevice> m_device;
  std::vector<Ref<MeshRenderer>> m_renderers;
  std::map<std::string, MeshHandle> m_meshes;
  std::map<std::string, TextureHandle> m_textures;
  Lighting m_lighting;
  FrameSettings m_frame;
  std::function<void(RenderSystem&)> m_overlay;
  std::vector<std::string> m_pendingShots;
};

// Images the game makes in code, by resource path ("Textures/PowerGreen"). A texture field
// that names a registered generator gets its image; other names are PNG files under
// content/resources. Register from static initialisers (PUTT_TEXTURE).
class TextureGenerators {
 public:
  using Generator = Image (*)();
  static bool add(const std::string& resourcePath, Generator generator);
  static Generator find(const std::string& resourcePath);
};

#define PUTT_TEXTURE_CONCAT2(a, b) a##b
#define PUTT_TEXTURE_CONCAT(a, b) PUTT_TEXTURE_CONCAT2(a, b)
#define PUTT_TEXTURE(PATH, FUNCTION)                                              \
  [[maybe_unused]] static const bool PUTT_TEXTURE_CONCAT(puttTexture_, __LINE__) = \
      ::engine::TextureGenerators::add(PATH, FUNCTION)

// The current runtime's renderer; null when there is none.
RenderSystem* currentRenderer();

}  // namespace engine
