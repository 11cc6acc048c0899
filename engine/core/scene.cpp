// The scene's lifecycle phases, lookups, routines, delayed calls and destruction; the order
// is documented in scene.h.
#include "engine/core/scene.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/core/field_codecs.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/log/log.h"

namespace engine {

// [SECTION] Bookkeeping types

struct Scene::RoutineEntry {
  Component* owner = nullptr;  // null once stopped
  // This is checked before owner is used: the raw pointer can outlive the component, and an
  // expired token shows that without touching freed memory.
  std::weak_ptr<const void> ownerToken;
  Routine routine;
  // Decides which field below counts: deadline for the two kinds of seconds, readyFrame otherwise.
  WaitKind kind = WaitKind::None;
  double deadline = 0.0;        // scaled or unscaled seconds, by kind
  std::int64_t readyFrame = 0;  // for NextFrame
};

// One pending call of a component, run once or repeatedly on scaled time. Cancelling only clears
// owner; the entry itself is erased later, so a call may cancel itself while the list is being
// walked.
struct Scene::DelayedCall {
  Component* owner = nullptr;  // null once cancelled
  std::weak_ptr<const void> ownerToken;
  std::string name;
  std::function<void()> call;
  double dueTime = 0.0;
  double repeatSeconds = -1.0;  // < 0: once
};

Scene::Scene(Runtime& runtime) : m_runtime(runtime) {}

// The destructor itself calls no onDisable or onDestroy; those hooks run from endFrame.
Scene::~Scene() {
  // Routines and calls hold pointers into components: drop them before the objects go.
  m_routines.clear();
  m_delayedCalls.clear();
  m_typeLists.clear();
  for (auto& list : m_phaseLists) list.clear();
  m_components.clear();
  m_objects.clear();
}

Time& Scene::time() const { return m_runtime.time(); }

// The ContentError handler stands first because handlers are tried in order, so content errors get
// out even where the general handler would match them. Something thrown that is not a
// std::exception also passes through.
void Scene::callSafely(Component& component, const char* hook,
                       const std::function<void()>& call) {
  try {
    call();
  } catch (const ContentError&) {
    throw;
  } catch (const std::exception& failure) {
    Log::error(std::string(component.typeName()) + "." + hook + " on '" +
               component.gameObject().name() + "' failed: " + failure.what());
  }
}

// [SECTION] Creation and destruction

GameObject& Scene::createDormant(std::string name, Transform* parent) {
  // The object lives on the heap, so the returned reference stays valid when m_objects grows.
  std::unique_ptr<GameObject> owned(new GameObject(*this, std::move(name), m_nextObjectId++));
  GameObject& object = *owned;
  object.m_dormant = true;
  m_objects.push_back(std::move(owned));
  if (parent) {
    object.m_transform.m_parent = parent;
    parent->m_children.push_back(&object.m_transform);
    object.m_transform.invalidateWorld();
  }
  return object;
}

// The dormant flag is cleared in the whole tree before the root is refreshed once. Refreshing
// object by object would let hooks run while descendants are still marked dormant.
void Scene::bringToLife(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* object = stack.back();
    stack.pop_back();
    object->m_dormant = false;
    for (Transform* child : object->m_transform.children()) stack.push_back(&child->gameObject());
  }
  root.refreshActive();
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
  GameObject& object = createDormant(std::move(name), parent);
  bringToLife(object);
  return object;
}

void Scene::registerComponent(Component& component) {
  m_components.push_back(&component);
  // Bit n of m_frameHooks stands for m_phaseLists[n]: 0 fixedUpdate, 1 update, 2 lateUpdate, 3
  // onGUI. A mask of 6 (binary 0110) joins lists 1 and 2 only. The run methods use the same
  // indexes, so both must change together.
  for (std::size_t phase = 0; phase < m_phaseLists.size(); ++phase)
    if (component.m_frameHooks & (1u << phase)) m_phaseLists[phase].push_back(&component);
  // Only lists that have already been queried are extended. An empty slot needs nothing, because
  // its first query scans m_components, which holds this component by now.
  for (const auto& list : m_typeLists) {
    if (list && list->matches(&component)) list->members.push_back(&component);
  }
}

// The same component may be queued more than once, for instance when it is disabled and enabled
// again before starting; runStarts skips entries that are already started.
void Scene::queueStart(Component& component) {
  if (!component.m_started) m_pendingStarts.emplace_back(component);
}

