// The renderer in the frame; see render_system.h.
#include "engine/components/render_system.h"

#include "engine/components/input_system.h"
#include "engine/components/mesh_description.h"
#include "engine/components/physics_components.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace engine {


// Builds each frame on a GraphicsDevice from the scene's objects and owns the meshes and textures
// created for them, which the destructor hands back to the device. render() drives the frame: GUI
// input, beginFrame, submitScene, the GUI pass, the overlay, endFrame, then queued screenshots.
// submitScene walks the registered mesh renderers and gets their handles through meshFor and
// textureFor, two caches that let equal requests share one device resource. Lighting and frame
// settings persist between frames until resetLook restores the defaults before a scene unload.
RenderSystem::~RenderSystem() {
  for (auto& [key, mesh] : m_meshes) m_device->destroyMesh(mesh);
  for (auto& [key, texture] : m_textures) m_device->destroyTexture(texture);
}

RenderSystem* currentRenderer() {
  Runtime* runtime = Runtime::current();
  return runtime ? runtime->system<RenderSystem>() : nullptr;
}

Gui& RenderSystem::gui() { return m_device->gui(); }

glm::vec2 RenderSystem::screenSize() const { return glm::vec2(m_device->size()); }

void RenderSystem::addRenderer(MeshRenderer& renderer) { m_renderers.emplace_back(renderer); }

void RenderSystem::removeRenderer(MeshRenderer& renderer) {
  // Sweeps out expired references as well, and erases every entry for this renderer, since
  // addRenderer does not check for duplicates.
  std::erase_if(m_renderers, [&](const Ref<MeshRenderer>& ref) { return !ref || ref == &renderer; });
}

MeshHandle RenderSystem::meshFor(const MeshDescription& description) {
  if (description.empty()) return {};
  // Descriptions with equal keys share one mesh, so the key must cover everything that build()
  // depends on.
  const std::string key = description.cacheKey();
  if (auto it = m_meshes.find(key); it != m_meshes.end()) return it->second;
  const MeshHandle mesh = m_device->createMesh(description.build());
  m_meshes.emplace(key, mesh);
  return mesh;
}

static std::map<std::string, TextureGenerators::Generator>& generators() {
  // Built on first use, so registrations from static initialisers work whatever order the source
  // files are initialised in.
  static std::map<std::string, TextureGenerators::Generator> table;
  return table;
}

bool TextureGenerators::add(const std::string& resourcePath, Generator generator) {
  // A later registration for the same path replaces the earlier one, but a texture already cached
  // by textureFor stays as it is.
  generators()[resourcePath] = generator;
  // The result gives PUTT_TEXTURE's static bool an initialiser, which is what makes the
  // registration run.
  return true;
}

TextureGenerators::Generator TextureGenerators::find(const std::string& resourcePath) {
  auto it = generators().find(resourcePath);
  return it == generators().end() ? nullptr : it->second;
}

TextureHandle RenderSystem::textureFor(const std::string& resourcePath,
                                       const std::filesystem::path& contentDir) {
  if (resourcePath.empty()) return {};
  // The path alone is the key: once an entry exists, contentDir is no longer consulted for it.
  if (auto it = m_textures.find(resourcePath); it != m_textures.end()) return it->second;
  TextureHandle texture;
  // A generator wins over a PNG of the same name and touches no file, so the path check applies
  // only to the branches below.
  if (TextureGenerators::Generator generate = TextureGenerators::find(resourcePath)) {
    texture = m_device->createTexture(generate());
  } else if (!Resources::isSafeRelativePath(resourcePath)) {
    Log::error("Texture \"" + resourcePath + "\" is not a path inside the content folder");
  } else {
    std::string error;
    // "Textures/Grass" becomes <contentDir>/resources/Textures/Grass.png.
    texture = m_device->loadTexture((contentDir / "resources" / (resourcePath + ".png")).string(), error);
    if (!texture.isSet()) Log::error(error);
  }
  m_textures.emplace(resourcePath, texture);  // a failure is remembered and logged once
  return texture;
}

RenderSystem::RenderSystem(std::unique_ptr<GraphicsDevice> device) : m_device(std::move(device)) {
  resetLook();
}

void RenderSystem::resetLook() {
  m_lighting = {};
  // Has to precede the fog distances, which it would otherwise wipe.
  m_frame = {};
  // Distant ground fades into the horizon's colour, so the world has no visible edge.
  m_frame.fogStart = 25.0f;
  m_frame.fogEnd = 75.0f;
}

// Before the next scene's objects come to life, not after: what they set while waking (the
// hole's ambient light, its sky) is that scene's look.
void RenderSystem::beforeSceneUnload(Runtime& /*runtime*/) { resetLook(); }

static glm::mat4 worldMatrix(const Transform& transform) { return transform.localToWorldMatrix(); }

