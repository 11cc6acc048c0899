// The room server: players connect over ENet, meet in rooms by game version, and the server
// relays their properties, networked copies, remote calls and state streams.
//
// `Server` runs on a thread of its own, so it can live inside any process: the `putt-rooms`
// binary, a test, or the game (an embedded server on loopback). All limits are in
// `ServerConfig`, with the defaults a public server should run with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/codes.h"
#include "net/server/relay_latency.h"

namespace net {

struct ServerConfig {
  std::string host = "127.0.0.1";  // address to listen on ("0.0.0.0" for every interface)
  std::uint16_t port = 5055;       // 0: any free port (see Server::port())
  // State streams by plain UDP on a port of their own (batched system calls, no ENet work per
  // state): -1 off (streams go over ENet), 0 any free port (told to clients in the Welcome).
  int streamPort = 0;
  int hosts = 1;                   // ENet hosts sharing the port (SO_REUSEPORT); each holds <= 4095 peers
  int maxPlayers = 4000;           // connections, over all hosts
  int maxRooms = 4000;
  int maxPlayersPerRoom = 16;      // also the value used when a room is created with limit 0
  std::size_t maxMessageBytes = 4096;    // a larger message drops its sender
  int messagesPerSecond = 240;           // sustained, per player; above it the player is dropped
  int messageBurst = 480;                // tokens a player may spend at once
  std::size_t maxQueuedBytes = 256 * 1024;  // reliable bytes waiting for one player before it is cut off
  // Nicknames follow net/nickname.h: characters as a person counts them (the profile's 16, and
  // room for the lobby's "-2" suffixes), within a bound in bytes. Room names take twice as many.
  std::size_t maxNicknameCharacters = 24;
  std::size_t maxNicknameLength = 160;      // bytes of UTF-8
  std::size_t maxRoomNameLength = 256;      // bytes of UTF-8
  std::size_t maxGameVersionLength = 32;
  int maxProperties = 32;                   // keys per player
  std::size_t maxPropertyBytes = 2048;      // encoded size of one player's whole table
  int maxBufferedCalls = 256;               // remote calls kept per room for late joiners
  std::size_t maxBufferedBytes = 64 * 1024; // and their encoded bytes per room (bounds memory per room)
  int maxViewsPerRoom = 1024;               // networked copies alive per room
  std::uint32_t dropTimeoutMs = 4000;       // a silent peer is dropped (and leaves its room) after this
  std::uint32_t helloTimeoutMs = 5000;      // a connection that has not said Hello by then is dropped
  // A player in a room whose link drops keeps its seat this long, for a new connection of its
  // own to take back (resume token); 0: it leaves the room at once.
  std::uint32_t seatGraceMs = 30000;
  // Connections that have not said Hello yet, over all addresses; past it the oldest of them
  // is dropped to make room. A player says Hello a round trip after connecting, so only
  // connections that never will are ever the oldest, and a flood of them from many addresses
  // costs the server no more than this many.
  int maxSilentConnections = 256;
  // Connections from one IP address; 0: no cap. Players behind one home router share its
  // address (a client holds one connection, two for a moment while it follows a redirect or
  // takes its seat back), so 16 is far above what a household reaches and far below what locks
  // others out.
  int maxConnectionsPerAddress = 16;
  // Bytes a player's messages may make the server send on to the rest of its room (the size
  // of each message times the players it goes to), sustained per second and at once; over it
  // the player is dropped. Ball streams of a full room use a few KiB per second.
  std::size_t fanOutBytesPerSecond = 128 * 1024;
  std::size_t fanOutBurstBytes = 256 * 1024;
  // Shortest time between two services of an ENet host that has traffic, in microseconds. Each
  // service walks every peer of the host (inside ENet), so under heavy load one must cover many
  // datagrams. States on the stream port and WebSocket messages never wait for it. -1 (auto):
  // players / 8 us, at most 500 us (25 us at 200 players); 0: a service for every wake-up.
  int serviceIntervalUs = -1;
  // Write the server's lines (listening, dropped players and why, timeouts, stopped) to the
  // engine log. A game embedding a server may turn this off to keep its own log to itself.
  bool logEvents = true;
  // The lobby directory shared with other room processes ("redis://HOST:PORT"); empty: this
  // process alone, all in memory. With one, join random, join by name and create look across
  // every process, and players are redirected to the process that holds their room.
  std::string directory;
  // For a "rediss://" directory: the PEM file of the authorities its certificate must be
  // signed by (empty: the system's trusted ones).
  std::string directoryCaFile;
  // And this process's certificate and key (PEM), for a Redis that asks for one.
  std::string directoryCertFile;
  std::string directoryKeyFile;
  // "HOST:PORT" other processes send players to for this process's rooms. Empty: the listen
  // address with the bound port (which must then not be 0.0.0.0).
  std::string advertise;
  // "HOST:PORT" of a WebSocket listener for browsers (port 0: any free one); empty: none. It
  // speaks the same messages under the same limits; served without TLS (a reverse proxy adds
  // it for wss://).
  std::string websocket;
  // Page origins ("https://putt.example.org") whose pages may connect by WebSocket; "*" lets
  // any page in. Empty: pages served from this machine only (localhost, 127.0.0.0/8, [::1]).
  // Clients that send no Origin (not browsers) are let in either way.
  std::vector<std::string> allowedOrigins;
};

struct ServerStats {
  std::uint64_t rooms = 0;
  std::uint64_t players = 0;
  std::uint64_t messagesIn = 0;   // totals since start
  std::uint64_t messagesOut = 0;
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
  double messagesInPerSecond = 0.0;  // over the last whole second
  double messagesOutPerSecond = 0.0;
  std::uint64_t dropped = 0;  // players cut off for bad input, flooding or a full queue
  std::uint64_t streamDatagrams = 0;  // states that came in by the stream port
  std::uint64_t strayDatagrams = 0;  // on the stream port: malformed, unknown index, wrong tag, replayed
  std::uint64_t replayedDatagrams = 0;  // of those, authentic but taken before
  std::uint64_t cutOffSources = 0;      // sources the stream port stopped listening to for a while
  std::uint64_t cutOffDatagrams = 0;    // datagrams of those sources, dropped unread
  std::uint64_t lostRelays = 0;      // stream datagrams the socket refused (full buffer)
  // Connections the server ended (or refused, ServerFull), by DisconnectCause.
  std::array<std::uint64_t, DISCONNECT_CAUSE_COUNT> droppedByCause{};
  LatencySnapshot relayLatency;      // from taking a message in to having queued what it causes
};

class Server {
 public:
  explicit Server(ServerConfig config = {});
  ~Server();  // stops the server (telling the clients) if it still runs
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port and starts the server thread. Returns false, with the reason in `error`,
  // when the address cannot be used; `inUse()` then tells whether another program holds it.
  // (The game without --server: start an embedded server on 127.0.0.1:5055, and when another
  // copy of the game already holds that port, connect to that copy's server instead.)
  bool start(std::string& error);
  bool inUse() const;
  // Tells every client that the server shuts down, flushes, and joins the thread.
  void stop();
  bool running() const;

  std::uint16_t port() const;  // the bound port (useful with port 0)
  std::uint16_t webSocketPort() const;  // the WebSocket listener's bound port; 0 without one
  const ServerConfig& config() const;
  ServerStats stats() const;
  // One line: "rooms 3 players 6 in 360.0/s out 360.0/s dropped 0".
  std::string statusLine() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace net
