// The room server's rules: who may join which room, what a player may change, and what is
// relayed to whom. Everything a client claims is checked here; the server stamps the sender's
// id on what it relays.
//
// [SECTION] dispatch
// [SECTION] connection and lobby
// [SECTION] joining and leaving rooms
// [SECTION] properties and room flags
// [SECTION] views, calls, streams, scenes
#include <algorithm>

#include "engine/log/log.h"
#include "net/nickname.h"
#include "net/protocol/validate.h"
#include "net/server/server_impl.h"

namespace net {

using protocol::Op;

namespace {
// Two game versions can each have a room of the same name, because the version is part of the key.
// The newline keeps the halves apart: without it, version "1" with name "12" and version "11" with
// name "2" would both give "112".
std::string roomKey(const std::string& gameVersion, const std::string& name) { return gameVersion + '\n' + name; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] dispatch

void Server::Impl::onMessage(Session& player, protocol::ClientMessage& message, ENetPacket* packet) {
  // The branch is picked at compile time for each message type, and a type that matches no branch
  // does nothing. Handlers that take their message by non-const reference may move parts out of
  // it, so the message counts as spent after this call.
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, protocol::Hello>) onHello(player, m);
        else if constexpr (std::is_same_v<T, protocol::SetNickname>) onSetNickname(player, m);
        else if constexpr (std::is_same_v<T, protocol::JoinRandom>) onJoinRandom(player);
        else if constexpr (std::is_same_v<T, protocol::JoinRoom>) onJoinRoom(player, m);
        else if constexpr (std::is_same_v<T, protocol::CreateRoom>) onCreateRoom(player, m);
        else if constexpr (std::is_same_v<T, protocol::ClaimSeat>) onClaimSeat(player, m);
        else if constexpr (std::is_same_v<T, protocol::LeaveRoom>) onLeaveRoom(player);
        else if constexpr (std::is_same_v<T, protocol::SetRoomFlags>) onSetRoomFlags(player, m);
        else if constexpr (std::is_same_v<T, protocol::SetPlayerProperties>) onSetPlayerProperties(player, m);
        else if constexpr (std::is_same_v<T, protocol::Instantiate>) onInstantiate(player, m);
        else if constexpr (std::is_same_v<T, protocol::Destroy>) onDestroy(player, m);
        else if constexpr (std::is_same_v<T, protocol::Rpc>) onRpc(player, m);
        else if constexpr (std::is_same_v<T, protocol::LoadScene>) onLoadScene(player, m);
        else if constexpr (std::is_same_v<T, protocol::Ping>) {
          // Time replies go unsequenced: a late one is still a valid sample.
          sendTimeReply(player, protocol::encode(protocol::ServerMessage{protocol::Pong{m.clientTime, serverTime()}}));
        } else if constexpr (std::is_same_v<T, protocol::Stream>) relayStream(player, m.viewId, m.payload, packet);
      },
      message);
}

// Refuses one request and tells only the player who made it. It touches no session or room state,
// so callers must reach it before they change anything, or undo the change first.
void Server::Impl::fail(Session& player, Op op, std::int16_t code, std::string message) {
  send(player, protocol::OperationFailed{op, code, std::move(message)});
}

// Encodes once and sends the same bytes to each player in the room. Passing nullptr as except
// leaves nobody out, so the sender gets the message as well.
void Server::Impl::broadcast(Room& room, const protocol::ServerMessage& message, const Session* except) {
  const auto bytes = protocol::encode(message);
  for (Session* p : room.players)
    if (p != except) sendBytes(*p, bytes);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] connection and lobby

