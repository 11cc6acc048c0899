// The lobby directory on Redis (see directory.h; the scripts are in directory_scripts.h).
//
// [SECTION] connection (made on a helper thread after the first)
// [SECTION] calls: EVALSHA with EVAL on a script cache miss, and the cost of each
// [SECTION] operations
// [SECTION] periodic work
#include "net/server/directory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>

#include "engine/log/log.h"
#include "net/server/directory_link.h"
#include "net/server/directory_scripts.h"

namespace net {

using Clock = std::chrono::steady_clock;

namespace {

// Turns lobby operations into Redis scripts run over one blocking connection, and their replies
// into results, seats and statistics. Operations go through Impl::run, except the pipelined
// updateRooms and the DEL in withdraw. A connection that fails in use ends in lost(), which drops
// the context; operations with a result then answer Unavailable without touching the network.
// tick() must be called regularly: it has a helper thread open a new connection, installs it on
// the calling thread, refreshes the registration and tells the caller when to register its rooms
// again. Only the future crosses threads, so Impl has no lock.
const std::string PREFIX = "{putt}:";

// The values index both SCRIPT_TEXT and the loaded shas, so a new script goes before SCRIPT_COUNT
// and at the same position in the table below.
enum Script { CREATE, JOIN_RANDOM, JOIN_BY_NAME, CLAIM, UPDATE, REMOVE, REFRESH, SWEEP, REFRESH_AND_SWEEP, SCRIPT_COUNT };
constexpr std::array<const char*, SCRIPT_COUNT> SCRIPT_TEXT = {
    directory_scripts::CREATE, directory_scripts::JOIN_RANDOM, directory_scripts::JOIN_BY_NAME,
    directory_scripts::CLAIM,  directory_scripts::UPDATE,      directory_scripts::REMOVE,
    directory_scripts::REFRESH, directory_scripts::SWEEP,       directory_scripts::REFRESH_AND_SWEEP};

using Context = DirectoryLink;
struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// Lengths are passed along with the pointers, so arguments may hold spaces, newlines or zero
// bytes. The result is null when the connection failed; an error from Redis itself comes back as a
// reply of type REDIS_REPLY_ERROR.
Reply commandArgv(redisContext* c, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  return Reply(static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
}

// The newline keeps version and name apart: "1" with "2x" and "12" with "x" would otherwise both
// give "12x".
std::string member(const std::string& gameVersion, const std::string& name) { return gameVersion + '\n' + name; }

// A connection with the scripts loaded, or the reason there is none.
struct Opened {
  Context context;
  std::array<std::string, SCRIPT_COUNT> shas;
  std::string error;
};

Opened openConnection(const DirectoryConfig& config) {
  Opened result;
  Context c = DirectoryLink::open(config, result.error);
  if (!c) return result;
  if (!config.password.empty()) {
    Reply r = config.user.empty() ? commandArgv(c.get(), {"AUTH", config.password})
                                  : commandArgv(c.get(), {"AUTH", config.user, config.password});
    if (!r || r->type == REDIS_REPLY_ERROR) {
      result.error = "authentication refused: " + (!r ? std::string(c->errstr) : std::string(r->str, r->len));
      return result;
    }
  }
  // Every script in one round trip, so that even a distant directory is ready at once.
  for (int s = 0; s < SCRIPT_COUNT; ++s) {
    const char* argv[] = {"SCRIPT", "LOAD", SCRIPT_TEXT[static_cast<std::size_t>(s)]};
    const std::size_t lengths[] = {6, 4, std::strlen(argv[2])};
    redisAppendCommandArgv(c.get(), 3, argv, lengths);
  }
  for (int s = 0; s < SCRIPT_COUNT; ++s) {
    void* raw = nullptr;
    if (redisGetReply(c.get(), &raw) != REDIS_OK) {
      result.error = c->errstr;
      return result;
    }
    Reply r(static_cast<redisReply*>(raw));
    if (r->type != REDIS_REPLY_STRING) {
      // An unauthenticated connection to a Redis that wants a password ends here (NOAUTH).
      result.error = r->type == REDIS_REPLY_ERROR ? std::string(r->str, r->len) : "SCRIPT LOAD: unexpected reply";
      return result;
    }
    result.shas[static_cast<std::size_t>(s)].assign(r->str, r->len);
  }
  result.context = std::move(c);
  return result;
}

// Four 32-bit draws at eight hex digits each make 32 characters, and the 33rd byte holds the
// terminator.
std::string newTicket() {
  static thread_local std::random_device device;
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
  return text;
}

std::string flag(bool b) { return b ? "1" : "0"; }

}  // namespace

namespace {

// %XX escapes of a URL's user or password; false on a broken escape.
bool percentDecode(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '%') {
      out += text[k];
      continue;
    }
    if (k + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[k + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[k + 2])))
      return false;
    out += static_cast<char>(std::stoi(text.substr(k + 1, 2), nullptr, 16));
    k += 2;
  }
  return true;
}

}  // namespace

