// The client library against an in-process room server: every operation and event the game's
// online code uses, driven through real ENet connections on loopback.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/log/log.h"
#include "net/client/room_finder.h"

#include "net_test_support.h"

using nettest::NetTest;
using nettest::TestClient;

namespace {
constexpr std::uint32_t MENU_VIEW = 1;  // a scene view, as the menu object's network view
}

TEST_F(NetTest, ConnectsAndJoinsTheLobby) {
  TestClient& a = connected("Ann");
  EXPECT_TRUE(a.recorder.has("connected"));
  EXPECT_TRUE(a->joinLobby());
  // joinLobby() only sends the request; the answer is handled while the test pumps, so the state
  // is looked at after the event.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("joinedLobby"); }));
  EXPECT_TRUE(a->inLobby());
}

TEST_F(NetTest, ConnectToNothingFails) {
  TestClient& c = newClient();
  net::ClientConfig config;
  // This client is built with its own configuration and starts with no listeners, so the recorder
  // has to be added to it before connect() or the failure event would be missed.
  c.client = std::make_unique<net::Client>(net::ClientConfig{600, 1000});
  c.client->addListener(&c.recorder);
  // A true result only means that the attempt has begun. That nobody listens on port 1 comes
  // later, as an event.
  ASSERT_TRUE(c->connect("127.0.0.1:1", "v1.0"));
  ASSERT_TRUE(pumpUntil([&] { return c.recorder.has("connectFailed connect failed"); }, 5.0));
  EXPECT_FALSE(c->isConnected());
}

TEST_F(NetTest, JoinRandomWithNoOpenRoomFails) {
  TestClient& a = connected("Ann");
  ASSERT_TRUE(a->joinRandomRoom());
  // Having no room to join is an ordinary answer with a code and a text, and the client is simply
  // left outside any room.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("joinRandomFailed 32760"); }));
  EXPECT_FALSE(a->inRoom());
  EXPECT_FALSE(a.recorder.lastMessage.empty());
}

TEST_F(NetTest, PlayersOfDifferentVersionsNeverMeet) {
  TestClient& a = inRoom("Ann", "Ann", 2, "v1.0");
  TestClient& b = connected("Bob", "2.5f");
  b->joinRandomRoom();
  // Ann's room is open and has a free place, so only the version can keep Bob out.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("joinRandomFailed 32760"); }));
  b->joinRoom("Ann");
  // By name the answer is the one for a room that does not exist, so the other version's rooms are
  // not even revealed.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("joinRoomFailed 32758"); }));
  // The same name is free in the other version.
  b->createRoom("Ann", {2, true, true});
  ASSERT_TRUE(pumpUntil([&] { return b->inRoom(); }));
  TestClient& c = connected("Cy", "v1.0");
  c->joinRandomRoom();
  // Two open rooms called "Ann" exist now. Cy must land in the one of his own version, which the
  // player counts prove: two there, still one in Bob's.
  ASSERT_TRUE(pumpUntil([&] { return c->inRoom(); }));
  EXPECT_EQ(c->room()->players.size(), 2u);
  EXPECT_EQ(c->room()->players[0].nickname, "Ann");
  EXPECT_EQ(b->room()->players.size(), 1u);
  (void)a;
}

TEST_F(NetTest, CreatingARoomWithATakenNameFailsWith32766) {
  TestClient& a = inRoom("Ann", "Ann", 2);
  // Sharing a nickname is no conflict; the clash below is about the room's name alone.
  TestClient& b = connected("Ann");
  b->createRoom("Ann", {2, true, true});
  // A refused creation leaves the connection up, which is why the same client can try again below
  // without connecting anew.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("createRoomFailed 32766"); }));
  EXPECT_FALSE(b->inRoom());
  // The lobby's answer: the nickname with "-2" is free.
  b->setNickname("Ann-2");
  b->createRoom("Ann-2", {2, true, true});
  ASSERT_TRUE(pumpUntil([&] { return b->inRoom(); }));
  EXPECT_EQ(b->room()->name, "Ann-2");
  EXPECT_EQ(b->localPlayer()->nickname, "Ann-2");
  (void)a;
}

TEST_F(NetTest, FullClosedAndHiddenRoomsAreRefusedAsExpected) {
  // A limit of one is already used up by the creator, so this room is full from the start.
  TestClient& full = inRoom("Ann", "full", 1);
  TestClient& closed = inRoom("Bob", "closed", 4);
  closed->setRoomOpen(false);
  TestClient& hidden = inRoom("Cy", "hidden", 4);
  hidden->setRoomVisible(false);
  // Both flag changes have to be in effect before anyone tries to join, or a join could overtake
  // them and succeed. Each event shows both flags, so it also proves that the other one was left
  // alone.
  ASSERT_TRUE(pumpUntil([&] { return closed.recorder.has("flags closed visible") && hidden.recorder.has("flags open hidden"); }));

  struct Case {
    const char* room;
    const char* expected;
  };
  const std::vector<Case> byName = {{"full", "joinRoomFailed 32765"}, {"closed", "joinRoomFailed 32764"}};
  for (const auto& c : byName) {
    TestClient& d = connected(std::string("to-") + c.room);
    d->joinRoom(c.room);
    // EXPECT keeps the loop going, so a failure for one room does not hide the result for the
    // other.
    EXPECT_TRUE(pumpUntil([&] { return d.recorder.has(c.expected); })) << c.room;
    EXPECT_FALSE(d->inRoom()) << c.room;
  }
  // None of the three is a candidate for join random; the hidden one can still be joined by name.
  TestClient& e = connected("Eve");
  e->joinRandomRoom();
  // Eve is refused although the hidden room is open and has three free places: being hidden is
  // enough to take it out of the random choice.
  ASSERT_TRUE(pumpUntil([&] { return e.recorder.has("joinRandomFailed 32760"); }));
  e->joinRoom("hidden");
  ASSERT_TRUE(pumpUntil([&] { return e->inRoom(); }));
  (void)full;
}

