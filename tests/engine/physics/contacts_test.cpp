// Contact events: begin, stay and end in order after the step, normals, triggers, and what
// event handlers may do to the world while the events are dispatched.
#include <string>
#include <vector>

#include "engine/log/api_misuse.h"
#include "engine/log/log.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::ContactEvent;
using engine::ContactKind;
using engine::ContactPhase;
using engine::PhysicsWorld;

// One dispatched event, copied out so that it can be judged after the loop, when the order across
// all 60 steps is known.
struct Recorded {
  int step;
  ContactKind kind;
  ContactPhase phase;
  engine::ColliderId self;
  engine::ColliderId other;
  // Normal of the first contact point, pointing from the other collider towards self, or zero if
  // the event has no points.
  glm::vec3 normal;
  glm::vec3 velocity;  // of the ball when the event was dispatched
};

// The wall's near face is at x = 0.95, so the ball flies freely at 3 m/s, touches it, rests there
// and is sent back at step 40. Gravity is off, so the wall is the one thing it can meet.
TEST(Collisions, BeginStayEndArriveInOrderAfterTheStepWithTheNormalAwayFromTheWall) {
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  const engine::ColliderId wall = addGround(world, {1.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 1.0f}, {}, TEST_LAYERS.layerIndex("Wall"));
  const Ball ball = addBall(world, {0.0f, 0.0f, 0.0f});
  world.setVelocity(ball.body, {3.0f, 0.0f, 0.0f});

  std::vector<Recorded> seen;
  for (int step = 0; step < 60; ++step) {
    if (step == 40) world.setVelocity(ball.body, {-2.0f, 0.0f, 0.0f});  // leave the wall
    // Read before the step because the step itself resolves the hit. If Begin came a step late,
    // this value would already be the rebound and the check for more than 1 m/s would fail.
    const glm::vec3 before = world.velocity(ball.body);
    world.step(DT);
    world.dispatchEvents([&](const ContactEvent& event) {
      const glm::vec3 normal = event.pointCount > 0 ? event.points[0].normal : glm::vec3(0.0f);
      seen.push_back({step, event.kind, event.phase, event.self.collider, event.other.collider, normal,
                      world.velocity(ball.body)});
      if (event.phase == ContactPhase::Begin) {
        EXPECT_GT(before.x, 1.0f) << "the contact begins in the step that resolved it";
      }
    });
  }

  // Each contact is reported once with the ball as self and once with the wall as self. Keeping
  // the ball's side alone gives one phase per step, in the order of dispatch.
  std::vector<ContactPhase> ballPhases;
  for (const Recorded& r : seen) {
    ASSERT_EQ(r.kind, ContactKind::Collision);
    if (r.self == ball.collider) {
      EXPECT_EQ(r.other, wall);
      ballPhases.push_back(r.phase);
      if (r.phase != ContactPhase::End) {
        EXPECT_LT(r.normal.x, -0.99f) << "points from the wall towards the ball";
        EXPECT_LE(r.velocity.x, 0.01f) << "the velocity is already the rebound";
      }
    } else {
      // Seen from the wall the same contact has the opposite normal, so x is near +1 here and near
      // -1 on the ball's side.
      EXPECT_EQ(r.self, wall);
      if (r.phase != ContactPhase::End) {
        EXPECT_GT(r.normal.x, 0.99f);
      }
    }
  }
  // Three phases are the least that can show a Begin, a Stay and an End; this also protects
  // front() and back() from an empty list.
  ASSERT_GE(ballPhases.size(), 3u);
  EXPECT_EQ(ballPhases.front(), ContactPhase::Begin);
  EXPECT_EQ(ballPhases.back(), ContactPhase::End);
  // Checks everything strictly between the first and last entry. Writing i + 1 < size() avoids
  // subtracting from an unsigned size.
  for (std::size_t i = 1; i + 1 < ballPhases.size(); ++i) EXPECT_EQ(ballPhases[i], ContactPhase::Stay);
  EXPECT_EQ(seen.size(), 2 * ballPhases.size()) << "one event per side";
  // The step that pushes the ball off still resolved the contact it began with; the end comes
  // with the next step, the first to find them apart.
  EXPECT_EQ(seen.back().step, 41);
}

