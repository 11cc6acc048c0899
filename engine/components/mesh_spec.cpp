// Mesh descriptions from content; see mesh_spec.h.
#include "engine/components/mesh_spec.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Reads a mesh description from JSON and turns it into geometry or into a text key for sharing.
// read() starts from the defaults, overwrites the keys that are present and then checks the
// ranges. build() picks the generator by kind and passes it only the fields that shape uses. This
// table holds the accepted names, so a new kind needs an entry here as well as a case in build().
const std::vector<std::pair<std::string, MeshSpec::Kind>> KIND_NAMES = {
    {"box", MeshSpec::Kind::Box},   {"sphere", MeshSpec::Kind::Sphere},
    {"cylinder", MeshSpec::Kind::Cylinder}, {"wedge", MeshSpec::Kind::Wedge},
    {"ramp", MeshSpec::Kind::Ramp}, {"plate", MeshSpec::Kind::Plate},
    {"cup", MeshSpec::Kind::Cup},   {"flag", MeshSpec::Kind::Flag},
    {"quad", MeshSpec::Kind::Quad}, {"arrow", MeshSpec::Kind::Arrow},
    {"ring", MeshSpec::Kind::Ring}};

}  // namespace

void FieldCodec<MeshSpec>::read(const nlohmann::json& value, MeshSpec& out,
                                FieldContext& context) {
  // Null is a valid "no mesh": the kind becomes None, which build() turns into empty data and
  // MeshCollider takes as a cue to use the renderer's mesh.
  if (value.is_null()) {
    out = {};
    return;
  }
  if (!value.is_object() || !value.contains("kind")) context.fail("expected a mesh {\"kind\": ...}");
  // Clears what an earlier read may have left, so a key missing from the file gets its default.
  out = {};
  out.kind = readEnum(value["kind"], KIND_NAMES, context);
  for (const auto& [key, item] : value.items()) {
    if (key == "kind") continue;
    if (key == "size") {
      // Flat shapes give only x and z: [4, 10] becomes (4, 1, 10). The y of 1 also lets the size
      // pass the check for positive values below.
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
    else if (key == "thickness") FieldCodec<float>::read(item, out.thickness, context);
    else if (key == "hole") FieldCodec<glm::vec2>::read(item, out.hole, context);
    else if (key == "holeRadius") FieldCodec<float>::read(item, out.holeRadius, context);
    else if (key == "depth") FieldCodec<float>::read(item, out.depth, context);
    else if (key == "wall") FieldCodec<float>::read(item, out.wall, context);
    else if (key == "uvScale") FieldCodec<float>::read(item, out.uvScale, context);
    else if (key == "poleHeight") FieldCodec<float>::read(item, out.poleHeight, context);
    else if (key == "clothSize") FieldCodec<glm::vec2>::read(item, out.clothSize, context);
    else context.fail("unknown mesh key '" + key + "'");
  }
  // The limits apply whatever the kind, so a box with "segments": 2 is refused although it has no
  // use for segments. Checking after the loop makes the order of keys irrelevant.
  if (out.segments < 3 || out.rings < 2) context.fail("a mesh needs segments >= 3 and rings >= 2");
  if (out.radius <= 0.0f || glm::any(glm::lessThanEqual(out.size, glm::vec3(0.0f))))
    context.fail("mesh sizes must be positive");
}

MeshData MeshSpec::build() const {
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::Box:
      return meshes::box(size);
    case Kind::Sphere:
      return meshes::sphere(radius, segments, rings);
    case Kind::Cylinder:
      return meshes::cylinder(radius, height, segments);
    case Kind::Wedge:
      return meshes::wedge(size);
    case Kind::Ramp:
      return meshes::ramp(size);
    case Kind::Plate: {
      meshes::PlateSpec plate;
      // The plate lies in x and z, and its height comes from thickness, so size.y plays no part.
      plate.size = {size.x, size.z};
      plate.thickness = thickness;
      plate.holeCentre = hole;
      plate.holeRadius = holeRadius;
      plate.uvScale = uvScale;
      return meshes::fairwayPlate(plate);
    }
    case Kind::Cup:
      return meshes::cup(radius, depth, wall, segments);
    case Kind::Flag: {
      meshes::FlagSpec flag;
      flag.poleHeight = poleHeight;
      flag.clothSize = clothSize;
      return meshes::flag(flag);
    }
    case Kind::Quad:
      return meshes::quad({size.x, size.z});
    case Kind::Arrow:
      return meshes::arrow({size.x, size.z});
    case Kind::Ring:
      return meshes::ring(radius, wall, segments);
  }
  // Reached only if kind holds a value outside the enum, since each enumerator has a case that
  // returns.
  return {};
}

std::string MeshSpec::cacheKey() const {
  char buffer[512];
  // A default box gives "1|1,1,1|0.5|1|32|16|0.2|0,0|0.2|0.3|0.02|1|1.6|0.5,0.32". The separators
  // keep neighbouring numbers from running together. A field added to MeshSpec must be added here
  // too, or specs that differ only in that field would share one mesh. The longest possible text
  // is well under the buffer's 512 characters.
  std::snprintf(buffer, sizeof buffer, "%d|%g,%g,%g|%g|%g|%d|%d|%g|%g,%g|%g|%g|%g|%g|%g|%g,%g",
                static_cast<int>(kind), static_cast<double>(size.x), static_cast<double>(size.y),
                static_cast<double>(size.z), static_cast<double>(radius),
                static_cast<double>(height), segments, rings, static_cast<double>(thickness),
                static_cast<double>(hole.x), static_cast<double>(hole.y),
                static_cast<double>(holeRadius), static_cast<double>(depth),
                static_cast<double>(wall), static_cast<double>(uvScale),
                static_cast<double>(poleHeight), static_cast<double>(clothSize.x),
                static_cast<double>(clothSize.y));
  return buffer;
}

}  // namespace engine