void Server::Impl::onHello(Session& player, const protocol::Hello& m) {
  // A later Hello could replace the game version while the player sits in a room whose key was
  // built from the old one, so it ends the session instead.
  if (player.welcomed) {
    drop(player, DisconnectCause::ProtocolMismatch, "second Hello");
    return;
  }
  if (m.protocolVersion != protocol::PROTOCOL_VERSION) {
    drop(player, DisconnectCause::ProtocolMismatch,
         "protocol version " + std::to_string(m.protocolVersion) + ", server speaks " +
             std::to_string(protocol::PROTOCOL_VERSION));
    return;
  }
  // This string becomes the first half of the key of each room the player creates or looks up by
  // name, so it is checked before it is stored.
  if (!protocol::isCleanText(m.gameVersion, config.maxGameVersionLength, true)) {
    drop(player, DisconnectCause::ProtocolMismatch, "game version not acceptable");
    return;
  }
  // An empty nickname in Hello means "none yet"; any other must be a readable name.
  if (!m.nickname.empty() && !acceptableNickname(m.nickname)) {
    drop(player, DisconnectCause::InvalidNickname, "nickname not acceptable");
    return;
  }
  // Session fields are written only once all checks have passed; a refused Hello leaves them as
  // they were.
  player.welcomed = true;
  player.gameVersion = m.gameVersion;
  player.nickname = m.nickname;
  // This has to run before the credentials' index is read below. When it yields no key, the
  // Welcome still goes out, with its stream fields left at their defaults.
  const auto streamKey = giveStreamCredentials(player, m.streamPublicKey);
  protocol::Welcome welcome{protocol::PROTOCOL_VERSION, serverTime()};
  if (streamKey) {
    welcome.streamPort = streams.port;
    welcome.streamIndex = player.stream.credentials.index;
    welcome.streamPublicKey = *streamKey;
  }
  send(player, welcome);
}

bool Server::Impl::acceptableNickname(const std::string& nickname) const {
  return checkNickname(nickname, config.maxNicknameCharacters, config.maxNicknameLength).ok();
}

void Server::Impl::onSetNickname(Session& player, const protocol::SetNickname& m) {
  if (!acceptableNickname(m.nickname)) {
    fail(player, Op::SetNickname, error::INVALID_REQUEST,
         "a nickname is 1 to " + std::to_string(config.maxNicknameCharacters) +
             " characters of visible text (no invisible or direction characters)");
    return;
  }
  // Setting the same nickname again is accepted silently: no reply and no broadcast.
  if (player.nickname == m.nickname) return;
  player.nickname = m.nickname;
  // The sender is included, so it sees its own change confirmed. Outside a room nothing is sent;
  // players who meet this one later read the nickname from RoomJoined or PlayerEntered.
  if (player.room != nullptr) broadcast(*player.room, protocol::NicknameChanged{player.id, player.nickname}, nullptr);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] joining and leaving rooms

void Server::Impl::onJoinRandom(Session& player) {
  // A session is in at most one room. Entering a second would overwrite player.room while the
  // first room still listed the player.
  if (player.room != nullptr) {
    fail(player, Op::JoinRandom, error::ALREADY_IN_ROOM, "already in a room");
    return;
  }
  // The order matters: a request still pending stops this one before a new one is asked. Only when
  // both calls return false is the search made among the rooms held here.
  if (stillAsking(player, Op::JoinRandom) || askJoinRandom(player)) return;
  joinRandomHere(player);
}

// Takes the first fitting room in the map's own order; no random choice is made. Closed, hidden
// and full rooms are passed over, as are those of another game version.
void Server::Impl::joinRandomHere(Session& player) {
  for (auto& [key, room] : rooms) {
    if (room->gameVersion != player.gameVersion || !room->isOpen || !room->isVisible) continue;
    // Player ids are not reused within a room, so one whose counter has passed MAX_PLAYER_ID
    // admits nobody, even with free seats.
    if (room->players.size() >= room->maxPlayers || room->nextPlayerId > MAX_PLAYER_ID) continue;
    enterRoom(player, *room);
    return;
  }
  fail(player, Op::JoinRandom, error::NO_ROOM_FOUND, "no open room");
}

void Server::Impl::onJoinRoom(Session& player, const protocol::JoinRoom& m) {
  if (player.room != nullptr) {
    fail(player, Op::JoinRoom, error::ALREADY_IN_ROOM, "already in a room");
    return;
  }
  if (stillAsking(player, Op::JoinRoom) || askJoinByName(player, m.name)) return;
  joinByNameHere(player, m.name);
}

