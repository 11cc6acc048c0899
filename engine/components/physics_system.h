// The physics world in the frame: steps it at the fixed rate, keeps bodies and transforms in
// step with each other (the rules are at the top of physics_components.h) and delivers each
// step's contacts and triggers to the components.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace engine {

class Rigidbody;
class Collider;

class PhysicsSystem final : public System {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  PhysicsWorld& world() { return *m_world; }

  void fixedStep(Runtime& runtime) override;
  // A scene change starts a fresh world, so that a scene plays the same whether it was loaded
  // at start-up or from another scene (bodies kept across the load join the new world).
  void beforeSceneUnload(Runtime& runtime) override;
  void afterSceneLoad(Runtime& runtime, int sceneIndex) override;
  void afterFixedSteps(Runtime& runtime) override;

  // --- for the components ---
  void addBody(Rigidbody& body);
  void removeBody(Rigidbody& body);
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  Collider* colliderOf(std::uint64_t owner) const;

 private:
  void syncBeforeStep();
  void writeSteppedPoses();
  void dispatch(const ContactEvent& event);

  std::unique_ptr<PhysicsWorld> m_world = std::make_unique<PhysicsWorld>();  // new at each scene
  std::vector<Ref<Rigidbody>> m_keptBodies;
  std::vector<Ref<Collider>> m_keptColliders;
  std::uint64_t m_nextKey = 1;
  std::unordered_map<std::uint64_t, Ref<Collider>> m_colliders;  // by the key in `owner`
  std::unordered_map<std::uint64_t, Ref<Rigidbody>> m_bodies;
  std::vector<Ref<Rigidbody>> m_bodyList;      // in the order they joined
  std::vector<Ref<Collider>> m_staticColliders;
  std::int64_t m_lastSteppedFrame = -1;
};

// The current runtime's physics; null when there is none.
PhysicsSystem* currentPhysics();

}  // namespace engine