// Reads the events from the return value of step() instead of dispatchEvents(). With Maximum as
// the rule, the ball's bounciness of 1 wins whatever the wall has, so 5 m/s in must come back as
// about -5 m/s, already visible when Begin is read.
TEST(Collisions, ResolvedBounceIsReportedWithTheReboundVelocity) {
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  engine::PhysicMaterial lively;
  lively.bounciness = 1.0f;
  lively.bounceCombine = engine::CombineRule::Maximum;
  addGround(world, {1.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 1.0f});
  const Ball ball = addBall(world, {0.0f, 0.0f, 0.0f}, 0.05f, lively);
  world.setVelocity(ball.body, {5.0f, 0.0f, 0.0f});
  int begins = 0;
  for (int step = 0; step < 30; ++step) {
    for (const ContactEvent& event : world.step(DT)) {
      if (event.self.body == ball.body && event.phase == ContactPhase::Begin) {
        ++begins;
        EXPECT_NEAR(world.velocity(ball.body).x, -5.0f, 0.25f);
        EXPECT_EQ(event.other.layer, 0);
      }
    }
  }
  // Without gravity nothing brings the ball back after the bounce, so a second Begin would mean
  // one hit was reported twice.
  EXPECT_EQ(begins, 1);
}

// The trigger covers x from 1.5 to 2.5 and its underside lies on the ground's top face. The ground
// and the trigger therefore touch all the time, yet the checks below allow no trigger event
// between those two.
TEST(Triggers, BallRollingThroughReportsEnterAndExitOnceEach) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {20.0f, 0.5f, 2.0f});
  engine::ColliderDesc area;
  area.shape = engine::BoxShape{{0.5f, 0.3f, 1.0f}};
  area.pose.position = {2.0f, 0.3f, 0.0f};
  area.trigger = true;
  area.owner = 77;
  const engine::ColliderId trigger = world.addStaticCollider(area);
  const Ball ball = addBall(world, {0.0f, 0.05f, 0.0f});
  // Lets the ball settle on the ground before it is pushed.
  stepFor(world, 3);
  world.setVelocity(ball.body, {3.0f, 0.0f, 0.0f});
  // Spin that matches the speed, -3 / 0.05 = -60 rad/s about z, so the ball rolls without
  // slipping. Otherwise ground friction would change its speed and hide whether the trigger had
  // pushed it.
  world.setAngularVelocity(ball.body, {0.0f, 0.0f, -3.0f / 0.05f});

  int enters = 0;
  int exits = 0;
  int ballSide = 0;
  int stepsInside = 0;
  bool inside = false;
  for (int step = 0; step < 150; ++step) {
    world.step(DT);
    world.dispatchEvents([&](const ContactEvent& event) {
      // The ball also has ordinary contact with the ground, so collision events arrive here too
      // and must be set aside before the trigger checks.
      if (event.kind != ContactKind::Trigger) {
        EXPECT_NE(event.other.collider, trigger) << "a trigger never collides";
        return;
      }
      EXPECT_EQ(event.pointCount, 0);
      if (event.self.collider == ball.collider) {
        ++ballSide;
        EXPECT_EQ(event.other.owner, 77u);
        EXPECT_TRUE(event.other.trigger);
        return;
      }
      ASSERT_EQ(event.self.collider, trigger);
      EXPECT_EQ(event.other.collider, ball.collider);
      EXPECT_EQ(event.other.body, ball.body);
      if (event.phase == ContactPhase::Begin) {
        ++enters;
        inside = true;
      }
      if (event.phase == ContactPhase::End) {
        ++exits;
        inside = false;
      }
    });
    // Counted after dispatch, once per step. The ball is inside for about 1.1 m of travel at 3
    // m/s, roughly 18 steps, so a result above 10 rules out an exit sent right after the enter.
    if (inside) ++stepsInside;
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  // One Begin and one End on the ball's side; a Stay for the trigger pair would raise this count.
  EXPECT_EQ(ballSide, 2);
  EXPECT_GT(stepsInside, 10);
  EXPECT_GT(world.pose(ball.body).position.x, 3.0f);
  EXPECT_NEAR(world.velocity(ball.body).x, 3.0f, 0.05f) << "the trigger pushed nothing";
}

