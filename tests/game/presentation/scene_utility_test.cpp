// The scene utility components: spawners, speed limit, position clamp, gravity, turners
// without bodies, platform filters, the transition loader, the cup's guide, and the scene
// files that set them.
#include "game/presentation/motion_components.h"
#include "game/presentation/scene_helpers.h"
#include "game/presentation/spawners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/components/physics_components.h"
#include "engine/core/scene_file.h"
#include "engine/log/log.h"
#include "engine/math/rotation.h"
#include "game/core/keys.h"
#include "tests/game/support/hole_scene.h"

namespace game {
namespace {

using test::HoleScene;
using test::TempContent;

// A template file: a plain object of that name, optionally with a rotation.
std::string templateFile(const std::string& name, const std::string& rotation = "") {
  // The rotation is pasted in as ready JSON: "[0, 90, 0]" gives {"name": "Turned", "rotation": [0,
  // 90, 0]}. Nothing is escaped, so names must not contain quotes.
  return R"({"name": ")" + name + "\"" + (rotation.empty() ? "" : R"(, "rotation": )" + rotation) + "}";
}

// Content with the decoration templates the spawner tests copy.
TempContent& decorContent() {
  // One folder shared by the tests of this program and written on first use. It lives until the
  // program ends, so tests must not change its files.
  static TempContent content;
  static bool written = false;
  if (!written) {
    content.write("resources/Decor/Single.json", templateFile("Single"));
    content.write("resources/Decor/A.json", templateFile("A"));
    content.write("resources/Decor/B.json", templateFile("B"));
    content.write("resources/Decor/Turned.json", templateFile("Turned", "[0, 90, 0]"));
    content.write("resources/Flags/Flag.json", templateFile("Flag", "[0, 45, 0]"));
    written = true;
  }
  return content;
}

// A component built as a scene file builds it: fields set before it comes to life.
template <class T>
T& addConfigured(engine::Scene& scene, const std::string& name, const std::function<void(T&)>& configure,
                 glm::vec3 at = glm::vec3(0.0f), engine::Transform* parent = nullptr,
                 glm::vec3 scale = glm::vec3(1.0f)) {
  // The fields are set before the component is attached and the object wakes, because some
  // components act the moment they come to life and would otherwise see their defaults.
  engine::GameObject& object = scene.createDormant(name, parent);
  object.transform().setPosition(at);
  object.transform().setLocalScale(scale);
  auto component = std::make_unique<T>();
  // Taken before the move, which empties the unique_ptr. The scene owns the component, so the
  // reference returned is good only until the object is destroyed, which a Creator does to itself
  // within the first frame.
  T& added = *component;
  configure(added);
  object.attach(std::move(component), nullptr);
  scene.bringToLife(object);
  return added;
}

// Looks at root objects only; anything below a parent is not counted.
int countNamed(engine::Scene& scene, std::string_view prefix) {
  int n = 0;
  for (engine::GameObject* root : scene.rootObjects())
    n += root->name().starts_with(prefix) ? 1 : 0;
  return n;
}

// [SECTION] Creator

// The copies in the scene (root objects whose name ends in "(Clone)"), by name.
std::vector<engine::GameObject*> copies(engine::Scene& scene, std::string_view name = "") {
  std::vector<engine::GameObject*> found;
  // A stack of transforms still to visit, seeded with the roots. The walk goes down through the
  // children as well, so copies placed under a parent are found too.
  std::vector<engine::Transform*> pending;
  for (engine::GameObject* root : scene.rootObjects()) pending.push_back(&root->transform());
  while (!pending.empty()) {
    engine::GameObject& object = pending.back()->gameObject();
    // Popped before the children are pushed, as afterwards the last entry would be one of them.
    pending.pop_back();
    for (engine::Transform* child : object.transform().children()) pending.push_back(child);
    // Comes after the children are queued, so passing over an object does not pass over what hangs
    // below it.
    if (object.isDestroyed() || !object.name().ends_with("(Clone)")) continue;
    // An empty name accepts every copy. The order found follows the stack and not the order of
    // creation, so callers compare sets or sort.
    if (name.empty() || object.name() == std::string(name) + "(Clone)") found.push_back(&object);
  }
  return found;
}

TEST(Creator, CopiesFromTheListWhenThereIsOneThenDestroysItself) {
  HoleScene hole(decorContent().dir());
  // Enough creators for both candidates to turn up. Each also carries a single template, which
  // must lose to the list.
  for (int i = 0; i < 24; ++i) {
    addConfigured<Creator>(hole.scene(), "Bush " + std::to_string(i), [](Creator& c) {
      c.objectToSpawn = {"Decor/Single"};
      c.objectsToSpawn = {{"Decor/A"}, {"Decor/B"}};
    }, {static_cast<float>(i), 0.0f, 1.0f});
  }
  // Within one frame each creator makes its copy and removes itself.
  hole.run(1);
  std::set<std::string> picked;
  for (engine::GameObject* copy : copies(hole.scene())) picked.insert(copy->name());
  EXPECT_EQ(copies(hole.scene()).size(), 24u);
  EXPECT_EQ(picked, (std::set<std::string>{"A(Clone)", "B(Clone)"})) << "both candidates, never the single one";
  EXPECT_EQ(countNamed(hole.scene(), "Bush"), 0) << "every creator destroyed itself";
}

TEST(Creator, WithNothingToCopyItOnlyDestroysItself) {
  HoleScene hole(decorContent().dir());
  // Counted before either creator exists, so the same number afterwards shows both that nothing
  // was copied and that the creators are gone.
  const int before = hole.scene().objectCount();
  addConfigured<Creator>(hole.scene(), "Empty", [](Creator&) {});
  // Starts listening before the creator with the unknown template runs, so its message is caught.
  engine::LogCapture log;
  addConfigured<Creator>(hole.scene(), "Missing", [](Creator& c) { c.objectToSpawn = {"Decor/Nothing"}; });
  hole.run(2);
  EXPECT_EQ(hole.scene().objectCount(), before);
  // An unknown template is reported in the log and does not stop the creator from removing itself.
  EXPECT_TRUE(log.contains("No template \"Decor/Nothing\""));
}

TEST(Creator, SphereSpawnLandsOnTheSphereOfItsScaleThenZeroesCoordinates) {
  HoleScene hole(decorContent().dir());
  // Creators 10 units apart, so each copy belongs to the creator nearest to it.
  auto centre = [](int i) { return glm::vec3(10.0f * static_cast<float>(i), 1.0f, -2.0f); };
  for (int i = 0; i < 8; ++i) {
    // The scale differs between x and the other axes, so the test can tell which of them sets the
    // radius.
    addConfigured<Creator>(hole.scene(), "Rock " + std::to_string(i), [](Creator& c) {
      c.objectToSpawn = {"Decor/A"};
      c.spawnType = SpawnType::SPHERE;
    }, centre(i), nullptr, glm::vec3(2.0f, 0.5f, 0.5f));
    // Starts at height 1 with the height zeroed, which shows that zeroing comes after the point on
    // the sphere is chosen.
    addConfigured<Creator>(hole.scene(), "Pebble " + std::to_string(i), [](Creator& c) {
      c.objectToSpawn = {"Decor/B"};
      c.spawnType = SpawnType::SPHERE;
      c.zeroYPos = true;
    }, centre(i), nullptr, glm::vec3(2.0f));
  }
  hole.run(1);
  std::set<float> heights;
  const auto rocks = copies(hole.scene(), "A");
  ASSERT_EQ(rocks.size(), 8u);
  for (engine::GameObject* rock : rocks) {
    const glm::vec3 at = rock->transform().position();
    // A copy lies at most 2 from its creator and creators are 10 apart, so rounding x / 10 gives
    // the right index. A copy at x = 31.4 belongs to creator 3.
    const int i = static_cast<int>(std::lround(at.x / 10.0f));
    EXPECT_NEAR(glm::distance(at, centre(i)), 2.0f, 1e-4f) << "radius: the local scale's x";
    heights.insert(at.y);
  }
  // Eight rocks from one fixed offset would share a single height, since the centres all lie at
  // height 1.
  EXPECT_GT(heights.size(), 4u) << "random points, not one fixed offset";
  const auto pebbles = copies(hole.scene(), "B");
  ASSERT_EQ(pebbles.size(), 8u);
  // Exact comparison is right here, because the coordinate is set to zero and not computed.
  for (engine::GameObject* pebble : pebbles) EXPECT_EQ(pebble->transform().position().y, 0.0f);
}

TEST(Creator, PointSpawnTakesTheTemplatesRotationAndTheCreatorsParent) {
  HoleScene hole(decorContent().dir());
  engine::GameObject& decor = hole.scene().createObject("Decor");
  // An offset and scaled parent makes world and local values differ: world x = 0 is local x = -5
  // under it. Zeroing the local coordinate would leave the copy at x = 10.
  decor.transform().setPosition({10.0f, 0.0f, 0.0f});
  decor.transform().setLocalScale(glm::vec3(2.0f));
  auto& parented = addConfigured<Creator>(hole.scene(), "Tree", [](Creator& c) {
    c.objectToSpawn = {"Decor/Turned"};
    c.zeroXPos = true;
    c.useCreatorScale = true;
  }, {1.0f, 2.0f, 3.0f}, &decor.transform(), glm::vec3(0.25f));
  // Turning the creator must not turn the copy.
  parented.transform().setRotation(engine::quatFromEuler({0.0f, 30.0f, 0.0f}));
  // The counterpart without a parent, with an uneven scale, so that a scale taken from one axis
  // alone would show.
  addConfigured<Creator>(hole.scene(), "Shrub", [](Creator& c) {
    c.objectToSpawn = {"Decor/Single"};
    c.useCreatorScale = true;
  }, {4.0f, 0.0f, 4.0f}, nullptr, glm::vec3(3.0f, 1.0f, 3.0f));
  // Read before the frame, because the creator no longer exists after it.
  const glm::vec3 parentedAt = parented.transform().position();
  hole.run(1);

  const auto trees = copies(hole.scene(), "Turned");
  ASSERT_EQ(trees.size(), 1u);
  engine::GameObject* tree = trees.front();
  EXPECT_EQ(tree->transform().parent(), &decor.transform());
  const glm::vec3 at = tree->transform().position();
  EXPECT_NEAR(at.x, 0.0f, 1e-5f) << "x zeroed in world space";
  EXPECT_NEAR(at.y, parentedAt.y, 1e-5f);
  EXPECT_NEAR(at.z, parentedAt.z, 1e-5f);
  // The copy has the template's 90° and not the creator's 30° or a sum of the two. The absolute
  // value is there because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(tree->transform().rotation(), engine::quatFromEuler({0, 90, 0}))), 1.0f, 1e-5f);
  // The creator's local scale is carried over as it is, not multiplied by the parent's 2.
  EXPECT_NEAR(glm::distance(tree->transform().localScale(), glm::vec3(0.25f)), 0.0f, 1e-6f);

  const auto shrubs = copies(hole.scene(), "Single");
  ASSERT_EQ(shrubs.size(), 1u);
  EXPECT_EQ(shrubs.front()->transform().parent(), nullptr);
  EXPECT_EQ(shrubs.front()->transform().position(), glm::vec3(4.0f, 0.0f, 4.0f));
  EXPECT_EQ(shrubs.front()->transform().localScale(), glm::vec3(3.0f, 1.0f, 3.0f))
      << "the creator's scale also without a parent";
}

TEST(Creator, AHoleIsDressedTheSameWayEveryTime) {
  // Each call builds a whole new scene, so equal results mean the random choices start over with
  // it and do not run on from earlier scenes.
  auto dress = [] {
    HoleScene hole(decorContent().dir());
    for (int i = 0; i < 6; ++i)
      addConfigured<Creator>(hole.scene(), "Flower " + std::to_string(i), [](Creator& c) {
        c.objectsToSpawn = {{"Decor/A"}, {"Decor/B"}};
        c.spawnType = SpawnType::SPHERE;
      }, {static_cast<float>(i), 0.0f, 0.0f});
    hole.run(1);
    // Positions are stored as arrays because sorting needs an order, which std::array has and
    // glm::vec3 lacks.
    std::vector<std::pair<std::string, std::array<float, 3>>> result;
    for (engine::GameObject* copy : copies(hole.scene())) {
      const glm::vec3 at = copy->transform().position();
      result.push_back({copy->name(), {at.x, at.y, at.z}});
    }
    // Sorted so that the comparison does not depend on the order in which the copies are found.
    std::sort(result.begin(), result.end());
    return result;
  };
  const auto first = dress();
  // Guards the next check, which two empty results would pass.
  EXPECT_EQ(first.size(), 6u);
  // Compares floats exactly: the same choices through the same arithmetic have to give the same
  // bits.
  EXPECT_EQ(first, dress());
}

// [SECTION] CreatorEx and FlagCreator

TEST(CreatorEx, CopiesOnlyThePlatformsOwnTemplate) {
  // One platform, which of the three templates are filled in, and the copy that must appear.
  struct Case {
    engine::Platform platform;
    bool droid, ios, other;
    const char* expected;  // the copy's name, or "" for none
  };
  // The first three rows fill in every template and expect the platform's own. The last three
  // leave out just that one while another is there to fall back on, and expect no copy.
  const std::vector<Case> cases = {
      {engine::Platform::Android, true, true, true, "A(Clone)"},
      {engine::Platform::IPhone, true, true, true, "B(Clone)"},
      {engine::Platform::Desktop, true, true, true, "Single(Clone)"},
      {engine::Platform::Android, false, false, true, ""},
      {engine::Platform::IPhone, true, false, true, ""},
      {engine::Platform::Desktop, true, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::platformName(c.platform)) + " expects '" + c.expected + "'");
    HoleScene hole(decorContent().dir());
    // Must come before the component is added, since the choice is made when it comes to life.
    hole.input().setPlatform(c.platform);
    const int before = hole.scene().objectCount();
    addConfigured<CreatorEx>(hole.scene(), "Piece", [&](CreatorEx& e) {
      if (c.droid) e.prefabDroid = {"Decor/A"};
      if (c.ios) e.prefabIOS = {"Decor/B"};
      if (c.other) e.prefab = {"Decor/Single"};
    }, {1.0f, 2.0f, 3.0f});
    // On creation, before any frame.
    engine::GameObject* copy = c.expected[0] ? hole.scene().find(c.expected) : nullptr;
    if (c.expected[0]) {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
      // The object carrying the component and its copy. Unlike a Creator, the carrier is still
      // there.
      EXPECT_EQ(hole.scene().objectCount(), before + 2);
    } else {
      EXPECT_EQ(hole.scene().objectCount(), before + 1) << "nothing copied, no fallback";
    }
  }
}