// Unlike the random search, this does not look at isVisible: a hidden room can be joined by anyone
// who knows its name, while a closed one cannot.
void Server::Impl::joinByNameHere(Session& player, const std::string& name) {
  // The key uses the player's own game version, so a room of that name under another version is
  // reported as not existing.
  auto it = rooms.find(roomKey(player.gameVersion, name));
  if (it == rooms.end()) {
    fail(player, Op::JoinRoom, error::NO_SUCH_ROOM, "no room named \"" + name + "\"");
    return;
  }
  Room& room = *it->second;
  if (!room.isOpen) {
    fail(player, Op::JoinRoom, error::ROOM_CLOSED, "room \"" + name + "\" is closed");
    return;
  }
  if (room.players.size() >= room.maxPlayers || room.nextPlayerId > MAX_PLAYER_ID) {
    fail(player, Op::JoinRoom, error::ROOM_FULL, "room \"" + name + "\" is full");
    return;
  }
  enterRoom(player, room);
}

void Server::Impl::onCreateRoom(Session& player, const protocol::CreateRoom& m) {
  if (player.room != nullptr) {
    fail(player, Op::CreateRoom, error::ALREADY_IN_ROOM, "already in a room");
    return;
  }
  // Checked before a name is generated, so a repeated request does not use up a serial number.
  if (stillAsking(player, Op::CreateRoom)) return;
  std::string name = m.name;
  // The generated name passes through the same checks as a chosen one, including the test for a
  // name already taken.
  if (name.empty()) name = "room-" + std::to_string(nextRoomSerial++);
  // Rooms are named after their creator's nickname: the same rule, with room for suffixes.
  if (!checkNickname(name, 2 * config.maxNicknameCharacters, config.maxRoomNameLength).ok()) {
    fail(player, Op::CreateRoom, error::INVALID_REQUEST,
         "a room name is at most " + std::to_string(2 * config.maxNicknameCharacters) +
             " characters of visible text (no invisible or direction characters)");
    return;
  }
  const std::string key = roomKey(player.gameVersion, name);
  // Keys in creating count like existing rooms, both for the name here and for the room limit
  // below; otherwise two requests could claim one name or exceed the limit together.
  if (rooms.count(key) != 0 || creating.count(key) != 0) {
    fail(player, Op::CreateRoom, error::ROOM_NAME_TAKEN, "a room named \"" + name + "\" exists");
    return;
  }
  if (rooms.size() + creating.size() >= static_cast<std::size_t>(config.maxRooms)) {
    fail(player, Op::CreateRoom, error::ROOM_LIMIT, "the server holds its maximum number of rooms");
    return;
  }
  // Zero asks for the server's own limit, and a larger wish is cut to it. With maxPlayersPerRoom
  // at 8, a request of 0 gives 8, 4 gives 4 and 20 gives 8.
  const int limit = m.maxPlayers == 0 ? config.maxPlayersPerRoom : std::min<int>(m.maxPlayers, config.maxPlayersPerRoom);
  // The clamp to 1..255 protects the cast to uint8_t in makeRoom, where 256 would wrap to 0 and
  // leave a room nobody fits in.
  const DirectoryRoom wanted{player.gameVersion, name, 1, std::clamp(limit, 1, 255), m.isOpen, m.isVisible};
  if (askCreate(player, wanted)) return;
  makeRoom(player, wanted);
}

// Precondition: no room with this key exists, since emplace would not insert a second one. The
// fields are filled in before enterRoom, which sends them to the creator.
void Server::Impl::makeRoom(Session& player, const DirectoryRoom& wanted) {
  auto room = std::make_unique<Room>();
  room->key = roomKey(wanted.gameVersion, wanted.name);
  room->gameVersion = wanted.gameVersion;
  room->name = wanted.name;
  room->maxPlayers = static_cast<std::uint8_t>(wanted.maxPlayers);
  room->isOpen = wanted.isOpen;
  room->isVisible = wanted.isVisible;
  // Taken before the pointer is moved into the map. Moving a unique_ptr does not move the Room
  // itself, so this reference, and each player.room pointer, stays valid until the room is erased.
  Room& ref = *room;
  const std::string key = room->key;
  rooms.emplace(key, std::move(room));
  statRooms = rooms.size();
  enterRoom(player, ref);
}

