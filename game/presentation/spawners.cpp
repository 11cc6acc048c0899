// Template spawners; see spawners.h.
#include "game/presentation/spawners.h"

#include <bit>
#include <cmath>
#include <random>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/components/input_system.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/math/rotation.h"

namespace game {

namespace {

// The rotation a template file gives its root object (identity when it gives none).
glm::quat templateRotation(engine::Runtime& runtime, const engine::TemplateRef& ref) {
  const auto node = runtime.resources().templateNode(ref.path);
  if (!node || !node->is_object()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const auto it = node->find("rotation");
  if (it == node->end() || !it->is_array() || it->size() != 3)
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  glm::vec3 degrees(0.0f);
  for (glm::length_t i = 0; i < 3; ++i) {
    const auto& value = (*it)[static_cast<std::size_t>(i)];
    // One entry that is not a number discards the whole rotation, including angles already read,
    // so a copy never gets a half-read one.
    if (!value.is_number()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    degrees[i] = value.get<float>();
  }
  return engine::quatFromEuler(degrees);
}

std::uint32_t fnv1a(std::uint32_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and flip the upper 24 bits of the hash too.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::uint32_t fnv1a(std::uint32_t hash, std::uint32_t word) {
  // The word goes in lowest byte first by shifting, so the hash does not depend on the machine's
  // byte order: 0x0102 feeds 02, 01, 00, 00.
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (word >> shift) & 0xffu;
    hash *= 16777619u;
  }
  return hash;
}

// A point of the unit sphere, uniformly distributed: a uniform height and a uniform angle.
glm::vec3 randomOnUnitSphere(std::mt19937& random) {
  std::uniform_real_distribution<float> height(-1.0f, 1.0f);
  std::uniform_real_distribution<float> angle(0.0f, 6.28318530718f);
  const float y = height(random);
  const float phi = angle(random);
  // This is the radius of the circle at height y: 0.6 gives 0.8. The max() keeps a rounding error
  // from putting a negative number under the root.
  const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
  return glm::normalize(glm::vec3(ring * std::cos(phi), y, ring * std::sin(phi)));
}

}  // namespace

// [SECTION] Creator

std::uint32_t Creator::seed() const {
  std::uint32_t hash = 2166136261u;
  hash = fnv1a(hash, static_cast<std::uint32_t>(scene().runtime().currentSceneIndex()));
  hash = fnv1a(hash, gameObject().name());
  const glm::vec3 at = transform().position();
  // The exact bits of each coordinate are hashed, so even the smallest move of the creator gives
  // another seed, and so does a change of its name.
  for (glm::length_t i = 0; i < 3; ++i) hash = fnv1a(hash, std::bit_cast<std::uint32_t>(at[i]));
  return hash;
}

void Creator::start() {
  // One generator serves the template pick and then the sphere point. Adding, removing or
  // reordering a draw changes what the later draws give, and with it how existing holes are
  // dressed.
  std::mt19937 random(seed());
  engine::TemplateRef chosen = objectToSpawn;
  if (!objectsToSpawn.empty()) {
    // The upper bound is inclusive, hence size() - 1. On an empty list it would wrap around to a
    // huge index, which the test above prevents.
    std::uniform_int_distribution<std::size_t> pick(0, objectsToSpawn.size() - 1);
    chosen = objectsToSpawn[pick(random)];
  }
  if (!chosen.empty()) {
    glm::vec3 position = transform().position();
    if (spawnType == SpawnType::SPHERE)
      position += randomOnUnitSphere(random) * transform().localScale().x;
    // The flags act after the sphere offset, so a flagged coordinate ends at exactly 0 in the
    // world. With radius 4 and zeroYPos, copies land within 4 units sideways of the creator, at
    // height 0.
    if (zeroXPos) position.x = 0.0f;
    if (zeroYPos) position.y = 0.0f;
    if (zeroZPos) position.z = 0.0f;
    engine::Runtime& runtime = scene().runtime();
    const glm::quat rotation = templateRotation(runtime, chosen);
    // Parent and scale are applied only to a copy that was really made; a null result goes
    // straight on to the creator's removal.
    if (engine::GameObject* copy = runtime.instantiate(chosen, position, rotation)) {
      if (engine::Transform* parent = transform().parent()) copy->transform().setParent(parent, true);
      // The scale is set after the parent, because keeping the world pose while reparenting can
      // change the local scale. In this order the copy ends with exactly the creator's local
      // values.
      if (useCreatorScale) copy->transform().setLocalScale(transform().localScale());
    }
  }
  // This stands outside both tests, so a creator without a template is removed as well. It comes
  // last because the steps above still read the creator's transform and parent.
  scene().destroy(gameObject());
}

SceneGuide Creator::guide() const {
  return {transform().position(), transform().localScale().x, gizmoColor};
}

PUTT_COMPONENT(Creator) {
  type.field("gizmoColor", &Creator::gizmoColor)
      .field("objectToSpawn", &Creator::objectToSpawn)
      .field("objectsToSpawn", &Creator::objectsToSpawn)
      .field("spawnType", &Creator::spawnType,
             {{"POINT", SpawnType::POINT}, {"SPHERE", SpawnType::SPHERE}})
      .field("zeroXPos", &Creator::zeroXPos)
      .field("zeroYPos", &Creator::zeroYPos)
      .field("zeroZPos", &Creator::zeroZPos)
      .field("useCreatorScale", &Creator::useCreatorScale);
}

// [SECTION] CreatorEx

void CreatorEx::awake() {
  // The input system's platform is preferred, since it can differ from the one the game was built
  // for; the build platform serves only when there is no input.
  const engine::Input* input = engine::currentInput();
  const engine::Platform platform = input ? input->platform() : engine::buildPlatform();
  const engine::TemplateRef& chosen = platform == engine::Platform::Android ? prefabDroid
                                      : platform == engine::Platform::IPhone ? prefabIOS
                                                                             : prefab;
  if (chosen.empty()) return;
  scene().runtime().instantiate(chosen, transform().position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

PUTT_COMPONENT(CreatorEx) {
  type.field("prefabDroid", &CreatorEx::prefabDroid)
      .field("prefabIOS", &CreatorEx::prefabIOS)
      .field("prefab", &CreatorEx::prefab);
}

// [SECTION] FlagCreator

void FlagCreator::start() {
  if (flagPrefab.empty()) return;
  engine::GameObject* cup = scene().findWithTag("Hole");
  if (!cup) return;
  // Unlike Creator, this gives the copy no parent and leaves its own object in the scene. The flag
  // takes the cup's position at this moment and is not moved here again.
  scene().runtime().instantiate(flagPrefab, cup->transform().position(),
                                glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

PUTT_COMPONENT(FlagCreator) { type.field("flagPrefab", &FlagCreator::flagPrefab); }

}  // namespace game