TEST(FlagCreator, PlacesTheFlagOnTheCupUnturned) {
  HoleScene hole(decorContent().dir());
  // The cup is turned by 60° and the flag's template by 45°, so a flag that took over either
  // rotation would fail.
  hole.cup({2.0f, -0.02f, 7.5f}).transform().setRotation(engine::quatFromEuler({0, 60, 0}));
  addConfigured<FlagCreator>(hole.scene(), "Flag Creator", [](FlagCreator& f) { f.flagPrefab = {"Flags/Flag"}; });
  hole.run(1);
  engine::GameObject* flag = hole.scene().find("Flag(Clone)");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->transform().position(), glm::vec3(2.0f, -0.02f, 7.5f));
  // A rotation quaternion with w at 1 or -1 is the identity.
  EXPECT_NEAR(std::abs(flag->transform().rotation().w), 1.0f, 1e-6f) << "no rotation";
}

TEST(FlagCreator, NothingWithoutACupOrATemplate) {
  // The first pass has a template but no cup, the second a cup but no template.
  for (const bool withCup : {false, true}) {
    HoleScene hole(decorContent().dir());
    if (withCup) hole.cup({0, 0, 0});
    addConfigured<FlagCreator>(hole.scene(), "Flag Creator", [&](FlagCreator& f) {
      if (!withCup) f.flagPrefab = {"Flags/Flag"};
    });
    // Includes the flag creator itself, so an unchanged count also shows that it neither copies
    // nor removes itself.
    const int before = hole.scene().objectCount();
    hole.run(2);
    EXPECT_EQ(hole.scene().objectCount(), before);
  }
}

