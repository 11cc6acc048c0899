// Rooms over several processes sharing a lobby directory in Redis: the directory's seat and
// name rules (in this process, against the test's own redis-server), and real putt-rooms
// processes with many clients, one of them killed, and the directory itself stopped and
// started again.
#include <atomic>
#include <random>
#include <set>

#include "directory_support.h"
#include "net/client/client.h"
#include "net/server/directory.h"
#include "net/server/directory_worker.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// The test's own redis-server

// Tests run in parallel, each with a redis-server of its own on a port found free: one whose
// port is already answered by another test's server must not take that server for its own.
TEST(TestRedisServer, APortAnsweredByAnotherRedisServerIsGivenUpForOneOfItsOwn) {
  // The second server is asked for the port the first already holds. Its launch fails, either
  // because its process exits or because the pid answering on the port is the first one's, and the
  // constructor then tries again on a newly picked port.
  nettest::RedisServer first;
  nettest::RedisServer second(first.port());
  EXPECT_NE(second.port(), first.port());
  // The pid reported over the connection is compared with that of the child started here, since an
  // answer on the port alone would not show whose server it is.
  EXPECT_EQ(nettest::RedisView(second.port()).serverPid(), second.pid());
  EXPECT_EQ(nettest::RedisView(first.port()).serverPid(), first.pid());
}

// ---------------------------------------------------------------------------------------------
// The directory's rules, through RoomDirectory itself

class DirectoryRules : public ::testing::Test {
 protected:
  // Makes a directory that acts as one putt-rooms process: several of them with different `self`
  // addresses share m_redis, each over its own connection. The refresh period is a third of the
  // registration's life, but at least 50 ms: 3000 gives 1000 and 400 gives 133, so a registration
  // is renewed a few times before it would lapse. A failed connect is recorded as a test failure,
  // yet the object is still returned.
  std::unique_ptr<net::RoomDirectory> process(const std::string& self, int ticketTtlMs = 10000, int ttlMs = 3000) {
    net::DirectoryConfig config;
    std::string error;
    EXPECT_TRUE(net::parseDirectoryUrl(m_redis.url(), config, error)) << error;
    config.selfAddress = self;
    config.ticketTtlMs = ticketTtlMs;
    config.registrationTtlMs = ttlMs;
    config.refreshEveryMs = std::max(50, ttlMs / 3);
    auto d = std::make_unique<net::RoomDirectory>(config);
    EXPECT_TRUE(d->connect(error)) << error;
    return d;
  }
  // With the defaults the room has one player and two seats, so exactly one more can be reserved
  // before it is full.
  static net::DirectoryRoom room(const std::string& name, int players = 1, int max = 2, bool open = true,
                                 bool visible = true) {
    return {"v1.0", name, players, max, open, visible};
  }

  // The fixture is built anew for each test, so each starts with an empty directory and names such
  // as "r" can be used again. The directories made by process() are locals of the test and go
  // before this server does.
  nettest::RedisServer m_redis;
};

TEST(DirectoryUrl, OnlyRedisUrlsWithAHostAndAValidPortAreTaken) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"redis://10.0.0.5:7000", true, "10.0.0.5", 7000}, {"redis://localhost", true, "localhost", 6379},
      {"http://x:1", false, "", 0},                      {"redis://:6379", false, "", 0},
      {"redis://h:0", false, "", 0},                     {"redis://h:70000", false, "", 0},
      {"redis://h:12ab", false, "", 0},                  {"redis://user@h:1", false, "", 0},
      {"redis://:s%40cret@h:1", true, "h", 1},           {"redis://putt:pw@h", true, "h", 6379},
      {"rediss://h:6380", true, "h", 6380},             {"rediss://putt:pw@h", true, "h", 6379},
      {"rediss:/h:1", false, "", 0},
  };
  for (const Case& c : cases) {
    net::DirectoryConfig config;
    std::string error;
    EXPECT_EQ(net::parseDirectoryUrl(c.url, config, error), c.ok) << c.url;
    if (c.ok) {
      EXPECT_EQ(config.host, c.host) << c.url;
      EXPECT_EQ(config.port, c.port) << c.url;
      EXPECT_EQ(config.tls, std::string(c.url).rfind("rediss://", 0) == 0) << c.url;
    } else {
      EXPECT_NE(error.find(c.url), std::string::npos) << "the error names the address: " << error;
    }
  }
  net::DirectoryConfig config;
  std::string error;
  ASSERT_TRUE(net::parseDirectoryUrl("redis://:s%40cret@h:1", config, error));
  EXPECT_EQ(config.user, "");
  EXPECT_EQ(config.password, "s@cret");
  ASSERT_TRUE(net::parseDirectoryUrl("redis://putt:pw@h", config, error));
  EXPECT_EQ(config.user, "putt");
  EXPECT_EQ(config.password, "pw");
  // A refused address with a password names the address, never the password.
  EXPECT_FALSE(net::parseDirectoryUrl("redis://putt:hunter2@h:99999", config, error));
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  EXPECT_NE(error.find("redis://putt:***@h:99999"), std::string::npos) << error;
}

// A directory reached over TLS: only a Redis whose certificate an authority the process trusts
// signed for the host the URL names is talked to (someone in the middle with a certificate of
// their own is refused before the password goes out); over TLS everything works as in the
// clear, Redis going away and coming back included.
TEST(DirectoryTls, OnlyARedisWhoseCertificateIsTrustedAndNamesItsHostIsReached) {
  nettest::TestCertificates certificates;
  ASSERT_TRUE(certificates.made());
  nettest::RedisServer redis(0, "s3cret!", &certificates);
  const std::string tlsPort = std::to_string(redis.tlsPort());
  const std::string plainPort = std::to_string(redis.port());
  const struct {
    std::string url;
    std::string caFile;
    const char* errorHas;  // nullptr: reaches the directory
  } cases[] = {
      {"rediss://:s3cret%21@127.0.0.1:" + tlsPort, certificates.file("ca.pem"), nullptr},
      {"rediss://:s3cret%21@localhost:" + tlsPort, certificates.file("ca.pem"), nullptr},
      {"rediss://:s3cret%21@127.0.0.1:" + tlsPort, certificates.file("other.pem"), "not who it should be"},
      {"rediss://:s3cret%21@127.0.0.1:" + tlsPort, "", "not who it should be"},  // the system's authorities
      {"rediss://:s3cret%21@127.0.0.2:" + tlsPort, certificates.file("ca.pem"), "not who it should be"},
      {"rediss://:s3cret%21@127.0.0.1:" + plainPort, certificates.file("ca.pem"), "TLS handshake"},
      {"rediss://:s3cret%21@127.0.0.1:" + tlsPort, certificates.file("no-such.pem"), "no-such.pem"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " trusting " + (c.caFile.empty() ? "the system" : c.caFile));
    net::DirectoryConfig config;
    std::string error;
    ASSERT_TRUE(net::parseDirectoryUrl(c.url, config, error)) << error;
    config.tlsCaFile = c.caFile;
    config.selfAddress = "10.0.0.1:" + std::to_string(++n);
    net::RoomDirectory directory(config);
    const bool reached = directory.connect(error);
    EXPECT_EQ(reached, c.errorHas == nullptr) << error;
    if (c.errorHas != nullptr) {
      EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
      EXPECT_EQ(error.find("s3cret"), std::string::npos) << "the password is never shown: " << error;
      continue;
    }
    const std::string name = "Ann " + std::to_string(n);
    EXPECT_EQ(directory.createRoom({"v1.0", name, 1, 2, true, true}), net::DirectoryResult::Ok);
    nettest::RedisView view(redis.port(), "s3cret!");
    EXPECT_EQ(view.rooms().count("v1.0\n" + name), 1u) << "the room did not reach Redis over TLS";
  }

  // Redis goes away and comes back: calls answer at once meanwhile, and the link is made again.
  net::DirectoryConfig config;
  std::string error;
  ASSERT_TRUE(net::parseDirectoryUrl("rediss://:s3cret%21@127.0.0.1:" + tlsPort, config, error));
  config.tlsCaFile = certificates.file("ca.pem");
  config.selfAddress = "10.0.0.2:1";
  net::RoomDirectory directory(config);
  ASSERT_TRUE(directory.connect(error)) << error;
  redis.stop();
  EXPECT_EQ(directory.createRoom({"v1.0", "Bob", 1, 2, true, true}), net::DirectoryResult::Unavailable);
  redis.start();
  bool back = false;
  for (const auto until = Clock::now() + 5s; Clock::now() < until && !back; std::this_thread::sleep_for(20ms))
    back = directory.tick(Clock::now(), 0, 0);
  EXPECT_TRUE(back) << "the TLS link was not made again";
  EXPECT_EQ(directory.createRoom({"v1.0", "Bob", 1, 2, true, true}), net::DirectoryResult::Ok);
}

