// The room service: a given server is used as given; without one the first copy of the game
// starts a server on loopback and a second copy on the same machine joins it.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/runtime.h"
#include "game/core/hubs.h"
#include "game/online/network_manager.h"
#include "game/online/room_service.h"
#include "net/client/client.h"

namespace game {
namespace {

// True when a UDP socket can be bound to loopback:port right now (port 0: any; `port` gets
// the one the system chose).
bool udpPortFree(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(port);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  socklen_t size = sizeof at;
  if (bound && getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0) port = ntohs(at.sin_port);
  close(fd);
  return bound;
}

// A port the embedded server can take: free now, and the stream port after it free too
// (the server claims both). Asked of the system, so parallel test runs do not collide.
std::uint16_t somePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::uint16_t port = 0;
    if (!udpPortFree(port) || port == 65535) continue;
    std::uint16_t next = static_cast<std::uint16_t>(port + 1);
    if (udpPortFree(next)) return port;
  }
  ADD_FAILURE() << "no free pair of UDP ports on loopback";
  return 0;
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

// The hole's back-to-menu buttons raise MatchManager::leaveMatch; the current runtime's room
// service hears it and closes its connection. However many services were made, the listener
// stands once, so one leave is one disconnect.
TEST(RoomService, LeavingAHoleForTheMenuClosesTheCurrentConnection) {
  engine::Runtime runtime;
  RoomService& rooms = runtime.addSystem(std::make_unique<RoomService>("127.0.0.1:1"));
  const RoomService another("10.1.2.3:7777");
  const auto listener = MatchManager::OnLeaveMatch::Handler::function(&NetworkManager::disconnectIfConnected);
  EXPECT_EQ(MatchManager::onLeaveMatch.count(listener), 1u);

  ASSERT_TRUE(rooms.client().connect(rooms.serverAddress(), "v1.0"));
  ASSERT_TRUE(rooms.client().isConnecting() || rooms.client().isConnected());
  MatchManager::leaveMatch();
  EXPECT_FALSE(rooms.client().isConnecting());
  EXPECT_FALSE(rooms.client().isConnected());
}

}  // namespace
}  // namespace game