// Called after the player has been added, so the list includes the joiner and masterId is already
// settled, even for the first player in a new room.
protocol::RoomJoined Server::Impl::roomJoined(const Room& room, const Session& player) const {
  protocol::RoomJoined joined;
  joined.name = room.name;
  joined.maxPlayers = room.maxPlayers;
  joined.isOpen = room.isOpen;
  joined.isVisible = room.isVisible;
  joined.yourId = player.id;
  joined.masterId = room.masterId;
  joined.sceneIndex = room.sceneIndex;
  for (const Session* p : room.players) joined.players.push_back({p->id, p->nickname, p->properties});
  return joined;
}

void Server::Impl::enterRoom(Session& player, Room& room) {
  player.room = &room;
  // The counter only rises, so someone who leaves and returns gets a new id and cannot be confused
  // with the owner of earlier views or calls.
  player.id = room.nextPlayerId++;
  player.properties.clear();
  // Must come before push_back, as the empty list is what marks the first player, who becomes
  // master.
  if (room.players.empty()) room.masterId = player.id;
  room.players.push_back(&player);
  viewsChanged(room);

  // The joiner gets the room's state first, so that the cached messages that follow refer to
  // players it already knows. The others hear of it last, and it is left out there because its own
  // list already names it.
  send(player, roomJoined(room, player));
  // Networked copies and buffered calls, in the order they were sent.
  for (const CacheEntry& entry : room.cache) sendBytes(player, entry.bytes);
  giveSeatToken(player);
  broadcast(room, protocol::PlayerEntered{{player.id, player.nickname, player.properties}}, &player);
}

void Server::Impl::onLeaveRoom(Session& player) {
  if (player.room == nullptr) {
    fail(player, Op::LeaveRoom, error::NOT_IN_ROOM, "not in a room");
    return;
  }
  leaveRoom(player);
  send(player, protocol::LeftRoom{});
}

// Precondition: the player is in a room. The id is saved first because the session's copy is
// zeroed, yet it is still needed to find the leaver's views, cached messages and master role.
void Server::Impl::leaveRoom(Session& player) {
  Room& room = *player.room;
  const std::uint32_t id = player.id;
  player.room = nullptr;
  player.id = 0;
  player.properties.clear();
  // Removed from the list before any broadcast, so the leaver does not receive its own PlayerLeft.
  room.players.erase(std::remove(room.players.begin(), room.players.end(), &player), room.players.end());
  viewsChanged(room);
  if (room.players.empty()) {
    // Copied because erasing the room destroys its strings, and the directory is told afterwards.
    // Views and cache go with the room, so no further cleanup is needed.
    const std::string gameVersion = room.gameVersion, name = room.name;
    rooms.erase(room.key);
    statRooms = rooms.size();
    directoryRoomClosed(gameVersion, name);
    return;
  }
  directoryRoomChanged(room);
  // The leaver's networked copies go, and with them every cached message about them; so do
  // the calls it buffered.
  std::vector<std::uint32_t> gone;
  // The ids are gathered first because erasing from the map inside a range-for over it would
  // invalidate the loop's iterator.
  for (const auto& [viewId, owner] : room.views)
    if (owner == id) gone.push_back(viewId);
  for (std::uint32_t viewId : gone) room.views.erase(viewId);
  room.cache.remove_if([&](const CacheEntry& e) {
    // Two tests are needed. If player 3 leaves, a call player 5 buffered on 3's view goes by view
    // id, while a call 3 buffered on a scene view goes by sender.
    const bool remove = e.sender == id || std::find(gone.begin(), gone.end(), e.viewId) != gone.end();
    if (remove) room.cacheBytes -= e.bytes.size();
    // cacheBytes counts every cached entry, but bufferedCalls and bufferedBytes count only calls.
    // Each removal must lower the same counters its insertion raised, or the limits drift.
    if (remove && !e.isInstantiation) {
      --room.bufferedCalls;
      room.bufferedBytes -= e.bytes.size();
    }
    return remove;
  });
  // The lowest remaining id takes over: if 2 leaves a room of 2, 5 and 7, the master becomes 5. As
  // ids rise with each entry, that is the player who has been there longest. The list cannot be
  // empty here.
  if (room.masterId == id) {
    std::uint32_t lowest = room.players.front()->id;
    for (const Session* p : room.players) lowest = std::min(lowest, p->id);
    room.masterId = lowest;
    // Scene views belong to the master, so ownership has changed again since the first call above.
    viewsChanged(room);
  }
  broadcast(room, protocol::PlayerLeft{id, room.masterId}, nullptr);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] properties and room flags

