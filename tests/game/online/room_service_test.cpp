// The room service: a given server is used as given; without one the first copy of the game
// starts a server on loopback and a second copy on the same machine joins it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "game/online/room_service.h"
#include "net/client/client.h"

namespace game {
namespace {

std::uint16_t somePort() {
  std::random_device seed;
  return static_cast<std::uint16_t>(20000 + seed() % 20000);
}

// Serves both clients until `done` holds or two seconds pass.
template <class Done>
bool serveUntil(RoomService& a, RoomService& b, Done done) {
  engine::Runtime runtime;  // the services are driven by hand here
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    a.beginFrame(runtime);
    b.beginFrame(runtime);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(RoomService, AGivenServerIsUsedAsItIs) {
  RoomService rooms("10.1.2.3:7777");
  EXPECT_EQ(rooms.serverAddress(), "10.1.2.3:7777");
  EXPECT_FALSE(rooms.runsEmbeddedServer());
}

TEST(RoomService, TwoCopiesOnOneMachineMeetOnTheFirstOnesServer) {
  const std::uint16_t port = somePort();
  RoomService first("", port);
  RoomService second("", port);
  const std::string address = first.serverAddress();
  ASSERT_EQ(address, "127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(first.runsEmbeddedServer());
  EXPECT_EQ(second.serverAddress(), address) << "the port is taken: the second copy joins it";
  EXPECT_FALSE(second.runsEmbeddedServer());

  ASSERT_TRUE(first.client().connect(address, "v1.0"));
  ASSERT_TRUE(second.client().connect(address, "v1.0"));
  ASSERT_TRUE(serveUntil(first, second, [&] {
    return first.client().isConnected() && second.client().isConnected();
  }));
  ASSERT_TRUE(first.client().createRoom("Match", net::RoomOptions{2, true, true}));
  ASSERT_TRUE(serveUntil(first, second, [&] { return first.client().inRoom(); }));
  ASSERT_TRUE(second.client().joinRandomRoom());
  EXPECT_TRUE(serveUntil(first, second, [&] {
    return first.client().room() && first.client().room()->players.size() == 2 &&
           second.client().inRoom();
  }));
}

}  // namespace
}  // namespace game
