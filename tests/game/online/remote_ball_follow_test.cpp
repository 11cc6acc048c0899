// The other player's ball, through the real room server and a link that delays every datagram
// by 50 ms each way: a second client owns a ball and streams a roll that ends at rest; the
// game's copy of it must glide (no frame-to-frame jump much larger than the ball's own motion)
// and, once both have stopped, sit within 1 cm of the owner's ball.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "game/online/ball_state.h"
#include "game/online/network_player.h"
#include "game/online/room_service.h"
#include "net/client/client.h"
#include "net/server/server.h"
#include "tests/e2e/online_processes.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

constexpr const char* ONLINE_BALL = R"({
  "name": "Ball 1", "tag": "Player",
  "components": [
    { "type": "SphereCollider", "radius": 0.1 },
    { "type": "Rigidbody" },
    { "type": "BallScript", "enabled": false },
    { "type": "NetworkPlayer" }
  ] })";

// The owner's ball: rolls along x and z, slowing down, at rest from 2.5 s on.
glm::vec3 ownerAt(double t) {
  const double s = std::clamp(t, 0.0, 2.5);
  const auto d = static_cast<float>(4.0 * s - 0.8 * s * s);
  return {d, 0.1f, 0.5f * d};
}

TEST(RemoteBall, FollowsTheOwnersRollSmoothlyOverADelayedLinkAndStopsWithinACentimetre) {
  net::ServerConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.logEvents = false;
  net::Server server(config);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  putt::test::LossyRelay relay(server.port(), 0.0, 50, 1);
  ASSERT_TRUE(relay.ready());

  TempContent files;
  // The cup sits away from the scene's origin: the stream measures from it on both sides.
  const glm::vec3 cupAt(3.0f, 0.0f, -2.0f);
  files.write("scenes/empty.json",
              R"({ "objects": [ { "name": "Cup Trigger", "position": [3, 0, -2], "components": [ { "type": "VictoryTrigger" } ] } ] })");
  files.write("resources/Online/Ball 1.json", ONLINE_BALL);
  HoleScene hole(files.dir());
  hole.runtime.setBuildList(std::vector<std::string>(3, "scenes/empty.json"));
  hole.runtime.loadSceneNow(2);
  RoomService& rooms = hole.runtime.addSystem(std::make_unique<RoomService>(""));
  net::Client& mine = rooms.client();
  net::Client owner;
  ASSERT_TRUE(mine.connect("127.0.0.1:" + std::to_string(server.port()), "v1.0"));
  ASSERT_TRUE(owner.connect(relay.address(), "v1.0"));

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto frame = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    const auto now = Clock::now();
    hole.runtime.frame(std::chrono::duration<float>(now - last).count());
    last = now;
    owner.service();
  };
  auto until = [&](auto done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      frame();
      if (done()) return true;
    }
    return false;
  };
  ASSERT_TRUE(until([&] { return mine.isConnected() && owner.isConnected(); }, 5.0));
  mine.createRoom("Follow", net::RoomOptions{2, true, true});
  ASSERT_TRUE(until([&] { return mine.inRoom(); }, 5.0));
  owner.joinRoom("Follow");
  ASSERT_TRUE(until([&] { return owner.inRoom() && mine.room()->players.size() == 2; }, 5.0));

  owner.setSendRate(60);
  const std::uint32_t view = owner.instantiate("Online/Ball 1", ownerAt(0.0), {1, 0, 0, 0});
  ASSERT_NE(view, 0u);
  const auto rollStart = Clock::now();
  auto rollTime = [&] { return std::chrono::duration<double>(Clock::now() - rollStart).count(); };
  owner.setStreamWriter(view, [&](net::StreamWriter& out) {
    const double t = rollTime();
    const auto stamp = static_cast<std::uint16_t>(std::llround(t * 1000.0) & 0xFFFF);
    writeBallState(out, {ownerAt(t), {1, 0, 0, 0}}, stamp, cupAt);
  });
  ASSERT_TRUE(until([&] { return NetworkPlayer::forView(view) != nullptr; }, 5.0));
  NetworkPlayer* copy = NetworkPlayer::forView(view);

  float largestJump = 0.0f;
  float largestOwnerStep = 0.0f;
  std::optional<glm::vec3> previous;
  double previousTime = rollTime();
  while (rollTime() < 4.0) {
    frame();
    const glm::vec3 at = copy->transform().position();
    const double t = rollTime();
    // The copy appears where it was made and takes its first state in one step (states can
    // overtake the copy's creation); the glide is measured from there.
    if (copy->correctPlayerPos == glm::vec3(0.0f)) {
      previousTime = t;
      continue;
    }
    if (previous) largestJump = std::max(largestJump, glm::length(at - *previous));
    largestOwnerStep = std::max(largestOwnerStep, glm::length(ownerAt(t) - ownerAt(previousTime)));
    previous = at;
    previousTime = t;
  }
  const float distance = glm::length(copy->transform().position() - ownerAt(10.0));
  EXPECT_LT(distance, 0.01f) << "apart by " << distance << " m once both stopped";
  EXPECT_LT(largestJump, 3.0f * largestOwnerStep + 0.01f)
      << "largest jump " << largestJump << " m, the ball's own largest step " << largestOwnerStep << " m";
  EXPECT_TRUE(copy->getComponent<engine::Rigidbody>()->isKinematic) << "the copy is only drawn";
}

}  // namespace
}  // namespace game::test