std::string redactedDirectoryUrl(const std::string& url) {
  const auto scheme = url.find("://");
  const auto at = url.rfind('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return url;
  const auto colon = url.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return url;  // a user, no password
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

bool parseDirectoryUrl(const std::string& url, DirectoryConfig& config, std::string& error) {
  const std::string shown = redactedDirectoryUrl(url);
  const bool tls = url.rfind("rediss://", 0) == 0;
  const std::string scheme = tls ? "rediss://" : "redis://";
  if (url.rfind(scheme, 0) != 0) {
    error = "the directory is given as redis://[USER:PASSWORD@]HOST:PORT (or rediss:// for TLS), got \"" + shown + "\"";
    return false;
  }
  std::string rest = url.substr(scheme.size());
  std::string user, password;
  if (const auto at = rest.rfind('@'); at != std::string::npos) {
    const std::string credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const auto colon = credentials.find(':');
    if (colon == std::string::npos || !percentDecode(credentials.substr(0, colon), user) ||
        !percentDecode(credentials.substr(colon + 1), password) || password.empty()) {
      error = "the directory address \"" + shown + "\" has a user but no password (redis://USER:PASSWORD@HOST:PORT)";
      return false;
    }
  }
  const auto colon = rest.rfind(':');
  const std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
  int port = 6379;
  if (colon != std::string::npos) {
    const std::string digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        (port = std::stoi(digits)) < 1 || port > 65535) {
      error = "bad port in the directory address \"" + shown + "\"";
      return false;
    }
  }
  if (host.empty() || host.find_first_of("/@ ") != std::string::npos) {
    error = "bad host in the directory address \"" + shown + "\"";
    return false;
  }
  if (password.empty())
    if (const char* fromEnvironment = std::getenv("PUTT_ROOMS_REDIS_PASSWORD")) password = fromEnvironment;
  config.host = host;
  config.port = static_cast<std::uint16_t>(port);
  config.tls = tls;
  config.user = user;
  config.password = password;
  return true;
}

struct RoomDirectory::Impl {
  explicit Impl(const DirectoryConfig& c) : config(c) {}

  // Refers to RoomDirectory::m_config, which is declared before m_impl and so is built first and
  // destroyed last.
  const DirectoryConfig& config;
  Context context;
  std::array<std::string, SCRIPT_COUNT> shas;
  std::future<Opened> opening;  // a connection being made in the background
  Clock::time_point nextAttempt{};
  Clock::time_point nextRefresh{};
  // Limits the log to one message per outage: lost() or a failed connect() sets it, and tick()
  // clears it once a connection is back.
  bool lossLogged = false;
  bool wasEverUp = false;

  std::uint64_t roundTrips = 0;
  std::uint64_t joinRoundTrips = 0;
  // Join times in whole microseconds (the last bucket holds everything from 20 ms up).
  std::array<std::uint32_t, 20001> joinMicros{};
  std::uint64_t joins = 0;

  std::string where() const { return config.host + ":" + std::to_string(config.port); }

  // Callers pass the context's own errstr; the std::string parameter copies it before reset()
  // frees the context. Raw pointers to the context are dead after this call.
  void lost(const std::string& reason) {
    context.reset();
    nextAttempt = Clock::now() + std::chrono::milliseconds(config.reconnectEveryMs);
    if (lossLogged) return;
    lossLogged = true;
    engine::Log::error("putt-rooms: lost the room directory at " + where() + " (" + reason +
                       "); serving this process's rooms locally until it is back");
  }

  // One script call; null when the directory is unreachable or the script failed.
  Reply run(Script s, const std::vector<std::string>& keys, const std::vector<std::string>& args) {
    if (!context) return nullptr;
    std::vector<std::string> argv{"EVALSHA", shas[static_cast<std::size_t>(s)], std::to_string(keys.size())};
    argv.insert(argv.end(), keys.begin(), keys.end());
    argv.insert(argv.end(), args.begin(), args.end());
    ++roundTrips;
    Reply r = commandArgv(context.get(), argv);
    if (r && r->type == REDIS_REPLY_ERROR && std::string(r->str, r->len).rfind("NOSCRIPT", 0) == 0) {
      // The script cache was emptied (a restart or SCRIPT FLUSH): send the text itself.
      argv[0] = "EVAL";
      // The key count, keys and arguments stay in place, since EVAL takes the same layout. Redis
      // caches the script again, so later EVALSHA calls find it.
      argv[1] = SCRIPT_TEXT[static_cast<std::size_t>(s)];
      ++roundTrips;
      r = commandArgv(context.get(), argv);
    }
    if (!r) {
      lost(context->errstr);
      return nullptr;
    }
    // A script error leaves the connection in place. The caller still gets null and reports
    // Unavailable, so null alone does not mean the directory is lost.
    if (r->type == REDIS_REPLY_ERROR) {
      engine::Log::error("putt-rooms: room directory script failed: " + std::string(r->str, r->len));
      return nullptr;
    }
    return r;
  }

  // Called only for answered requests, refusals included. Round trips are taken as a difference
  // because run() needs two when the script was not cached: going from 40 to 42 adds 2.
  void countJoin(Clock::time_point started, std::uint64_t tripsBefore) {
    joinRoundTrips += roundTrips - tripsBefore;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    ++joinMicros[static_cast<std::size_t>(std::clamp<long long>(us, 0, static_cast<long long>(joinMicros.size()) - 1))];
    ++joins;
  }

  // Registers without sweeping, for a connection just made; the regular refresh in tick() does
  // both in one round trip.
  bool refresh(int rooms, int players) {
    Reply r = run(REFRESH, {PREFIX + "server:" + config.selfAddress, PREFIX + "servers"},
                  {config.selfAddress, std::to_string(rooms), std::to_string(players), std::to_string(config.registrationTtlMs)});
    return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
  }
};

RoomDirectory::RoomDirectory(DirectoryConfig config)
    : m_config(std::move(config)), m_impl(std::make_unique<Impl>(m_config)) {}

// A background attempt cannot be cancelled, so destruction waits for it to end, successful or not.
RoomDirectory::~RoomDirectory() {
  if (m_impl->opening.valid()) m_impl->opening.wait();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] connection

bool RoomDirectory::connect(std::string& error) {
  Opened opened = openConnection(m_config);
  if (!opened.context) {
    error = "cannot reach the room directory at " + m_impl->where() + ": " + opened.error;
    m_impl->lossLogged = true;  // said once, here
    m_impl->nextAttempt = Clock::now() + std::chrono::milliseconds(m_config.reconnectEveryMs);
    return false;
  }
  m_impl->context = std::move(opened.context);
  m_impl->shas = opened.shas;
  m_impl->wasEverUp = true;
  m_impl->refresh(0, 0);
  m_impl->nextRefresh = Clock::now() + std::chrono::milliseconds(m_config.refreshEveryMs);
  return static_cast<bool>(m_impl->context);
}

bool RoomDirectory::available() const { return static_cast<bool>(m_impl->context); }

// ---------------------------------------------------------------------------------------------
// [SECTION] operations

DirectoryResult RoomDirectory::createRoom(const DirectoryRoom& room) {
  const auto started = Clock::now();
  const auto trips = m_impl->roundTrips;
  const std::string m = member(room.gameVersion, room.name);
  Reply r = m_impl->run(CREATE,
                        {PREFIX + "room:" + m, PREFIX + "open:" + room.gameVersion, PREFIX + "rooms-of:" + m_config.selfAddress},
                        {PREFIX, m_config.selfAddress, std::to_string(room.maxPlayers), flag(room.isOpen),
                         flag(room.isVisible), m, room.name});
  if (!r) return DirectoryResult::Unavailable;
  m_impl->countJoin(started, trips);
  return r->type == REDIS_REPLY_INTEGER && r->integer == 1 ? DirectoryResult::Ok : DirectoryResult::Refused;
}

// The script picks the room and receives the ticket in the same call, so the ticket is made before
// it is known whether the player must be redirected. Comparing the returned address with this
// process's own decides between Here and Elsewhere.
Seat RoomDirectory::joinRandom(const std::string& gameVersion) {
  const auto started = Clock::now();
  const auto trips = m_impl->roundTrips;
  Seat seat;
  seat.ticket = newTicket();
  Reply r = m_impl->run(JOIN_RANDOM, {PREFIX + "open:" + gameVersion},
                        {PREFIX, gameVersion, m_config.selfAddress, seat.ticket, std::to_string(m_config.ticketTtlMs)});
  if (!r) {
    seat.kind = Seat::Kind::Unavailable;
    return seat;
  }
  m_impl->countJoin(started, trips);
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) {
    seat.kind = Seat::Kind::None;
    return seat;
  }
  seat.name.assign(r->element[0]->str, r->element[0]->len);
  seat.address.assign(r->element[1]->str, r->element[1]->len);
  seat.kind = seat.address == m_config.selfAddress ? Seat::Kind::Here : Seat::Kind::Elsewhere;
  return seat;
}