TEST_F(NetTest, PlayerIdsCountFromOneInJoinOrderAndAreNeverReused) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  EXPECT_EQ(a->localPlayerId(), 1u);
  EXPECT_EQ(b->localPlayerId(), 2u);
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  b->leaveRoom();
  // The client counts itself out of the room as soon as it asks, while the leftRoom event needs
  // pumping.
  EXPECT_FALSE(b->inRoom());
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerLeft 2") && b.recorder.has("leftRoom"); }));
  TestClient& c = inRoom("Cy", "r");
  // Id 2 is free again by now, yet Cy gets 3. Views and calls name their player by id, so a reused
  // one could be taken for Bob.
  EXPECT_EQ(c->localPlayerId(), 3u);
  ASSERT_EQ(c->room()->players.size(), 2u);
  // The list closes up when a player leaves: position 1 now holds id 3, so an index into it is not
  // a player id.
  EXPECT_EQ(c->room()->players[0].id, 1u);
  EXPECT_EQ(c->room()->players[1].id, 3u);
  EXPECT_EQ(c->room()->players[1].nickname, "Cy");
}

TEST_F(NetTest, MasterSwitchesToTheLowestRemainingIdOnLeave) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  TestClient& c = inRoom("Cy", "r");
  // Everyone must know all three players before Ann leaves, so that the change of master is seen
  // by clients with the full list.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 3") && b.recorder.has("playerEntered 3"); }));
  EXPECT_TRUE(a->isMasterClient());
  EXPECT_FALSE(b->isMasterClient());
  a->leaveRoom();
  // Each remaining client reports the same new master, id 2, the lower of 2 and 3.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("masterSwitched 2") && c.recorder.has("masterSwitched 2"); }));
  EXPECT_TRUE(b->isMasterClient());
  EXPECT_FALSE(c->isMasterClient());
  EXPECT_EQ(c->room()->masterId, 2u);
  // The leave comes before the switch.
  auto& ev = c.recorder.events;
  // find returns the end for an event that is absent, and the end is not less than anything in the
  // list, so a missing "playerLeft 1" fails here too.
  EXPECT_LT(std::find(ev.begin(), ev.end(), "playerLeft 1"), std::find(ev.begin(), ev.end(), "masterSwitched 2"));
}

TEST_F(NetTest, PropertiesReachEveryPlayerAndOnlyTheMasterSetsOthers) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  // One value of each kind a table can hold, so a single round trip covers them all.
  const net::Properties props = {{"spawn", std::int32_t{1}},
                                 {"ball", std::string("Ball 3")},
                                 {"avatar", std::string("avatars_4")},
                                 {"f", 0.25f},
                                 {"d", 1.0e10},
                                 {"ok", true},
                                 {"at", glm::vec3(1, 2, 3)},
                                 {"rot", glm::quat(1, 0, 0, 0)}};
  ASSERT_TRUE(b->setPlayerProperties(2, props));
  // The recorded text lists the keys in alphabetical order, not in the order given above. The
  // quaternion is constructed with w first but printed with w last, so (1, 0, 0, 0) reads (0, 0,
  // 0, 1). A count of exactly one also catches a sender who gets his own change twice.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.count("properties 2 at=vec3 (1, 2, 3) avatar=string \"avatars_4\" ball=string \"Ball 3\" d=double 1e+10 f=float 0.25 ok=bool true rot=quat (0, 0, 0, 1) spawn=int 1") == 1 &&
                                     b.recorder.count("properties 2 at=vec3 (1, 2, 3) avatar=string \"avatars_4\" ball=string \"Ball 3\" d=double 1e+10 f=float 0.25 ok=bool true rot=quat (0, 0, 0, 1) spawn=int 1") == 1; }));
  EXPECT_EQ(net::get<std::string>(a->player(2)->properties, "ball", ""), "Ball 3");
  EXPECT_EQ(net::get<std::int32_t>(b->localPlayer()->properties, "spawn", -1), 1);

  // Bob is not the master: setting Ann's is refused and nobody sees a change.
  b->setPlayerProperties(1, {{"spawn", std::int32_t{7}}});
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("requestFailed " + std::to_string(net::error::NOT_ALLOWED)); }));
  // An absence cannot be waited for, so the test pumps a little longer to give a wrongly relayed
  // change time to arrive.
  pumpFor(0.1);
  EXPECT_FALSE(a->player(1)->properties.count("spawn"));
  EXPECT_FALSE(b->player(1)->properties.count("spawn"));

  // Ann is: her renumbering of Bob reaches both, and merges with what Bob had.
  a->setPlayerProperties(2, {{"spawn", std::int32_t{0}}});
  // The event names just the key that changed; the merged table is read from the player
  // afterwards, where "ball" is still there.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("properties 2 spawn=int 0") && b.recorder.has("properties 2 spawn=int 0"); }));
  EXPECT_EQ(net::get<std::int32_t>(b->localPlayer()->properties, "spawn", -1), 0);
  EXPECT_EQ(net::get<std::string>(b->localPlayer()->properties, "ball", ""), "Ball 3");
}

