// What this game takes from other players only after checking it: a master client's load of a
// scene the build does not have is ignored (and the real load after it still comes), and a
// starting slot outside the hole's still puts the player's ball on the course.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "game/online/online_checks.h"
#include "game/online/room_service.h"
#include "net/client/client.h"
#include "tests/game/online/room_server.h"
#include "tests/game/support/hole_scene.h"
#include "tests/net/raw_peer.h"

namespace game::test {
namespace {

namespace proto = net::protocol;

TEST(OnlineChecks, AMastersLoadOfASceneThatDoesNotExistIsIgnoredAndTheRealLoadStillComes) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  TempContent files;
  files.write("scenes/empty.json", R"({ "objects": [] })");
  HoleScene hole(files.dir());
  hole.runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
  hole.runtime.loadSceneNow(0);
  RoomService& rooms = hole.runtime.addSystem(std::make_unique<RoomService>(server.address));
  auto runUntil = [&](auto done, nettest::RawPeer& raw) {
    for (int frame = 0; frame < 300 && !done(); ++frame) {
      raw.service();
      hole.run(1, 0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  // Mallory makes the room, so she is its master client.
  nettest::RawPeer mallory(server.server->port());
  ASSERT_TRUE(runUntil([&] { return mallory.connected(); }, mallory));
  mallory.send(proto::Hello{proto::PROTOCOL_VERSION, "v1.0", "mallory"});
  mallory.send(proto::CreateRoom{"h", 2, true, true});
  ASSERT_TRUE(runUntil([&] { return mallory.got<proto::RoomJoined>(); }, mallory));

  net::Client& vic = rooms.client();
  vic.setAutomaticallySyncScene(true);
  ASSERT_TRUE(vic.connect(server.address, "v1.0"));
  ASSERT_TRUE(runUntil([&] { return vic.isConnected(); }, mallory));
  vic.joinRoom("h");
  ASSERT_TRUE(runUntil([&] { return vic.inRoom(); }, mallory));

  mallory.send(proto::LoadScene{999999});
  mallory.send(proto::LoadScene{2});
  EXPECT_TRUE(runUntil([&] { return hole.runtime.currentSceneIndex() == 2; }, mallory))
      << "still in scene " << hole.runtime.currentSceneIndex();
}

TEST(OnlineChecks, ASceneIsOfTheBuildOnlyWithinItsList) {
  engine::Runtime runtime;
  runtime.setBuildList(std::vector<std::string>(25, "scenes/empty.json"));
  for (const int index : {0, 2, 24}) EXPECT_TRUE(isSceneOfTheBuild(runtime, index)) << index;
  for (const int index : {-1, 25, 999999}) EXPECT_FALSE(isSceneOfTheBuild(runtime, index)) << index;
}

}  // namespace
}  // namespace game::test