// [SECTION] MaxVelocity, Constraint, SetGravity

TEST(MaxVelocity, ScalesAFasterBodyDownToTheLimitInTheSameDirection) {
  struct Case {
    glm::vec3 velocity;
    glm::vec3 expected;
  };
  // The unit vector (0.6, 0, 0.8), so a limit applied to each axis separately would bend the
  // direction and fail.
  const glm::vec3 dir = glm::normalize(glm::vec3(3.0f, 0.0f, 4.0f));
  // Above the default limit of 9.5, exactly on it, below it, and at rest. The last matters because
  // scaling by limit / speed would divide by zero there.
  const std::vector<Case> cases = {
      {dir * 12.0f, dir * 9.5f},
      {dir * 9.5f, dir * 9.5f},
      {glm::vec3(0.0f, 0.0f, -4.0f), glm::vec3(0.0f, 0.0f, -4.0f)},
      {glm::vec3(0.0f), glm::vec3(0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(glm::length(c.velocity));
    HoleScene hole;
    engine::GameObject& ball = hole.scene().createObject("Ball");
    ball.addComponent<engine::SphereCollider>();
    auto& body = ball.addComponent<engine::Rigidbody>();
    body.setUseGravity(false);
    auto& limit = ball.addComponent<MaxVelocity>();
    hole.run(1);
    body.setVelocity(c.velocity);
    // Called directly, so no physics step comes between setting the velocity and reading it.
    limit.update();
    EXPECT_NEAR(glm::distance(body.velocity(), c.expected), 0.0f, 1e-4f);
  }
}

TEST(MaxVelocity, APushedBodyNeverRunsPastTheLimit) {
  HoleScene hole;
  engine::GameObject& ball = hole.scene().createObject("Ball");
  ball.addComponent<engine::SphereCollider>();
  auto& body = ball.addComponent<engine::Rigidbody>();
  body.setUseGravity(false);
  ball.addComponent<MaxVelocity>().maxSpeed = 3.0f;
  float fastest = 0.0f;
  // Three seconds of steady push, far more than it takes to reach the limit.
  for (int i = 0; i < 60; ++i) {
    body.addForce({0.0f, 0.0f, 80.0f});
    hole.run(1, 0.05f);  // frames longer than a step: two steps per frame
    fastest = std::max(fastest, glm::length(body.velocity()));
  }
  // Checks both sides: the body gets up to the limit, and at the end of no frame was it past it by
  // more than the tolerance.
  EXPECT_NEAR(fastest, 3.0f, 0.05f);
  // At 3 units per second the body could cover about 9 units in this time, so 4 leaves ample room
  // while ruling out a body held in place.
  EXPECT_GT(body.position().z, 4.0f) << "it still moves";
}

TEST(MaxVelocity, AHoleCapsTheBallItDidNotCarryOnlyWhenAskedTo) {
  for (const bool limitPlayers : {false, true}) {
    SCOPED_TRACE(limitPlayers ? "limiting players" : "own body only");
    HoleScene hole;
    // This object has no body of its own, so the limit can only act on others.
    addConfigured<MaxVelocity>(hole.scene(), "Speed Limit", [&](MaxVelocity& m) {
      m.maxSpeed = 2.0f;
      m.limitPlayers = limitPlayers;
    });
    engine::GameObject& ball = hole.scene().createObject("Ball");  // placed later, as the match flow does
    ball.setTag("Player");
    ball.addComponent<engine::SphereCollider>();
    auto& body = ball.addComponent<engine::Rigidbody>();
    body.setUseGravity(false);
    engine::GameObject& crate = hole.scene().createObject("Crate");
    crate.addComponent<engine::BoxCollider>();
    auto& other = crate.addComponent<engine::Rigidbody>();
    other.setUseGravity(false);
    // Moved aside so that the two bodies, both sent along z, do not meet.
    crate.transform().setPosition({5.0f, 0.0f, 0.0f});
    hole.run(1);
    body.setVelocity({0.0f, 0.0f, 6.0f});
    other.setVelocity({0.0f, 0.0f, 6.0f});
    hole.run(1);
    // From 6 down to the limit of 2 when players are included, and unchanged otherwise.
    EXPECT_NEAR(glm::length(body.velocity()), limitPlayers ? 2.0f : 6.0f, 1e-3f);
    EXPECT_NEAR(glm::length(other.velocity()), 6.0f, 1e-3f) << "untagged bodies are not touched";
  }
}

TEST(Constraint, ClampsTheEnabledCoordinatesAfterTheFrame) {
  HoleScene hole;
  engine::GameObject& object = hole.scene().createObject("Lift");
  object.transform().setPosition({-12.0f, -1.0f, 50.0f});
  auto& clamp = object.addComponent<Constraint>();
  // The ranges keep their defaults, and with one axis enabled the x and z that lie outside theirs
  // must stay as they are.
  clamp.constraintY = true;
  hole.run(1);
  EXPECT_EQ(object.transform().position(), glm::vec3(-12.0f, 0.0f, 50.0f)) << "only y";
  clamp.constraintX = true;
  clamp.constraintZ = true;
  hole.run(1);
  // The x of -12 is raised to the lower end of its range, the z of 50 lowered to the upper end of
  // its own.
  EXPECT_EQ(object.transform().position(), glm::vec3(-10.0f, 0.0f, 40.0f));
  object.transform().setPosition({3.0f, 12.0f, 7.0f});
  hole.run(1);
  EXPECT_EQ(object.transform().position(), glm::vec3(3.0f, 12.0f, 7.0f)) << "inside the ranges";
}

TEST(SetGravity, SetsTheWorldsGravityBeforeTheFirstFrame) {
  HoleScene hole;
  hole.scene().createObject("Gravity").addComponent<SetGravity>();
  // Adding the component changes nothing yet. The check also makes sure the value seen after the
  // frame was not there beforehand.
  EXPECT_NE(engine::Physics::gravity(), glm::vec3(0.0f, -79.0f, 0.0f));
  hole.run(1);
  EXPECT_EQ(engine::Physics::gravity(), glm::vec3(0.0f, -79.0f, 0.0f));
}

// [SECTION] Turners without a body

float angleBetween(glm::quat a, glm::quat b) {
  // The dot product of two rotations is the cosine of half the angle between them: for 90° it is
  // 0.7071, acos gives 45°, doubled 90°. The absolute value treats q and -q as equal, and the
  // minimum keeps rounding from pushing acos past 1 into NaN.
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST(Rotate, TurnsItsObjectAboutTheObjectsOwnXAxisAtSpeedDegreesPerSecond) {
  HoleScene hole;
  engine::GameObject& sails = hole.scene().createObject("Sails");
  const glm::quat start = engine::quatFromEuler({0.0f, 45.0f, 0.0f});
  // With a 45° start the object's own x axis differs from the world's, so turning about the wrong
  // one shows.
  sails.transform().setRotation(start);
  engine::GameObject& mill = hole.scene().createObject("Mill");
  auto& rotate = mill.addComponent<Rotate>();
  rotate.rotationObject = engine::Ref<engine::GameObject>(sails);
  rotate.speed = 90;
  hole.run(50);  // one second
  // Multiplying the turn on the right applies it about the object's own axis; on the left it would
  // be about the world's.
  const glm::quat expected = start * glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  EXPECT_LT(angleBetween(sails.transform().rotation(), expected), 0.05f);
  EXPECT_EQ(mill.transform().rotation(), glm::quat(1, 0, 0, 0)) << "the carrier does not turn";

  // Clears the reference while the component keeps running, which has to be harmless.
  rotate.rotationObject.reset();
  hole.run(5);  // no target: nothing happens
}

TEST(Rotator, TurnsItsOwnObjectByTheEulerRatesTimesSpeedAndDirection) {
  struct Case {
    glm::vec3 upVec;
    float speed, direction;
    glm::quat expected;  // after one second from identity
  };
  // The rate about each axis is upVec × speed × direction. In the last row that is 2 × 20 × 0.5 =
  // 20° per second about z, so the length of upVec counts and it is not normalised.
  const std::vector<Case> cases = {
      {{0, 1, 0}, 55.0f, 1.0f, glm::angleAxis(glm::radians(55.0f), glm::vec3(0, 1, 0))},
      {{0, 1, 0}, 55.0f, -1.0f, glm::angleAxis(glm::radians(-55.0f), glm::vec3(0, 1, 0))},
      {{0, 0, 2}, 20.0f, 0.5f, glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 0, 1))},
  };
  for (const Case& c : cases) {
    HoleScene hole;
    engine::GameObject& object = hole.scene().createObject("Turner");
    auto& rotator = object.addComponent<Qelt::Rotator>();
    rotator.upVec = c.upVec;
    rotator.rotationSpeed = c.speed;
    rotator.direction = c.direction;
    hole.run(60, 1.0f / 60.0f);
    EXPECT_LT(angleBetween(object.transform().rotation(), c.expected), 0.05f);
  }
}

TEST(Rotator, StandsStillWhileGameTimeDoes) {
  HoleScene hole;
  engine::GameObject& object = hole.scene().createObject("Turner");
  object.addComponent<Qelt::Rotator>();
  hole.runtime.time().setTimeScale(0.0f);
  hole.run(20);
  // Exact equality is fair: with no game time passing, each frame's turn is zero.
  EXPECT_EQ(object.transform().rotation(), glm::quat(1, 0, 0, 0));
}

// [SECTION] Platform filters, transition loader, cup guide

TEST(PlatformFilters, RemoveTheirObjectOnTheRightPlatforms) {
  // The two flags tell whether the object carrying DestroyIfMobile and the one carrying
  // DestroyNonMobile are still there after a frame.
  struct Case {
    engine::Platform platform;
    bool ifMobileStays, nonMobileStays;
  };
  for (const Case& c : {Case{engine::Platform::Android, false, true}, Case{engine::Platform::IPhone, false, true},
                        Case{engine::Platform::Desktop, true, false}}) {
    SCOPED_TRACE(engine::platformName(c.platform));
    HoleScene hole;
    // Set before the filters are added, so they cannot act on the default platform first.
    hole.input().setPlatform(c.platform);
    hole.scene().createObject("Desktop Help").addComponent<DestroyIfMobile>();
    hole.scene().createObject("Touch Help").addComponent<DestroyNonMobile>();
    hole.run(1);
    EXPECT_EQ(hole.scene().find("Desktop Help") != nullptr, c.ifMobileStays);
    EXPECT_EQ(hole.scene().find("Touch Help") != nullptr, c.nonMobileStays);
  }
}

TEST(TranstionLoader, LoadsTheSavedTransitionSceneOrTheMainMenu) {
  TempContent content;
  for (int i = 0; i < 3; ++i)
    content.write("scenes/s" + std::to_string(i) + ".json",
                  R"({"objects": [{"name": "Marker )" + std::to_string(i) + R"("}]})");
  // Here -1 stands for nothing saved, in which case the store is left empty and scene 1 is
  // expected.
  for (const int saved : {-1, 2}) {
    SCOPED_TRACE(saved);
    HoleScene hole(content.dir());
    hole.runtime.setBuildList({"scenes/s0.json", "scenes/s1.json", "scenes/s2.json"});
    if (saved >= 0) hole.runtime.service<engine::Store>()->setInt(keys::LAST_SCENE, saved);
    // Starts in scene 0, which is neither of the expected scenes, so a loader that does nothing
    // fails both passes.
    hole.runtime.loadSceneNow(0);
    hole.scene().createObject("Loader").addComponent<TranstionLoader>();
    hole.run(1);
    const int expected = saved >= 0 ? saved : 1;
    EXPECT_EQ(hole.runtime.currentSceneIndex(), expected);
    // The marker shows that the scene's objects were really loaded and not only the index changed.
    EXPECT_NE(hole.scene().find("Marker " + std::to_string(expected)), nullptr);
  }
}

TEST(GizmoDrawHole, SitsOnTheCupAndIsRedWithoutOne) {
  HoleScene hole;
  engine::GameObject& guideObject = hole.scene().createObject("Hole Guide");
  guideObject.transform().setPosition({1.0f, 1.0f, 1.0f});
  auto& guide = guideObject.addComponent<GizmoDrawHole>();
  // The guide is worked out at each call, so no frame has to run and a cup added later is found by
  // the next call.
  auto none = guide.guide();
  // Stops the test before the empty optional would be read.
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->color, engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
  // Without a cup the guide stays at its own object's position.
  EXPECT_EQ(none->center, glm::vec3(1.0f));

  hole.cup({4.0f, 0.0f, 9.0f});
  auto found = guide.guide();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->center, glm::vec3(4.0f, 0.0f, 9.0f));
  EXPECT_EQ(found->color, guide.color);
  EXPECT_EQ(found->radius, 2.0f);
  // Switched off, it returns nothing even though the cup is there.
  guide.drawGizmo = false;
  EXPECT_FALSE(guide.guide().has_value());
}

