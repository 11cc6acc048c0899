// The room server's side of the lobby directory: join random, join by name and create asked of
// the directory, players redirected to the process that holds their room, the seats they claim
// on arrival, and this process's rooms kept true in the directory as players come and go.
//
// Every call to the directory runs on its own thread (directory_worker.h): a request is posted,
// the player waits, and the answer is run on the server thread when it comes, so rooms go on
// being relayed however slow the directory is. Whenever the directory cannot answer, the server
// decides as a lone process would, from its own rooms; on the directory's return every room it
// holds is registered again.
//
// [SECTION] opening
// [SECTION] joins and creates
// [SECTION] redirected players
// [SECTION] keeping the directory true
#include <unistd.h>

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
// Requests queued for the directory beyond this are refused rather than left to wait for long.
constexpr std::size_t MAX_DIRECTORY_BACKLOG = 20000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] opening

bool Server::Impl::openDirectory(std::string& error) {
  if (config.directory.empty()) return true;
  DirectoryConfig dc;
  if (!parseDirectoryUrl(config.directory, dc, error)) return false;
  dc.tlsCaFile = config.directoryCaFile;
  dc.tlsCertFile = config.directoryCertFile;
  dc.tlsKeyFile = config.directoryKeyFile;
  dc.selfAddress = config.advertise;
  if (dc.selfAddress.empty()) {
    if (config.host == "0.0.0.0") {
      error = "listening on every interface, the address players are sent to must be given (--advertise HOST:PORT)";
      return false;
    }
    dc.selfAddress = config.host + ":" + std::to_string(boundPort);
  }
  auto shared = std::make_unique<RoomDirectory>(dc);
  std::string why;
  if (shared->connect(why)) {
    note("putt-rooms: room directory at " + dc.host + ":" + std::to_string(dc.port) + "; players reach this process at " +
         dc.selfAddress);
  } else {
    engine::Log::error("putt-rooms: " + why + "; serving this process's rooms locally until it is reachable");
  }
  const int fd = wakeFd;
  directory = std::make_unique<DirectoryWorker>(
      std::move(shared),
      [fd] {
        const std::uint64_t one = 1;
        if (write(fd, &one, sizeof one) < 0) {
          // The loop looks for answers at least every few milliseconds anyway.
        }
      },
      [this] { registerAllRooms(); });
  nextSeatCheck = Clock::now();
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] joins and creates

bool Server::Impl::stillAsking(Session& player, Op op) {
  if (!player.askingDirectory) return false;
  fail(player, op, error::INVALID_REQUEST, "the last join or create is still being answered");
  return true;
}

namespace {
bool startAsking(Session& player, DirectoryWorker& directory) {
  if (directory.backlog() >= MAX_DIRECTORY_BACKLOG) return false;
  player.askingDirectory = true;
  player.askedAt = Clock::now();
  return true;
}
}  // namespace

Session* Server::Impl::answered(std::uint64_t serial) {
  auto it = players.find(serial);
  if (it == players.end() || !it->second->askingDirectory) return nullptr;
  Session& player = *it->second;
  player.askingDirectory = false;
  directory->recordWait(Clock::now() - player.askedAt);
  return &player;
}

bool Server::Impl::askJoinRandom(Session& player) {
  if (!directoryUp()) return false;
  if (!startAsking(player, *directory)) {
    fail(player, Op::JoinRandom, error::INVALID_REQUEST, "the room directory is busy; try again");
    return true;
  }
  directory->post([this, serial = player.serial, version = player.gameVersion](RoomDirectory& d) {
    Seat seat = d.joinRandom(version);
    std::string seatIn = seat.kind == Seat::Kind::Here ? keyOf(version, seat.name) : std::string();
    return DirectoryWorker::Done{[this, serial, version, seat] { answerJoinRandom(serial, version, seat); },
                                 std::move(seatIn)};
  });
  return true;
}

void Server::Impl::answerJoinRandom(std::uint64_t serial, const std::string& gameVersion, const Seat& seat) {
  Session* player = answered(serial);
  if (seat.kind == Seat::Kind::Here) {
    auto it = rooms.find(keyOf(gameVersion, seat.name));
    Room* room = it == rooms.end() ? nullptr : it->second.get();
    if (player != nullptr && room != nullptr && room->players.size() < room->maxPlayers &&
        room->nextPlayerId <= MAX_PLAYER_ID) {
      enterRoom(*player, *room);
      return;
    }
    // The seat goes unused (the player left, or the directory was behind this process): set
    // the directory straight.
    if (room == nullptr) directoryRoomClosed(gameVersion, seat.name);
    else directoryRoomChanged(*room);
    if (player != nullptr) fail(*player, Op::JoinRandom, error::NO_ROOM_FOUND, "no open room");
    return;
  }
  if (player == nullptr) return;  // a reserved seat elsewhere comes back when its ticket expires
  switch (seat.kind) {
    case Seat::Kind::Unavailable: joinRandomHere(*player); return;
    case Seat::Kind::Elsewhere: send(*player, protocol::Redirect{Op::JoinRandom, seat.address, seat.name, seat.ticket}); return;
    default: fail(*player, Op::JoinRandom, error::NO_ROOM_FOUND, "no open room"); return;
  }
}