void Server::Impl::onSetPlayerProperties(Session& player, protocol::SetPlayerProperties& m) {
  if (player.room == nullptr) {
    fail(player, Op::SetPlayerProperties, error::NOT_IN_ROOM, "player properties need a room");
    return;
  }
  Room& room = *player.room;
  Session* target = room.find(m.target);
  if (target == nullptr) {
    fail(player, Op::SetPlayerProperties, error::INVALID_REQUEST, "no player " + std::to_string(m.target) + " in the room");
    return;
  }
  if (target != &player && room.masterId != player.id) {
    fail(player, Op::SetPlayerProperties, error::NOT_ALLOWED,
         "only the master client may set another player's properties");
    return;
  }
  // The changes are built on a copy, so a bad key or value halfway through the message leaves the
  // target's properties untouched.
  Properties merged = target->properties;
  for (const auto& [key, value] : m.properties) {
    if (!protocol::isCleanText(key, 64, false)) {
      fail(player, Op::SetPlayerProperties, error::INVALID_REQUEST, "a property key is 1 to 64 bytes of printable text");
      return;
    }
    if (!protocol::isFinite(value)) {
      fail(player, Op::SetPlayerProperties, error::INVALID_REQUEST,
           "property \"" + key + "\" holds a number that is not finite");
      return;
    }
    // Existing keys are overwritten and new ones added; keys the message does not name stay.
    merged[key] = value;
  }
  // The merged set is measured, not the message. With a limit of 10 and 9 held, sending one known
  // and one new key gives 10 and passes; two new keys give 11 and fail.
  if (merged.size() > static_cast<std::size_t>(config.maxProperties)) {
    fail(player, Op::SetPlayerProperties, error::INVALID_REQUEST,
         "at most " + std::to_string(config.maxProperties) + " properties per player");
    return;
  }
  // Measures the set in its encoded form, since the whole set is sent to players who join later.
  protocol::Writer sizeCheck;
  sizeCheck.properties(merged);
  if (sizeCheck.data().size() > config.maxPropertyBytes) {
    fail(player, Op::SetPlayerProperties, error::INVALID_REQUEST,
         "a player's properties take at most " + std::to_string(config.maxPropertyBytes) + " bytes");
    return;
  }
  target->properties = std::move(merged);
  // Only the keys in the message are sent, to everyone including the sender. They are moved out,
  // so m.properties must not be used after this.
  broadcast(room, protocol::PropertiesChanged{target->id, player.id, std::move(m.properties)}, nullptr);
}

void Server::Impl::onSetRoomFlags(Session& player, const protocol::SetRoomFlags& m) {
  if (player.room == nullptr) {
    fail(player, Op::SetRoomFlags, error::NOT_IN_ROOM, "not in a room");
    return;
  }
  Room& room = *player.room;
  // Both flags are replaced together, so a client that wants to change one must send the current
  // value of the other.
  room.isOpen = m.isOpen;
  room.isVisible = m.isVisible;
  directoryRoomChanged(room);
  broadcast(room, protocol::RoomFlagsChanged{m.isOpen, m.isVisible, player.id}, nullptr);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] views, calls, streams, scenes

