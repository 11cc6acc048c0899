// Test support for the multiplayer service: an in-process server on a free loopback port,
// clients with a recording listener, and a pump that services everything until a condition
// holds (or a generous deadline passes, which fails the test).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client/client.h"
#include "net/server/server.h"

namespace nettest {

// Records every event as a line ("joinedRoom", "playerLeft 2", "rpc Name from 1 [int 3]"), and
// keeps the last code of each failure kind.
class Recorder : public net::ClientListener {
 public:
  std::vector<std::string> events;
  std::vector<net::RpcCall> calls;
  std::vector<int> loads;
  // Shared by the four request failure callbacks through failed(), each overwriting the last, so
  // the line in events tells which request it belongs to. It stays 0 until the first failure.
  std::int16_t lastCode = 0;
  std::string lastMessage;
  // Reads Timeout before anything has failed, so it means something only once events holds a
  // connectFailed or disconnected line.
  net::DisconnectCause lastCause = net::DisconnectCause::Timeout;

  // Compares whole lines, so "playerLeft 2" does not match "playerLeft 21". It asks about history,
  // not the present state: once an event has come, the answer stays true until events is cleared.
  bool has(const std::string& line) const {
    for (const auto& e : events)
      if (e == line) return true;
    return false;
  }
  int count(const std::string& line) const {
    int n = 0;
    for (const auto& e : events) n += e == line ? 1 : 0;
    return n;
  }

  void onConnected() override { events.push_back("connected"); }
  void onConnectFailed(net::DisconnectCause cause) override {
    lastCause = cause;
    events.push_back(std::string("connectFailed ") + net::causeName(cause));
  }
  void onDisconnected(net::DisconnectCause cause) override {
    lastCause = cause;
    events.push_back(std::string("disconnected ") + net::causeName(cause));
  }
  void onJoinedLobby() override { events.push_back("joinedLobby"); }
  void onJoinRandomFailed(std::int16_t code, const std::string& message) override { failed("joinRandomFailed", code, message); }
  void onJoinRoomFailed(std::int16_t code, const std::string& message) override { failed("joinRoomFailed", code, message); }
  void onCreateRoomFailed(std::int16_t code, const std::string& message) override { failed("createRoomFailed", code, message); }
  void onRequestFailed(std::int16_t code, const std::string& message) override { failed("requestFailed", code, message); }
  void onJoinedRoom() override { events.push_back("joinedRoom"); }
  void onLeftRoom() override { events.push_back("leftRoom"); }
  void onPlayerEntered(const net::Player& p) override { events.push_back("playerEntered " + std::to_string(p.id)); }
  void onPlayerLeft(const net::Player& p) override { events.push_back("playerLeft " + std::to_string(p.id)); }
  void onMasterSwitched(const net::Player& p) override { events.push_back("masterSwitched " + std::to_string(p.id)); }
  void onPlayerPropertiesChanged(const net::Player& p, const net::Properties& changed) override {
    std::string line = "properties " + std::to_string(p.id);
    for (const auto& [k, v] : changed) line += " " + k + "=" + net::toString(v);
    events.push_back(line);
  }
  void onNicknameChanged(const net::Player& p) override {
    events.push_back("nickname " + std::to_string(p.id) + " " + p.nickname);
  }
  void onRoomFlagsChanged(bool open, bool visible) override {
    events.push_back(std::string("flags ") + (open ? "open" : "closed") + " " + (visible ? "visible" : "hidden"));
  }
  void onInstantiated(const net::View& v) override {
    events.push_back("instantiated " + v.templateName + " owner " + std::to_string(v.ownerId));
  }
  void onViewDestroyed(const net::View& v) override { events.push_back("viewDestroyed " + v.templateName); }
  void onRpc(const net::RpcCall& call) override {
    calls.push_back(call);
    std::string line = "rpc " + call.name + " from " + std::to_string(call.senderId);
    for (const auto& a : call.args) line += " [" + net::toString(a) + "]";
    events.push_back(line);
  }
  void onReconnecting() override { events.push_back("reconnecting"); }
  void onReconnected() override { events.push_back("reconnected"); }
  void onLoadScene(int sceneIndex) override {
    loads.push_back(sceneIndex);
    events.push_back("loadScene " + std::to_string(sceneIndex));
  }

