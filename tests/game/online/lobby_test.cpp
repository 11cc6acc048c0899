// The lobby of the main menu against a real room server on a free port: joining creates a
// room named after the nickname (with "-2" when that name is taken), publishes the player
// properties, lists both players, starts the countdown with two, renumbers the one who stays
// when the other leaves, says so when the server cannot be reached, and "LobbyBack" leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ui/ui.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/room_joiner.h"
#include "game/core/saved_data.h"
#include "game/online/room_service.h"
#include "net/client/client.h"
#include "net/server/server.h"
#include "tests/game/online/room_server.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// The cast back to T holds because the component handed to `attach` is made as a T in the same
// expression; the object owns it and the caller gets only a reference.
template <class T>
T& attach(engine::GameObject& object) {
  return static_cast<T&>(object.attach(std::make_unique<T>(), nullptr));
}

// The menu's scene built by hand: two player rows, a countdown text, a status text and the
// MainMenu wired to them. The tests call the menu's methods directly, then run frames until its
// state or texts show the server's answer.
struct Lobby {
  explicit Lobby(const std::string& address) {
    hole.runtime.setBuildList(std::vector<std::string>(3, "scenes/empty.json"));
    files.write("scenes/empty.json", R"({ "objects": [] })");
    rooms = &hole.runtime.addSystem(std::make_unique<RoomService>(address));
    // Name and avatar are stored before the menu comes to life. The tests count on both: "Ann"
    // becomes the room name, and "avatars_3" ends up as picture 3 in the row.
    SavedData::setPlayerName("Ann");
    SavedData::setAvatar("avatars_3");
    engine::Scene& scene = hole.scene();
    engine::GameObject& players = scene.createObject("Players");
    for (int i = 0; i < 2; ++i) {
      // Rows start dormant so that the joiner has its texts and picture before `bringToLife` wakes
      // it; waking it earlier would run it with empty references.
      engine::GameObject& row = scene.createDormant("Row " + std::to_string(i), &players.transform());
      auto& joiner = attach<RoomJoiner>(row);
      // `part` is a C string, so it is wrapped in std::string below to compare the letters and not
      // the pointers. "Index" fills PlayerIndexText, the other label PlayerNameText.
      for (const char* part : {"Index", "Name"}) {
        engine::GameObject& label = scene.createDormant(part, &row.transform());
        auto& text = attach<engine::Text>(label);
        (std::string(part) == "Index" ? joiner.PlayerIndexText : joiner.PlayerNameText) = engine::Ref<engine::Text>(text);
      }
      engine::GameObject& picture = scene.createDormant("Avatar", &row.transform());
      joiner.PlayerAvatar = engine::Ref<engine::UiImage>(attach<engine::UiImage>(picture));
      scene.bringToLife(row);
      rows.push_back(&joiner);
    }
    countdown = &attach<engine::Text>(scene.createObject("Countdown"));
    status = &attach<engine::Text>(scene.createObject("Status"));
    // Dormant for the same reason as the rows: Players, both texts and the avatar list must be set
    // before the menu wakes.
    engine::GameObject& menuObject = scene.createDormant("Menu", nullptr);
    menu = &attach<MainMenu>(menuObject);
    menu->Players = engine::Ref<engine::GameObject>(players);
    menu->messageGUI = engine::Ref<engine::Text>(*countdown);
    menu->lobbyStatus = engine::Ref<engine::Text>(*status);
    // Six pictures, 0 to 5, picked by the last character of the avatar's name: "avatars_3" shows
    // Textures/Avatar3, and "avatars_x" falls back to Textures/Avatar0.
    for (int i = 0; i < 6; ++i) menu->avatars.push_back("Textures/Avatar" + std::to_string(i));
    scene.bringToLife(menuObject);
    hole.run(1);
  }

  // Runs frames (and the other clients) until `done` or the time is up.
  template <class Done>
  bool runUntil(Done done, std::vector<net::Client*> others = {}, double seconds = 5.0) {
    // The limit is real time, while each pass advances the game by 0.016 s. With a sleep of 2 ms a
    // pass, 5 s allow at most about 2500 frames, or 40 s of game time, so a countdown can run much
    // faster than the clock on the wall.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      hole.run(1, 0.016f);
      // A bare client has no runtime to drive it. One left out of `others` neither sends nor
      // receives while the lobby waits.
      for (net::Client* other : others) other->service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  net::Client& client() { return rooms->client(); }

  // `files` must stay above `hole`, whose initializer asks for its directory; being declared
  // first, it is also destroyed after it. The pointers below are borrowed from the runtime and the
  // scene.
  TempContent files;
  HoleScene hole{files.dir()};
  RoomService* rooms = nullptr;
  std::vector<RoomJoiner*> rows;
  engine::Text* countdown = nullptr;
  engine::Text* status = nullptr;
  MainMenu* menu = nullptr;
};

// False when the connect is refused at once or is not complete within runUntil's 5 s. The version
// has to be the one the menu connects with, or the two could not meet in a room.
bool connectAndWait(net::Client& other, Lobby& lobby, const std::string& address, const std::string& name) {
  other.setNickname(name);
  if (!other.connect(address, "v1.0")) return false;
  return lobby.runUntil([&] { return other.isConnected(); }, {&other});
}

TEST(Lobby, ATakenRoomNameGetsMinusTwoAndTheCreatorTakesSlotZero) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  Lobby lobby(server.address);
  net::Client holder;  // a hidden room already named "Ann": join random cannot find it
  ASSERT_TRUE(connectAndWait(holder, lobby, server.address, "Holder"));
  holder.createRoom("Ann", net::RoomOptions{2, true, false});
  ASSERT_TRUE(lobby.runUntil([&] { return holder.inRoom(); }, {&holder}));