bool Server::Impl::ownsStreamedView(const Room& room, Session& player, std::uint32_t viewId) {
  StreamLink& s = player.stream;
  // Remembers the last answer, so a run of stream packets for one view skips the map lookup. A
  // different room, epoch or view forces a new one. This relies on viewsChanged being called
  // wherever views or the master change; a missed call would leave an old answer in use.
  if (s.ownedRoom != &room || s.ownedEpoch != room.viewsEpoch || s.ownedView != viewId) {
    s.ownedRoom = &room;
    s.ownedEpoch = room.viewsEpoch;
    s.ownedView = viewId;
    s.owned = ownsView(room, player, viewId);
  }
  return s.owned;
}

bool Server::Impl::ownsView(const Room& room, const Session& player, std::uint32_t viewId) const {
  // The high bits of a view id hold the id of the player who made it. Zero there means a scene
  // view, which is not listed in room.views and follows whoever is master.
  if ((viewId >> VIEW_ID_SHIFT) == 0) return room.masterId == player.id;  // scene view
  auto it = room.views.find(viewId);
  return it != room.views.end() && it->second == player.id;
}

void Server::Impl::onInstantiate(Session& player, const protocol::Instantiate& m) {
  if (player.room == nullptr) {
    fail(player, Op::Instantiate, error::NOT_IN_ROOM, "networked copies need a room");
    return;
  }
  Room& room = *player.room;
  // The high bits must be the sender's own id and the low bits not zero. If the shift were 10,
  // player 3 could use 3073 to 4095, but not 3072. This keeps players from choosing clashing ids.
  if ((m.viewId >> VIEW_ID_SHIFT) != player.id || (m.viewId & ((1u << VIEW_ID_SHIFT) - 1)) == 0) {
    drop(player, DisconnectCause::MalformedMessage, "view id " + std::to_string(m.viewId) + " is not in its range");
    return;
  }
  if (room.views.count(m.viewId) != 0) {
    drop(player, DisconnectCause::MalformedMessage, "view id " + std::to_string(m.viewId) + " is in use");
    return;
  }
  if (!protocol::isTemplateName(m.templateName, 128)) {
    fail(player, Op::Instantiate, error::INVALID_REQUEST,
         "a template name is 1 to 128 bytes of letters, digits, spaces, '_', '-', '(', ')' and '/'");
    return;
  }
  if (!protocol::isFinite(m.position) || !protocol::isFinite(m.rotation)) {
    fail(player, Op::Instantiate, error::INVALID_REQUEST, "a position and rotation are finite numbers");
    return;
  }
  if (room.views.size() >= static_cast<std::size_t>(config.maxViewsPerRoom)) {
    fail(player, Op::Instantiate, error::INVALID_REQUEST, "the room holds its maximum number of networked copies");
    return;
  }
  // Registered before the budget check below, which has to erase it again when the message does
  // not fit. Nothing has been sent by then, so no other player sees the refused copy.
  room.views.emplace(m.viewId, player.id);
  viewsChanged(room);
  CacheEntry entry;
  entry.sender = player.id;
  entry.viewId = m.viewId;
  entry.isInstantiation = true;
  entry.bytes = protocol::encode(
      protocol::ServerMessage{protocol::Instantiated{player.id, m.viewId, m.templateName, m.position, m.rotation, m.group}});
  // What a room caches must fit, with its state, into a joiner's outgoing queue.
  if (room.cacheBytes + entry.bytes.size() > cacheBudget) {
    room.views.erase(m.viewId);
    fail(player, Op::Instantiate, error::INVALID_REQUEST,
         "the room's copies and buffered calls fill what a joining player can be sent");
    return;
  }
  // Present players and later joiners get the very same bytes, once from here and once from the
  // cache.
  for (Session* p : room.players)
    if (p != &player) sendBytes(*p, entry.bytes);
  // Added before the move, which may leave entry.bytes empty. The buffered call counters stay as
  // they are, because this entry is an instantiation.
  room.cacheBytes += entry.bytes.size();
  room.cache.push_back(std::move(entry));
}