TEST_F(NetTest, OversizedPropertyTablesAreRefused) {
  TestClient& a = inRoom("Ann", "r");
  a->setPlayerProperties(1, {{"big", std::string(3000, 'x')}});
  // The size limit costs the sender the request only: the table stays empty and the connection
  // stays up.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("requestFailed " + std::to_string(net::error::INVALID_REQUEST)); }));
  EXPECT_TRUE(a->localPlayer()->properties.empty());
  EXPECT_TRUE(a->isConnected());
}

TEST_F(NetTest, NicknameChangesReachTheRoom) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  b->setNickname("Bobby");
  // Only Ann's side is waited for, because the point is that the change travels to the other
  // players.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("nickname 2 Bobby"); }));
  EXPECT_EQ(a->player(2)->nickname, "Bobby");
}

TEST_F(NetTest, NetworkedCopiesReachLateJoinersAndGoWithTheirOwner) {
  TestClient& a = inRoom("Ann", "r");
  const std::uint32_t ball = a->instantiate("Ball 1", {1, 2, 3}, glm::quat(1, 0, 0, 0), 0);
  // The id is known as soon as instantiate() returns, before any answer from the server; 0 would
  // mean that it failed.
  ASSERT_NE(ball, 0u);
  EXPECT_TRUE(a.recorder.has("instantiated Ball 1 owner 1"));  // at once, for the creator
  EXPECT_TRUE(a->isMine(ball));
  TestClient& b = inRoom("Bob", "r");
  // Bob came after the copy was made, so he can only know of it because the room replays its
  // existing copies to him, with place and owner.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("instantiated Ball 1 owner 1"); }));
  ASSERT_TRUE(b->view(ball).has_value());
  EXPECT_FALSE(b->isMine(ball));
  EXPECT_EQ(b->view(ball)->position, glm::vec3(1, 2, 3));
  EXPECT_EQ(b->ownerOf(ball), 1u);
  const std::uint32_t bobs = b->instantiate("Ball 2", {0, 0, 0}, glm::quat(1, 0, 0, 0), 0);
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("instantiated Ball 2 owner 2"); }));
  // Both are the first copy of their player, and still the ids must differ, since calls and
  // streams are addressed by id alone.
  EXPECT_NE(bobs, ball);

  a->leaveRoom();
  // Ann destroyed nothing herself; leaving takes her copies with her, and the copy that Bob owns
  // is untouched.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("viewDestroyed Ball 1"); }));
  EXPECT_FALSE(b->view(ball).has_value());
  EXPECT_TRUE(b->view(bobs).has_value());
  TestClient& c = inRoom("Cy", "r");
  ASSERT_TRUE(pumpUntil([&] { return c.recorder.has("instantiated Ball 2 owner 2"); }));
  // Cy has Bob's ball by now; the extra time would let a stale replay of Ann's show up.
  pumpFor(0.1);
  EXPECT_FALSE(c.recorder.has("instantiated Ball 1 owner 1"));
}

TEST_F(NetTest, DestroyReachesEveryoneAndOnlyTheOwnerMayDoIt) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  const std::uint32_t ball = a->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
  // Each side must hold the other's view before the refusals below, or destroy() could return
  // false merely because the view is unknown.
  ASSERT_TRUE(pumpUntil([&] { return b->view(ball).has_value(); }));
  const std::uint32_t bobs = b->instantiate("Ball 2", {}, glm::quat(1, 0, 0, 0), 0);
  ASSERT_TRUE(pumpUntil([&] { return a->view(bobs).has_value(); }));
  EXPECT_FALSE(b->destroy(ball));  // not Bob's
  EXPECT_FALSE(a->destroy(bobs));  // not Ann's, though she is the master
  EXPECT_TRUE(b->destroy(bobs));
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("viewDestroyed Ball 2"); }));
  EXPECT_TRUE(a->destroy(ball));
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("viewDestroyed Ball 1"); }));
  // Both ends are checked, as the owner has to drop its own view as well as tell the others.
  EXPECT_TRUE(a->views().empty());
  EXPECT_TRUE(b->views().empty());
}