TEST(DirectoryTls, ARedisThatAsksForACertificateTakesOnlyOneItsAuthoritySigned) {
  nettest::TestCertificates certificates;
  ASSERT_TRUE(certificates.made());
  nettest::RedisServer redis(0, {}, &certificates, true);
  const struct {
    std::string cert, key;
    bool reaches;
  } cases[] = {
      {certificates.file("client.pem"), certificates.file("client.key"), true},
      {"", "", false},
      {certificates.file("other.pem"), certificates.file("other.key"), false},  // someone else's authority
      {certificates.file("client.pem"), "", false},                             // no key
      {certificates.file("client.pem"), certificates.file("other.key"), false}, // not its key
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("certificate \"" + c.cert + "\" key \"" + c.key + "\"");
    net::DirectoryConfig config;
    std::string error;
    ASSERT_TRUE(net::parseDirectoryUrl("rediss://127.0.0.1:" + std::to_string(redis.tlsPort()), config, error));
    config.tlsCaFile = certificates.file("ca.pem");
    config.tlsCertFile = c.cert;
    config.tlsKeyFile = c.key;
    config.selfAddress = "10.0.0.3:" + std::to_string(++n);
    net::RoomDirectory directory(config);
    EXPECT_EQ(directory.connect(error), c.reaches) << error;
    if (c.reaches) {
      EXPECT_EQ(directory.createRoom({"v1.0", "Cy", 1, 2, true, true}), net::DirectoryResult::Ok);
    }
  }
}

TEST_F(DirectoryRules, EntriesNoProcessWroteAreSkippedAndRemovedAndTheGoodRoomIsStillFound) {
  auto a = process("10.0.0.1:1");
  auto b = process("10.0.0.2:1");
  ASSERT_EQ(a->createRoom(room("good")), net::DirectoryResult::Ok);
  nettest::RedisView view(m_redis.port());
  const std::string P = "{putt}:";
  // Older than the good room, so that join random meets each first.
  const struct {
    const char* name;
    std::vector<std::string> fields;
  } bad[] = {
      {"dead", {"addr", "10.9.9.9:1", "seats", "1", "max", "2", "open", "1", "visible", "1"}},
      {"abc", {"addr", "10.0.0.1:1", "seats", "abc", "max", "2", "open", "1", "visible", "1"}},
      {"huge", {"addr", std::string(100000, 'h') + ":1", "seats", "1", "max", "2", "open", "1", "visible", "1"}},
      {"broadcast", {"addr", "255.255.255.255:5055", "seats", "1", "max", "2", "open", "1", "visible", "1"}},
      {"flags", {"addr", "10.0.0.1:1", "seats", "1", "max", "2", "open", "yes", "visible", "1"}},
  };
  int score = 0;
  for (const auto& entry : bad) {
    std::vector<std::string> hset{"HSET", P + "room:v1.0\n" + entry.name};
    hset.insert(hset.end(), entry.fields.begin(), entry.fields.end());
    view.command(hset);
    view.command({"ZADD", P + "open:v1.0", std::to_string(score++), entry.name});
  }
  // A registration that never expires was not written by a process.
  view.command({"HSET", P + "server:10.9.9.9:1", "rooms", "1", "players", "1"});
  view.command({"HSET", P + "server:255.255.255.255:5055", "rooms", "1", "players", "1"});
  view.command({"PEXPIRE", P + "server:255.255.255.255:5055", "60000"});

  const net::Seat seat = b->joinRandom("v1.0");
  EXPECT_EQ(seat.kind, net::Seat::Kind::Elsewhere);
  EXPECT_EQ(seat.name, "good");
  EXPECT_EQ(seat.address, "10.0.0.1:1");
  EXPECT_EQ(view.command({"ZCARD", P + "open:v1.0"}), "0") << "every entry looked at left the open set";
  for (const char* gone : {"abc", "huge", "broadcast", "flags"})
    EXPECT_EQ(view.command({"EXISTS", P + "room:v1.0\n" + gone}), "0") << gone << " is still there";
  EXPECT_EQ(view.command({"EXISTS", P + "server:10.9.9.9:1"}), "0") << "the registration without expiry";
  // By name too: a bad entry is no room, and goes.
  view.command({"HSET", P + "room:v1.0\nnamed", "addr", "10.0.0.1:1", "seats", "abc", "max", "2", "open", "1", "visible", "1"});
  EXPECT_EQ(b->joinByName("v1.0", "named").kind, net::Seat::Kind::NoSuchRoom);
  EXPECT_EQ(view.command({"EXISTS", P + "room:v1.0\nnamed"}), "0");
  // A bad creation time does not break the owner's update.
  view.command({"HSET", P + "room:v1.0\ngood", "created", "soon"});
  EXPECT_EQ(a->updateRoom(room("good")), net::DirectoryResult::Ok);
}