void Server::Impl::onDestroy(Session& player, const protocol::Destroy& m) {
  if (player.room == nullptr) return;
  Room& room = *player.room;
  auto it = room.views.find(m.viewId);
  if (it == room.views.end()) return;  // already gone (e.g. with its owner)
  // Only its owner: a master client must not take another player's ball away.
  if (it->second != player.id) {
    fail(player, Op::Destroy, error::NOT_ALLOWED, "only the owner may destroy a networked copy");
    return;
  }
  room.views.erase(it);
  viewsChanged(room);
  // Drops the instantiation and each call buffered on the view, whoever sent it, so that a later
  // joiner is not sent calls for a copy it never receives.
  room.cache.remove_if([&](const CacheEntry& e) {
    const bool remove = e.viewId == m.viewId;
    if (remove) room.cacheBytes -= e.bytes.size();
    if (remove && !e.isInstantiation) {
      --room.bufferedCalls;
      room.bufferedBytes -= e.bytes.size();
    }
    return remove;
  });
  broadcast(room, protocol::Destroyed{m.viewId, player.id}, &player);
}

void Server::Impl::onRpc(Session& player, protocol::Rpc& m) {
  if (player.room == nullptr) return;  // calls outside a room reach nobody
  Room& room = *player.room;
  // Scene views are not in room.views, so the lookup below would wrongly discard their calls.
  const bool sceneView = (m.viewId >> VIEW_ID_SHIFT) == 0;
  if (!sceneView && room.views.count(m.viewId) == 0) return;  // its view has gone
  if (!protocol::isCleanText(m.name, 128, false)) {
    fail(player, Op::Rpc, error::INVALID_REQUEST, "a call name is 1 to 128 bytes of printable text");
    return;
  }
  // Runs before encoding, and a false result ends the call with no relay and no buffering.
  if (!callKeepsItsRule(player, room, m)) return;
  // The arguments are moved out here, but the name is copied because the messages below still use
  // it.
  const auto bytes =
      protocol::encode(protocol::ServerMessage{protocol::RpcCalled{player.id, m.viewId, m.name, std::move(m.args)}});
  for (Session* p : room.players)
    if (p != &player) sendBytes(*p, bytes);
  if (!m.buffered) return;
  // The relay is already done, so a call over the limit reaches the players present but not later
  // joiners. The count is tested before adding, so a limit of 100 allows exactly 100 calls; the
  // byte totals may reach their limits but not pass them.
  if (room.bufferedCalls >= config.maxBufferedCalls || room.bufferedBytes + bytes.size() > config.maxBufferedBytes ||
      room.cacheBytes + bytes.size() > cacheBudget) {
    note("putt-rooms: room \"" + room.name + "\" holds " + std::to_string(room.bufferedCalls) +
                      " buffered calls (" + std::to_string(room.bufferedBytes) + " bytes); \"" + m.name +
                      "\" was relayed but not buffered");
    fail(player, Op::Rpc, error::INVALID_REQUEST, "buffered call limit reached; the call was not buffered");
    return;
  }
  ++room.bufferedCalls;
  room.bufferedBytes += bytes.size();
  room.cacheBytes += bytes.size();
  // The false marks this entry as a call, which tells the removal code to lower the buffered
  // counters as well as cacheBytes.
  room.cache.push_back({player.id, m.viewId, false, bytes});
}

void Server::Impl::onLoadScene(Session& player, const protocol::LoadScene& m) {
  if (player.room == nullptr) {
    fail(player, Op::LoadScene, error::NOT_IN_ROOM, "not in a room");
    return;
  }
  Room& room = *player.room;
  if (room.masterId != player.id) {
    fail(player, Op::LoadScene, error::NOT_ALLOWED, "only the master client loads a scene for all");
    return;
  }
  if (m.sceneIndex < 0) {
    fail(player, Op::LoadScene, error::INVALID_REQUEST, "a scene index is 0 or more");
    return;
  }
  // Stored so that later joiners learn the scene from RoomJoined; the broadcast reaches only those
  // already here, without the master who asked for it.
  room.sceneIndex = m.sceneIndex;
  broadcast(room, protocol::SceneChanged{m.sceneIndex, player.id}, &player);
}

}  // namespace net