TEST_F(NetTest, RemoteCallsRunOnTheSenderAtOnceAndElsewhereInOrder) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  std::vector<int> seenByA, seenByB;
  // The default of -1 is outside the values sent, 60 down to 0, so a missing or wrongly typed
  // argument cannot pass for a real one.
  a->bindRpc(MENU_VIEW, "setTimeRPC", [&](const net::RpcCall& c) { seenByA.push_back(net::arg<std::int32_t>(c.args, 0, -1)); });
  b->bindRpc(MENU_VIEW, "setTimeRPC", [&](const net::RpcCall& c) {
    EXPECT_EQ(c.senderId, 1u);
    EXPECT_FALSE(c.isLocal);
    seenByB.push_back(net::arg<std::int32_t>(c.args, 0, -1));
  });
  for (int i = 60; i >= 0; --i) {
    a->rpc(MENU_VIEW, "setTimeRPC", {std::int32_t{i}});
    // No pumping happens between the call and this check, so the value can only be there if the
    // handler ran inside rpc().
    EXPECT_EQ(seenByA.back(), i) << "the sender runs the call inside rpc()";
  }
  // Counting from 60 down to 0 inclusive makes 61 calls. Entry i must be 60 - i, so a lost,
  // doubled or swapped call shows up.
  ASSERT_TRUE(pumpUntil([&] { return seenByB.size() == 61; }));
  for (int i = 0; i <= 60; ++i) EXPECT_EQ(seenByB[static_cast<std::size_t>(i)], 60 - i);
  // Typed arguments of every kind arrive as sent; unbound names reach the listener.
  b->rpc(MENU_VIEW, "CorrectedTimeAndPosition", {41.2f, std::int32_t{2}, std::int32_t{4}, true, 9.5, std::string("s"), glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0)});
  // The recorder keeps just the calls nobody bound a handler for, so the 61 clock calls are not
  // among them and the size is one.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.calls.size() == 1; }));
  const auto& call = a.recorder.calls[0];
  EXPECT_EQ(call.name, "CorrectedTimeAndPosition");
  EXPECT_EQ(call.senderId, 2u);
  // Asking for a float yields 41.2f only if the value arrived as a float; the default given here
  // is 0.
  EXPECT_EQ(net::arg<float>(call.args, 0, 0), 41.2f);
  EXPECT_EQ(net::arg<std::int32_t>(call.args, 2, 0), 4);
  EXPECT_TRUE(net::arg<bool>(call.args, 3, false));
  EXPECT_EQ(net::arg<double>(call.args, 4, 0), 9.5);
  EXPECT_EQ(net::arg<glm::quat>(call.args, 7, {}), glm::quat(1, 0, 0, 0));
}

TEST_F(NetTest, BufferedCallsReachLateJoinersUntilTheirSenderLeaves) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  // The last argument decides whether the room keeps the call for later joiners. The unbuffered
  // one lies between two buffered ones, so that one must be left out while the others stay in
  // order.
  a->rpc(MENU_VIEW, "startHoleRPC", {}, true);
  a->rpc(MENU_VIEW, "setTimeRPC", {std::int32_t{60}}, false);
  b->rpc(MENU_VIEW, "bobsBuffered", {std::int32_t{1}}, true);
  // Ann can only have this call through the server, so Bob's message has been handled there before
  // Cy joins.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("rpc bobsBuffered from 2 [int 1]"); }));
  TestClient& c = inRoom("Cy", "r");
  ASSERT_TRUE(pumpUntil([&] { return c.recorder.has("rpc startHoleRPC from 1") && c.recorder.has("rpc bobsBuffered from 2 [int 1]"); }));
  pumpFor(0.1);
  EXPECT_FALSE(c.recorder.has("rpc setTimeRPC from 1 [int 60]"));
  // In the order they were sent.
  auto& ev = c.recorder.events;
  EXPECT_LT(std::find(ev.begin(), ev.end(), "rpc startHoleRPC from 1"), std::find(ev.begin(), ev.end(), "rpc bobsBuffered from 2 [int 1]"));

  a->leaveRoom();
  // Dee must not join before the room has dealt with Ann's leave, or she could still be sent Ann's
  // kept call.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("playerLeft 1"); }));
  TestClient& d = inRoom("Dee", "r");
  ASSERT_TRUE(pumpUntil([&] { return d.recorder.has("rpc bobsBuffered from 2 [int 1]"); }));
  pumpFor(0.1);
  // Kept calls belong to their sender: Ann's is gone with her, while Bob's was replayed once more.
  EXPECT_FALSE(d.recorder.has("rpc startHoleRPC from 1"));
}