// [SECTION] Scene files

TEST(SceneUtilityRegistry, SceneFilesSetEveryComponentsFields) {
  HoleScene hole(decorContent().dir());
  // Placed before the file loads, so that the flag creator in it finds a cup.
  hole.cup({0.0f, 0.0f, 5.0f});
  // Covers the forms a field can take in a scene file: numbers, booleans, vectors, an enum by
  // name, a color as text or as numbers, template paths alone, in a list or null, and a reference
  // by object path.
  const auto document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(R"({
    "objects": [
      {"name": "Bar", "components": [
        {"type": "BoxCollider", "size": [2, 0.2, 0.2]},
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "Qelt.Rotator", "rotationSpeed": 40, "direction": -1, "upVec": [0, 1, 0]}]},
      {"name": "Mill", "components": [{"type": "Rotate", "rotationObject": "Mill/Sails", "speed": 120}],
       "children": [{"name": "Sails"}]},
      {"name": "Speed", "components": [{"type": "Rigidbody"}, {"type": "MaxVelocity", "maxSpeed": 7.5, "limitPlayers": true}]},
      {"name": "Clamp", "components": [{"type": "Constraint", "constraintY": true, "yAxis": [0, 3]}]},
      {"name": "Gravity", "components": [{"type": "SetGravity", "gravity": [0, -20, 0]}]},
      {"name": "Bushes", "position": [2, 0, 2], "scale": [1.5, 1, 1], "components": [
        {"type": "Creator", "objectsToSpawn": ["Decor/A", "Decor/B"], "spawnType": "SPHERE",
         "zeroYPos": true, "useCreatorScale": false, "gizmoColor": "#00ff00"}]},
      {"name": "Piece", "components": [
        {"type": "CreatorEx", "prefab": "Decor/Single", "prefabDroid": null, "prefabIOS": null}]},
      {"name": "Flag Creator", "components": [{"type": "FlagCreator", "flagPrefab": "Flags/Flag"}]},
      {"name": "Guide", "components": [{"type": "GizmoDrawHole", "drawGizmo": true, "size": 0.5,
                                        "color": [0.5, 0.5, 1, 0.5]}]},
      {"name": "Desktop Only", "components": [{"type": "DestroyIfMobile"}]},
      {"name": "Touch Only", "components": [{"type": "DestroyNonMobile"}]},
      {"name": "Widget Filter", "components": [{"type": "IgnoreUiRaycastWhenInactive"}]}
    ]})"));
  engine::SceneFile::load(hole.scene(), document, "utility.json");
  auto* rotator = hole.scene().find("Bar")->getComponent<Qelt::Rotator>();
  ASSERT_NE(rotator, nullptr);
  EXPECT_EQ(rotator->rotationSpeed, 40.0f);
  EXPECT_EQ(rotator->direction, -1.0f);
  auto* rotate = hole.scene().find("Mill")->getComponent<Rotate>();
  ASSERT_NE(rotate, nullptr);
  // The path "Mill/Sails" leads to a child of the very object that holds the component, so it has
  // to resolve although the child is written after it.
  EXPECT_EQ(rotate->rotationObject.get(), hole.scene().find("Mill/Sails"));
  EXPECT_EQ(rotate->speed, 120);
  EXPECT_EQ(hole.scene().find("Speed")->getComponent<MaxVelocity>()->maxSpeed, 7.5f);
  EXPECT_TRUE(hole.scene().find("Speed")->getComponent<MaxVelocity>()->limitPlayers);
  EXPECT_EQ(hole.scene().find("Clamp")->getComponent<Constraint>()->yAxis, glm::vec2(0.0f, 3.0f));
  EXPECT_EQ(hole.scene().find("Guide")->getComponent<GizmoDrawHole>()->size, 0.5f);
  // The file leaves both mobile templates null, so the copy shows that the default platform takes
  // the plain one.
  EXPECT_NE(hole.scene().find("Single(Clone)"), nullptr) << "CreatorEx copies on creation";

  hole.run(1);
  EXPECT_EQ(engine::Physics::gravity(), glm::vec3(0.0f, -20.0f, 0.0f));
  EXPECT_EQ(hole.scene().find("Bushes"), nullptr);
  // The creator picks one of two candidates at random, so only the sum is certain.
  EXPECT_EQ(countNamed(hole.scene(), "A(Clone)") + countNamed(hole.scene(), "B(Clone)"), 1);
  ASSERT_NE(hole.scene().find("Flag(Clone)"), nullptr);
  EXPECT_EQ(hole.scene().find("Flag(Clone)")->transform().position(), glm::vec3(0.0f, 0.0f, 5.0f));
  // The runtime counts as non-mobile unless a test sets a platform, so the first filter leaves its
  // object and the second removes its own.
  EXPECT_NE(hole.scene().find("Desktop Only"), nullptr);
  EXPECT_EQ(hole.scene().find("Touch Only"), nullptr);
}

}  // namespace
}  // namespace game