// Neither collider belongs to a dynamic body, yet the overlap must still be reported. The box
// moves from x = -1.9 to 2.0 in steps of 0.1 and overlaps the sphere while its centre is within
// about 0.6 of the origin, and no Stay is expected in between.
TEST(Triggers, KinematicBodyMovedByCodeEntersAndLeaves) {
  PhysicsWorld world;
  engine::ColliderDesc area;
  area.shape = engine::SphereShape{0.5f};
  area.trigger = true;
  world.addStaticCollider(area);
  engine::BodyDesc desc;
  desc.kinematic = true;
  desc.pose.position = {-2.0f, 0.0f, 0.0f};
  const engine::BodyId body = world.createBody(desc);
  engine::ColliderDesc box;
  box.shape = engine::BoxShape{{0.1f, 0.1f, 0.1f}};
  world.addCollider(body, box);
  std::vector<ContactPhase> phases;
  for (int i = 1; i <= 40; ++i) {
    world.movePose(body, {{-2.0f + 0.1f * static_cast<float>(i), 0.0f, 0.0f}, {}});
    for (const ContactEvent& event : world.step(DT)) {
      if (event.self.body == body) phases.push_back(event.phase);
    }
  }
  EXPECT_EQ(phases, (std::vector<ContactPhase>{ContactPhase::Begin, ContactPhase::End}));
}

// The first two balls start level and reach the wall in the same step, which queues events for
// both, from both sides. The handler destroys both balls during the first event, so the rest of
// that queue refers to colliders that no longer exist.
TEST(Dispatch, HandlersMayDestroyBodiesAndLaterEventsOfThemAreSkipped) {
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  const engine::ColliderId wall = addGround(world, {1.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 2.0f});
  const Ball first = addBall(world, {0.0f, 0.0f, -0.5f});
  const Ball second = addBall(world, {0.0f, 0.0f, 0.5f});
  const Ball third = addBall(world, {-1.0f, 0.0f, 1.0f});  // further back: reaches the wall later
  for (const Ball& ball : {first, second, third}) world.setVelocity(ball.body, {4.0f, 0.0f, 0.0f});

  int misuses = 0;  // the step from inside the handler is a programmer error, reported and refused
  const engine::ApiMisuseScope scope([&](const std::string&) { ++misuses; });
  int handled = 0;
  bool destroyed = false;
  for (int step = 0; step < 30; ++step) {
    world.step(DT);
    world.dispatchEvents([&](const ContactEvent& event) {
      ++handled;
      // Holds on entry to every handler call: both colliders of a delivered event must still
      // exist, whatever an earlier handler destroyed.
      EXPECT_TRUE(world.isValid(event.self.collider));
      EXPECT_TRUE(world.isValid(event.other.collider));
      if (event.phase == ContactPhase::Begin && !destroyed) {
        // Destroy both balls at the first contact: this event's own body and another one.
        destroyed = true;
        world.destroyBody(first.body);
        world.destroyBody(second.body);
        // And change what is left, as a ball's contact handler does.
        world.setKinematic(third.body, true);
        world.setKinematic(third.body, false);
        // Set after the body is dynamic again. The third ball is still about 1 m short of the wall
        // at this point, so moving back at 1 m/s keeps it from adding events of its own.
        world.setVelocity(third.body, {-1.0f, 0.0f, 0.0f});
        engine::PhysicMaterial other;
        other.bounciness = 0.5f;
        world.setMaterial(third.collider, other);
        EXPECT_LT(world.step(DT).size(), 1000u);  // refused: returns the events being dispatched
      }
    });
  }
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(misuses, 1);
  EXPECT_FALSE(world.isValid(first.body));
  EXPECT_FALSE(world.isValid(second.body));
  EXPECT_TRUE(world.isValid(third.body));
  EXPECT_TRUE(world.isValid(wall));
  EXPECT_LT(world.pose(third.body).position.x, 0.5f);
  // The third ball is the one body left; the wall is a static collider and does not count as a
  // body.
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_EQ(handled, 1) << "events of the destroyed balls are skipped; the third never reached the wall";
}