TEST_F(NetTest, StateStreamsFlowFromTheOwnerAtTheSendRateInSequence) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  const std::uint32_t ball = a->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
  ASSERT_TRUE(pumpUntil([&] { return b->view(ball).has_value(); }));
  a->setSendRate(60);
  int written = 0;
  // The writer is called by the client while it is pumped, once per state. Its running number goes
  // into x so that the reader can tell old states from new ones.
  a->setStreamWriter(ball, [&](net::StreamWriter& w) {
    ++written;
    w.write(glm::vec3(static_cast<float>(written), 0.5f, -1.0f));
    w.write(glm::quat(1, 0, 0, 0));
  });
  std::vector<float> received;
  b->setStreamReader(ball, [&](net::StreamReader& r, const net::StreamInfo& info) {
    EXPECT_EQ(info.ownerId, 1u);
    // A state carries values in sequence, so they must be read in the order and with the types
    // they were written.
    const glm::vec3 position = r.readVec3();
    const glm::quat rotation = r.readQuat();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(rotation, glm::quat(1, 0, 0, 0));
    received.push_back(position.x);
  });
  pumpFor(0.5);
  // At most 60 per second: about 30 in half a second, fewer if the machine is slow.
  EXPECT_GE(written, 10);
  // 60 per second for 0.5 seconds gives 30; the bound of 40 leaves room for timing but would catch
  // a writer that runs on every pump.
  EXPECT_LE(written, 40);
  ASSERT_GE(received.size(), 5u);
  // Strictly greater, not one greater: a state may be lost on the way, but one that is older than
  // the last must not be delivered.
  for (std::size_t i = 1; i < received.size(); ++i) EXPECT_GT(received[i], received[i - 1]) << "an old state after a newer one";
  // Bob's writer for Ann's view never runs: only owners write.
  int bobWrites = 0;
  // Setting a writer on somebody else's view does no harm; it is just not called, and sending
  // bytes for that view directly is refused too.
  b->setStreamWriter(ball, [&](net::StreamWriter& w) { ++bobWrites; w.write(1.0f); });
  pumpFor(0.1);
  EXPECT_EQ(bobWrites, 0);
  EXPECT_FALSE(b->sendStream(ball, std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(NetTest, PausedQueueHoldsMessagesAndReplaysThemInOrder) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  // Pausing stops delivery, not the connection: the messages sent below still arrive and are held.
  b->setMessageQueueRunning(false);
  for (int i = 0; i < 10; ++i) a->rpc(MENU_VIEW, "n", {std::int32_t{i}});
  a->setPlayerProperties(1, {{"spawn", std::int32_t{0}}});
  pumpFor(0.3);
  EXPECT_TRUE(b.recorder.calls.empty()) << "delivered while paused";
  EXPECT_FALSE(b.recorder.has("properties 1 spawn=int 0"));
  // Room state changes together with its event. If it ran ahead, a handler for an earlier message
  // would see the later state.
  EXPECT_FALSE(b->player(1)->properties.count("spawn")) << "room state moved ahead of its events";
  b->setMessageQueueRunning(true);
  // The property change was sent after the ten calls and is held in the same queue, so one resume
  // releases everything.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.calls.size() == 10 && b.recorder.has("properties 1 spawn=int 0"); }));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(net::arg<std::int32_t>(b.recorder.calls[static_cast<std::size_t>(i)].args, 0, -1), i);
}

TEST_F(NetTest, NetworkTimeAgreesBetweenClients) {
  TestClient& a = connected("Ann");
  // Pumping after each connect gives the clients time to settle their clocks against the server.
  pumpFor(0.2);
  TestClient& b = connected("Bob");
  pumpFor(0.5);
  // Read back to back on one thread: the difference is the sync error alone.
  const double ta = a->time();
  const double tb = b->time();
  EXPECT_LT(std::abs(ta - tb), 0.005) << "a " << ta << " b " << tb;
  EXPECT_GT(ta, 0.0);
  // And it runs at the speed of real time (a loaded machine may oversleep, never undersleep).
  const double before = a->time();
  const auto wallBefore = std::chrono::steady_clock::now();
  // Nothing is pumped here, so time() has to run on by itself between messages.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  // The elapsed time is measured rather than assumed to be 100 ms: if the sleep takes 130 ms, both
  // clocks should say 130, to within 2 ms.
  EXPECT_NEAR(a->time() - before, wall, 0.002);
}

TEST_F(NetTest, ScenesFollowTheMasterClientIncludingLateJoiners) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  a->setAutomaticallySyncScene(true);
  b->setAutomaticallySyncScene(true);
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  EXPECT_FALSE(b->loadSceneForAll(2)) << "only the master client loads for all";
  ASSERT_TRUE(a->loadSceneForAll(2));
  // Loading pauses the master's own queue too, until sceneLoaded() is called, so that nothing
  // reaches objects which are about to go away.
  EXPECT_EQ(a.recorder.loads, std::vector<int>{2});  // at once on the master
  EXPECT_FALSE(a->isMessageQueueRunning());
  a->rpc(MENU_VIEW, "startHoleRPC", {}, true);  // meant for the new scene
  // Bob is told to load but has not said that he is done, so his queue stands still and the call
  // sent after the load waits behind it.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.loads == std::vector<int>{2}; }));
  EXPECT_FALSE(b->isMessageQueueRunning());
  pumpFor(0.1);
  EXPECT_FALSE(b.recorder.has("rpc startHoleRPC from 1")) << "delivered into the old scene";
  // Reporting the scene as loaded is what starts the queue again; without this step the client
  // would go on holding its messages.
  b->sceneLoaded(2);
  a->sceneLoaded(2);
  EXPECT_TRUE(b->isMessageQueueRunning());
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.has("rpc startHoleRPC from 1"); }));
  EXPECT_EQ(b->room()->sceneIndex, 2);

  TestClient& c = newClient();
  // This client is set up by hand because syncing must be on before it joins: the scene to load is
  // learned on entering the room.
  c->setAutomaticallySyncScene(true);
  c->connect(address(), "v1.0");
  ASSERT_TRUE(pumpUntil([&] { return c->isConnected(); }));
  c->joinRoom("r");
  ASSERT_TRUE(pumpUntil([&] { return c.recorder.loads == std::vector<int>{2}; }));
  c->sceneLoaded(2);
  // The kept call waits for the late joiner's load just as it did for Bob, and arrives after
  // sceneLoaded().
  ASSERT_TRUE(pumpUntil([&] { return c.recorder.has("rpc startHoleRPC from 1"); }));
}

