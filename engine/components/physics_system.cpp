// The physics world in the frame; see physics_system.h and physics_components.h.
#include "engine/components/physics_system.h"

#include "engine/components/physics_components.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace engine {

// Links scene components to the physics world and carries poses between the two. addBody and
// addCollider create the world's objects and give them a key from m_nextKey as owner; contact
// events bring that key back, and dispatch looks the component up by it. fixedStep takes over
// poses changed by game code, steps the world, writes the results to the transforms, then delivers
// contacts; afterFixedSteps sets the poses to draw. m_lastWritten ties these together: a transform
// that differs from it was moved by game code. beforeSceneUnload and afterSceneLoad are a pair
// that moves surviving components into a fresh world.
PhysicsSystem::PhysicsSystem() = default;
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* currentPhysics() {
  Runtime* runtime = Runtime::current();
  return runtime ? runtime->system<PhysicsSystem>() : nullptr;
}

// [SECTION] Registration

static Pose worldPose(const Transform& transform) {
  return {transform.position(), transform.rotation()};
}

void PhysicsSystem::addBody(Rigidbody& body) {
  // A body already in the world is left alone, so a repeated call makes no duplicate.
  if (m_world->isValid(body.m_body)) return;
  const std::uint64_t key = m_nextKey++;
  BodyDesc desc = body.describe();
  desc.owner = key;
  // The id must be set before the loop below: addCollider passes over bodies whose id is not valid
  // in the world.
  body.m_body = m_world->createBody(desc);
  body.m_lastWritten = desc.pose;
  m_bodies[key] = Ref<Rigidbody>(body);
  m_bodyList.emplace_back(body);
  // Colliders below that were static (or belonged to a body further up) join this body.
  for (Collider* collider : body.gameObject().getComponentsInChildren<Collider>()) {
    // A collider with a nearer Rigidbody stays with that one: if A joins above a child body B, the
    // colliders under B are not taken.
    if (collider->gameObject().getComponentInParent<Rigidbody>() != &body) continue;
    // addCollider returns early for a collider that is still in the world, so the old one has to
    // go first.
    if (m_world->isValid(collider->m_collider)) removeCollider(*collider);
    addCollider(*collider);
  }
}

void PhysicsSystem::removeBody(Rigidbody& body) {
  if (!m_world->isValid(body.m_body)) return;
  std::vector<Collider*> orphans;
  for (auto it = m_colliders.begin(); it != m_colliders.end();) {
    Collider* collider = it->second.get();
    // Gathered before the body is destroyed, while m_rigidbody still tells which colliders were on
    // it.
    if (collider && collider->m_rigidbody == &body) {
      orphans.push_back(collider);
      it = m_colliders.erase(it);
    } else {
      ++it;
    }
  }
  // The key is read from the world, so this has to come before destroyBody.
  m_bodies.erase(m_world->owner(body.m_body));
  m_world->destroyBody(body.m_body);  // takes its colliders with it
  // With the id cleared, the search in addCollider passes over this body when the orphans are
  // added again below.
  body.m_body = {};
  std::erase_if(m_bodyList, [&](const Ref<Rigidbody>& ref) { return !ref || ref == &body; });
  for (Collider* collider : orphans) {
    collider->m_collider = {};
    collider->m_rigidbody.reset();
    // The colliders stay in the world: on a body further up, or static.
    if (collider->isActiveAndEnabled()) addCollider(*collider);
  }
}

