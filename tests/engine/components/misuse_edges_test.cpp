// Calls no correct program makes, at the engine's API edges. A handle kept after its object was
// destroyed is one in every subsystem that hands out handles: physics bodies and colliders,
// audio sources, render meshes and textures. Each use is reported once, naming the call and
// the kind of handle, and then does nothing; debug and sanitizer builds stop at the call. An
// unset handle is quietly nothing everywhere, and isValid asks without a report. Frame calls
// outside a frame and layers outside 0..31 are reported the same way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/log/api_misuse.h"
#include "engine/physics/physics.h"
#include "engine/render/gui.h"
#include "engine/render/render.h"

namespace engine::test {
namespace {

// One of each owner, with one handle of each kind already destroyed.
struct Owners {
  PhysicsWorld physics;
  // A lambda called on the spot sets headless before the AudioSystem is constructed, since the
  // member is initialised from finished settings.
  AudioSystem audio{[] {
    AudioSettings settings;
    settings.headless = true;
    return settings;
  }()};
  std::unique_ptr<GraphicsDevice> render;
  // From here on these five handles refer to objects the constructor has already destroyed. They
  // are never reassigned, so each use of them is a stale one.
  BodyId body;
  ColliderId collider;
  SourceId source;
  MeshHandle mesh;
  TextureHandle texture;