void Scene::destroy(GameObject& object, float delaySeconds) {
  if (object.m_destroyPending) return;
  // A delayed object is not marked yet, so lookups still return it until it is due. With time at
  // 10 and a delay of 2.5 it is marked by the first runRoutinesAndDelayedCalls at or after 12.5. A
  // zero or negative delay marks it at once.
  if (delaySeconds > 0.0f) {
    m_delayedDestroys.push_back({Ref<GameObject>(object), time().time() + static_cast<double>(delaySeconds)});
    return;
  }
  markForDestruction(object);
}

// Sets flags only; the ending hooks run and the memory is freed in endFrame. The whole subtree is
// flagged because endFrame finds the top of a doomed tree by comparing an object's flag with its
// parent's, and removeDeadComponents judges each object by its own flag.
void Scene::markForDestruction(GameObject& object) {
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* at = stack.back();
    stack.pop_back();
    at->m_destroyPending = true;
    for (Transform* child : at->m_transform.children()) stack.push_back(&child->gameObject());
  }
  m_destructionQueued = true;
}

void Scene::destroy(Component& component) {
  if (component.m_destroyPending) return;
  component.m_destroyPending = true;
  m_destroyedComponents.emplace_back(component);
  m_destructionQueued = true;
}

// The flag goes on the root, whichever object of the tree is passed, because unloadForSceneChange
// looks at roots only. Asking for a child therefore keeps its entire tree.
void Scene::keepAcrossLoads(GameObject& object) {
  object.m_transform.root().gameObject().m_keepAcrossLoads = true;
}

// Runs the ending hooks of one object's subtree, children first.
void Scene::destroyNow(GameObject& object) {
  // A copy, since the hooks of one child may change the parent's child list during the walk.
  const std::vector<Transform*> children = object.m_transform.children();
  for (Transform* child : children) destroyNow(child->gameObject());
  for (std::size_t i = 0; i < object.m_components.size(); ++i) {
    Component& component = *object.m_components[i];
    if (component.m_destroyed) continue;
    component.m_destroyPending = true;
    if (component.m_enableNotified) {
      // Cleared before the hook runs, so that onDisable is not sent a second time if the hook
      // itself leads back to a disable.
      component.m_enableNotified = false;
      callSafely(component, "onDisable", [&] { component.onDisable(); });
    }
    // A component that never awoke gets no onDestroy, which is why discarding dormant trees is
    // silent for them.
    if (component.m_awoken) callSafely(component, "onDestroy", [&] { component.onDestroy(); });
    component.m_destroyed = true;
  }
  object.m_activeInHierarchy = false;
}

void Scene::discardDormant(const std::vector<GameObject*>& roots) {
  for (GameObject* root : roots) markForDestruction(*root);
  endFrame();
}

void Scene::endFrame() {
  while (m_destructionQueued) {
    m_destructionQueued = false;

    // Components destroyed on their own.
    std::vector<Ref<Component>> components;
    // The swap leaves an empty list for the hooks below to add to. A component destroyed from such
    // a hook lands there and sets m_destructionQueued again, so the outer loop takes another pass
    // for it.
    components.swap(m_destroyedComponents);
    for (const Ref<Component>& ref : components) {
      Component* component = ref.get();
      if (!component || component->m_destroyed) continue;
      if (component->m_enableNotified) {
        component->m_enableNotified = false;
        callSafely(*component, "onDisable", [&] { component->onDisable(); });
      }
      if (component->m_awoken) callSafely(*component, "onDestroy", [&] { component->onDestroy(); });
      component->m_destroyed = true;
    }

    // Objects: the top of each destroyed subtree.
    std::vector<GameObject*> doomedRoots;
    for (const auto& object : m_objects) {
      if (!object->m_destroyPending) continue;
      const Transform* parent = object->m_transform.parent();
      // Only the top of a flagged subtree is collected, as destroyNow descends to the children
      // itself. If A is flagged with its child B, only A is listed.
      if (!parent || !parent->gameObject().m_destroyPending) doomedRoots.push_back(object.get());
    }
    for (GameObject* root : doomedRoots) {
      destroyNow(*root);
      // Unlinks the tree from a parent that may survive, which would otherwise keep a pointer to a
      // freed child.
      root->m_transform.detachFromParent();
    }
    removeDeadComponents();
  }
}