Seat RoomDirectory::joinByName(const std::string& gameVersion, const std::string& name) {
  const auto started = Clock::now();
  const auto trips = m_impl->roundTrips;
  const std::string m = member(gameVersion, name);
  Seat seat;
  seat.name = name;
  seat.ticket = newTicket();
  Reply r = m_impl->run(JOIN_BY_NAME, {PREFIX + "room:" + m, PREFIX + "open:" + gameVersion, PREFIX + "tickets:" + m},
                        {PREFIX, m_config.selfAddress, seat.ticket, std::to_string(m_config.ticketTtlMs), name});
  if (!r) {
    seat.kind = Seat::Kind::Unavailable;
    return seat;
  }
  m_impl->countJoin(started, trips);
  // This starting value also stands for a reply of unexpected shape, an unknown status or an "ok"
  // without an address.
  seat.kind = Seat::Kind::NoSuchRoom;
  if (r->type != REDIS_REPLY_ARRAY || r->elements < 1 || r->element[0]->type != REDIS_REPLY_STRING) return seat;
  const std::string status(r->element[0]->str, r->element[0]->len);
  if (status == "ok" && r->elements == 2) {
    seat.address.assign(r->element[1]->str, r->element[1]->len);
    seat.kind = seat.address == m_config.selfAddress ? Seat::Kind::Here : Seat::Kind::Elsewhere;
  } else if (status == "full") {
    seat.kind = Seat::Kind::Full;
  } else if (status == "closed") {
    seat.kind = Seat::Kind::Closed;
  }
  return seat;
}