void PhysicsSystem::addCollider(Collider& collider) {
  if (m_world->isValid(collider.m_collider)) return;
  const Transform& transform = collider.transform();
  auto shape = collider.shape(transform.lossyScale());
  // Without a shape nothing is created and the id stays unset.
  if (!shape) return;

  Rigidbody* body = collider.gameObject().getComponentInParent<Rigidbody>();
  // The nearest Rigidbody may be disabled or not in the world yet; the search then goes on from
  // the parent of its object, and ends in null (a static collider) at the root.
  while (body && (!body->isActiveAndEnabled() || !m_world->isValid(body->m_body)))
    body = body->gameObject().transform().parent()
               ? body->gameObject().transform().parent()->gameObject().getComponentInParent<Rigidbody>()
               : nullptr;

  const std::uint64_t key = m_nextKey++;
  ColliderDesc desc;
  desc.shape = std::move(*shape);
  desc.trigger = collider.isTrigger;
  desc.material = collider.material;
  desc.owner = key;
  desc.layer = collider.gameObject().layer();
  const glm::vec3 centre = transform.transformPoint(collider.center);
  if (body) {
    const Transform& bodyTransform = body->transform();
    // The offset from the body, turned into the body's axes. With the body at (1, 0, 0) turned 90
    // degrees about y, a centre at (1, 0, -2) gives (2, 0, 0). The body's scale is not divided
    // out, so the offset stays in world units.
    desc.pose.position = glm::inverse(bodyTransform.rotation()) * (centre - bodyTransform.position());
    // Normalized because rounding in the product can leave the quaternion slightly off unit
    // length.
    desc.pose.rotation = glm::normalize(glm::inverse(bodyTransform.rotation()) * transform.rotation());
    collider.m_collider = m_world->addCollider(body->m_body, desc);
    collider.m_rigidbody = Ref<Rigidbody>(body);
  } else {
    desc.pose = {centre, transform.rotation()};
    collider.m_collider = m_world->addStaticCollider(desc);
    // Holds the object's pose, not the centre's, because syncBeforeStep compares it with the
    // transform.
    collider.m_lastStaticPose = worldPose(transform);
    m_staticColliders.emplace_back(collider);
  }
  if (collider.m_collider.isSet()) m_colliders[key] = Ref<Collider>(collider);
}

void PhysicsSystem::removeCollider(Collider& collider) {
  if (!collider.m_collider.isSet()) return;
  // The id can be set and yet no longer be valid in the world; then just the component's side is
  // cleared.
  if (m_world->isValid(collider.m_collider)) {
    m_colliders.erase(m_world->owner(collider.m_collider));
    m_world->removeCollider(collider.m_collider);
  }
  collider.m_collider = {};
  collider.m_rigidbody.reset();
  // Drops dead references on the way; for a collider on a body there is no entry of its own to
  // remove.
  std::erase_if(m_staticColliders, [&](const Ref<Collider>& ref) { return !ref || ref == &collider; });
}

// Null both for an unknown key and for a component that has since been destroyed; dispatch relies
// on this to drop late events.
Collider* PhysicsSystem::colliderOf(std::uint64_t owner) const {
  auto it = m_colliders.find(owner);
  return it == m_colliders.end() ? nullptr : it->second.get();
}

// [SECTION] Stepping

void PhysicsSystem::syncBeforeStep() {
  for (const Ref<Rigidbody>& ref : m_bodyList) {
    Rigidbody* body = ref.get();
    if (!body || !m_world->isValid(body->m_body)) continue;
    const Pose now = worldPose(body->transform());
    const bool moved = now.position != body->m_lastWritten.position;
    const bool turned = now.rotation != body->m_lastWritten.rotation;
    if (!moved && !turned) continue;
    // Game code moved or turned the object. Only what it changed is taken over: a frame that
    // turns a rolling ball must not pull it back to the drawn (interpolated) position.
    Pose target = m_world->pose(body->m_body);
    if (moved) target.position = now.position;
    if (turned) target.rotation = now.rotation;
    if (m_world->isKinematic(body->m_body))
      m_world->movePose(body->m_body, target);  // travels there over the step, pushing
    else
      m_world->setPose(body->m_body, target);
    body->m_lastWritten = now;
  }
  for (const Ref<Collider>& ref : m_staticColliders) {
    Collider* collider = ref.get();
    if (!collider || !m_world->isValid(collider->m_collider)) continue;
    const Pose now = worldPose(collider->transform());
    if (now.position == collider->m_lastStaticPose.position &&
        now.rotation == collider->m_lastStaticPose.rotation)
      continue;
    // The collider sits at its centre, so a turn of the object can move it too. The shape is not
    // rebuilt here and keeps the scale it was created with.
    m_world->setColliderPose(collider->m_collider,
                            {collider->transform().transformPoint(collider->center), now.rotation});
    collider->m_lastStaticPose = now;
  }
}