TEST_F(NetTest, OfflineModeRunsALocalRoomWithoutAServer) {
  TestClient& c = newClient();
  c->setNickname("Solo");
  // Offline mode counts as connected without any connect(), so game code can go through the same
  // steps as online.
  c->setOfflineMode(true);
  EXPECT_TRUE(c->isConnected());
  ASSERT_TRUE(c->joinRandomRoom());
  EXPECT_TRUE(c->inRoom()) << "the local room exists at once";
  EXPECT_TRUE(c->isMasterClient());
  EXPECT_EQ(c->localPlayer()->nickname, "Solo");
  // The room is there at once but its events still come through service(), as they do online, so
  // code that waits for joinedRoom works unchanged.
  c->service();
  EXPECT_TRUE(c.recorder.has("joinedRoom"));
  int runs = 0;
  // Only local runs are counted: with a single player, the sender's own run must be the only one,
  // even for a buffered call.
  c->bindRpc(MENU_VIEW, "startHoleRPC", [&](const net::RpcCall& call) { runs += call.isLocal ? 1 : 0; });
  EXPECT_TRUE(c->rpc(MENU_VIEW, "startHoleRPC", {}, true));
  EXPECT_EQ(runs, 1);
  const std::uint32_t ball = c->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
  EXPECT_TRUE(c->isMine(ball));
  EXPECT_TRUE(c->setPlayerProperties(1, {{"spawn", std::int32_t{0}}}));
  // The new properties are looked at after service(), which is also where the events are
  // delivered.
  c->service();
  EXPECT_EQ(net::get<std::int32_t>(c->localPlayer()->properties, "spawn", -1), 0);
  EXPECT_TRUE(c->loadSceneForAll(1));
  EXPECT_EQ(c.recorder.loads, std::vector<int>{1});
  c->sceneLoaded(1);
  EXPECT_TRUE(c->isMessageQueueRunning());
  const double t0 = c->time();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // There is no server to supply the time here, yet it must move on, since countdowns are set
  // against it.
  EXPECT_GT(c->time(), t0);
  EXPECT_TRUE(c->leaveRoom());
  // As with joining, the leftRoom event is delivered by service() and not by leaveRoom() itself.
  c->service();
  EXPECT_TRUE(c.recorder.has("leftRoom"));
  EXPECT_FALSE(c->inRoom());
}

TEST_F(NetTest, ServerShutdownIsReportedToClients) {
  TestClient& a = inRoom("Ann", "r");
  m_server->stop();
  // The reason comes with the event, so a planned stop can be told from a lost connection. The
  // client is then out of its room as well.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("disconnected server shutdown"); }));
  EXPECT_FALSE(a->isConnected());
  EXPECT_FALSE(a->inRoom());
}

TEST_F(NetTest, ClientDisconnectIsAPlayerLeaveForTheOthers) {
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  b->disconnect();
  // Ann sees the same event as for an ordinary leave and needs no separate handling; Bob's own
  // event says that he asked for it.
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerLeft 2") && b.recorder.has("disconnected client request"); }));
  // And it can connect again.
  ASSERT_TRUE(b->connect(address(), "v1.0"));
  ASSERT_TRUE(pumpUntil([&] { return b->isConnected(); }));
}

TEST_F(NetTest, ASecondServerOnATakenPortFailsAndSaysSo) {
  net::ServerConfig config = serverConfig();
  // The port is read from the running server, so the clash is certain whatever port that one was
  // given.
  config.port = m_server->port();
  config.hosts = 2;
  net::Server second(config);
  std::string error;
  EXPECT_FALSE(second.start(error));
  // inUse() lets a caller tell a taken port from other failures without searching the text, which
  // is meant for people.
  EXPECT_TRUE(second.inUse());
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  // The first one still serves.
  TestClient& a = connected("Ann");
  EXPECT_TRUE(a->isConnected());
}

TEST_F(NetTest, BufferedCallsBeyondTheRoomLimitAreRelayedButNotKept) {
  // The running server is given up first, and its replacement gets the small limit before any
  // client connects.
  m_server.reset();
  net::ServerConfig config = serverConfig();
  config.maxBufferedCalls = 3;
  startServer(config);
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  ASSERT_TRUE(pumpUntil([&] { return a.recorder.has("playerEntered 2"); }));
  for (int i = 0; i < 5; ++i) a->rpc(MENU_VIEW, "kept", {std::int32_t{i}}, true);
  // With room for 3, five buffered calls all reach Bob, and the last two each bring Ann a 32761.
  // The limit is on keeping, not on sending.
  ASSERT_TRUE(pumpUntil([&] { return b.recorder.calls.size() == 5 && a.recorder.count("requestFailed 32761") == 2; }));
  TestClient& c = inRoom("Cy", "r");
  ASSERT_TRUE(pumpUntil([&] { return c.recorder.calls.size() == 3; }));
  pumpFor(0.1);
  ASSERT_EQ(c.recorder.calls.size(), 3u);
  // The calls kept are the earliest, 0, 1 and 2, so the third one Cy receives carries 2; newer
  // calls do not push out older ones.
  EXPECT_EQ(net::arg<std::int32_t>(c.recorder.calls[2].args, 0, -1), 2);
}