  // Each kind goes through the same order: create, keep the handle, destroy, then create another
  // of the same kind. The second round must come after the destroys, or there would be no freed
  // slot to take.
  Owners() {
    DeviceConfig config;
    config.mode = DisplayMode::Headless;
    std::string error;
    render = GraphicsDevice::create(config, error);
    BodyDesc bodyDesc;
    body = physics.createBody(bodyDesc);
    ColliderDesc colliderDesc;
    colliderDesc.shape = SphereShape{0.5f};
    collider = physics.addStaticCollider(colliderDesc);
    physics.destroyBody(body);
    physics.removeCollider(collider);
    source = audio.createSource();
    audio.destroySource(source);
    mesh = render->createMesh(meshes::box());
    render->destroyMesh(mesh);
    texture = render->createTexture(Image(2, 2, glm::u8vec4(255)));
    render->destroyTexture(texture);
    // The freed slots are taken again, so a stale handle that resolved would reach these.
    physics.createBody(bodyDesc);
    physics.addStaticCollider(colliderDesc);
    audio.createSource();
    render->createMesh(meshes::box());
    // The handles of the second round are dropped on purpose. The tests reach these objects only
    // if a stale handle wrongly resolves to them.
    render->createTexture(Image(2, 2, glm::u8vec4(255)));
  }
};

// One row of the table that both the report test and the death test walk. The texts are joined
// into the expected message, so they must match the engine's wording exactly: "AudioSystem::play"
// and "sound source" give "AudioSystem::play: a sound source handle was used after its sound
// source was destroyed".
struct StaleUse {
  const char* call;  // as the report names it
  const char* kind;
  std::function<void(Owners&)> use;
  // Takes the owners as const, so asking about a handle cannot change the state that the use then
  // meets.
  std::function<bool(const Owners&)> isValid;
};

// The rows capture nothing and receive the owners as an argument, so one table built on the first
// call serves every test, each with fresh owners. A new entry point that takes a handle is covered
// by adding a row.
const std::vector<StaleUse>& staleUses() {
  static const std::vector<StaleUse> uses = {
      {"PhysicsWorld::setVelocity", "body", [](Owners& o) { o.physics.setVelocity(o.body, {1, 0, 0}); },
       [](const Owners& o) { return o.physics.isValid(o.body); }},
      {"PhysicsWorld::destroyBody", "body", [](Owners& o) { o.physics.destroyBody(o.body); },
       [](const Owners& o) { return o.physics.isValid(o.body); }},
      {"PhysicsWorld::setTrigger", "collider", [](Owners& o) { o.physics.setTrigger(o.collider, true); },
       [](const Owners& o) { return o.physics.isValid(o.collider); }},
      {"AudioSystem::play", "sound source", [](Owners& o) { o.audio.play(o.source); },
       [](const Owners& o) { return o.audio.isValid(o.source); }},
      {"AudioSystem::setVolume", "sound source", [](Owners& o) { o.audio.setVolume(o.source, 0.5f); },
       [](const Owners& o) { return o.audio.isValid(o.source); }},
      {"GraphicsDevice::destroyMesh", "mesh", [](Owners& o) { o.render->destroyMesh(o.mesh); },
       [](const Owners& o) { return o.render->isValid(o.mesh); }},
      {"GraphicsDevice::submit", "mesh",
       [](Owners& o) {
         // The frame is opened because submit outside one is a misuse of its own, with another
         // message. Inside it, the stale mesh is the only thing left to report.
         o.render->beginFrame();
         o.render->submit({o.mesh, {}, glm::mat4(1.0f)});
         o.render->endFrame();
       },
       [](const Owners& o) { return o.render->isValid(o.mesh); }},
      {"GraphicsDevice::textureSize", "texture", [](Owners& o) { o.render->textureSize(o.texture); },
       [](const Owners& o) { return o.render->isValid(o.texture); }},
      {"Gui::drawTexture", "texture",
       [](Owners& o) {
         o.render->beginFrame();
         o.render->gui().drawTexture(o.texture, {0, 0, 10, 10});
         o.render->endFrame();
       },
       [](const Owners& o) { return o.render->isValid(o.texture); }},
  };
  return uses;
}

// The order matters: isValid is asked first and must leave the list empty, so the single report
// counted afterwards can come only from the use.
TEST(StaleHandles, EveryUseIsReportedOnceNamingTheCallAndDoesNothingElse) {
  for (const StaleUse& stale : staleUses()) {
    // Fresh owners for each row keep one misuse from affecting the next. They are built before the
    // scope, so its handler hears nothing of their setup.
    Owners owners;
    ASSERT_NE(owners.render, nullptr);
    std::vector<std::string> reported;
    // With this handler in place a misuse does not stop the process, so the test runs in debug
    // builds too. The list is declared before the scope because the handler writes to it by
    // reference and must not outlive it.
    ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
    EXPECT_FALSE(stale.isValid(owners)) << stale.call;
    EXPECT_TRUE(reported.empty()) << "isValid asks without a report: " << stale.call;
    stale.use(owners);
    // An assertion rather than an expectation, because the text of the first report is read below.
    // For the rows with a frame, the count also covers beginFrame and endFrame.
    ASSERT_EQ(reported.size(), 1u) << stale.call;
    const std::string expected = std::string(stale.call) + ": a " + stale.kind + " handle was used after its " +
                                 stale.kind + " was destroyed";
    EXPECT_NE(reported[0].find(expected), std::string::npos) << reported[0];
  }
}

// Value-initialised handles stand for ones never assigned. All the calls share one list, so a
// single check at the end covers them, and its message would show the first report.
TEST(StaleHandles, AnUnsetHandleIsQuietlyNothingEverywhere) {
  Owners owners;
  std::vector<std::string> reported;
  ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
  owners.physics.setVelocity(BodyId{}, {1, 0, 0});
  owners.physics.setTrigger(ColliderId{}, true);
  owners.audio.play(SourceId{});
  owners.render->destroyMesh(MeshHandle{});
  owners.render->beginFrame();
  owners.render->submit({MeshHandle{}, {}, glm::mat4(1.0f)});
  owners.render->gui().drawTexture(TextureHandle{}, {0, 0, 10, 10});
  owners.render->endFrame();
  // This call has to return something even for an unset handle, and the answer is a zero size.
  EXPECT_EQ(owners.render->textureSize(TextureHandle{}), glm::ivec2(0));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(reported.empty()) << reported.front();
}

// The objects in these cases are created on the spot and alive, so the missing frame or the bad
// layer is the only thing wrong. Layers 32 and -1 lie just past either end of the range, and in
// the pairs 3 with 40 and -2 with 0 one bad layer is enough for a report.
TEST(ApiEdges, FrameCallsOutsideAFrameAndLayersOutOfRangeAreReported) {
  const struct {
    const char* reported;
    std::function<void(Owners&)> misuse;
  } cases[] = {
      {"GraphicsDevice::submit: called outside beginFrame/endFrame",
       [](Owners& o) { o.render->submit({o.render->createMesh(meshes::box()), {}, glm::mat4(1.0f)}); }},
      {"GraphicsDevice::submitShadow: called outside beginFrame/endFrame", [](Owners& o) { o.render->submitShadow({}); }},
      {"GraphicsDevice::submitTrail: called outside beginFrame/endFrame", [](Owners& o) { o.render->submitTrail({}); }},
      {"GraphicsDevice::addPostEffect: called outside beginFrame/endFrame",
       [](Owners& o) { o.render->addPostEffect(PostEffect(PostEffect::GRAYSCALE_SHADER)); }},
      {"physics: layer 32 is outside 0..31", [](Owners& o) { o.physics.setLayer(o.physics.createBody({}), 32); }},
      {"physics: layer -1 is outside 0..31",
       [](Owners& o) { o.physics.setLayer(o.physics.addStaticCollider({}), -1); }},
      {"physics: setLayersCollide: layers 3 and 40", [](Owners& o) { o.physics.setLayersCollide(3, 40, false); }},
      {"physics: layersCollide: layers -2 and 0", [](Owners& o) { o.physics.layersCollide(-2, 0); }},
  };
  for (const auto& c : cases) {
    Owners owners;
    std::vector<std::string> reported;
    ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
    c.misuse(owners);
    // Exactly one report also shows that creating the mesh, body or collider inside the case is
    // not itself reported.
    ASSERT_EQ(reported.size(), 1u) << c.reported;
    EXPECT_NE(reported[0].find(c.reported), std::string::npos) << reported[0];
  }
}

// Covers the same rows as the report test, but with no handler installed, so the engine's own stop
// is what ends the process.
TEST(StaleHandlesDeathTest, DebugAndSanitizerBuildsStopAtTheCall) {
  if (!apiMisuseStops()) GTEST_SKIP() << "release builds log the misuse and go on";
  // In this style the child process runs the test binary anew instead of going on from a bare
  // fork, which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const StaleUse& stale : staleUses()) {
    // The owners are built inside the statement, so they exist only in the child that is to die.
    // The pattern is searched for in the child's error output, so the message must be written
    // before the stop.
    EXPECT_DEATH(
        {
          Owners owners;
          stale.use(owners);
        },
        std::string(stale.call) + ": a " + stale.kind + " handle was used after")
        << stale.call;
  }
}

}  // namespace
}  // namespace engine::test
