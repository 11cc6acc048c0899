// The room server's side of the lobby directory: join random, join by name and create asked of
// the directory, players redirected to the process that holds their room, the seats they claim
// on arrival, and this process's rooms kept true in the directory as players come and go.
//
// Whenever the directory cannot answer, the server decides as a lone process would, from its
// own rooms; on the directory's return every room it holds is registered again.
//
// [SECTION] opening
// [SECTION] joins and creates
// [SECTION] redirected players
// [SECTION] keeping the directory true
#include <algorithm>

#include "engine/log/log.h"
#include "net/protocol/validate.h"
#include "net/server/server_impl.h"

namespace net {

using protocol::Op;
using Clock = std::chrono::steady_clock;

namespace {

std::string keyOf(const std::string& gameVersion, const std::string& name) { return gameVersion + '\n' + name; }

DirectoryRoom entryOf(const Room& room) {
  return {room.gameVersion, room.name, static_cast<int>(room.players.size()), room.maxPlayers, room.isOpen, room.isVisible};
}

constexpr std::size_t MAX_TICKET_BYTES = 64;

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] opening

bool Server::Impl::openDirectory(std::string& error) {
  if (config.directory.empty()) return true;
  DirectoryConfig dc;
  if (!parseDirectoryUrl(config.directory, dc, error)) return false;
  dc.selfAddress = config.advertise;
  if (dc.selfAddress.empty()) {
    if (config.host == "0.0.0.0") {
      error = "listening on every interface, the address players are sent to must be given (--advertise HOST:PORT)";
      return false;
    }
    dc.selfAddress = config.host + ":" + std::to_string(boundPort);
  }
  directory = std::make_unique<RoomDirectory>(dc);
  std::string why;
  if (directory->connect(why)) {
    note("putt-rooms: room directory at " + dc.host + ":" + std::to_string(dc.port) + "; players reach this process at " +
         dc.selfAddress);
  } else {
    engine::Log::error("putt-rooms: " + why + "; serving this process's rooms locally until it is reachable");
  }
  nextSeatCheck = Clock::now();
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] joins and creates

bool Server::Impl::joinRandomThroughDirectory(Session& player) {
  if (!directoryUp()) return false;
  const Seat seat = directory->joinRandom(player.gameVersion);
  switch (seat.kind) {
    case Seat::Kind::Unavailable: return false;
    case Seat::Kind::Here: {
      auto it = rooms.find(keyOf(player.gameVersion, seat.name));
      if (it == rooms.end() || it->second->players.size() >= it->second->maxPlayers) {
        // The directory was behind this process (a room just emptied): set it straight.
        if (it == rooms.end()) directoryRoomClosed(player.gameVersion, seat.name);
        else directoryRoomChanged(*it->second);
        fail(player, Op::JoinRandom, error::NO_ROOM_FOUND, "no open room");
        return true;
      }
      enterRoom(player, *it->second);
      return true;
    }
    case Seat::Kind::Elsewhere:
      send(player, protocol::Redirect{Op::JoinRandom, seat.address, seat.name, seat.ticket});
      return true;
    default:
      fail(player, Op::JoinRandom, error::NO_ROOM_FOUND, "no open room");
      return true;
  }
}

bool Server::Impl::joinByNameThroughDirectory(Session& player, const std::string& name) {
  if (!directoryUp()) return false;
  const Seat seat = directory->joinByName(player.gameVersion, name);
  switch (seat.kind) {
    case Seat::Kind::Unavailable: return false;
    case Seat::Kind::Here: {
      auto it = rooms.find(keyOf(player.gameVersion, name));
      if (it == rooms.end() || it->second->players.size() >= it->second->maxPlayers || !it->second->isOpen) {
        if (it == rooms.end()) directoryRoomClosed(player.gameVersion, name);
        else directoryRoomChanged(*it->second);
        return false;  // the local rules give the right refusal
      }
      enterRoom(player, *it->second);
      return true;
    }
    case Seat::Kind::Elsewhere:
      send(player, protocol::Redirect{Op::JoinRoom, seat.address, seat.name, seat.ticket});
      return true;
    case Seat::Kind::Full: fail(player, Op::JoinRoom, error::ROOM_FULL, "room \"" + name + "\" is full"); return true;
    case Seat::Kind::Closed: fail(player, Op::JoinRoom, error::ROOM_CLOSED, "room \"" + name + "\" is closed"); return true;
    default: fail(player, Op::JoinRoom, error::NO_SUCH_ROOM, "no room named \"" + name + "\""); return true;
  }
}

bool Server::Impl::nameTakenInDirectory(const Session& player, const std::string& name, int maxPlayers, bool isOpen,
                                        bool isVisible) {
  if (!directoryUp()) return false;
  const DirectoryRoom room{player.gameVersion, name, 1, maxPlayers, isOpen, isVisible};
  return directory->createRoom(room) == DirectoryResult::Refused;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] redirected players

void Server::Impl::onClaimSeat(Session& player, const protocol::ClaimSeat& m) {
  if (player.room != nullptr) {
    fail(player, Op::ClaimSeat, error::ALREADY_IN_ROOM, "already in a room");
    return;
  }
  if (directory == nullptr) {
    fail(player, Op::ClaimSeat, error::INVALID_REQUEST, "this server shares no room directory");
    return;
  }
  if (!protocol::isCleanText(m.room, config.maxRoomNameLength, false) || m.ticket.empty() ||
      m.ticket.size() > MAX_TICKET_BYTES) {
    fail(player, Op::ClaimSeat, error::INVALID_REQUEST, "a seat claim names a room and carries its ticket");
    return;
  }
  auto it = rooms.find(keyOf(player.gameVersion, m.room));
  if (it == rooms.end()) {
    fail(player, Op::ClaimSeat, error::NO_SUCH_ROOM, "room \"" + m.room + "\" has closed");
    return;
  }
  Room& room = *it->second;
  switch (directory->claimSeat(player.gameVersion, m.room, m.ticket)) {
    case DirectoryResult::Unavailable:
      fail(player, Op::ClaimSeat, error::INVALID_REQUEST, "the room directory cannot be reached to check the seat");
      return;
    case DirectoryResult::Refused:
      fail(player, Op::ClaimSeat, error::NOT_ALLOWED, "no seat is held for this player in room \"" + m.room + "\"");
      return;
    case DirectoryResult::Ok: break;
  }
  if (room.players.size() >= room.maxPlayers || room.nextPlayerId > MAX_PLAYER_ID) {
    directoryRoomChanged(room);
    fail(player, Op::ClaimSeat, error::ROOM_FULL, "room \"" + m.room + "\" is full");
    return;
  }
  enterRoom(player, room);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] keeping the directory true

void Server::Impl::directoryRoomChanged(const Room& room) {
  if (!directoryUp()) return;
  if (directory->updateRoom(entryOf(room)) == DirectoryResult::Refused)
    note("putt-rooms: room \"" + room.name + "\" is named in the directory for another process; it stays out of it");
}

void Server::Impl::directoryRoomClosed(const std::string& gameVersion, const std::string& name) {
  if (directoryUp()) directory->removeRoom(gameVersion, name);
}

void Server::Impl::tickDirectory(Clock::time_point now) {
  if (directory == nullptr) return;
  if (directory->tick(now, static_cast<int>(rooms.size()), static_cast<int>(players.size()))) {
    std::vector<DirectoryRoom> all;
    all.reserve(rooms.size());
    for (const auto& [key, room] : rooms) all.push_back(entryOf(*room));
    directory->updateRooms(all);
  }
  if (now < nextSeatCheck || !directoryUp()) return;
  // A seat reserved for a redirected player who never came back is released by recounting
  // the rooms that still have room: the directory drops expired reservations as it counts.
  nextSeatCheck = now + std::chrono::milliseconds(directory->config().refreshEveryMs);
  std::vector<DirectoryRoom> waiting;
  for (const auto& [key, room] : rooms)
    if (room->isOpen && room->players.size() < room->maxPlayers) waiting.push_back(entryOf(*room));
  directory->updateRooms(waiting);
}

void Server::Impl::withdrawFromDirectory() {
  if (directoryUp()) directory->withdraw();
}

void Server::Impl::publishDirectoryStats() {
  if (directory == nullptr) return;
  const DirectoryStats s = directory->stats();
  const double tripsPerJoin = s.joins == 0 ? 0.0 : static_cast<double>(s.joinRoundTrips) / static_cast<double>(s.joins);
  char text[200];
  std::snprintf(text, sizeof text, " directory %s joins %llu round trips/join %.2f p50 %.0f us p99 %.0f us",
                s.available ? "up" : "down", static_cast<unsigned long long>(s.joins), tripsPerJoin, s.joinP50Us,
                s.joinP99Us);
  const std::lock_guard lock(directoryStatusMutex);
  directoryStatus = text;
}

}  // namespace net