void Scene::removeDeadComponents() {
  const auto dead = [](Component* component) {
    return component->m_destroyed || component->m_object->m_destroyPending;
  };
  // The lists of plain pointers are purged first, while the components can still be read; the
  // unique_ptrs that own them are released further down. Reversing this would make the test read
  // freed memory.
  std::erase_if(m_components, dead);
  for (auto& list : m_phaseLists) std::erase_if(list, dead);
  for (const auto& list : m_typeLists) {
    if (list) std::erase_if(list->members, dead);
  }
  for (const auto& object : m_objects) {
    // A doomed object keeps its components here; they are freed together with it at the end.
    if (object->m_destroyPending) continue;
    std::erase_if(object->m_components,
                  [](const std::unique_ptr<Component>& component) { return component->m_destroyed; });
  }
  std::erase_if(m_routines, [](const std::unique_ptr<RoutineEntry>& entry) {
    return entry->owner == nullptr || entry->ownerToken.expired() || entry->owner->m_destroyed ||
           entry->owner->m_object->m_destroyPending;
  });
  std::erase_if(m_delayedCalls, [](const std::unique_ptr<DelayedCall>& call) {
    return call->owner == nullptr || call->owner->m_destroyed ||
           call->owner->m_object->m_destroyPending;
  });
  std::erase_if(m_objects, [](const std::unique_ptr<GameObject>& object) {
    return object->m_destroyPending;
  });
}

void Scene::unloadForSceneChange() {
  // Only roots are tested, and marking one takes its subtree along. The endFrame call then runs
  // the hooks and frees the objects before this returns, so the next scene's objects do not meet
  // them.
  for (GameObject* root : rootObjects()) {
    if (!root->m_keepAcrossLoads) markForDestruction(*root);
  }
  m_delayedDestroys.clear();
  endFrame();
}

void Scene::notifySceneLoaded(int sceneIndex) {
  // The count is fixed up front, so components that join from a hook are not notified in this
  // round. Access is by index because such a join can reallocate the vector.
  const std::size_t count = m_components.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component& component = *m_components[i];
    if (!component.isActiveAndEnabled()) continue;
    callSafely(component, "onSceneLoaded", [&] { component.onSceneLoaded(sceneIndex); });
  }
}

// [SECTION] Lookups

std::size_t Scene::nextTypeSlot() {
  // Slot numbers are shared by the whole process, not counted per scene. A scene's m_typeLists can
  // therefore contain empty slots for types that only another scene has queried, and its users
  // test for null.
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1);
}

void Scene::fillTypeList(TypeList& list, bool (*matches)(Component*)) const {
  // The matcher is kept so that registerComponent can go on extending the list. Inactive
  // components are listed too; isFound filters them at each lookup, so activation changes need no
  // update here.
  list.matches = matches;
  for (Component* component : m_components) {
    if (matches(component)) list.members.push_back(component);
  }
}

bool Scene::isFound(const Component& component, bool includeInactive) {
  if (component.m_destroyPending || component.gameObject().isDestroyed()) return false;
  return includeInactive || component.isActiveAndEnabled();
}

static bool isFindable(const GameObject& object) {
  return !object.isDestroyed() && object.activeInHierarchy();
}

GameObject* Scene::findByPath(std::string_view path) const {
  // For "Canvas/Panel/Start" the slash is at 6, the head is "Canvas" and "Panel/Start" is looked
  // up below that root. Without a slash the head is the whole path. A root of the right name that
  // lacks the rest does not end the search; later roots with the same name are tried.
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const auto& object : m_objects) {
    if (object->isDestroyed() || object->m_transform.parent() || object->name() != head) continue;
    if (slash == std::string_view::npos) return object.get();
    if (Transform* found = object->m_transform.find(path.substr(slash + 1)))
      return &found->gameObject();
  }
  return nullptr;
}

GameObject* Scene::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    GameObject* found = findByPath(nameOrPath);
    return found && isFindable(*found) ? found : nullptr;
  }
  // A bare name matches at any depth, and among several active objects the one created first wins.
  for (const auto& object : m_objects)
    if (isFindable(*object) && object->name() == nameOrPath) return object.get();
  return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  for (const auto& object : m_objects)
    if (isFindable(*object) && object->tag() == tag) return object.get();
  return nullptr;
}

std::vector<GameObject*> Scene::findObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  for (const auto& object : m_objects)
    if (isFindable(*object) && object->tag() == tag) found.push_back(object.get());
  return found;
}

std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& object : m_objects)
    if (!object->isDestroyed() && !object->m_transform.parent()) roots.push_back(object.get());
  return roots;
}

int Scene::objectCount() const {
  return static_cast<int>(std::count_if(m_objects.begin(), m_objects.end(),
                                        [](const auto& object) { return !object->isDestroyed(); }));
}

// [SECTION] Phases

