// The scene's side of the renderer: what an object looks like (MeshRenderer), where the view
// is (Camera), the light (Light), the ball's trail (TrailRenderer) and blob shadow
// (BlobShadowRenderer), and the scene-wide look (Sky; RenderSettings: ambient colour, sky, fog).
//
// Renderers draw the world pose of their object as it stands when the frame is drawn, i.e.
// after lateUpdate (moving bodies are interpolated, see physics_components.h). The main
// camera is the live Camera on an object tagged "MainCamera", else the first live Camera.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/components/mesh_description.h"
#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/render/render.h"

namespace engine {

class RenderSystem;

// Draws a mesh built in code with one material.
class MeshRenderer : public Component {
 public:
  MeshDescription mesh;
  Color color{1.0f};
  std::string texture;     // resource path of an image ("Textures/grass"), empty: none
  bool lit = true;
  bool transparent = false;
  float specular = 0.0f;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderSystem;
  MeshHandle m_mesh;
  TextureHandle m_texture;
  bool m_resolved = false;
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.05f;
  float farClip = 500.0f;

  // The camera's post-processing pass of that shader (PostEffect::GRAYSCALE_SHADER,
  // PostEffect::RING_SHADER), created disabled-by-nothing on first use: it runs while enabled.
  PostEffect& postEffect(std::string_view shader);
  const std::vector<PostEffect>& postEffects() const { return m_effects; }
  CameraView toView() const;
  // The screen position of a world point, origin top left, in frame pixels.
  glm::vec3 worldToScreenPoint(glm::vec3 world) const;

  // The main camera of the current scene, or null.
  static Camera* main();

 private:
  std::vector<PostEffect> m_effects;
};

class Light : public Component {
 public:
  Color color{1.0f, 0.97f, 0.9f, 1.0f};
  float intensity = 1.0f;
  // The light travels along the object's forward axis.
};

// A ribbon behind a moving object: points are recorded as the object moves and fade after
// `time` seconds. Disabling it stops recording and drawing; clear() forgets the points.
class TrailRenderer : public Component {
 public:
  float time = 0.6f;
  float startWidth = 0.08f;
  float endWidth = 0.0f;
  float minVertexDistance = 0.03f;
  Color startColor{1.0f, 1.0f, 1.0f, 0.9f};
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};

  void clear() { m_points.clear(); }
  std::size_t pointCount() const { return m_points.size(); }
  void lateUpdate() override;
  void onDisable() override { clear(); }

 private:
  friend class RenderSystem;
  struct Point {
    glm::vec3 position;
    double born;
  };
  std::deque<Point> m_points;
};

// A soft shadow under the object, laid on the surface below it (found with a ray cast).
class BlobShadowRenderer : public Component {
 public:
  float radius = 0.08f;
  float opacity = 0.45f;
  float maxDistance = 3.0f;  // no shadow when the surface is further below
};

// A scene's sky and distance fog: on enable it sets the frame's sky gradient (zenith down to
// horizon, the ground colour below it, the glow round the sun) and the fog's range, which
// fades distant surfaces toward the horizon colour. A scene without one gets the defaults of
// FrameSettings; values set here stand until the next scene load.
class Sky : public Component {
 public:
  Color zenith{0.30f, 0.55f, 0.92f, 1.0f};
  Color horizon{0.78f, 0.88f, 0.97f, 1.0f};
  Color ground{0.46f, 0.58f, 0.42f, 1.0f};
  float sunGlow = 0.35f;
  float fogStart = 25.0f;
  float fogEnd = 75.0f;

  void onEnable() override;
};

// The scene-wide look, kept by the render system; reset when a scene is unloaded, so that
// what a scene's objects set while it loads holds for that scene.
namespace RenderSettings {
void setAmbientLight(Color color);
Color ambientLight();
void setSky(const SkyStyle& sky);
void setFog(float start, float end);
}  // namespace RenderSettings

}  // namespace engine