bool Server::Impl::askJoinByName(Session& player, const std::string& name) {
  if (!directoryUp()) return false;
  if (!startAsking(player, *directory)) {
    fail(player, Op::JoinRoom, error::INVALID_REQUEST, "the room directory is busy; try again");
    return true;
  }
  directory->post([this, serial = player.serial, version = player.gameVersion, name](RoomDirectory& d) {
    Seat seat = d.joinByName(version, name);
    std::string seatIn = seat.kind == Seat::Kind::Here ? keyOf(version, name) : std::string();
    return DirectoryWorker::Done{[this, serial, version, name, seat] { answerJoinByName(serial, version, name, seat); },
                                 std::move(seatIn)};
  });
  return true;
}

void Server::Impl::answerJoinByName(std::uint64_t serial, const std::string& gameVersion, const std::string& name,
                                    const Seat& seat) {
  Session* player = answered(serial);
  if (seat.kind == Seat::Kind::Here) {
    auto it = rooms.find(keyOf(gameVersion, name));
    Room* room = it == rooms.end() ? nullptr : it->second.get();
    if (player != nullptr && room != nullptr && room->players.size() < room->maxPlayers && room->isOpen &&
        room->nextPlayerId <= MAX_PLAYER_ID) {
      enterRoom(*player, *room);
      return;
    }
    if (room == nullptr) directoryRoomClosed(gameVersion, name);
    else directoryRoomChanged(*room);
    if (player != nullptr) joinByNameHere(*player, name);  // the local rules give the right refusal
    return;
  }
  if (player == nullptr) return;
  switch (seat.kind) {
    case Seat::Kind::Unavailable: joinByNameHere(*player, name); return;
    case Seat::Kind::Elsewhere: send(*player, protocol::Redirect{Op::JoinRoom, seat.address, seat.name, seat.ticket}); return;
    case Seat::Kind::Full: fail(*player, Op::JoinRoom, error::ROOM_FULL, "room \"" + name + "\" is full"); return;
    case Seat::Kind::Closed: fail(*player, Op::JoinRoom, error::ROOM_CLOSED, "room \"" + name + "\" is closed"); return;
    default: fail(*player, Op::JoinRoom, error::NO_SUCH_ROOM, "no room named \"" + name + "\""); return;
  }
}

bool Server::Impl::askCreate(Session& player, const DirectoryRoom& room) {
  if (!directoryUp()) return false;
  if (!startAsking(player, *directory)) {
    fail(player, Op::CreateRoom, error::INVALID_REQUEST, "the room directory is busy; try again");
    return true;
  }
  // The name is held here until the answer, so that no one else here makes it meanwhile.
  creating.insert(keyOf(room.gameVersion, room.name));
  directory->post([this, serial = player.serial, room](RoomDirectory& d) {
    const DirectoryResult result = d.createRoom(room);
    return DirectoryWorker::Done{[this, serial, room, result] { answerCreate(serial, room, result); }, {}};
  });
  return true;
}

void Server::Impl::answerCreate(std::uint64_t serial, const DirectoryRoom& room, DirectoryResult result) {
  creating.erase(keyOf(room.gameVersion, room.name));
  Session* player = answered(serial);
  if (player == nullptr) {
    if (result == DirectoryResult::Ok) directoryRoomClosed(room.gameVersion, room.name);
    return;
  }
  if (result == DirectoryResult::Refused) {
    fail(*player, Op::CreateRoom, error::ROOM_NAME_TAKEN, "a room named \"" + room.name + "\" exists");
    return;
  }
  // Made in the directory, or the directory went away meanwhile: made here alone (and
  // registered when it is back).
  makeRoom(*player, room);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] redirected players