void PhysicsSystem::writeSteppedPoses() {
  for (const Ref<Rigidbody>& ref : m_bodyList) {
    Rigidbody* body = ref.get();
    if (!body || !m_world->isValid(body->m_body)) continue;
    const Pose pose = m_world->pose(body->m_body);
    body->transform().setPositionAndRotation(pose.position, pose.rotation);
    // Read back from the transform instead of copying pose: the comparisons with m_lastWritten are
    // exact, so a rounding difference would pass for a move by game code.
    body->m_lastWritten = worldPose(body->transform());
  }
}

void PhysicsSystem::fixedStep(Runtime& runtime) {
  std::erase_if(m_bodyList, [](const Ref<Rigidbody>& ref) { return !ref; });
  std::erase_if(m_staticColliders, [](const Ref<Collider>& ref) { return !ref; });
  syncBeforeStep();
  m_world->step(runtime.time().fixedDeltaTime());
  m_lastSteppedFrame = runtime.time().frameCount();
  writeSteppedPoses();
  // Comes last so that handlers see the stepped poses, and what they move is noticed as a change
  // against m_lastWritten.
  m_world->dispatchEvents([this](const ContactEvent& event) { dispatch(event); });
}

void PhysicsSystem::afterFixedSteps(Runtime& runtime) {
  // The share of the next step already run: 0.005 s into a step of 0.02 s gives 0.25.
  const float alpha = std::clamp(runtime.time().fixedStepAlpha(), 0.0f, 1.0f);
  for (const Ref<Rigidbody>& ref : m_bodyList) {
    Rigidbody* body = ref.get();
    // Kinematic bodies and those with interpolate off keep the stepped pose on their transform.
    if (!body || !body->interpolate || !m_world->isValid(body->m_body) ||
        m_world->isKinematic(body->m_body))
      continue;
    // Game code that moved or turned the body since the last write wins over the drawn pose,
    // each part on its own: a ball that game code turns every frame (toward its aim) is still
    // drawn where it is between steps, on every frame and not only on frames with a step. What
    // game code set stays unrecorded, so the next step still takes it over.
    const Pose now = worldPose(body->transform());
    const bool moved = now.position != body->m_lastWritten.position;
    const bool turned = now.rotation != body->m_lastWritten.rotation;
    if (moved && turned) continue;
    const Pose drawn = m_world->interpolatedPose(body->m_body, alpha);
    if (!moved) {
      body->transform().setPosition(drawn.position);
      // Recording the drawn position keeps the next syncBeforeStep from taking it for a teleport.
      body->m_lastWritten.position = body->transform().position();
    }
    if (!turned) {
      body->transform().setRotation(drawn.rotation);
      body->m_lastWritten.rotation = body->transform().rotation();
    }
  }
}

void PhysicsSystem::beforeSceneUnload(Runtime& /*runtime*/) {
  // Objects kept across the load keep their components; they rejoin the new world after it.
  m_keptBodies.clear();
  m_keptColliders.clear();
  for (const Ref<Rigidbody>& ref : m_bodyList)
    if (Rigidbody* body = ref.get()) {
      m_keptBodies.push_back(ref);
      // Ids belong to the old world. Left in place, one could match an object in the new world,
      // and addBody would return without creating the body.
      body->m_body = {};
    }
  for (auto& [key, ref] : m_colliders)
    if (Collider* collider = ref.get()) {
      m_keptColliders.push_back(ref);
      collider->m_collider = {};
      collider->m_rigidbody.reset();
    }
  m_colliders.clear();
  m_bodies.clear();
  m_bodyList.clear();
  m_staticColliders.clear();
  // Gravity is the one setting carried from the old world to the new one.
  const glm::vec3 gravity = m_world->gravity();
  m_world = std::make_unique<PhysicsWorld>();
  m_world->setGravity(gravity);
}