// Counts as a join of its own, so a redirected player adds one in the process that sent it and
// another in the one that receives it.
DirectoryResult RoomDirectory::claimSeat(const std::string& gameVersion, const std::string& name, const std::string& ticket) {
  const auto started = Clock::now();
  const auto trips = m_impl->roundTrips;
  const std::string m = member(gameVersion, name);
  Reply r = m_impl->run(CLAIM, {PREFIX + "tickets:" + m, PREFIX + "room:" + m}, {ticket});
  if (!r) return DirectoryResult::Unavailable;
  m_impl->countJoin(started, trips);
  return r->type == REDIS_REPLY_INTEGER && r->integer == 1 ? DirectoryResult::Ok : DirectoryResult::Refused;
}

namespace {
// The order of the keys is part of the agreement with the scripts, and updateRooms() writes their
// number as a literal "4": adding a key here means changing it there. removeRoom() uses the same
// keys with its own arguments.
std::vector<std::string> updateKeys(const std::string& self, const DirectoryRoom& room) {
  const std::string m = member(room.gameVersion, room.name);
  return {PREFIX + "room:" + m, PREFIX + "open:" + room.gameVersion, PREFIX + "tickets:" + m, PREFIX + "rooms-of:" + self};
}
std::vector<std::string> updateArgs(const std::string& self, const DirectoryRoom& room) {
  return {PREFIX, self, std::to_string(room.players), std::to_string(room.maxPlayers), flag(room.isOpen),
          flag(room.isVisible), room.name, member(room.gameVersion, room.name)};
}
}  // namespace