void Server::Impl::onClaimSeat(Session& player, const protocol::ClaimSeat& m) {
  if (player.room != nullptr) {
    fail(player, Op::ClaimSeat, error::ALREADY_IN_ROOM, "already in a room");
    return;
  }
  if (stillAsking(player, Op::ClaimSeat)) return;
  // A player taking back the seat it kept when its link dropped (server_seats.cpp).
  if (Session* seat = seatFor(player, m)) {
    resumeSeat(player, *seat);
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
  if (rooms.count(keyOf(player.gameVersion, m.room)) == 0) {
    fail(player, Op::ClaimSeat, error::NO_SUCH_ROOM, "room \"" + m.room + "\" has closed");
    return;
  }
  if (!directoryUp()) {
    fail(player, Op::ClaimSeat, error::INVALID_REQUEST, "the room directory cannot be reached to check the seat");
    return;
  }
  if (!startAsking(player, *directory)) {
    fail(player, Op::ClaimSeat, error::INVALID_REQUEST, "the room directory is busy; try again");
    return;
  }
  directory->post([this, serial = player.serial, version = player.gameVersion, name = m.room,
                   ticket = m.ticket](RoomDirectory& d) {
    const DirectoryResult result = d.claimSeat(version, name, ticket);
    std::string seatIn = result == DirectoryResult::Ok ? keyOf(version, name) : std::string();
    return DirectoryWorker::Done{[this, serial, version, name, result] { answerClaim(serial, version, name, result); },
                                 std::move(seatIn)};
  });
}

void Server::Impl::answerClaim(std::uint64_t serial, const std::string& gameVersion, const std::string& name,
                               DirectoryResult result) {
  Session* player = answered(serial);
  auto it = rooms.find(keyOf(gameVersion, name));
  Room* room = it == rooms.end() ? nullptr : it->second.get();
  if (player == nullptr) {
    if (result == DirectoryResult::Ok && room != nullptr) directoryRoomChanged(*room);  // the seat comes back
    return;
  }
  switch (result) {
    case DirectoryResult::Unavailable:
      fail(*player, Op::ClaimSeat, error::INVALID_REQUEST, "the room directory cannot be reached to check the seat");
      return;
    case DirectoryResult::Refused:
      fail(*player, Op::ClaimSeat, error::NOT_ALLOWED, "no seat is held for this player in room \"" + name + "\"");
      return;
    case DirectoryResult::Ok: break;
  }
  if (room == nullptr) {
    fail(*player, Op::ClaimSeat, error::NO_SUCH_ROOM, "room \"" + name + "\" has closed");
    return;
  }
  if (room->players.size() >= room->maxPlayers || room->nextPlayerId > MAX_PLAYER_ID) {
    directoryRoomChanged(*room);
    fail(*player, Op::ClaimSeat, error::ROOM_FULL, "room \"" + name + "\" is full");
    return;
  }
  enterRoom(*player, *room);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] keeping the directory true

void Server::Impl::directoryRoomChanged(const Room& room) {
  if (directoryUp()) directory->update({entryOf(room)});
}

void Server::Impl::directoryRoomClosed(const std::string& gameVersion, const std::string& name) {
  if (directoryUp()) directory->remove(gameVersion, name);
}

void Server::Impl::registerAllRooms() {
  std::vector<DirectoryRoom> all;
  all.reserve(rooms.size());
  for (const auto& [key, room] : rooms) all.push_back(entryOf(*room));
  directory->update(std::move(all));
}

void Server::Impl::tickDirectory(Clock::time_point now) {
  if (directory == nullptr) return;
  directory->runAnswers();
  directory->setLoad(static_cast<int>(rooms.size()), static_cast<int>(players.size()));
  if (now < nextSeatCheck || seatCheckQueued || !directoryUp()) return;
  // A seat reserved for a redirected player who never came back is released by recounting
  // the rooms that still have room: the directory drops expired reservations as it counts.
  nextSeatCheck = now + std::chrono::milliseconds(directory->config().refreshEveryMs);
  std::vector<DirectoryRoom> waiting;
  for (const auto& [key, room] : rooms)
    if (room->isOpen && room->players.size() < room->maxPlayers) waiting.push_back(entryOf(*room));
  if (waiting.empty()) return;
  seatCheckQueued = true;  // one at a time: a slow directory gets no pile of them
  directory->update(std::move(waiting), [this] { seatCheckQueued = false; });
}

void Server::Impl::withdrawFromDirectory() {
  if (directory != nullptr) directory->stop();
}

void Server::Impl::publishDirectoryStats() {
  if (directory == nullptr) return;
  const DirectoryStats s = directory->stats();
  const double tripsPerJoin = s.joins == 0 ? 0.0 : static_cast<double>(s.joinRoundTrips) / static_cast<double>(s.joins);
  char text[300];
  std::snprintf(text, sizeof text,
                " directory %s joins %llu round trips/join %.2f p50 %.0f us p99 %.0f us answered %llu wait p50 %.0f us p99 %.0f us queued %zu",
                s.available ? "up" : "down", static_cast<unsigned long long>(s.joins), tripsPerJoin, s.joinP50Us,
                s.joinP99Us, static_cast<unsigned long long>(s.answered), s.waitP50Us, s.waitP99Us, s.backlog);
  const std::lock_guard lock(directoryStatusMutex);
  directoryStatus = text;
}

}  // namespace net