// With the stream port (0: any free one) and without it (-1): states arrive in order either
// way, by the port when there is one, and a state too large for a datagram goes over ENet whole.
class NetStreamPort : public NetTest, public ::testing::WithParamInterface<int> {
 protected:
  // This runs in place of the base SetUp, which is not called, because the stream port must be in
  // the configuration before the server starts.
  void SetUp() override {
    net::ServerConfig config = serverConfig();
    config.streamPort = GetParam();
    startServer(config);
  }
};

TEST_P(NetStreamPort, StatesArriveInOrderByThePortWhenThereIsOneLargeOnesOverEnet) {
  // The parameter 0 gives true and -1 gives false; the same steps then run both ways and only the
  // server's statistics tell them apart.
  const bool byDatagram = GetParam() >= 0;
  TestClient& a = inRoom("Ann", "r");
  TestClient& b = inRoom("Bob", "r");
  const std::uint32_t ball = a->instantiate("Ball 1", {}, glm::quat(1, 0, 0, 0), 0);
  ASSERT_TRUE(pumpUntil([&] { return b->view(ball).has_value(); }));
  std::vector<std::vector<std::uint8_t>> received;
  b->setStreamReader(ball, [&](net::StreamReader& r, const net::StreamInfo&) {
    received.emplace_back(r.bytes().begin(), r.bytes().end());
  });
  // Sent until some arrive: the first may go before the stream port answered.
  std::uint8_t counter = 0;
  // Each pass sends a state whose first byte is its number, starting at 1. The order check
  // compares these bytes, so it relies on ten arriving before the number wraps after 255.
  ASSERT_TRUE(pumpUntil([&] {
    a->sendStream(ball, std::vector<std::uint8_t>{++counter, 0xAB});
    return received.size() >= 10;
  }));
  for (std::size_t i = 1; i < received.size(); ++i) EXPECT_GT(received[i][0], received[i - 1][0]) << "an old state after a newer one";
  EXPECT_EQ(received.back().size(), 2u);
  // Order alone would look the same by either route; the datagram count proves that the port was
  // used when there is one and left alone when there is none.
  EXPECT_EQ(m_server->stats().streamDatagrams > 0, byDatagram);
  // Larger than a datagram: it goes over ENet, which splits it, and arrives whole.
  std::vector<std::uint8_t> large(3000);
  // The bytes vary along the buffer (i = 37 gives 259, stored as 3), so pieces put together
  // wrongly would be likely to show in the comparison.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(a->sendStream(ball, large));
  // Small states may still be on their way, so the wait is for the size of the last state and not
  // for one more arrival.
  ASSERT_TRUE(pumpUntil([&] { return !received.empty() && received.back().size() == large.size(); }));
  EXPECT_EQ(received.back(), large);
}

// Each test of the suite runs twice, once with any free stream port and once with none.
INSTANTIATE_TEST_SUITE_P(Ports, NetStreamPort, ::testing::Values(0, -1));

// The game's calls are typed at both ends: the sender's values must be the declared ones (or
// it does not compile), and a receiver refuses, with one log line, a call whose values are not.
template <typename Call, typename... U>
concept Sendable = requires(net::Client& client, U... values) { client.call<Call>(values...); };
// The same question for calls sent through a copy, which take a view id first. The expression is
// only checked and never run, so any unsigned id will do.
template <typename Call, typename... U>
concept SendableThroughACopy = requires(net::Client& client, U... values) { client.call<Call>(1u, values...); };
namespace calls = net::protocol::calls;
static_assert(Sendable<calls::ShotClock, std::int32_t>);
// C++ would convert a float to an int here, and an int to a bool further down, without a word;
// these lines hold call() to exact types.
static_assert(!Sendable<calls::ShotClock, float>, "a float for the clock's int");
static_assert(!Sendable<calls::ShotClock>, "the clock without its seconds");
static_assert(!Sendable<calls::ShotClock, std::int32_t, std::int32_t>, "one value too many");
static_assert(!Sendable<calls::MatchCountdown, double, std::int32_t>, "an int for the bool");
static_assert(!Sendable<calls::LobbyCountdown, float>, "a float for the double");
static_assert(SendableThroughACopy<calls::BallFinished, float, std::int32_t, std::int32_t, bool>);
static_assert(!SendableThroughACopy<calls::BallFinished, float, std::int32_t, std::int32_t>);
// A reset carries no values, so the missing view id is the only thing that can make this one fail.
static_assert(!Sendable<calls::BallReset>, "a ball's call needs the ball's view");
static_assert(!SendableThroughACopy<calls::StartHole>, "a scene view's call goes through its own view");