TEST(Dispatch, SteppingFromAHandlerIsRefusedWithAMessage) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {2.0f, 0.5f, 2.0f});
  // The centre is 1 mm lower than the radius of 0.05, so ball and ground already overlap and the
  // first step yields a contact.
  addBall(world, {0.0f, 0.049f, 0.0f});
  world.step(DT);
  engine::LogCapture log;
  int misuses = 0;
  const engine::ApiMisuseScope scope([&](const std::string&) { ++misuses; });
  int calls = 0;
  world.dispatchEvents([&](const ContactEvent&) {
    ++calls;
    world.step(DT);
  });
  // One Begin for each side of the single contact. Both are still delivered although the handler
  // tries to step during the first, so a refused step leaves the queue intact.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(misuses, 2) << "reported as a programmer error, which stops debug builds";
  EXPECT_EQ(log.count("physics: step() called while events are dispatched; step after dispatchEvents returns"), 2);
}

}  // namespace

namespace {

// Two pairs are switched off, ball with wall and ball with ball. The first ball starts 0.5 m
// behind the second and is 35 m/s faster, so it passes through it, then the wall, then the
// trigger, and must cause no event at all.
TEST(LayerMatrix, LayersThatDoNotTouchPassThroughEachOther) {
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  const int ballLayer = 11;
  const int wallLayer = TEST_LAYERS.layerIndex("Wall");
  addGround(world, {1.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 1.0f}, {}, wallLayer);
  engine::ColliderDesc gate;  // a trigger the balls cross after the wall
  gate.shape = engine::BoxShape{{0.05f, 1.0f, 1.0f}};
  gate.pose.position = {2.0f, 0.0f, 0.0f};
  gate.trigger = true;
  gate.layer = wallLayer;
  world.addStaticCollider(gate);
  Ball first = addBall(world, {0.0f, 0.0f, -0.3f});
  Ball second = addBall(world, {0.5f, 0.0f, -0.3f});
  for (const Ball& ball : {first, second}) world.setLayer(ball.collider, ballLayer);
  EXPECT_TRUE(world.layersCollide(ballLayer, wallLayer));
  world.setLayersCollide(ballLayer, wallLayer, false);
  world.setLayersCollide(ballLayer, ballLayer, false);
  // Asked with the layers the other way round, since a pair has one setting whatever the order.
  EXPECT_FALSE(world.layersCollide(wallLayer, ballLayer));
  EXPECT_TRUE(world.layersCollide(ballLayer, 0));
  world.setVelocity(first.body, {40.0f, 0.0f, 0.0f});  // catches up with the second, then the wall
  world.setVelocity(second.body, {5.0f, 0.0f, 0.0f});
  int events = 0;
  for (int step = 0; step < 40; ++step) events += static_cast<int>(world.step(DT).size());
  // Covers the trigger as well: a pair of layers that is switched off gives neither collisions nor
  // trigger events.
  EXPECT_EQ(events, 0);
  EXPECT_GT(world.pose(first.body).position.x, 3.0f);
  EXPECT_GT(world.pose(second.body).position.x, 3.0f);
  // An unchanged speed shows that nothing was resolved silently, without an event.
  EXPECT_NEAR(world.velocity(first.body).x, 40.0f, 1e-3f);

  // Touching again: the next ball stops at the wall.
  world.setLayersCollide(ballLayer, wallLayer, true);
  const Ball third = addBall(world, {0.0f, 0.0f, 0.3f});
  world.setLayer(third.collider, ballLayer);
  world.setVelocity(third.body, {40.0f, 0.0f, 0.0f});
  stepFor(world, 20);
  // The wall's near face is at 0.95. At 40 m/s the ball covers 0.8 m per step, far more than the
  // wall's thickness of 0.1 m, so testing end positions alone could miss the wall.
  EXPECT_LT(world.pose(third.body).position.x, 0.95f);
}

}  // namespace