template <class Hook>
void Scene::forEachLive(const std::vector<Component*>& list, Hook hook, const char* hookName) {
  // Components that join during the phase are appended and not visited until the next one.
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component& component = *list[i];
    // No phase hook reaches a component before its start has been attempted. Liveness is tested at
    // each turn, so one disabled by an earlier hook in this phase is skipped.
    if (!component.m_started || !component.isActiveAndEnabled()) continue;
    try {
      hook(component);
    } catch (const ContentError&) {
      throw;
    } catch (const std::exception& failure) {
      Log::error(std::string(component.typeName()) + "." + hookName + " on '" +
                 component.gameObject().name() + "' failed: " + failure.what());
    }
  }
}

void Scene::runStarts() {
  // Starts may make further components live; they are started in the same pass.
  while (!m_pendingStarts.empty()) {
    std::vector<Ref<Component>> pending;
    // Taking the queue away lets start() queue more components without disturbing this walk; the
    // outer loop then picks them up.
    pending.swap(m_pendingStarts);
    std::vector<Ref<Component>> notYet;
    for (const Ref<Component>& ref : pending) {
      Component* component = ref.get();
      if (!component || component->m_started) continue;
      if (!component->isActiveAndEnabled()) {
        // Disabled again before it started: it starts when it is next live.
        continue;
      }
      // Set before the call, so a duplicate entry or a re-enable inside start() cannot start it
      // twice. A start that throws still counts as started.
      component->m_started = true;
      callSafely(*component, "start", [&] { component->start(); });
    }
  }
}

void Scene::runFixedUpdate() {
  forEachLive(m_phaseLists[0], [](Component& c) { c.fixedUpdate(); }, "fixedUpdate");
}
void Scene::runUpdate() {
  forEachLive(m_phaseLists[1], [](Component& c) { c.update(); }, "update");
}
void Scene::runLateUpdate() {
  forEachLive(m_phaseLists[2], [](Component& c) { c.lateUpdate(); }, "lateUpdate");
}
void Scene::runGUI() {
  forEachLive(m_phaseLists[3], [](Component& c) { c.onGUI(); }, "onGUI");
}

// [SECTION] Routines and delayed calls

void Scene::scheduleRoutine(RoutineEntry& entry) {
  // Reads the wait the routine has just suspended on, so this must follow a resume that did not
  // finish it. Deadlines count from now: a 2 second wait reached at time 5 is due at 7.
  const RoutineWait& wait = entry.routine.wait();
  entry.kind = wait.kind;
  switch (wait.kind) {
    case WaitKind::ScaledSeconds:
      entry.deadline = time().time() + wait.seconds;
      break;
    case WaitKind::RealSeconds:
      entry.deadline = time().unscaledTime() + wait.seconds;
      break;
    case WaitKind::NextFrame:
    case WaitKind::None:
      // A plain co_await of something else is taken as a wait for the next frame.
      entry.kind = WaitKind::NextFrame;
      // A routine suspended in frame 10 becomes ready in frame 11, even if the routine phase of
      // frame 10 is still to come.
      entry.readyFrame = time().frameCount() + 1;
      break;
  }
}

bool Scene::routineReady(const RoutineEntry& entry) const {
  switch (entry.kind) {
    case WaitKind::ScaledSeconds:
      return time().time() >= entry.deadline;
    case WaitKind::RealSeconds:
      return time().unscaledTime() >= entry.deadline;
    case WaitKind::NextFrame:
    case WaitKind::None:
      return time().frameCount() >= entry.readyFrame;
  }
  return false;
}

// Runs the routine up to its first wait before returning. Nothing is started for an owner that is
// being destroyed or whose object is inactive.
void Scene::startRoutine(Component& owner, Routine routine) {
  if (!routine.valid() || owner.m_destroyPending || !owner.m_object->m_activeInHierarchy) return;
  auto entry = std::make_unique<RoutineEntry>();
  entry->owner = &owner;
  entry->ownerToken = owner.lifeToken();
  entry->routine = std::move(routine);
  RoutineEntry& running = *entry;
  // The entry is listed before the first resume so that stopRoutines called from the routine's own
  // body finds it. The reference above survives nested starts, because the vector moves only the
  // unique_ptr.
  m_routines.push_back(std::move(entry));
  try {
    running.routine.resume();
  } catch (const std::exception& failure) {
    Log::error(std::string(owner.typeName()) + " routine failed: " + failure.what());
    running.owner = nullptr;
    return;
  }
  if (running.routine.done()) {
    // A finished entry is only marked, not erased, since this may be running inside the index walk
    // over m_routines in runRoutinesAndDelayedCalls.
    running.owner = nullptr;
    return;
  }
  scheduleRoutine(running);
}

