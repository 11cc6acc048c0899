// The ball's path pinned across builds and processes. Three holes of different kinds (a hill
// and a deflector beside the pond on hole 1; the windmill's turning sail on hole 6; the long pond of
// hole 17) are played from their replays in a headless session with a fixed frame time, and
// the ball's state after every frame (position, rotation, velocity, spin, bit for bit) is
// folded into one hash with the strokes it took. Each hash is written below as a constant, so
// a change that moves a ball by one bit anywhere on its way is seen here, in both builds, and
// not first by a ghost, a replay or an online opponent who sees a different ball.
//
// When a change moves the ball on purpose (launch speed, the cup, a material, a course edit),
// this test fails with the new value. Check that the course still plays (every replay holes
// out: ctest -R CourseReplays), then write the new value into PINNED below and say in the
// commit message that the ball's path changed and why.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/app/game_session.h"
#include "engine/components/physics_components.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/online/network_manager.h"

namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;
constexpr float FRAME = 0.0166667f;  // the frame time the replays were found with

struct Pinned {
  int scene;
  const char* input;
  std::uint64_t hash;
};

// The pinned paths; see the top of this file before changing one.
constexpr Pinned PINNED[] = {
    {2, "hole_01.txt", 0x780fbf58f456e3a0ull},
    {7, "hole_06.txt", 0x8aafc2c921dadd14ull},
    {18, "hole_17.txt", 0x00a31e37d7422d8full},
};

// FNV-1a over 32-bit words.
class StateHash {
 public:
  void add(std::uint32_t word) {
    for (int byte = 0; byte < 4; ++byte) {
      m_value ^= (word >> (8 * byte)) & 0xFFu;
      m_value *= 0x100000001b3ull;
    }
  }
  void add(float value) { add(std::bit_cast<std::uint32_t>(value)); }
  void add(glm::vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(glm::quat q) {
    add(q.w);
    add(q.x);
    add(q.y);
    add(q.z);
  }
  std::uint64_t value() const { return m_value; }

 private:
  std::uint64_t m_value = 0xcbf29ce484222325ull;
};

struct Played {
  bool won = false;
  int strokes = 0;
  int frames = 0;
  std::uint64_t hash = 0;
};

Played play(const Pinned& hole, std::string& error) {
  engine::AppOptions options;
  options.contentDir = CONTENT;
  options.headless = true;
  Played played;
  auto session = engine::GameSession::create(options, error);
  if (!session) return played;
  session->store().setString("Mode", "SinglePlayer");
  session->store().setInt("SelectedLevel", hole.scene);
  engine::InputScript script;
  if (!engine::InputScript::load((CONTENT / "input" / hole.input).string(), script, error)) return played;
  session->setScript(std::move(script));
  session->start(hole.scene);
  engine::Runtime& runtime = session->runtime();
  StateHash hash;
  while (runtime.time().unscaledTime() < 80.0 && !played.won) {
    runtime.frame(FRAME);
    ++played.frames;
    auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
    game::BallScript* ball = manager ? manager->placedBall() : nullptr;
    const engine::Rigidbody* body = ball ? ball->gameObject().getComponent<engine::Rigidbody>() : nullptr;
    if (!body) continue;
    hash.add(body->position());
    hash.add(body->rotation());
    hash.add(body->velocity());
    hash.add(body->angularVelocity());
    played.won = ball->hasWon();
    if (const game::GameScript* controller = ball->gameScript()) played.strokes = controller->getNomStrokes();
  }
  hash.add(static_cast<std::uint32_t>(played.strokes));
  hash.add(static_cast<std::uint32_t>(played.frames));
  played.hash = hash.value();
  return played;
}

void PrintTo(const Pinned& hole, std::ostream* out) { *out << hole.input; }

class BallStatePin : public ::testing::TestWithParam<Pinned> {};

TEST_P(BallStatePin, TheReplayMovesTheBallExactlyAsPinned) {
  const Pinned& hole = GetParam();
  std::string error;
  const Played played = play(hole, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_TRUE(played.won) << hole.input << " did not end in the cup (" << played.strokes << " strokes, "
                          << played.frames << " frames): fix the replay first (putt-solve) before re-pinning";
  char now[32];
  std::snprintf(now, sizeof now, "0x%016" PRIx64 "ull", played.hash);
  EXPECT_EQ(played.hash, hole.hash)
      << "The ball's path on scene " << hole.scene << " (" << hole.input << ") is no longer the pinned one: it holed out in "
      << played.strokes << " strokes after " << played.frames << " frames, hash " << now << ".\n"
      << "If your change moves the ball on purpose (launch, cup, materials, the course), check that every replay still "
         "holes out (ctest -R CourseReplays), then re-pin: in tests/e2e/ball_state_pin_test.cpp set the entry {"
      << hole.scene << ", \"" << hole.input << "\", ...} of PINNED to " << now
      << " and say in your commit message that the ball's path changed. If it should not have moved, the change broke "
         "determinism: replays, ghosts and online play depend on it.";
}

INSTANTIATE_TEST_SUITE_P(Holes, BallStatePin, ::testing::ValuesIn(PINNED),
                         [](const ::testing::TestParamInfo<Pinned>& param) { return "scene_" + std::to_string(param.param.scene); });

// The hash sees one bit of one component.
TEST(BallStateHash, OneBitOfOneComponentChangesIt) {
  StateHash a;
  StateHash b;
  a.add(glm::vec3(1.0f, 2.0f, 3.0f));
  b.add(glm::vec3(1.0f, 2.0f, std::bit_cast<float>(std::bit_cast<std::uint32_t>(3.0f) ^ 1u)));
  EXPECT_NE(a.value(), b.value());
  StateHash c;
  c.add(glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(a.value(), c.value());
}

}  // namespace