TEST_F(NetTest, TypedCallsReachTheirHandlerAndMalformedOnesAreRefusedWithOneLine) {
  TestClient& c = newClient();
  // A local room is enough: calls run on their sender through the same handlers, and no second
  // client or waiting is needed.
  c->setOfflineMode(true);
  ASSERT_TRUE(c->joinRandomRoom());
  c->service();
  std::vector<std::int32_t> clock;
  c->onCall<calls::ShotClock>([&](std::int32_t seconds) { clock.push_back(seconds); });
  std::vector<std::uint32_t> senders;
  // A handler may take the call itself before the declared values when it needs to know the
  // sender; the one above takes the value alone.
  c->onCall<calls::MatchCountdown>([&](const net::RpcCall& call, double, bool) { senders.push_back(call.senderId); });
  // Capturing starts after the room is joined, so the line count at the end covers the calls
  // alone.
  engine::LogCapture log;
  EXPECT_TRUE(c->call<calls::ShotClock>(std::int32_t{30}));
  EXPECT_TRUE(c->call<calls::MatchCountdown>(c->time() + 10.0, true));
  // The untyped door (what a peer's bytes become) with values the declaration does not take.
  const net::Args malformed[] = {{1.5f}, {}, {std::int32_t{1}, std::int32_t{2}}};
  // rpc() returns true even so: it carries whatever it is given, and the refusal happens where the
  // values are decoded for the handler.
  for (const net::Args& args : malformed) EXPECT_TRUE(c->rpc(net::protocol::CONNECT_VIEW, "setTimeRPC", args));
  EXPECT_EQ(clock, std::vector<std::int32_t>{30}) << "no malformed call reached the handler";
  EXPECT_EQ(senders, std::vector<std::uint32_t>{c->localPlayerId()});
  // The float is first in the list, so its refusal is the one that gets worded; the two with a
  // wrong number of values come after it and are silent.
  EXPECT_EQ(log.count("net: ignored the call \"setTimeRPC\" from player 1 on view 3: argument 1 is float, not int"
                      " (further ones are ignored without a word)"),
            1)
      << "the first refusal is said once, the others are quiet";
  EXPECT_EQ(log.lines().size(), 1u);
}

// The room finder takes a client that is not connected yet all the way into a room: a random
// player's room named after the nickname ("-2" on a clash, nickname too), a named room renamed
// by the request when taken, and the join of a named room that is not there, which fails; in a
// room it publishes the player's properties with its place.
TEST_F(NetTest, TheRoomFinderGoesFromNoConnectionToARoomAndRenamesOnAClash) {
  // Both rooms here are closed, so the random seeker below finds nothing to join and has to create
  // a room.
  TestClient& holder = connected("Ann");
  ASSERT_TRUE(holder->createRoom("Ann", net::RoomOptions{2, false, true}));  // closed: no random join
  ASSERT_TRUE(pumpUntil([&] { return holder->inRoom(); }));
  TestClient& other = connected("Cat");
  ASSERT_TRUE(other->createRoom("ABCDE", net::RoomOptions{2, false, false}));
  ASSERT_TRUE(pumpUntil([&] { return other->inRoom(); }));

  using Way = net::RoomRequest::Way;
  // The random case must stay first: it leaves an open, visible room with a free place, which a
  // later random seeker would join instead of creating its own.
  const struct {
    const char* what;
    Way way;
    const char* name;
    const char* room;      // the room the finder ends in; "" when it fails
    const char* nickname;  // the nickname then
  } cases[] = {
      {"random, the nickname's room taken", Way::RandomOrCreate, "", "Ann-2", "Ann-2"},
      {"a named room, taken", Way::Create, "ABCDE", "FGHJK", "Ann"},
      {"a named room to join that is not there", Way::Join, "QQQQQ", "", "Ann"},
  };
  for (const auto& c : cases) {
    TestClient& seeker = newClient();
    net::RoomFinder finder(*seeker.client);
    net::RoomRequest request;
    request.way = c.way;
    request.nickname = "Ann";
    request.name = c.name;
    request.options = net::RoomOptions{2, true, true};
    // A named room that is taken gets its next name from this function, while the random way adds
    // "-2" to the nickname instead.
    request.nextName = [] { return std::string("FGHJK"); };
    request.properties = {{"ball", std::string("Ball 2")}};
    request.placeKey = "spawn";
    // True means that the search has started. The steps from connecting to the room then run while
    // the test pumps.
    ASSERT_TRUE(finder.find(address(), "v1.0", request)) << c.what;
    EXPECT_TRUE(finder.finding());
    ASSERT_TRUE(pumpUntil([&] { return !finder.finding(); })) << c.what;
    if (*c.room) {
      ASSERT_TRUE(seeker->inRoom()) << c.what;
      EXPECT_EQ(seeker->room()->name, c.room) << c.what;
      EXPECT_TRUE(seeker.recorder.has("joinedLobby")) << c.what << ": by way of the lobby";
      // The two properties are the requested "ball" and the place, stored under placeKey. They are
      // published after entering, so they may arrive later than the room.
      ASSERT_TRUE(pumpUntil([&] { return seeker->localPlayer()->properties.size() == 2; })) << c.what;
      // Places count from 0, unlike player ids, and the seeker is alone in a room it has just
      // created.
      EXPECT_EQ(net::get<std::int32_t>(seeker->localPlayer()->properties, "spawn", -1), 0) << c.what << ": the first";
      EXPECT_EQ(net::get<std::string>(seeker->localPlayer()->properties, "ball", ""), "Ball 2") << c.what;
    } else {
      EXPECT_FALSE(seeker->inRoom()) << c.what;
      EXPECT_TRUE(seeker.recorder.has("joinRoomFailed " + std::to_string(net::error::NO_SUCH_ROOM))) << c.what;
    }
    // Checked on failure as well: the nickname changes only when the room named after it was
    // taken.
    EXPECT_EQ(seeker->nickname(), c.nickname) << c.what;
  }
  // An address that cannot be read is refused by find() itself, so there is no event to wait for.
  EXPECT_FALSE(net::RoomFinder(*newClient().client).find("not an address", "v1.0", {}));
}
