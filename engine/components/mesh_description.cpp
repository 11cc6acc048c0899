// Mesh descriptions from content; see mesh_description.h.
#include "engine/components/mesh_description.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/log/api_misuse.h"

namespace engine {
namespace {

// Function-local tables: kinds are added from other files' static initialisers.
const std::vector<std::pair<std::string, MeshDescription::Kind>>& engineKinds() {
  using Kind = MeshDescription::Kind;
  // The one list of engine names, used for lookup, for the error message and by readEnum. None and
  // Added are absent, so a file cannot name them as kinds.
  static const std::vector<std::pair<std::string, Kind>> kinds = {
      {"box", Kind::Box},   {"sphere", Kind::Sphere}, {"cylinder", Kind::Cylinder},
      {"cone", Kind::Cone}, {"wedge", Kind::Wedge},   {"ramp", Kind::Ramp},
      {"quad", Kind::Quad}, {"arrow", Kind::Arrow},   {"ring", Kind::Ring}};
  return kinds;
}

std::map<std::string, AddedMeshReader>& addedKinds() {
  // Returned by mutable reference, because addMeshKind() inserts into this same map.
  static std::map<std::string, AddedMeshReader> kinds;
  return kinds;
}

// Compares exactly, case included: "box" is found, "Box" is not.
bool isEngineKind(const std::string& name) {
  for (const auto& [known, kind] : engineKinds())
    if (known == name) return true;
  return false;
}

// "a", "b", ... for the message that lists the kinds a file may name.
std::string kindList() {
  std::string list;
  auto add = [&](const std::string& name) { list += (list.empty() ? "" : ", ") + name; };
  for (const auto& [name, kind] : engineKinds()) add(name);
  for (const auto& [name, reader] : addedKinds()) add(name);
  return list;
}

// Expects `out` freshly reset by the codec's read(), so a key left out keeps its default. Any of
// these keys is accepted for every engine kind, and the limits at the end apply to all of them
// too.
void readEngineKind(const nlohmann::json& value, MeshDescription& out, FieldContext& context) {
  for (const auto& [key, item] : value.items()) {
    if (key == "kind") continue;
    if (key == "size") {
      // Two numbers are taken as x and z with a height of 1: [2, 3] becomes (2, 1, 3). build()
      // later passes only x and z on for quads and arrows.
      if (item.is_array() && item.size() == 2) {
        glm::vec2 flat(1.0f);
        FieldCodec<glm::vec2>::read(item, flat, context);
        out.size = glm::vec3(flat.x, 1.0f, flat.y);
      } else {
        FieldCodec<glm::vec3>::read(item, out.size, context);
      }
    } else if (key == "radius") FieldCodec<float>::read(item, out.radius, context);
    else if (key == "height") FieldCodec<float>::read(item, out.height, context);
    else if (key == "segments") FieldCodec<int>::read(item, out.segments, context);
    else if (key == "rings") FieldCodec<int>::read(item, out.rings, context);
    else if (key == "wall") FieldCodec<float>::read(item, out.wall, context);
    else context.fail("unknown mesh key '" + key + "'");
  }
  // Checked after the loop, so the defaults count as well and the order of keys in the file does
  // not matter.
  if (out.segments < 3 || out.rings < 2) context.fail("a mesh needs segments >= 3 and rings >= 2");
  if (out.radius <= 0.0f || glm::any(glm::lessThanEqual(out.size, glm::vec3(0.0f))))
    context.fail("mesh sizes must be positive");
}

}  // namespace

bool addMeshKind(const std::string& name, AddedMeshReader reader) {
  // Keeps each name in one table only. The codec looks through the added kinds first, so without
  // this check an added "box" would replace the engine's.
  if (name.empty() || !reader || isEngineKind(name) || addedKinds().contains(name)) {
    apiMisuse("addMeshKind: the mesh kind \"" + name + "\" is empty, has no reader, or is taken; give each added "
              "kind a reader and a name of its own");
    return true;
  }
  addedKinds().emplace(name, std::move(reader));
  return true;
}

void FieldCodec<MeshDescription>::read(const nlohmann::json& value, MeshDescription& out,
                                FieldContext& context) {
  // An explicit null gives the empty description, which a MeshCollider takes as a cue to use its
  // renderer's mesh.
  if (value.is_null()) {
    out = {};
    return;
  }
  // The code below relies on fail() not returning: indexing a const json object with a missing key
  // is undefined.
  if (!value.is_object() || !value.contains("kind")) context.fail("expected a mesh {\"kind\": ...}");
  // Clears values from an earlier read, including the shape and name of an added kind.
  out = {};
  if (!value["kind"].is_string()) context.fail("expected a mesh kind name");
  const std::string name = value["kind"].get<std::string>();
  if (auto added = addedKinds().find(name); added != addedKinds().end()) {
    out.kind = MeshDescription::Kind::Added;
    out.addedKind = name;
    // The reader gets the whole object and checks its own keys; readEngineKind() and its limits
    // are not applied to added kinds.
    out.shape = added->second(value, context);
    if (!out.shape) context.fail("the mesh kind '" + name + "' made no mesh");
    return;
  }
  // Tested before readEnum so that the message can list the added kinds along with the engine's.
  if (!isEngineKind(name)) context.fail("unknown mesh kind '" + name + "' (known: " + kindList() + ")");
  out.kind = readEnum(value["kind"], engineKinds(), context);
  readEngineKind(value, out, context);
}

MeshData MeshDescription::build() const {
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::Box:
      return meshes::box(size);
    case Kind::Sphere:
      return meshes::sphere(radius, segments, rings);
    case Kind::Cylinder:
      return meshes::cylinder(radius, height, segments);
    case Kind::Cone:
      return meshes::cone(radius, height, segments);
    case Kind::Wedge:
      return meshes::wedge(size);
    case Kind::Ramp:
      return meshes::ramp(size);
    case Kind::Quad:
      return meshes::quad({size.x, size.z});
    case Kind::Arrow:
      return meshes::arrow({size.x, size.z});
    case Kind::Ring:
      return meshes::ring(radius, wall, segments);
    case Kind::Added:
      // A description filled in by code may have no shape, although the codec refuses one; it
      // builds an empty mesh.
      return shape ? shape->build() : MeshData{};
  }
  // Reached only by a value outside the enumerators, each of which returns above.
  return {};
}

std::string MeshDescription::cacheKey() const {
  // The name in front keeps two added kinds apart even when their shapes return the same key.
  if (kind == Kind::Added) return addedKind + "|" + (shape ? shape->cacheKey() : std::string());
  char buffer[256];
  // A default box gives "1|1,1,1|0.5|1|32|16|0.02". With %g a float takes at most 12 characters
  // and an int 11, so the six floats, three ints and eight separators need about 113 of the 256
  // bytes.
  std::snprintf(buffer, sizeof buffer, "%d|%g,%g,%g|%g|%g|%d|%d|%g", static_cast<int>(kind),
                static_cast<double>(size.x), static_cast<double>(size.y), static_cast<double>(size.z),
                static_cast<double>(radius), static_cast<double>(height), segments, rings,
                static_cast<double>(wall));
  return buffer;
}

}  // namespace engine