DirectoryResult RoomDirectory::updateRoom(const DirectoryRoom& room) {
  Reply r = m_impl->run(UPDATE, updateKeys(m_config.selfAddress, room), updateArgs(m_config.selfAddress, room));
  if (!r) return DirectoryResult::Unavailable;
  return r->type == REDIS_REPLY_INTEGER && r->integer == 1 ? DirectoryResult::Ok : DirectoryResult::Refused;
}

// With 600 rooms and no error replies this takes three round trips, for 256, 256 and 88 rooms.
// Without a connection it returns silently; tick() asks for all rooms again when the directory is
// back.
void RoomDirectory::updateRooms(const std::vector<DirectoryRoom>& rooms) {
  redisContext* c = m_impl->context.get();
  if (c == nullptr || rooms.empty()) return;
  const std::string& sha = m_impl->shas[UPDATE];
  // Sent in batches, all requests of a batch before any reply is read: one round trip each.
  constexpr std::size_t BATCH = 256;
  for (std::size_t first = 0; first < rooms.size() && m_impl->context; first += BATCH) {
    const std::size_t last = std::min(rooms.size(), first + BATCH);
    for (std::size_t k = first; k < last; ++k) {
      std::vector<std::string> argv{"EVALSHA", sha, "4"};
      for (auto& s : updateKeys(m_config.selfAddress, rooms[k])) argv.push_back(std::move(s));
      for (auto& s : updateArgs(m_config.selfAddress, rooms[k])) argv.push_back(std::move(s));
      std::vector<const char*> pointers;
      std::vector<std::size_t> lengths;
      for (const auto& a : argv) {
        pointers.push_back(a.data());
        lengths.push_back(a.size());
      }
      // hiredis copies the formatted command into its output buffer, so argv may go out of scope
      // before anything is sent.
      redisAppendCommandArgv(c, static_cast<int>(pointers.size()), pointers.data(), lengths.data());
    }
    ++m_impl->roundTrips;
    for (std::size_t k = first; k < last; ++k) {
      void* raw = nullptr;
      if (redisGetReply(c, &raw) != REDIS_OK) {
        // lost() frees the connection that c points to, so the loop must not go on.
        m_impl->lost(c->errstr);
        return;
      }
      Reply r(static_cast<redisReply*>(raw));
      if (r->type == REDIS_REPLY_ERROR) {
        // NOSCRIPT and the like: this room again, one by one.
        updateRoom(rooms[k]);
        if (!m_impl->context) return;
      } else if (r->type == REDIS_REPLY_INTEGER && r->integer == 0) {
        engine::Log::error("putt-rooms: room \"" + rooms[k].name +
                           "\" was also made by another process while the directory was away; it stays out of the directory");
      }
    }
  }
}