  // With no visible room to join, the menu makes its own; "Ann" is taken by the holder, so the
  // second try is "Ann-2", and the nickname follows the room's name.
  lobby.menu->JoinNetwork();
  EXPECT_EQ(SavedData::mode(), "MultiPlayer") << "stored at once";
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.menu->inRoom; }, {&holder}));
  EXPECT_EQ(lobby.client().room()->name, "Ann-2");
  EXPECT_EQ(lobby.client().nickname(), "Ann-2");
  // The properties can arrive some frames after `inRoom` turns true, so they get a wait of their
  // own. The defaults read below (-1 and "") differ from the expected values, so a missing
  // property fails the test.
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.client().localPlayer()->properties.count("spawn") == 1; }, {&holder}));
  const net::Properties& mine = lobby.client().localPlayer()->properties;
  EXPECT_EQ(net::get<std::int32_t>(mine, "spawn", -1), 0);
  EXPECT_EQ(net::get<std::string>(mine, "ball", ""), "Ball 1");
  EXPECT_EQ(net::get<std::string>(mine, "avatar", ""), "avatars_3");
  EXPECT_TRUE(lobby.rows[0]->gameObject().activeSelf());
  EXPECT_EQ(lobby.rows[0]->PlayerNameText->text, "Ann-2 (you)");
  EXPECT_EQ(lobby.rows[0]->PlayerAvatar->texture, "Textures/Avatar3");
  EXPECT_FALSE(lobby.rows[1]->gameObject().activeSelf());
  EXPECT_FALSE(lobby.countdown->gameObject().activeSelf()) << "no countdown alone";
}

TEST(Lobby, TwoPlayersAreListedAndCountDownAndTheOneWhoStaysIsRenumbered) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  Lobby lobby(server.address);
  lobby.menu->JoinNetwork();
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.menu->inRoom; }));

  net::Client bob;
  ASSERT_TRUE(connectAndWait(bob, lobby, server.address, "Bob"));
  bob.joinRandomRoom();
  ASSERT_TRUE(lobby.runUntil([&] { return bob.inRoom(); }, {&bob}));
  // Bob has no menu to publish his properties, so the test does it for him. Slots count from 0 and
  // the rows' labels from 1: spawn 1 is shown as "2".
  bob.setPlayerProperties(bob.localPlayerId(), {{"spawn", net::Value(std::int32_t{1})},
                                                {"ball", net::Value(std::string("Ball 4"))},
                                                {"avatar", net::Value(std::string("avatars_x"))}});
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.rows[1]->gameObject().activeSelf() && lobby.menu->countDown; }, {&bob}));
  EXPECT_EQ(lobby.rows[0]->PlayerIndexText->text, "1");
  EXPECT_EQ(lobby.rows[1]->PlayerIndexText->text, "2");
  EXPECT_EQ(lobby.rows[1]->PlayerNameText->text, "Bob");
  EXPECT_EQ(lobby.rows[1]->PlayerAvatar->texture, "Textures/Avatar0") << "a last character that is no digit";
  EXPECT_FALSE(lobby.client().room()->isOpen) << "closed once the countdown runs";
  // The flag `countDown` and the visible text need not change in the same frame, so the number is
  // read only once the text is active. The range 9 to 11 leaves room for the time that has passed
  // by then.
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.countdown->gameObject().activeSelf(); }, {&bob}));
  const int shown = std::stoi(lobby.countdown->text);
  EXPECT_GE(shown, 9);
  EXPECT_LE(shown, 11);

  bob.leaveRoom();
  // Both conditions are needed: the countdown has stopped and the room is open again, without
  // which nobody new could join.
  ASSERT_TRUE(lobby.runUntil([&] { return !lobby.menu->countDown && lobby.client().room()->isOpen; }, {&bob}));
  EXPECT_TRUE(lobby.menu->inRoom) << "back to waiting for an opponent";
  EXPECT_EQ(net::get<std::int32_t>(lobby.client().localPlayer()->properties, "spawn", -1), 0);
  EXPECT_FALSE(lobby.rows[1]->gameObject().activeSelf());
  // A new opponent finds the room (open again once the server has Ann's word for it) and the
  // countdown starts again.
  const std::string room = lobby.client().room()->name;
  // `countDown` was false after the wait above, so true here can only mean a new countdown.
  ASSERT_TRUE(lobby.runUntil([&] {
    if (!bob.inRoom()) bob.joinRoom(room);  // refused while a try is on its way or the room is closed
    return lobby.menu->countDown;
  }, {&bob}));

  // No frame is run between the command and the checks: leaving has to disconnect and clear the
  // rows at once.
  lobby.menu->onCommand("LobbyBack");
  EXPECT_FALSE(lobby.client().isConnected());
  EXPECT_FALSE(lobby.rows[0]->gameObject().activeSelf()) << "the rows are cleared";
}

