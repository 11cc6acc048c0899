// The course's own shapes, built in code: the fairway plate with its cup hole, the cup sunk
// below it, and the flag that marks it. Same conventions as the engine's builders
// (engine/render/mesh.h): +Y up, closed surfaces wound counter-clockwise about their outward
// normals. Scene files name them as mesh kinds "plate", "cup", "flag" and "bumper"
// (course_mesh_kinds.cpp).
#pragma once

#include <array>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace game::meshes {

// The mesh kinds scene files name these shapes by.
inline constexpr std::array<std::string_view, 4> COURSE_MESH_KINDS = {"plate", "cup", "flag", "bumper"};

struct PlateParams {
  glm::vec2 size{4.0f, 10.0f};      // extent in X and Z
  float thickness = 0.2f;           // the top face is at y = 0, the bottom at -thickness
  glm::vec2 holeCentre{0.0f, 3.0f}; // (x, z) of the cup hole's centre, inside the plate
  float holeRadius = 0.2f;          // must leave a rim: the hole stays inside the plate
  int holeSegments = 48;            // multiple of 4 is best; at least 8
  float uvScale = 1.0f;             // world units per texture repeat on the top face
};
// A fairway plate with a round hole through it for the cup. The top face is at y = 0.
// A description whose hole does not fit inside the plate is clamped so that it does.
engine::MeshData fairwayPlate(const PlateParams& description = {});

// A cup sunk below the ground: a closed hollow cylinder whose rim is at y = 0 and whose inner
// floor is at y = -depth; `wall` is the wall and floor thickness. Open to the top on the inside.
engine::MeshData cup(float radius = 0.2f, float depth = 0.3f, float wall = 0.02f, int segments = 48);

struct FlagParams {
  float poleHeight = 1.6f;   // the pole stands on y = 0
  float poleRadius = 0.02f;
  glm::vec2 clothSize{0.5f, 0.32f};  // length along +X and height; the cloth hangs at the top
  float clothThickness = 0.01f;
  float wave = 0.04f;        // amplitude of the cloth's ripple along Z
};
// The flag that marks the cup: a pole with a rippled cloth at its top.
engine::MeshData flagPole(const FlagParams& description = {});
engine::MeshData flagCloth(const FlagParams& description = {});
// Both parts in one mesh.
engine::MeshData flag(const FlagParams& description = {});

struct BumperParams {
  float radius = 0.2f;   // of the post, and of its domed top
  float height = 0.3f;   // from y = 0 to the top of the dome; at least the radius
  int segments = 32;     // around the axis; at least 8
};
// A bumper post: an upright cylinder standing on y = 0 with a half-sphere on top, smooth all
// round, so the ball meets a round face from any side.
engine::MeshData bumper(const BumperParams& description = {});

}  // namespace game::meshes