TEST_F(DirectoryRules, ThousandsOfStaleEntriesAreClearedAFewThousandAtATimeUntilPlayersMeet) {
  auto a = process("10.0.0.1:1", 10000, 600);
  auto b = process("10.0.0.2:1", 10000, 600);
  nettest::RedisView view(m_redis.port());
  const std::string P = "{putt}:";
  std::vector<std::string> zadd{"ZADD", P + "open:v1.0"};
  for (int k = 0; k < 20000; ++k) {
    zadd.push_back(std::to_string(k));
    zadd.push_back("stale" + std::to_string(k));
  }
  view.command(zadd);
  ASSERT_EQ(a->createRoom(room("fresh")), net::DirectoryResult::Ok);
  // Each call looks at a bounded number of entries, but the entries go for good: joins (and
  // the processes' sweeps) get through them and find the room.
  net::Seat seat;
  int calls = 0;
  const auto until = Clock::now() + 10s;
  while (Clock::now() < until) {
    ++calls;
    seat = b->joinRandom("v1.0");
    if (seat.kind != net::Seat::Kind::None) break;
    a->tick(Clock::now(), 1, 1);
    b->tick(Clock::now(), 0, 0);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(seat.kind, net::Seat::Kind::Elsewhere) << "after " << calls << " calls";
  EXPECT_EQ(seat.name, "fresh");
  EXPECT_GT(calls, 1) << "one call looked at all 20000 entries";
  EXPECT_EQ(view.command({"ZCARD", P + "open:v1.0"}), "0");
}

TEST(DirectoryAuth, AProcessLogsInWithTheUrlsPasswordAndAWrongOneIsToldPlainly) {
  nettest::RedisServer redis(0, "s3cret!");
  const struct {
    std::string url;
    bool reaches;
  } cases[] = {{"redis://:s3cret%21@127.0.0.1:" + std::to_string(redis.port()), true},
               {"redis://default:s3cret%21@127.0.0.1:" + std::to_string(redis.port()), true},
               {"redis://:wrong@127.0.0.1:" + std::to_string(redis.port()), false},
               {"redis://127.0.0.1:" + std::to_string(redis.port()), false}};
  for (const auto& c : cases) {
    net::DirectoryConfig config;
    std::string error;
    ASSERT_TRUE(net::parseDirectoryUrl(c.url, config, error)) << error;
    config.selfAddress = "10.0.0.1:1";
    net::RoomDirectory directory(config);
    EXPECT_EQ(directory.connect(error), c.reaches) << c.url << ": " << error;
    if (c.reaches) {
      EXPECT_EQ(directory.createRoom({"v1.0", "Ann", 1, 2, true, true}), net::DirectoryResult::Ok);
    } else {
      EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
      EXPECT_EQ(error.find("wrong"), std::string::npos) << "the password is never shown: " << error;
    }
  }
}

TEST_F(DirectoryRules, ANameIsTakenOncePerGameVersionAcrossProcesses) {
  auto a = process("10.0.0.1:1");
  auto b = process("10.0.0.2:1");
  EXPECT_EQ(a->createRoom(room("Ann")), net::DirectoryResult::Ok);
  EXPECT_EQ(b->createRoom(room("Ann")), net::DirectoryResult::Refused);
  // Creating a name again succeeds for the process that holds it, where another process is
  // refused. A process that lost track of its entry can therefore take it over without waiting for
  // it to lapse.
  EXPECT_EQ(a->createRoom(room("Ann")), net::DirectoryResult::Ok) << "its own stale entry does not block a process";
  // The same name under another game version is a different room, so b may have it while a still
  // holds "Ann" of v1.0.
  net::DirectoryRoom other = room("Ann");
  other.gameVersion = "v2.0";
  EXPECT_EQ(b->createRoom(other), net::DirectoryResult::Ok);
  // The removal takes away the v1.0 entry alone, and the name is then free for b, which was
  // refused it above.
  a->removeRoom("v1.0", "Ann");
  EXPECT_EQ(b->createRoom(room("Ann")), net::DirectoryResult::Ok);
}

// Visibility and openness act differently: a hidden room is skipped by joinRandom but can be
// joined by name, while a closed one is refused either way. A successful join reserves a seat at
// once, before the player has arrived, so the counts below move with each join.
TEST_F(DirectoryRules, SeatsAreCountedAndOnlyOpenVisibleRoomsAreFoundAtRandom) {
  auto a = process("10.0.0.1:1");
  auto b = process("10.0.0.2:1");
  ASSERT_EQ(a->createRoom(room("hidden", 1, 2, true, false)), net::DirectoryResult::Ok);
  ASSERT_EQ(a->createRoom(room("closed", 1, 2, false, true)), net::DirectoryResult::Ok);
  EXPECT_EQ(b->joinRandom("v1.0").kind, net::Seat::Kind::None);
  EXPECT_EQ(b->joinByName("v1.0", "closed").kind, net::Seat::Kind::Closed);
  EXPECT_EQ(b->joinByName("v1.0", "nowhere").kind, net::Seat::Kind::NoSuchRoom);

  // "hidden" has 1 of 2 seats taken. This join reserves the second, and the address and ticket
  // tell the player where to go and what to show there. The next join by name finds 2 of 2.
  const net::Seat byName = b->joinByName("v1.0", "hidden");
  EXPECT_EQ(byName.kind, net::Seat::Kind::Elsewhere);
  EXPECT_EQ(byName.address, "10.0.0.1:1");
  EXPECT_FALSE(byName.ticket.empty());
  EXPECT_EQ(b->joinByName("v1.0", "hidden").kind, net::Seat::Kind::Full) << "the reserved seat counts";

  // The third room is the first one that is both open and visible, so the random joins can land
  // nowhere else. It goes from 1 of 3 to 2 with b's join and to 3 with a's.
  ASSERT_EQ(a->createRoom(room("open", 1, 3)), net::DirectoryResult::Ok);
  const net::Seat first = b->joinRandom("v1.0");
  EXPECT_EQ(first.kind, net::Seat::Kind::Elsewhere);
  EXPECT_EQ(first.name, "open");
  // The kind depends on who asks: a owns "open", so the same reservation that was Elsewhere for b
  // is Here for a.
  const net::Seat second = a->joinRandom("v1.0");
  EXPECT_EQ(second.kind, net::Seat::Kind::Here) << "a seat in the asking process's own room";
  EXPECT_EQ(b->joinRandom("v1.0").kind, net::Seat::Kind::None) << "3 of 3 seats taken";
  EXPECT_EQ(b->joinRandom("v2.0").kind, net::Seat::Kind::None);
}

// The room has one free seat and eight directories ask for it at about the same moment. Finding
// the room and taking its seat must be one indivisible step in the shared directory; if two racers
// could both read 1 of 2 before either wrote, won would exceed 1.
TEST_F(DirectoryRules, ManyProcessesRacingForTheLastSeatGetItOnce) {
  auto owner = process("10.0.0.1:1");
  ASSERT_EQ(owner->createRoom(room("last")), net::DirectoryResult::Ok);
  std::vector<std::unique_ptr<net::RoomDirectory>> racers;
  for (int k = 0; k < 8; ++k) racers.push_back(process("10.0.1." + std::to_string(k) + ":1"));
  std::atomic<int> ready{0}, won{0}, none{0};
  std::vector<std::thread> threads;
  for (auto& r : racers) {
    // Each thread gets its own directory, copied as a pointer when the thread is made, so no
    // connection is shared between threads.
    threads.emplace_back([&, d = r.get()] {
      // The threads count themselves in and spin until all eight are there. Without this the first
      // could finish before the last was started, and there would be no race.
      ++ready;
      while (ready < 8) std::this_thread::yield();
      const auto kind = d->joinRandom("v1.0").kind;
      (kind == net::Seat::Kind::Elsewhere ? won : none)++;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(won, 1);
  EXPECT_EQ(none, 7);
}

// Tickets last 300 ms here instead of 10 s, so that one can expire within the test. The steps
// before the sleep must be done within that time, or a seat would come free too early.
TEST_F(DirectoryRules, ATicketTakesItsSeatOnceAndAnExpiredOneGivesItBack) {
  auto a = process("10.0.0.1:1", 300);
  auto b = process("10.0.0.2:1", 300);
  ASSERT_EQ(a->createRoom(room("r", 1, 3)), net::DirectoryResult::Ok);
  // The room goes from 1 of 3 to 2 with this reservation.
  const net::Seat seat = b->joinByName("v1.0", "r");
  ASSERT_EQ(seat.kind, net::Seat::Kind::Elsewhere);
  // A refused claim must not use the ticket up: after the wrong room and the made-up ticket, the
  // real one is still accepted. Claiming turns the reservation into a taken seat and does not add
  // another, so one seat of three is still free afterwards.
  EXPECT_EQ(a->claimSeat("v1.0", "other", seat.ticket), net::DirectoryResult::Refused) << "a ticket is for its room";
  EXPECT_EQ(a->claimSeat("v1.0", "r", "forged"), net::DirectoryResult::Refused);
  EXPECT_EQ(a->claimSeat("v1.0", "r", seat.ticket), net::DirectoryResult::Ok);
  EXPECT_EQ(a->claimSeat("v1.0", "r", seat.ticket), net::DirectoryResult::Refused) << "once";

  // The third seat is reserved and never claimed: once the ticket expires the seat is free.
  ASSERT_EQ(b->joinByName("v1.0", "r").kind, net::Seat::Kind::Elsewhere);
  // The third seat is held by a ticket nobody claims, so the room counts as full while that ticket
  // lives.
  EXPECT_EQ(b->joinByName("v1.0", "r").kind, net::Seat::Kind::Full);
  // 400 ms is past the ticket's 300 ms. The seat comes back without any call from the owner or
  // from the player who let it go.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(b->joinByName("v1.0", "r").kind, net::Seat::Kind::Elsewhere);
}

// A room's owner overrides the directory's own count. The room goes from 1 of 2 to 2 with the Here
// seat, and b finds nothing; the owner then writes 1 again, and b gets the seat.
TEST_F(DirectoryRules, TheTrueCountFromTheOwnerReopensARoomAndAClashStaysOut) {
  auto a = process("10.0.0.1:1");
  auto b = process("10.0.0.2:1");
  ASSERT_EQ(a->createRoom(room("r", 1, 2)), net::DirectoryResult::Ok);
  ASSERT_EQ(a->joinRandom("v1.0").kind, net::Seat::Kind::Here);
  EXPECT_EQ(b->joinRandom("v1.0").kind, net::Seat::Kind::None);
  EXPECT_EQ(a->updateRoom(room("r", 1, 2)), net::DirectoryResult::Ok);  // one left
  EXPECT_EQ(b->joinRandom("v1.0").name, "r");
  // b made "r" too while the directory was away: its registration is refused, a's stands.
  EXPECT_EQ(b->updateRoom(room("r", 1, 2)), net::DirectoryResult::Refused);
  // The key is the game version, a line break and the name. Should the room be missing, the lookup
  // yields an empty string and the comparison fails.
  EXPECT_EQ(nettest::RedisView(m_redis.port()).rooms()["v1.0\nr"], "10.0.0.1:1");
}

// Registrations last 400 ms here, renewed about every 133 ms by tick. Just `alive` is ticked, so
// the registration of `dying` lapses and its two rooms must go, while the room of `alive` must
// survive the same sweep.
TEST_F(DirectoryRules, AProcessThatStopsRefreshingLosesItsRoomsToTheOthersSweep) {
  auto alive = process("10.0.0.1:1", 10000, 400);
  auto dying = process("10.0.0.2:1", 10000, 400);
  ASSERT_EQ(alive->createRoom(room("kept")), net::DirectoryResult::Ok);
  ASSERT_EQ(dying->createRoom(room("gone")), net::DirectoryResult::Ok);
  ASSERT_EQ(dying->createRoom(room("gone too")), net::DirectoryResult::Ok);
  dying.reset();  // no withdrawal: as after a crash
  nettest::RedisView view(m_redis.port());
  const auto until = Clock::now() + 3s;
  // Three rooms are listed at the start, and the loop ends early once one is left. Which one it is
  // gets checked afterwards.
  while (Clock::now() < until && view.rooms().size() > 1) {
    alive->tick(Clock::now(), 1, 1);
    std::this_thread::sleep_for(20ms);
  }
  const auto rooms = view.rooms();
  EXPECT_EQ(rooms.count("v1.0\ngone"), 0u);
  EXPECT_EQ(rooms.count("v1.0\ngone too"), 0u);
  EXPECT_EQ(rooms.count("v1.0\nkept"), 1u);
  // The name was held by the lost process; had its entry stayed in any form, this would be
  // Refused.
  EXPECT_EQ(alive->createRoom(room("gone")), net::DirectoryResult::Ok) << "the name is free again";
}

// While Redis is away the calls must return Unavailable and not block, because their caller has
// players to serve. Once it is back, tick returns true to say that the directory has lost what
// this process wrote and its rooms must be registered again.
TEST_F(DirectoryRules, WithRedisGoneCallsAnswerAtOnceAndTheReturnIsReported) {
  auto a = process("10.0.0.1:1");
  ASSERT_TRUE(a->available());
  m_redis.stop();
  // The limit of one second covers both calls together, the one that discovers the loss and the
  // one after it.
  const auto started = Clock::now();
  EXPECT_EQ(a->joinRandom("v1.0").kind, net::Seat::Kind::Unavailable);
  EXPECT_EQ(a->createRoom(room("x")), net::DirectoryResult::Unavailable);
  EXPECT_FALSE(a->available());
  EXPECT_LT(Clock::now() - started, 1s);
  // The server returns on the same port, which the directory's config still names, and it returns
  // empty.
  m_redis.start();
  bool registerAgain = false;
  const auto until = Clock::now() + 5s;
  while (Clock::now() < until && !registerAgain) {
    // Reconnecting is tick's work: the loop makes no other call to the directory, and tick must
    // report the return by itself.
    registerAgain = a->tick(Clock::now(), 0, 0);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(registerAgain);
  EXPECT_TRUE(a->available());
  EXPECT_EQ(a->createRoom(room("x")), net::DirectoryResult::Ok) << "scripts loaded again on the new server";
}

// The directory's own thread: a room's state posted before the server ran an answer that gave
// a seat in it must not give that seat away again; one posted after counts it only once.
TEST_F(DirectoryRules, AStateWrittenBeforeASeatsAnswerWasRunKeepsTheSeat) {
  // A second process looks at the same directory from outside; what joinRandom gives it shows how
  // many seats the directory thinks are taken.
  auto other = process("10.0.0.2:1");
  std::atomic<int> wakes{0};
  net::DirectoryWorker worker(process("10.0.0.1:1"), [&] { ++wakes; }, [] {});
  // An empty backlog means that the last job has been taken from the queue, not that it has
  // finished, hence the short sleep after the loop.
  const auto drain = [&] {
    const auto until = Clock::now() + 5s;
    while (worker.backlog() > 0 && Clock::now() < until) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // the job taken last may still be running
  };
  bool answered = false;
  // Creates the room with 1 of 2 seats taken. The empty Done means there is no answer to run, so
  // this job does not add to the count that runAnswers returns later.
  worker.post([&](net::RoomDirectory& d) {
    EXPECT_EQ(d.createRoom(room("r", 1, 2)), net::DirectoryResult::Ok);
    return net::DirectoryWorker::Done{};
  });
  // Reserves the second seat and hands back an answer together with the room's key. The key lets
  // the worker know that a seat in "r" is on its way until that answer has run.
  worker.post([&](net::RoomDirectory& d) {
    const net::Seat seat = d.joinRandom("v1.0");
    EXPECT_EQ(seat.kind, net::Seat::Kind::Here);
    return net::DirectoryWorker::Done{[&] { answered = true; }, "v1.0\nr"};
  });
  drain();
  ASSERT_GT(wakes, 0) << "the worker wakes the server for the answer";
  ASSERT_FALSE(answered) << "answers run only on the server's call";

  // The server still sees one player in "r": it has not run the answer yet.
  worker.update({room("r", 1, 2)});
  // The update says one player, but the directory must stay at 2 of 2. Written as it stands, it
  // would free the reserved seat and `other` would be given it too.
  drain();
  EXPECT_EQ(other->joinRandom("v1.0").kind, net::Seat::Kind::None) << "the seat on its way stays taken";

  // One answer is run, that of the join. From here on the state the server posts is taken as
  // including the seat.
  EXPECT_EQ(worker.runAnswers(), 1u);
  EXPECT_TRUE(answered);
  // The same update as before now has the opposite effect: with no answer outstanding, 1 of 2 is
  // the true count and `other` gets the free seat.
  worker.update({room("r", 1, 2)});  // now one player really left
  drain();
  const net::Seat seat = other->joinRandom("v1.0");
  EXPECT_EQ(seat.kind, net::Seat::Kind::Elsewhere);
  EXPECT_EQ(seat.name, "r");
}

// ---------------------------------------------------------------------------------------------
// Real processes and many clients

// A client that behaves like the game's lobby: join random, else create a room named after
// itself (with "-2", "-3", ... on a clash). One left waiting alone for a while leaves and tries
// again, as a player tired of waiting would, so that two lone players anywhere meet.
struct Player : net::ClientListener {
  // The listener is added before connect, so that onConnected, which starts the whole chain of
  // joining and creating, cannot be missed.
  explicit Player(std::string nick, std::string home, std::uint32_t seed) : nickname(std::move(nick)), rng(seed) {
    client.addListener(this);
    client.setNickname(nickname);
    client.connect(home, "v1.0");
    homeAddress = home;
  }
  // The client is a member and still alive in this body, so the listener can be taken off before
  // either is destroyed.
  ~Player() override { client.removeListener(this); }

  void onConnected() override { client.joinRandomRoom(); }
  void onJoinRandomFailed(std::int16_t, const std::string&) override { create(); }
  // Any failure leads to another try under the next name, but just a taken name counts as a clash.
  void onCreateRoomFailed(std::int16_t code, const std::string&) override {
    if (code == net::error::ROOM_NAME_TAKEN) ++clashes;
    create();
  }
  // The waiting time runs from entering a room, not from the moment a partner left it.
  void onJoinedRoom() override { aloneSince = Clock::now(); }
  void onDisconnected(net::DisconnectCause) override { disconnected = true; }

  void create() {
    // The first try uses the plain nickname and later ones add the count: "p7", then "p7-2", then
    // "p7-3".
    ++attempts;
    client.createRoom(attempts == 1 ? nickname : nickname + "-" + std::to_string(attempts), {2, true, true});
  }
  // Runs the client and then the player's patience. On giving up it draws a new waiting time, so
  // that two lone players do not keep leaving in step, and sets attempts back to 0, so that the
  // next room is again tried under the plain nickname.
  void service() {
    client.service();
    if (client.inRoom() && client.room()->players.size() == 1 && Clock::now() - aloneSince > patience) {
      client.leaveRoom();
      patience = std::chrono::milliseconds(std::uniform_int_distribution<int>(patienceMs.first, patienceMs.second)(rng));
      attempts = 0;
      client.joinRandomRoom();
    }
  }
  bool paired() const { return client.inRoom() && client.room()->players.size() == 2; }

  net::Client client;
  std::string nickname;
  std::string homeAddress;
  std::mt19937 rng;
  int attempts = 0;
  int clashes = 0;
  bool disconnected = false;
  Clock::time_point aloneSince{};
  std::pair<int, int> patienceMs{600, 2000};  // how long one waits alone, drawn from this range
  // The first waiting time is drawn from rng and patienceMs, and members are initialised in the
  // order they are declared, so this one must stay below both.
  std::chrono::milliseconds patience{std::uniform_int_distribution<int>(patienceMs.first, patienceMs.second)(rng)};
};

// Three putt-rooms processes share one directory, and the players are clients run by the test's
// own thread. Nothing moves for a player unless service is called on it, so each wait in these
// tests goes through pumpUntil or a loop like it.
class ManyProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 3; ++k)
      m_processes.push_back(std::make_unique<nettest::RoomsProcess>(m_binary, m_redis.url()));
    for (auto& p : m_processes) ASSERT_FALSE(p->address().empty());
    // A process whose first call to the directory is slow (a loaded machine) starts alone, as
    // it should, and registers a second later; the tests need every process in the directory
    // before the first player comes, or its players meet among themselves, unlisted.
    nettest::RedisView view(m_redis.port());
    const auto until = Clock::now() + 10s;
    const auto allRegistered = [&] {
      for (auto& p : m_processes)
        if (!view.registered(p->address())) return false;
      return true;
    };
    while (!allRegistered() && Clock::now() < until) std::this_thread::sleep_for(10ms);
    // The output is collected before the assertion, so that a failure shows why a process did not
    // register. The condition is asked again there because the loop may have ended on its time
    // limit.
    std::string logs;
    for (auto& p : m_processes) logs += p->process().output();
    ASSERT_TRUE(allRegistered()) << "not every process registered with the directory: " << logs;
  }

  // `count` players, each through a process chosen at random among `homes`; nicknames repeat
  // (every name twice) so that names clash across processes.
  void addPlayers(int count, const std::vector<std::string>& homes, const std::string& prefix) {
    std::uniform_int_distribution<std::size_t> pick(0, homes.size() - 1);
    // The number is k / 2, so 200 players share the names p0 to p99 and both holders of a name may
    // start at different processes.
    for (int k = 0; k < count; ++k)
      m_players.push_back(std::make_unique<Player>(prefix + std::to_string(k / 2), homes[pick(m_rng)], m_rng()));
  }
  std::vector<std::string> addresses() const {
    std::vector<std::string> result;
    for (const auto& p : m_processes) result.push_back(p->address());
    return result;
  }
  // Serves the players on each pass and then asks `done`, with a last look once the time is up.
  // Given a condition that is never true, it serves as a sleep during which the players stay
  // served; a plain sleep would leave them silent.
  bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      for (auto& p : m_players) p->service();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // Looks at the players from index `from` on, so that a test can judge those added later without
  // the earlier ones. With no players in that range the answer is true.
  bool allPaired(std::size_t from = 0) const {
    for (std::size_t k = from; k < m_players.size(); ++k)
      if (!m_players[k]->paired()) return false;
    return true;
  }
  std::string report() {
    std::string text;
    int alone = 0, out = 0;
    for (auto& p : m_players) {
      if (!p->client.inRoom()) ++out;
      else if (p->client.room()->players.size() == 1) ++alone;
    }
    text += std::to_string(alone) + " alone, " + std::to_string(out) + " in no room\n";
    for (auto& p : m_processes) text += p->process().output().substr(0, 2000);
    return text;
  }
  // Every room as the players see it: (process, room name) -> players in it.
  std::map<std::pair<std::string, std::string>, int> roomsSeen(std::size_t from = 0) const {
    // The process is part of the key, because two processes could each have made a room of the
    // same name; keyed by name alone, such rooms would be added together.
    std::map<std::pair<std::string, std::string>, int> seen;
    for (std::size_t k = from; k < m_players.size(); ++k) {
      const auto& c = m_players[k]->client;
      if (c.inRoom()) ++seen[{c.serverAddress(), c.room()->name}];
    }
    return seen;
  }

  std::string m_binary = std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms";
  // Members are destroyed from the last to the first, so the players go before the processes, and
  // the processes before the redis-server they use.
  nettest::RedisServer m_redis;
  std::vector<std::unique_ptr<nettest::RoomsProcess>> m_processes;
  std::vector<std::unique_ptr<Player>> m_players;
  // The fixed seed repeats the choice of homes and the players' own seeds from run to run; the
  // timing between processes still varies.
  std::mt19937 m_rng{1234};
};

TEST_F(ManyProcesses, TwoHundredPlayersThroughThreeProcessesAllEndInRoomsOfTwo) {
  addPlayers(200, addresses(), "p");
  ASSERT_TRUE(pumpUntil([&] { return allPaired(); }, 40.0)) << report();

  const auto seen = roomsSeen();
  // Collects the processes at which each name was seen. A name with two of them would mean that
  // both were allowed to create it.
  std::map<std::string, std::set<std::string>> processesOfName;
  for (const auto& [where, players] : seen) {
    EXPECT_EQ(players, 2) << where.second << " at " << where.first;
    processesOfName[where.second].insert(where.first);
  }
  // 200 players in rooms of two make 100 rooms.
  EXPECT_EQ(seen.size(), 100u);
  for (const auto& [name, where] : processesOfName) EXPECT_EQ(where.size(), 1u) << "room name " << name << " made twice";
  // The directory holds exactly the rooms the players are in, at the process they are in.
  const auto directory = nettest::RedisView(m_redis.port()).rooms();
  // Equal sizes together with the check of each room below rule out both a missing entry and a
  // stale one.
  EXPECT_EQ(directory.size(), seen.size());
  for (const auto& [where, players] : seen) EXPECT_EQ(directory.count("v1.0\n" + where.second) ? directory.at("v1.0\n" + where.second) : "", where.first);

  int redirected = 0, clashes = 0;
  std::set<std::string> used;
  for (auto& p : m_players) {
    // A player whose current server is not the one it first connected to was sent there by the
    // directory.
    redirected += p->client.serverAddress() != p->homeAddress ? 1 : 0;
    clashes += p->clashes;
    used.insert(p->client.serverAddress());
  }
  EXPECT_GT(redirected, 0) << "players met across processes";
  EXPECT_EQ(used.size(), 3u) << "rooms live in every process";
  std::printf("redirected %d of 200 players, %d name clashes answered with 32766\n", redirected, clashes);
}

TEST_F(ManyProcesses, ANameClashIsRefusedWhicheverProcessMadeTheName) {
  // The two clients start at different processes, so the refusal must come through the shared
  // directory and not from one process's own list of rooms.
  const auto homes = addresses();
  net::Client first, second;
  first.connect(homes[0], "v1.0");
  second.connect(homes[2], "v1.0");
  // Zero stands for no failure yet, and the waits below look for any other value.
  std::int16_t code = 0;
  struct Listener : net::ClientListener {
    std::int16_t* code;
    explicit Listener(std::int16_t* c) : code(c) {}
    void onCreateRoomFailed(std::int16_t c, const std::string&) override { *code = c; }
  } listener(&code);
  second.addListener(&listener);
  const auto pump = [&](const std::function<bool()>& done) {
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until && !done()) {
      first.service();
      second.service();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  ASSERT_TRUE(pump([&] { return first.isConnected() && second.isConnected(); }));
  first.createRoom("Same", {2, true, false});
  ASSERT_TRUE(pump([&] { return first.inRoom(); }));
  second.createRoom("Same", {2, true, false});
  ASSERT_TRUE(pump([&] { return code != 0; }));
  EXPECT_EQ(code, net::error::ROOM_NAME_TAKEN);
  // Hidden from join random, but found by name from any process, and followed there.
  second.joinRoom("Same");
  // first is already in its room, so its player list can be read here. The wait covers both sides,
  // since they learn of the join separately.
  ASSERT_TRUE(pump([&] { return second.inRoom() && first.room()->players.size() == 2; }));
  EXPECT_EQ(second.serverAddress(), homes[0]);
  EXPECT_EQ(second.room()->players.size(), 2u);
  EXPECT_EQ(first.room()->players.size(), 2u);
  // The listener was declared after the client and is destroyed before it, so it is taken off
  // first.
  second.removeListener(&listener);
}

TEST_F(ManyProcesses, ARedirectToAProcessThatDoesNotAnswerFailsTheJoinAndKeepsTheConnection) {
  // A room recorded for a process that is registered but never answers.
  net::DirectoryConfig config;
  std::string error;
  ASSERT_TRUE(net::parseDirectoryUrl(m_redis.url(), config, error));
  // The port was free a moment ago and nothing here listens on it, so a client sent to this
  // address gets no answer.
  config.selfAddress = "127.0.0.1:" + std::to_string(nettest::freeTcpPort());
  net::RoomDirectory silent(config);
  ASSERT_TRUE(silent.connect(error)) << error;
  // "Far" has a free seat and its process is registered, so to the other processes it is a room
  // like any other and the join is redirected to it.
  ASSERT_EQ(silent.createRoom({"v1.0", "Far", 1, 2, true, true}), net::DirectoryResult::Ok);

  net::Client client(net::ClientConfig{1000, 100000});
  std::int16_t code = 0;
  std::string message;
  struct Listener : net::ClientListener {
    std::int16_t& code;
    std::string& message;
    Listener(std::int16_t& c, std::string& m) : code(c), message(m) {}
    void onJoinRoomFailed(std::int16_t c, const std::string& m) override {
      code = c;
      message = m;
    }
  } listener(code, message);
  client.addListener(&listener);
  const std::string home = m_processes[1]->address();
  client.connect(home, "v1.0");
  const auto pump = [&](const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until && !done()) {
      client.service();
      // Keeps the registration of `silent` alive. If it lapsed, "Far" could be swept out of the
      // directory and the join would fail for another reason than the one tested.
      silent.tick(Clock::now(), 1, 1);
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  ASSERT_TRUE(pump([&] { return client.isConnected(); }, 5.0));
  client.joinRoom("Far");
  ASSERT_TRUE(pump([&] { return code != 0; }, 5.0)) << "the join must end, not hang";
  // The error must be that of the failed redirect, and the message names the address that did not
  // answer.
  EXPECT_EQ(code, net::error::NOT_CONNECTED);
  EXPECT_NE(message.find(config.selfAddress), std::string::npos) << message;
  EXPECT_TRUE(client.isConnected());
  // After the failed redirect the client is at its first server again, not left at the silent
  // address.
  EXPECT_EQ(client.serverAddress(), home);
  // Still usable where it is.
  client.createRoom("Near", {2, true, true});
  EXPECT_TRUE(pump([&] { return client.inRoom(); }, 5.0));
  client.removeListener(&listener);
}

// The killed process cannot withdraw its rooms, so they must vanish through the lapse of its
// registration and a sweep by one of the other two. Meanwhile the rooms of those two must stay as
// they were.
TEST_F(ManyProcesses, AKilledProcessLeavesTheDirectoryAndTheOthersGoOn) {
  addPlayers(100, addresses(), "p");
  ASSERT_TRUE(pumpUntil([&] { return allPaired(); }, 40.0)) << report();
  nettest::RedisView view(m_redis.port());
  const std::string victim = m_processes[0]->address();
  // This picture from before the kill is what the survivors' rooms are compared with later.
  std::map<std::string, std::string> before = view.rooms();
  int victimRooms = 0;
  for (const auto& [room, where] : before) victimRooms += where == victim ? 1 : 0;
  // If the victim held no rooms, the wait for them to vanish would prove nothing.
  ASSERT_GT(victimRooms, 0);

  std::vector<Player*> survivors;
  for (auto& p : m_players)
    if (p->client.serverAddress() != victim) survivors.push_back(p.get());
  // SIGKILL cannot be caught, so the process gets no chance to tidy up.
  m_processes[0]->process().signal(SIGKILL);
  const auto killedAt = Clock::now();
  bool gone = false;
  // The wait may take 8 s although 5 is the limit checked below, so a late sweep is reported with
  // its real duration.
  while (!gone && Clock::now() - killedAt < 8s) {
    gone = true;
    for (const auto& [room, where] : view.rooms()) gone = gone && where != victim;
    // The survivors are served between looks at the directory, so that they do not fall silent
    // towards their processes while the test waits.
    if (!gone) pumpUntil([] { return false; }, 0.05);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - killedAt).count();
  EXPECT_TRUE(gone);
  EXPECT_LT(seconds, 5.0) << "its rooms left the directory after " << seconds << " s";

  // The others' rooms are untouched, in the directory and for their players.
  const auto after = view.rooms();
  for (const auto& [room, where] : before)
    if (where != victim) {
      EXPECT_EQ(after.count(room) ? after.at(room) : "", where) << room;
    }
  for (Player* p : survivors)
    EXPECT_TRUE(p->paired()) << p->nickname << " at " << p->client.serverAddress()
                             << (p->disconnected ? ", disconnected" : "")
                             << (p->client.inRoom() ? ", in a room of " + std::to_string(p->client.room()->players.size())
                                                    : std::string(", in no room"));

  // New players through the survivors meet.
  const std::size_t first = m_players.size();
  // The 40 new players use another prefix, so their names cannot clash with those of the first
  // hundred.
  addPlayers(40, {m_processes[1]->address(), m_processes[2]->address()}, "q");
  // Just the new players are asked about, since those of the killed process do not reconnect and
  // would never count as paired.
  EXPECT_TRUE(pumpUntil([&] { return allPaired(first); }, 30.0)) << report();
  for (const auto& [where, players] : roomsSeen(first)) EXPECT_NE(where.first, victim);
}

// Losing the directory must not disturb running rooms, and each process must be able to make new
// ones without it. When it returns empty, the three processes together have to fill it again with
// the rooms made before the stop and during it.
TEST_F(ManyProcesses, RedisStoppedAndStartedAgainLeavesEveryProcessServingAndTheDirectoryWhole) {
  addPlayers(60, addresses(), "p");
  ASSERT_TRUE(pumpUntil([&] { return allPaired(); }, 40.0)) << report();

  m_redis.stop();
  // While it is away each process makes and fills rooms of its own.
  const std::size_t first = m_players.size();
  // Four players per process under two names, each name held by two. The process's address is part
  // of the nickname, so rooms made while no directory can compare names do not clash when they are
  // registered later.
  for (const auto& home : addresses()) {
    for (int k = 0; k < 4; ++k)
      m_players.push_back(std::make_unique<Player>("o" + home + "-" + std::to_string(k / 2), home, m_rng()));
  }
  EXPECT_TRUE(pumpUntil([&] { return allPaired(first); }, 20.0)) << report();
  for (auto& p : m_processes) EXPECT_TRUE(p->process().alive()) << p->process().output();
  // The first 60 players were served throughout the outage and must still be in the pairs they had
  // formed.
  for (std::size_t k = 0; k < first; ++k) EXPECT_TRUE(m_players[k]->paired()) << "rooms already running go on";

  m_redis.start();
  const auto back = Clock::now();
  std::map<std::string, std::string> expected;
  // What the directory must hold is taken from the players: 72 of them in pairs, so 36 rooms, each
  // at the process its players are connected to.
  for (auto& p : m_players) expected["v1.0\n" + p->client.room()->name] = p->client.serverAddress();
  // The view is opened after the restart, since a connection to the stopped server would be of no
  // use.
  nettest::RedisView view(m_redis.port());
  std::map<std::string, std::string> directory;
  while (Clock::now() - back < 8s && (directory = view.rooms()) != expected) pumpUntil([] { return false; }, 0.05);
  const double seconds = std::chrono::duration<double>(Clock::now() - back).count();
  // The maps must be equal, so a room missing, left over or listed at the wrong process fails.
  EXPECT_EQ(directory, expected);
  EXPECT_LT(seconds, 5.0) << "the directory was whole again after " << seconds << " s";
  for (auto& p : m_processes) EXPECT_TRUE(p->process().alive()) << p->process().output();
  const std::string log = m_processes[0]->process().output();
  EXPECT_NE(log.find("lost the room directory"), std::string::npos) << log;
  // The first and the last place where the text occurs are the same, so it occurs once.
  EXPECT_EQ(log.find("lost the room directory"), log.rfind("lost the room directory")) << "the loss is logged once";
  EXPECT_NE(log.find("is back"), std::string::npos) << log;
}

// A directory that answers slowly holds up only the players waiting for it: the process goes on
// relaying its rooms on time, and the joins made meanwhile still end in rooms of two.
TEST(SlowDirectory, RoomsKeepRelayingWhileJoinsWaitAndTheJoinsStillResolve) {
  nettest::RedisServer redis;
  nettest::SlowProxy slowLink(redis.port());
  const std::string binary = std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms";
  // This process reaches Redis through the proxy and the other one directly; both still share one
  // directory, so their players can meet.
  nettest::RoomsProcess slow(binary, slowLink.url());
  nettest::RoomsProcess quick(binary, redis.url());
  ASSERT_FALSE(slow.address().empty());
  ASSERT_FALSE(quick.address().empty());

  // Two players in a room of the slow process, one calling the other 100 times a second.
  struct Heard : net::ClientListener {
    std::vector<Clock::time_point> at;
    void onRpc(const net::RpcCall& call) override {
      // Calls marked as local are left out, so the times recorded are those of calls that came
      // through the server.
      if (!call.isLocal) at.push_back(Clock::now());
    }
  } heard;
  net::Client caller, callee;
  callee.addListener(&heard);
  caller.connect(slow.address(), "v1.0");
  callee.connect(slow.address(), "v1.0");
  const auto pump = [&](const std::function<bool()>& done) {
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until && !done()) {
      caller.service();
      callee.service();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  ASSERT_TRUE(pump([&] { return caller.isConnected() && callee.isConnected(); }));
  // The room is hidden and has two seats, so the players who join at random later cannot end up in
  // it.
  caller.createRoom("Rally", {2, true, false});
  ASSERT_TRUE(pump([&] { return caller.inRoom(); }));
  callee.joinRoom("Rally");
  ASSERT_TRUE(pump([&] { return callee.inRoom() && caller.room()->players.size() == 2; }));

  constexpr int DELAY_MS = 200;
  // The delay is set after the pair has met, so the setup itself is not slowed.
  slowLink.setDelay(DELAY_MS);
  std::this_thread::sleep_for(50ms);
  std::mt19937 rng(99);
  std::vector<std::unique_ptr<Player>> players;
  // Players 3 and 7 start at the quick process and the other six at the slow one. The names s0 to
  // s3 are each used twice.
  for (int k = 0; k < 8; ++k) {
    players.push_back(std::make_unique<Player>("s" + std::to_string(k / 2), k % 4 == 3 ? quick.address() : slow.address(), rng()));
    // Patient enough to outwait a few of the directory's slow answers.
    players.back()->patienceMs = {2000, 5000};
    // The constructor has already drawn the first waiting time from the old range, so changing
    // patienceMs affects just the later ones; the first is set here.
    players.back()->patience = 3s;
  }
  // -1 means not paired yet, and the first time a player is seen paired replaces it.
  std::vector<double> pairedAfter(players.size(), -1.0);

  const auto start = Clock::now();
  const std::size_t heardBefore = heard.at.size();
  auto nextCall = start;
  int calls = 0;
  bool allPaired = false;
  // Runs for at least 3 s even if the players pair sooner, so that there are enough calls to
  // measure, and gives up after 30 s.
  while (Clock::now() - start < 30s && !(allPaired && Clock::now() - start > 3s)) {
    const auto now = Clock::now();
    if (now >= nextCall) {
      caller.rpc(1, "rally", {std::int32_t{calls++}});
      // The next call is timed from this one, so a late pass is not followed by a burst of calls
      // that would hide a gap.
      nextCall = now + 10ms;
    }
    caller.service();
    callee.service();
    allPaired = true;
    for (std::size_t k = 0; k < players.size(); ++k) {
      players[k]->service();
      if (players[k]->paired() && pairedAfter[k] < 0) pairedAfter[k] = std::chrono::duration<double>(now - start).count();
      allPaired = allPaired && players[k]->paired();
    }
    std::this_thread::sleep_for(1ms);
  }
  slow.process().signal(SIGUSR1);
  std::this_thread::sleep_for(300ms);
  std::string states;
  for (auto& p : players)
    states += p->nickname + (p->homeAddress == slow.address() ? " (slow)" : " (quick)") + ": " +
              (p->client.inRoom() ? p->client.room()->name + " of " + std::to_string(p->client.room()->players.size()) : "no room") +
              " at " + p->client.serverAddress() + "\n";
  EXPECT_TRUE(allPaired) << "joins through a slow directory must still resolve\n" << states << slow.process().output();
  for (auto& p : players) EXPECT_FALSE(p->disconnected) << p->nickname;
  std::map<std::pair<std::string, std::string>, int> seen;
  for (auto& p : players)
    if (p->client.inRoom()) ++seen[{p->client.serverAddress(), p->client.room()->name}];
  for (const auto& [where, count] : seen) EXPECT_EQ(count, 2) << where.second << " at " << where.first;

  // The slow process's players waited for the directory: none was in a room sooner than its
  // round trip allows.
  for (std::size_t k = 0; k < players.size(); ++k)
    if (players[k]->homeAddress == slow.address()) {
      // Pairing needs at least one answer from the directory, held back for 200 ms. A player who
      // never paired still has -1 and fails here as well.
      EXPECT_GE(pairedAfter[k], DELAY_MS / 1000.0) << players[k]->nickname;
    }

  // Meanwhile the room's calls went on: no gap of anything like the directory's delay.
  ASSERT_GT(heard.at.size(), heardBefore + 100);
  Clock::duration longestGap{};
  // Starts at the second call heard after the joins began, so that both ends of each gap lie in
  // the measured time.
  for (std::size_t k = heardBefore + 1; k < heard.at.size(); ++k) longestGap = std::max(longestGap, heard.at[k] - heard.at[k - 1]);
  // Calls leave about every 10 ms. If the process stood still for one directory answer, the gap
  // would be near 200 ms, well over this limit.
  EXPECT_LT(longestGap, 120ms) << "longest gap between relayed calls: "
                               << std::chrono::duration<double, std::milli>(longestGap).count() << " ms";
  const std::string log = slow.process().output();
  EXPECT_EQ(log.find("lost the room directory"), std::string::npos) << "the delay stays under the command timeout: " << log;
  callee.removeListener(&heard);
}

}  // namespace

// A directory 600 ms away (every reply held back that long): joins are slower, but players of
// the two processes still meet in one room; the lobby does not split.
TEST(SlowDirectory, PlayersOfAProcessWhoseDirectoryIsFarAwayStillMeetThoseOfAnother) {
  nettest::RedisServer redis;
  nettest::SlowProxy farLink(redis.port());
  farLink.setDelay(600);
  const std::string binary = std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms";
  nettest::RoomsProcess far(binary, farLink.url());
  nettest::RoomsProcess near(binary, redis.url());
  ASSERT_FALSE(far.address().empty());
  ASSERT_FALSE(near.address().empty());
  Player host("host", near.address(), 1);
  host.patience = 60s;  // waits in its room
  const auto pump = [&](std::vector<Player*> players, const std::function<bool()>& done, std::chrono::seconds within) {
    const auto until = Clock::now() + within;
    while (Clock::now() < until && !done()) {
      for (Player* p : players) p->service();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(pump({&host}, [&] { return host.client.inRoom(); }, 10s));
  Player guest("guest", far.address(), 2);
  guest.patience = 60s;
  EXPECT_TRUE(pump({&host, &guest}, [&] { return host.paired() && guest.paired(); }, 20s))
      << "the far process's player made a room of its own: " << (guest.client.inRoom() ? guest.client.room()->name : "none");
}