TEST(Lobby, AServerThatCannotBeReachedIsSaidInTheLobby) {
  std::string address;
  {
    // The inner scope ends the server before the lobby is built; only the copied address outlives
    // it.
    RoomServer gone;  // a port that was just free: nothing answers there any more
    ASSERT_TRUE(gone.started);
    address = gone.address;
  }
  Lobby lobby(address);
  lobby.menu->JoinNetwork();
  // A failing connection may take longer to be noticed than an answer, hence 15 s in place of 5.
  // `rfind` from position 0 tests for a prefix.
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.status->text.rfind("Cannot reach", 0) == 0; }, {}, 15.0))
      << lobby.status->text;
  EXPECT_NE(lobby.status->text.find(address), std::string::npos);
  EXPECT_FALSE(lobby.menu->inRoom);
}

// Playing a friend: Ann's private match is hidden from random matching and named by a short
// code; Bob joins it with the code as he typed it; a wrong code says so.
TEST(Lobby, APrivateMatchIsFoundByItsCodeOnly) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  Lobby lobby(server.address);
  lobby.menu->PlayPrivate();
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.menu->inRoom; }));
  const std::string code = lobby.client().room()->name;
  EXPECT_EQ(code.size(), MainMenu::CODE_LETTERS);
  EXPECT_FALSE(lobby.client().room()->isVisible);
  EXPECT_NE(lobby.status->text.find("Your code: " + code), std::string::npos) << lobby.status->text;

  net::Client stranger;
  ASSERT_TRUE(connectAndWait(stranger, lobby, server.address, "Cy"));
  stranger.joinRandomRoom();
  bool strangerFailed = false;
  // The listener is added after the request but still in time, because the stranger is serviced
  // only inside the `runUntil` below.
  struct Failed : net::ClientListener {
    bool* failed;
    explicit Failed(bool* f) : failed(f) {}
    void onJoinRandomFailed(std::int16_t, const std::string&) override { *failed = true; }
  } listener(&strangerFailed);
  stranger.addListener(&listener);
  ASSERT_TRUE(lobby.runUntil([&] { return strangerFailed; }, {&stranger})) << "random matching does not find it";
  // The listener is declared after the stranger and so is destroyed first; left registered, it
  // would leave the client with a dangling pointer.
  stranger.removeListener(&listener);

  net::Client bob;
  ASSERT_TRUE(connectAndWait(bob, lobby, server.address, "Bob"));
  std::string typed = code;
  for (char& c : typed)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  EXPECT_EQ(MainMenu::normalisedCode(" " + typed + " "), code) << "as typed: small letters, spaces";
  bob.joinRoom(MainMenu::normalisedCode(typed));
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.menu->countDown; }, {&bob})) << "the two meet and count down";

  // Spaces are dropped and letters raised before the length is checked, so "AB CDE" passes. Four
  // or six letters give an empty string, and so do "AB0DE" and "ABIDE", which have the right
  // length but contain 0 and I.
  const struct {
    const char* typed;
    const char* code;
  } codes[] = {{"abcde", "ABCDE"}, {"AB CDE", "ABCDE"}, {"ABCD", ""}, {"ABCDEF", ""}, {"AB0DE", ""}, {"ABIDE", ""}};
  for (const auto& c : codes) EXPECT_EQ(MainMenu::normalisedCode(c.typed), c.code) << c.typed;
  // A fresh code must already be in normal form, or the friend's typed copy would name another
  // room. Calling `freshCode` twice also requires the same seed to give the same code.
  for (std::uint64_t seed : {1u, 2u, 3u}) EXPECT_EQ(MainMenu::normalisedCode(MainMenu::freshCode(seed)), MainMenu::freshCode(seed));
}

TEST(Lobby, AWrongCodeSaysNoMatchIsWaiting) {
  RoomServer server;
  ASSERT_TRUE(server.started);
  Lobby lobby(server.address);
  engine::GameObject& fieldObject = lobby.hole.scene().createObject("Code");
  auto& field = attach<engine::InputField>(fieldObject);
  lobby.menu->codeField = engine::Ref<engine::InputField>(field);
  // Typed small but expected as ZZZZZ in the message, which shows that the menu normalises the
  // field's text before it looks for the room.
  field.setText("zzzzz");
  lobby.menu->JoinWithCode();
  ASSERT_TRUE(lobby.runUntil([&] { return lobby.status->text.rfind("No match with the code ZZZZZ", 0) == 0; }))
      << lobby.status->text;
  EXPECT_FALSE(lobby.client().inRoom());
}

}  // namespace
}  // namespace game::test
