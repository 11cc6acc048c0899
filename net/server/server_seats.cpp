// Kept seats: a player whose link drops in a room keeps its place there for a grace period.
//
// When a welcomed player in a room times out (its link went away, it did not leave), the server
// keeps its session in the room without a connection: same id, properties, networked copies and
// buffered calls. The others see its "away" property set to the server time at which the seat
// goes (0 again once it is back), and the room plays on. A new connection of that player takes
// the seat back with ClaimSeat and the room's resume token, which only that player was sent
// (SeatKept, after every join); it gets the room as it is now (RoomJoined and the networked
// copies, no old calls). When the grace period ends first, the player leaves the room as if it
// had left then. A master client whose link drops hands the room over to a player who is here
// (MasterChanged), so that the match moves on. A claim may also come while the old connection still looks alive here (the
// client noticed the drop first): the old connection is then let go at once.
#include <algorithm>
#include <random>

#include "net/server/server_impl.h"

namespace net {

namespace {

constexpr const char* AWAY = "away";

// 128 random bits as hex, from the system's random source: a resume token must not be guessed.
std::string freshToken() {
  std::random_device source;
  static constexpr char HEX[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const auto bits = static_cast<std::uint16_t>(source());
    for (int shift = 12; shift >= 0; shift -= 4) token += HEX[(bits >> shift) & 0xF];
  }
  return token;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameToken(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

void Server::Impl::giveSeatToken(Session& player) {
  player.resumeToken = freshToken();
  send(player, protocol::SeatKept{player.room->name, player.resumeToken, false});
}

bool Server::Impl::keepsSeat(const Session& player, std::uint32_t disconnectData) const {
  return disconnectData == 0 && player.welcomed && player.room != nullptr && config.seatGraceMs > 0;
}

void Server::Impl::letConnectionGo(Session& player) {
  takeStreamCredentials(player);
  if (player.slot != nullptr && player.slot->connected > 0) --player.slot->connected;
  if (auto it = connectionsPerAddress.find(player.address); it != connectionsPerAddress.end() && --it->second <= 0)
    connectionsPerAddress.erase(it);
  if (player.peer != nullptr) player.peer->data = nullptr;
  detachWebSocket(player);
  player.peer = nullptr;
  player.slot = nullptr;
  player.meter = nullptr;
}

void Server::Impl::holdSeat(Session& player) {
  note("putt-rooms: " + describe(player) + " lost its link; its seat is kept for " +
       std::to_string(config.seatGraceMs / 1000) + " s");
  letConnectionGo(player);
  player.heldUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(config.seatGraceMs);
  const Properties away{{AWAY, Value(serverTime() + config.seatGraceMs / 1000.0)}};
  player.properties[AWAY] = away.begin()->second;
  auto it = players.find(player.serial);
  if (it == players.end()) return;
  heldSeats.push_back(std::move(it->second));
  players.erase(it);
  statPlayers = players.size();
  Room& room = *player.room;
  broadcast(room, protocol::PropertiesChanged{player.id, 0, away}, nullptr);
  // The room plays on: a master client whose link dropped hands over to one who is here.
  if (room.masterId != player.id) return;
  std::uint32_t here = 0;
  for (const Session* p : room.players)
    if (p->linked() && (here == 0 || p->id < here)) here = p->id;
  if (here == 0) return;
  room.masterId = here;
  viewsChanged(room);
  broadcast(room, protocol::MasterChanged{here}, nullptr);
}

void Server::Impl::expireHeldSeats(std::chrono::steady_clock::time_point now) {
  for (std::size_t i = 0; i < heldSeats.size();) {
    Session& seat = *heldSeats[i];
    if (seat.heldUntil > now) {
      ++i;
      continue;
    }
    note("putt-rooms: " + describe(seat) + " did not come back; it leaves its room");
    if (seat.room != nullptr) leaveRoom(seat);
    heldSeats.erase(heldSeats.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

Session* Server::Impl::seatFor(const Session& player, const protocol::ClaimSeat& m) {
  auto it = rooms.find(player.gameVersion + '\n' + m.room);
  if (it == rooms.end()) return nullptr;
  for (Session* seat : it->second->players)
    if (seat != &player && sameToken(seat->resumeToken, m.ticket)) return seat;
  return nullptr;
}

void Server::Impl::resumeSeat(Session& player, Session& seat) {
  Room& room = *seat.room;
  note("putt-rooms: " + describe(player) + " takes its seat in \"" + room.name + "\" back");
  // The seat's own connection, when the server still thinks it alive, goes now.
  if (seat.peer != nullptr) {
    ENetPeer* old = seat.peer;
    letConnectionGo(seat);
    enet_peer_reset(old);
  } else if (seat.websocket != nullptr) {
    WebSocketConnection* old = seat.websocket;
    letConnectionGo(seat);
    closeWebSocket(*old, DisconnectCause::ClientRequest, "the seat went to a new connection");
  }
  player.room = &room;
  player.id = seat.id;
  player.properties = std::move(seat.properties);
  player.properties[AWAY] = Value(0.0);
  std::replace(room.players.begin(), room.players.end(), &seat, &player);
  seat.room = nullptr;
  viewsChanged(room);
  if (auto it = players.find(seat.serial); it != players.end() && it->second.get() == &seat) {
    players.erase(it);
    statPlayers = players.size();
  } else {
    std::erase_if(heldSeats, [&](const std::unique_ptr<Session>& held) { return held.get() == &seat; });
  }

  send(player, roomJoined(room, player));
  // The room as it is: its networked copies. Old calls are not played again to a player who
  // ran them before its link dropped.
  for (const CacheEntry& entry : room.cache)
    if (entry.isInstantiation) sendBytes(player, entry.bytes);
  player.resumeToken = freshToken();
  send(player, protocol::SeatKept{room.name, player.resumeToken, true});
  broadcast(room, protocol::PropertiesChanged{player.id, 0, {{AWAY, Value(0.0)}}}, &player);
}

}  // namespace net