void PhysicsSystem::afterSceneLoad(Runtime& /*runtime*/, int /*sceneIndex*/) {
  // What was unloaded is gone (its Refs read null); what was kept joins the new world.
  for (const Ref<Rigidbody>& ref : m_keptBodies)
    if (Rigidbody* body = ref.get(); body && body->isActiveAndEnabled()) addBody(*body);
  // Bodies go first so that colliders find them. Colliders that addBody has already added are
  // passed over by the validity check in addCollider.
  for (const Ref<Collider>& ref : m_keptColliders)
    if (Collider* collider = ref.get(); collider && collider->isActiveAndEnabled()) addCollider(*collider);
  m_keptBodies.clear();
  m_keptColliders.clear();
}

// [SECTION] Contacts

namespace {

template <class Call>
void callLive(GameObject& object, Call call) {
  // Index loop: a handler may add components; destroyed ones are skipped by isActiveAndEnabled.
  const auto& components = object.components();
  // The size is read again on each pass, so components added by a handler are reached too.
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component& component = *components[i];
    if (!component.isActiveAndEnabled()) continue;
    Scene::callSafely(component, "contact", [&] { call(component); });
  }
}

}  // namespace

void PhysicsSystem::dispatch(const ContactEvent& event) {
  Collider* self = colliderOf(event.self.owner);
  Collider* other = colliderOf(event.other.owner);
  if (!self || !other) return;
  // Held as Refs because a handler on the first object may destroy either object before the second
  // is called.
  Ref<GameObject> selfObject(self->gameObject());
  Ref<GameObject> bodyObject;
  // Set only when the body is on another object; otherwise its components would get the call
  // twice.
  if (Rigidbody* body = self->attachedRigidbody(); body && &body->gameObject() != selfObject.get())
    bodyObject = Ref<GameObject>(body->gameObject());

  auto deliver = [&](auto call) {
    if (GameObject* object = selfObject.get()) callLive(*object, call);
    if (GameObject* object = bodyObject.get()) callLive(*object, call);
  };
  Ref<Collider> otherRef(other);

  // Triggers report enter and exit only; a Stay phase falls through to the return.
  if (event.kind == ContactKind::Trigger) {
    if (event.phase == ContactPhase::Begin)
      deliver([&](Component& c) { if (Collider* o = otherRef.get()) c.onTriggerEnter(*o); });
    else if (event.phase == ContactPhase::End)
      deliver([&](Component& c) { if (Collider* o = otherRef.get()) c.onTriggerExit(*o); });
    return;
  }

  Collision collision;
  collision.gameObject = &other->gameObject();
  collision.collider = other;
  collision.rigidbody = other->attachedRigidbody();
  const glm::vec3 ownVelocity = self->attachedRigidbody() ? self->attachedRigidbody()->velocity() : glm::vec3(0.0f);
  const glm::vec3 otherVelocity = collision.rigidbody ? collision.rigidbody->velocity() : glm::vec3(0.0f);
  // A static side counts as zero velocity. Own (3, 0, 0) against other (-1, 0, 0) gives (4, 0, 0);
  // the other side gets the opposite sign.
  collision.relativeVelocity = ownVelocity - otherVelocity;
  collision.contacts.assign(event.contacts().begin(), event.contacts().end());
  switch (event.phase) {
    case ContactPhase::Begin:
      deliver([&](Component& c) { c.onCollisionEnter(collision); });
      break;
    case ContactPhase::Stay:
      deliver([&](Component& c) { c.onCollisionStay(collision); });
      break;
    case ContactPhase::End:
      deliver([&](Component& c) { c.onCollisionExit(collision); });
      break;
  }
}

}  // namespace engine
