// The lobby directory shared by many room processes: which rooms exist, where each lives, which
// are open with a free seat, which names are taken, and which processes are alive. It lives in
// Redis; every operation that takes a seat or a name is one Lua script, so two players never
// take the last seat together and two processes never make the same name.
//
// `RoomDirectory` is used by one thread (the room server's directory worker, see
// directory_worker.h). Its calls block for one round trip to Redis. When Redis cannot be reached the calls answer `Unavailable` at once (the server then
// serves its own rooms locally); a helper thread retries the connection in the background, and
// `tick()` reports its return so the server can register again what it holds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net {

// How to reach the directory and who this process is in it.
struct DirectoryConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 6379;
  // Redis authentication: AUTH password (the default user) or AUTH user password (an ACL user).
  // Never logged.
  std::string user;
  std::string password;
  // TLS ("rediss://"): the directory's certificate must be signed by an authority in
  // `tlsCaFile` (PEM; empty: the system's trusted ones) and name `host`.
  bool tls = false;
  std::string tlsCaFile;
  // This process's certificate and its key (PEM), for a Redis that asks for one
  // (tls-auth-clients); both or neither.
  std::string tlsCertFile;
  std::string tlsKeyFile;
  std::string selfAddress;                  // "HOST:PORT" clients are sent to for this process's rooms
  int registrationTtlMs = 2500;             // the process counts as gone this long after its last refresh
  int refreshEveryMs = 500;                 // refresh of the registration, and sweep of gone processes
  int ticketTtlMs = 10000;                  // a seat reserved for a redirected player is held this long
  // One round trip; longer counts as the directory lost (the process then matches locally until
  // it is back). Long enough for a directory some hundreds of milliseconds away, so that a slow
  // directory slows joins rather than splitting the lobby.
  int commandTimeoutMs = 2000;
  int reconnectEveryMs = 1000;
};

// Parses "redis://[[USER]:PASSWORD@]HOST[:PORT]" (port 6379 by default; USER and PASSWORD
// percent-encoded as in any URL), or the same with "rediss://" for TLS. False, with the reason
// (the password never in it), otherwise. With no password in the URL, the environment's PUTT_ROOMS_REDIS_PASSWORD is taken,
// so the password need not stand on a command line that every user of the machine can read.
bool parseDirectoryUrl(const std::string& url, DirectoryConfig& config, std::string& error);
// The URL with its password hidden, for messages.
std::string redactedDirectoryUrl(const std::string& url);

// A room as the owning process describes it to the directory.
struct DirectoryRoom {
  std::string gameVersion;
  std::string name;
  int players = 0;
  int maxPlayers = 2;
  bool isOpen = true;
  bool isVisible = true;
};

// The answer to a seat request (join random, join by name).
struct Seat {
  enum class Kind {
    Here,         // the room lives in this process; its seat is counted, enter it
    Elsewhere,    // another process holds it: send the player there with the ticket
    None,         // join random: no open room with a free seat
    NoSuchRoom,
    Full,
    Closed,
    Unavailable,  // the directory cannot be reached: decide locally
  };
  Kind kind = Kind::None;
  std::string name;
  std::string address;
  std::string ticket;
};

enum class DirectoryResult { Ok, Refused, Unavailable };

// Cost of the directory as this process sees it.
struct DirectoryStats {
  std::uint64_t roundTrips = 0;
  std::uint64_t joins = 0;          // join random, join by name, create and seat claims answered
  std::uint64_t joinRoundTrips = 0;
  double joinP50Us = 0.0;           // over the joins since start, to the microsecond
  double joinP99Us = 0.0;
  bool available = false;
  // As the server thread saw it: requests answered, and how long each waited for its answer
  // (the queue to the directory's thread and the round trips), and what is queued now.
  std::uint64_t answered = 0;
  double waitP50Us = 0.0;
  double waitP99Us = 0.0;
  std::size_t backlog = 0;
};

class RoomDirectory {
 public:
  explicit RoomDirectory(DirectoryConfig config);
  ~RoomDirectory();
  RoomDirectory(const RoomDirectory&) = delete;
  RoomDirectory& operator=(const RoomDirectory&) = delete;

  // First connection, waited for (up to the command timeout). False when Redis is not there
  // yet; the process serves locally and keeps trying.
  bool connect(std::string& error);
  bool available() const;
  const DirectoryConfig& config() const { return m_config; }

  // Name the room after this process, unless the name is taken by a live process's room.
  DirectoryResult createRoom(const DirectoryRoom& room);
  Seat joinRandom(const std::string& gameVersion);
  Seat joinByName(const std::string& gameVersion, const std::string& name);
  // A redirected player arrives with its ticket: Ok once, for a ticket issued for this room.
  DirectoryResult claimSeat(const std::string& gameVersion, const std::string& name, const std::string& ticket);
  // The room's true state after a join, leave or flag change (seats still reserved for
  // redirected players on their way are added by the directory). Refused: the name is held by
  // another process's room (made there while the directory was away).
  DirectoryResult updateRoom(const DirectoryRoom& room);
  void updateRooms(const std::vector<DirectoryRoom>& rooms);  // pipelined
  void removeRoom(const std::string& gameVersion, const std::string& name);

  // Periodic work, called from the server loop: refresh this process's registration, sweep the
  // rooms of processes that stopped refreshing, and pick up a connection made in the
  // background. Returns true when every room this process holds must be registered again
  // (the directory came back, or this process's registration had lapsed and been swept).
  bool tick(std::chrono::steady_clock::time_point now, int rooms, int players);
  // This process stops: its registration and every room recorded for it leave at once.
  void withdraw();

  DirectoryStats stats() const;  // from the thread that makes the calls

 private:
  struct Impl;
  DirectoryConfig m_config;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace net