void RoomDirectory::removeRoom(const std::string& gameVersion, const std::string& name) {
  // Only version and name matter here, as they form the keys; the other values are fillers and are
  // not sent.
  const DirectoryRoom room{gameVersion, name, 0, 0, false, false};
  m_impl->run(REMOVE, updateKeys(m_config.selfAddress, room), {m_config.selfAddress, name, member(gameVersion, name)});
}

// ---------------------------------------------------------------------------------------------
// [SECTION] periodic work

bool RoomDirectory::tick(Clock::time_point now, int rooms, int players) {
  Impl& d = *m_impl;
  if (!d.context) {
    if (!d.opening.valid()) {
      if (now < d.nextAttempt) return false;
      d.opening = std::async(std::launch::async, [config = m_config] { return openConnection(config); });
      return false;
    }
    if (d.opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    Opened opened = d.opening.get();
    if (!opened.context) {
      d.nextAttempt = now + std::chrono::milliseconds(m_config.reconnectEveryMs);
      return false;
    }
    d.context = std::move(opened.context);
    d.shas = opened.shas;
    d.lossLogged = false;
    engine::Log::info("putt-rooms: room directory at " + d.where() + " is " + (d.wasEverUp ? "back" : "reachable") +
                      "; registering the " + std::to_string(rooms) + " rooms of this process");
    d.wasEverUp = true;
    d.refresh(rooms, players);
    d.nextRefresh = now + std::chrono::milliseconds(m_config.refreshEveryMs);
    return static_cast<bool>(d.context);
  }
  if (now < d.nextRefresh) return false;
  d.nextRefresh = now + std::chrono::milliseconds(m_config.refreshEveryMs);
  Reply r = d.run(REFRESH_AND_SWEEP, {PREFIX + "server:" + m_config.selfAddress, PREFIX + "servers"},
                  {m_config.selfAddress, std::to_string(rooms), std::to_string(players),
                   std::to_string(m_config.registrationTtlMs), PREFIX});
  if (!r || !d.context) return false;
  const bool wasAlive = r->type == REDIS_REPLY_INTEGER && r->integer == 1;
  if (!wasAlive) {
    engine::Log::error("putt-rooms: this process's directory registration had lapsed; registering its " +
                       std::to_string(rooms) + " rooms again");
    return true;
  }
  return false;
}

// The key is deleted first so that this process counts as gone and the sweep takes its rooms at
// once, not after registrationTtlMs. Without a connection nothing is sent and the registration
// runs out by itself.
void RoomDirectory::withdraw() {
  if (!m_impl->context) return;
  ++m_impl->roundTrips;
  commandArgv(m_impl->context.get(), {"DEL", PREFIX + "server:" + m_config.selfAddress});
  m_impl->run(SWEEP, {PREFIX + "servers"}, {PREFIX});
}

DirectoryStats RoomDirectory::stats() const {
  DirectoryStats s;
  s.roundTrips = m_impl->roundTrips;
  s.joins = m_impl->joins;
  s.joinRoundTrips = m_impl->joinRoundTrips;
  s.available = available();
  const auto percentile = [&](double q) {
    // Zero-based rank of the wanted join: for 100 joins, 0.99 gives 98.01, cut to 98, so the walk
    // stops in the bucket that holds the 99th smallest time.
    const auto wanted = static_cast<std::uint64_t>(q * static_cast<double>(s.joins - 1));
    std::uint64_t seen = 0;
    for (std::size_t us = 0; us < m_impl->joinMicros.size(); ++us) {
      seen += m_impl->joinMicros[us];
      if (seen > wanted) return static_cast<double>(us);
    }
    return static_cast<double>(m_impl->joinMicros.size() - 1);
  };
  // With no joins, joins - 1 would wrap around to a huge number, so the percentiles stay 0.
  if (s.joins > 0) {
    s.joinP50Us = percentile(0.50);
    s.joinP99Us = percentile(0.99);
  }
  return s;
}

}  // namespace net