void Scene::stopRoutines(const Component& owner) {
  // Clearing the owner instead of erasing matters when a routine stops itself: erasing would
  // destroy it while it is still executing.
  for (auto& entry : m_routines)
    if (entry->owner == &owner) entry->owner = nullptr;
}

void Scene::addDelayedCall(Component& owner, std::string name, std::function<void()> call,
                           double delaySeconds, double repeatSeconds) {
  auto entry = std::make_unique<DelayedCall>();
  entry->owner = &owner;
  entry->ownerToken = owner.lifeToken();
  entry->name = std::move(name);
  entry->call = std::move(call);
  // A negative delay counts as 0. Even then the call does not run here but waits for
  // runRoutinesAndDelayedCalls.
  entry->dueTime = time().time() + std::max(0.0, delaySeconds);
  entry->repeatSeconds = repeatSeconds;
  m_delayedCalls.push_back(std::move(entry));
}

void Scene::cancelDelayedCalls(const Component& owner, std::string_view name, bool allNames) {
  for (auto& call : m_delayedCalls)
    if (call->owner == &owner && (allNames || call->name == name)) call->owner = nullptr;
}

bool Scene::hasDelayedCall(const Component& owner, std::string_view name) const {
  return std::any_of(m_delayedCalls.begin(), m_delayedCalls.end(), [&](const auto& call) {
    return call->owner == &owner && !call->ownerToken.expired() && call->name == name;
  });
}

void Scene::runRoutinesAndDelayedCalls() {
  // Routines: entries added while resuming are appended and wait for a later frame.
  const std::size_t routineCount = m_routines.size();
  for (std::size_t i = 0; i < routineCount; ++i) {
    RoutineEntry& entry = *m_routines[i];
    Component* owner = entry.owner;
    // An inactive object ends its routines for good; they do not resume on reactivation. Disabling
    // just the component does not stop them, as only the object's state is tested.
    if (!owner || entry.ownerToken.expired() || owner->m_destroyPending ||
        !owner->m_object->m_activeInHierarchy || owner->m_object->m_destroyPending) {
      entry.owner = nullptr;
      continue;
    }
    if (!routineReady(entry)) continue;
    try {
      entry.routine.resume();
    } catch (const std::exception& failure) {
      Log::error(std::string(owner->typeName()) + " routine failed: " + failure.what());
      entry.owner = nullptr;
      continue;
    }
    if (entry.routine.done())
      entry.owner = nullptr;
    else
      scheduleRoutine(entry);
  }
  std::erase_if(m_routines, [](const auto& entry) { return entry->owner == nullptr; });

  // Delayed calls, on scaled time.
  const std::size_t callCount = m_delayedCalls.size();
  for (std::size_t i = 0; i < callCount; ++i) {
    DelayedCall& call = *m_delayedCalls[i];
    Component* owner = call.owner;
    // Unlike routines, delayed calls keep running while the owner's object is inactive.
    if (!owner || call.ownerToken.expired() || owner->m_destroyPending) {
      call.owner = nullptr;
      continue;
    }
    if (time().time() < call.dueTime) continue;
    // The entry is brought up to date before the call runs. A call that cancels itself then stays
    // cancelled, and during a one-time call hasDelayedCall no longer counts that entry.
    if (call.repeatSeconds >= 0.0) {
      // A repeat of 0 would run on every frame; one frame is the shortest period.
      call.dueTime += std::max(call.repeatSeconds, 1e-6);
      // Missed repeats are dropped, not caught up. With a period of 0.5, a due time of 1.0 and the
      // clock at 1.6, the sum 1.5 is already past, so the next run is due at 2.1.
      if (call.dueTime < time().time()) call.dueTime = time().time() + call.repeatSeconds;
    } else {
      call.owner = nullptr;
    }
    const std::function<void()> run = call.call;  // the call may add or cancel calls
    callSafely(*owner, "delayed call", run);
  }
  std::erase_if(m_delayedCalls, [](const auto& call) { return call->owner == nullptr; });

  // Delayed destructions that are due.
  std::vector<DelayedDestroy> waiting;
  // Due objects are only marked here, and endFrame destroys them. Entries whose object has gone in
  // the meantime are dropped, and the rest are carried over.
  for (DelayedDestroy& pending : m_delayedDestroys) {
    GameObject* object = pending.object.get();
    if (!object || object->isDestroyed()) continue;
    if (time().time() >= pending.dueTime)
      markForDestruction(*object);
    else
      waiting.push_back(pending);
  }
  m_delayedDestroys.swap(waiting);
}

}  // namespace engine