 private:
  // inRoom() waits for the exact text built here, "joinRoomFailed " followed by the code, so a
  // change of format has to be made there too.
  void failed(const char* what, std::int16_t code, const std::string& message) {
    lastCode = code;
    lastMessage = message;
    events.push_back(std::string(what) + " " + std::to_string(code));
  }
};

struct TestClient {
  std::unique_ptr<net::Client> client = std::make_unique<net::Client>();
  Recorder recorder;
  // The client is given the recorder's address, so a TestClient must stay where it was built.
  // NetTest holds each by pointer, so growth of its vector leaves them in place.
  TestClient() { client->addListener(&recorder); }
  // Runs before the members go. The recorder, declared last, is destroyed ahead of the client,
  // which would otherwise still be registered with a dead listener during its own destruction.
  ~TestClient() { client->removeListener(&recorder); }
  net::Client* operator->() { return client.get(); }
};

class NetTest : public ::testing::Test {
 protected:
  net::ServerConfig serverConfig() {
    net::ServerConfig config;
    // Port 0 lets the system pick a free port, so test runs side by side do not collide; address()
    // asks the started server which one it got.
    config.port = 0;
    config.dropTimeoutMs = 1000;
    config.seatGraceMs = 1000;  // a silent player's seat goes soon after it is dropped
    config.maxPlayers = 64;
    return config;
  }

  void startServer(net::ServerConfig config) {
    m_server = std::make_unique<net::Server>(config);
    std::string error;
    // A fatal assertion returns from this function only, but when it fails under SetUp()
    // GoogleTest also skips the test body.
    ASSERT_TRUE(m_server->start(error)) << error;
  }
  void SetUp() override { startServer(serverConfig()); }
  void TearDown() override {
    m_clients.clear();
    m_server.reset();
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(m_server->port()); }

  TestClient& newClient() {
    m_clients.push_back(std::make_unique<TestClient>());
    // The reference stays valid as more clients are added: the vector moves its pointers, not the
    // clients.
    return *m_clients.back();
  }

  // Services every client (and `extra`) until `done` holds; false after `seconds`.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 3.0, const std::function<void()>& extra = {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      for (auto& c : m_clients) c->client->service();
      if (extra) extra();
      // Asked after the round of servicing, so it sees the events that round delivered. It may run
      // many times, so a condition with side effects, such as filling a regex match, must bear
      // being repeated.
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look without servicing; with seconds at 0 the loop is skipped and this is the only
    // check.
    return done();
  }
  void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
  }

  TestClient& connected(const std::string& nickname, const std::string& version = "v1.0") {
    TestClient& c = newClient();
    c->setNickname(nickname);
    // EXPECT, because a fatal assertion needs a function returning void. After a failure the
    // caller still gets the client, unconnected, and the test runs on.
    EXPECT_TRUE(c->connect(address(), version));
    EXPECT_TRUE(pumpUntil([&] { return c->isConnected(); })) << nickname << " did not connect";
    return c;
  }

  TestClient& inRoom(const std::string& nickname, const std::string& room, std::uint8_t maxPlayers = 4,
                     const std::string& version = "v1.0") {
    TestClient& c = connected(nickname, version);
    // Drops the lines from connecting, so that events holds only what happens from the join on.
    c.recorder.events.clear();
    c->joinRoom(room);
    EXPECT_TRUE(pumpUntil([&] { return c->inRoom() || c.recorder.has("joinRoomFailed " + std::to_string(net::error::NO_SUCH_ROOM)); }));
    // The first caller for a name finds no such room and creates it, and later ones join it, so
    // maxPlayers matters only to the first. Another join failure waits out the pump's 3 s and then
    // tries to create as well.
    if (!c->inRoom()) {
      c->createRoom(room, net::RoomOptions{maxPlayers, true, true});
      EXPECT_TRUE(pumpUntil([&] { return c->inRoom(); })) << nickname << " did not get into " << room;
    }
    return c;
  }

  std::unique_ptr<net::Server> m_server;
  std::vector<std::unique_ptr<TestClient>> m_clients;
};

}  // namespace nettest