// The GUI sees the engine's input, so scripted input and touches drive it like a mouse.
static GuiInput guiInputFrom(const Input& input, float pixelsPerPoint, float deltaTime) {
  GuiInput gui;
  gui.pointerPresent = true;
  // Scales points to pixels: at 2 pixels per point, (100, 50) becomes (200, 100).
  gui.pointer = input.pointerPosition() * pixelsPerPoint;
  gui.buttons[0] = input.pointerHeld(PointerButton::Primary);
  gui.buttons[1] = input.pointerHeld(PointerButton::Secondary);
  gui.buttons[2] = input.pointerHeld(PointerButton::Middle);
  gui.text = input.textThisFrame();
  // A zero or negative step is replaced by a sixtieth of a second, so the GUI's time step is
  // always positive.
  gui.deltaTime = deltaTime > 0.0f ? deltaTime : 1.0f / 60.0f;
  gui.backspace = input.keyHeld(Key::Backspace);
  gui.del = input.keyHeld(Key::Delete);
  gui.enter = input.keyHeld(Key::Return);
  gui.left = input.keyHeld(Key::Left);
  gui.right = input.keyHeld(Key::Right);
  gui.home = input.keyHeld(Key::Home);
  gui.end = input.keyHeld(Key::End);
  gui.escape = input.keyHeld(Key::Escape);
  gui.tab = input.keyHeld(Key::Tab);
  gui.ctrl = input.keyHeld(Key::LeftCtrl) || input.keyHeld(Key::RightCtrl);
  gui.shift = input.keyHeld(Key::LeftShift) || input.keyHeld(Key::RightShift);
  return gui;
}

void RenderSystem::submitScene(Runtime& runtime) {
  Scene& scene = runtime.scene();

  if (Camera* camera = Camera::main()) {
    m_device->setCamera(camera->toView());
    for (const PostEffect& effect : camera->postEffects()) m_device->addPostEffect(effect);
  }

  // A copy, so a Light in the scene overrides the sun for this frame only and m_lighting keeps its
  // own values.
  Lighting lighting = m_lighting;
  if (Light* light = scene.findObjectOfType<Light>()) {
    lighting.sun.direction = light->transform().forward();
    lighting.sun.color = glm::vec3(light->color);
    lighting.sun.intensity = light->intensity;
  }
  m_device->setLighting(lighting);

  // The loop below dereferences each reference unchecked, so expired ones must go first.
  std::erase_if(m_renderers, [](const Ref<MeshRenderer>& ref) { return !ref; });
  for (const Ref<MeshRenderer>& ref : m_renderers) {
    MeshRenderer* renderer = ref.get();
    if (!renderer->isActiveAndEnabled()) continue;
    // Handles are looked up on the first frame the renderer is active and then reused; colour, lit
    // and the other material values are read afresh every frame.
    if (!renderer->m_resolved) {
      renderer->m_mesh = meshFor(renderer->mesh);
      renderer->m_texture = textureFor(renderer->texture, runtime.resources().contentDir());
      renderer->m_resolved = true;
    }
    DrawItem item;
    item.mesh = renderer->m_mesh;
    item.material.color = renderer->color;
    item.material.texture = renderer->m_texture;
    item.material.lit = renderer->lit;
    // An alpha below 1 is enough: a colour with alpha 0.5 is drawn as transparent even with the
    // flag off.
    item.material.transparent = renderer->transparent || renderer->color.a < 1.0f;
    item.material.specular = renderer->specular;
    item.world = worldMatrix(renderer->transform());
    m_device->submit(item);
  }

  for (BlobShadowRenderer* shadow : scene.findObjectsOfType<BlobShadowRenderer>()) {
    const glm::vec3 from = shadow->transform().position();
    auto hit = Physics::raycast(from, glm::vec3(0, -1, 0), shadow->maxDistance);
    if (!hit) continue;
    // Fades linearly with height: with maxDistance 4 and a hit at 1, fade is 0.75, so an opacity
    // of 0.4 is submitted as 0.3.
    const float fade = 1.0f - hit->distance / shadow->maxDistance;
    // The small lift along the normal keeps the shadow from lying exactly in the surface and
    // flickering against it.
    m_device->submitShadow({hit->point + hit->normal * 0.004f, hit->normal, shadow->radius,
                            shadow->opacity * fade});
  }

  for (TrailRenderer* trail : scene.findObjectsOfType<TrailRenderer>()) {
    // A ribbon needs at least one segment, hence two points.
    if (trail->m_points.size() < 2) continue;
    Trail ribbon;
    ribbon.startWidth = trail->startWidth;
    ribbon.endWidth = trail->endWidth;
    ribbon.startColor = trail->startColor;
    ribbon.endColor = trail->endColor;
    for (const auto& point : trail->m_points) ribbon.points.push_back(point.position);
    m_device->submitTrail(ribbon);
  }
}

void RenderSystem::render(Runtime& runtime) {
  Scene& scene = runtime.scene();
  // Set before runGUI so the GUI pass sees this frame's input; unscaled time keeps the GUI's clock
  // independent of the game's time scale.
  if (const Input* input = currentInput())
    m_device->gui().setInput(
        guiInputFrom(*input, m_device->pixelsPerPoint(), runtime.time().unscaledDeltaTime()));
  m_device->beginFrame(m_frame);
  // Headless, nothing is seen: the scene's draws (and the ground rays of blob shadows) are
  // skipped, while the GUI pass still runs for the game code in it.
  if (!m_device->headless()) submitScene(runtime);

  scene.runGUI();
  if (m_overlay) m_overlay(*this);
  // Checked after the GUI and overlay, so a screenshot requested from either captures this very
  // frame; the device must be told before endFrame to keep it.
  if (!m_pendingShots.empty()) m_device->keepNextFrame();
  m_device->endFrame();

  for (const std::string& path : m_pendingShots) {
    std::string error;
    if (m_device->captureScreenshot(path, error))
      Log::info("Screenshot " + path);
    else
      Log::error(error);
  }
  // Failed captures are dropped too: each request gets one attempt and one log line.
  m_pendingShots.clear();
}

}  // namespace engine
