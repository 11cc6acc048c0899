// Inside of the room server (not a public header: it names ENet types).
//
// One thread owns everything here. `Server::Impl` holds the ENet hosts (all bound to one port
// through SO_REUSEPORT, so one process can hold more than ENet's 4095 peers per host), the
// connected players, and the rooms. server.cpp has the transport side (loop, limits, sending);
// server_rooms.cpp the rules of rooms (join, properties, views, calls, streams).
#pragma once

#include <enet/enet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/codes.h"
#include "net/protocol/datagram.h"
#include "net/protocol/messages.h"
#include "net/protocol/wire.h"
#include "net/server/directory_worker.h"
#include "net/server/server.h"
#include "net/server/source_guard.h"

namespace net {

struct Room;
struct Session;
struct DatagramBatch;
struct WebSocketConnection;
struct WebSocketListener;
struct WebSocketListenerDeleter {
  void operator()(WebSocketListener* listener) const;
};
namespace protocol::ws {
enum class Opcode : std::uint8_t;
struct FrameEvent;
}  // namespace protocol::ws

// The stream port (server_streams.cpp): its socket, the sessions by stream index, and the
// receive and send batches, allocated once.
struct StreamPort {
  StreamPort();
  ~StreamPort();
  StreamPort(const StreamPort&) = delete;
  StreamPort& operator=(const StreamPort&) = delete;
  int fd = -1;
  std::uint16_t port = 0;
  std::vector<Session*> byIndex;  // [0] unused
  std::vector<std::uint16_t> freeIndexes;
  std::unique_ptr<DatagramBatch> in, out;
  std::chrono::steady_clock::time_point now{};  // time of the batch being handled
  SourceGuard guard;
  std::unordered_map<std::uint64_t, int> provenPaths;  // SourceGuard keys of players' proven addresses
};

// Bytes of reliable packets handed to ENet for one peer and not yet freed (acknowledged).
// Lives in an array per host, indexed like the host's peers; ENet's packet free callback
// decrements it, so it must outlive the host's packets (see HostSlot).
struct QueueMeter {
  std::size_t bytes = 0;
};

// ENet walks every allocated peer of a host on each service and flush. To keep that walk as
// short as the host's real load, `host->peerCount` (the bound ENet walks and hands out new
// peers below) is kept at the highest peer in use plus a margin of free slots, and raised as
// players connect; `capacity` is what was allocated, restored before the host is destroyed.
struct HostSlot {
  ENetHost* host = nullptr;
  std::size_t capacity = 0;
  std::size_t connected = 0;
  std::unique_ptr<QueueMeter[]> meters;
  bool dirty = false;  // something was queued for one of its peers since the last flush
  std::chrono::steady_clock::time_point lastService{};
  // Its socket is watched one wake-up at a time (EPOLLONESHOT): once it has fired, the host
  // waits for its next service, at most a service interval away, before it is watched again.
  bool readable = false;
  bool watched = true;
};

// A player's side of the stream port: its credentials, the counters of its datagrams, and
// the address relays go to, which only an address that proved it receives becomes.
struct StreamLink {
  protocol::StreamCredentials credentials;  // index 0: streams over ENet only
  // The answer of the last ownership check, good while the room's views and master are as they
  // were (Room::viewsEpoch): a stream names the same view state after state.
  const Room* ownedRoom = nullptr;
  std::uint64_t ownedEpoch = 0;
  std::uint32_t ownedView = 0;
  bool owned = false;
  protocol::ReplayWindow window;  // the player's counters taken
  bool anyState = false;
  std::uint32_t lastStateCounter = 0;  // of the newest state relayed
  std::uint32_t outCounter = 0;        // of the server's datagrams to it
  // The proven path: relays go there by datagram.
  sockaddr_in address{};
  bool validated = false;
  // An address its datagrams came from that has not proven yet that it receives: it is sent a
  // challenge to echo, and never more bytes than came from it.
  sockaddr_in candidate{};
  bool probing = false;
  std::uint64_t challenge = 0;  // the last one sent, to the candidate or to the proven path
  std::size_t candidateBytesIn = 0;
  std::size_t candidateBytesOut = 0;
};

struct Session {
  std::uint64_t serial = 0;  // unique per connection, for logs
  ENetPeer* peer = nullptr;
  WebSocketConnection* websocket = nullptr;  // instead of `peer` for a WebSocket player (owned by the listener)
  bool linked() const { return peer != nullptr || websocket != nullptr; }  // false for a kept seat
  QueueMeter* meter = nullptr;
  HostSlot* slot = nullptr;
  bool welcomed = false;
  std::string gameVersion;
  std::string nickname;
  // Rate limit: a token bucket refilled at messagesPerSecond up to messageBurst.
  double tokens = 0.0;
  std::chrono::steady_clock::time_point tokensAt{};
  // Fan-out budget: bytes the server may send on for this player, refilled at
  // fanOutBytesPerSecond up to fanOutBurstBytes.
  double fanOutTokens = 0.0;
  std::chrono::steady_clock::time_point fanOutAt{};
  std::chrono::steady_clock::time_point connectedAt{};  // for the Hello deadline
  std::uint32_t address = 0;  // IPv4, network order: the per-address count it belongs to
  // A join, create or seat claim of this player is with the lobby directory; until its answer
  // comes back the player may ask for no other.
  bool askingDirectory = false;
  std::chrono::steady_clock::time_point askedAt{};
  // In a room:
  Room* room = nullptr;
  std::uint32_t id = 0;
  Properties properties;
  StreamLink stream;
  // The seat's resume token (server_seats.cpp), and while the seat is kept without a
  // connection, until when.
  std::string resumeToken;
  std::chrono::steady_clock::time_point heldUntil{};
  std::vector<std::string> refusedCalls;  // names of calls refused and logged (once each)
};

// A cached message for players who join later: an instantiation or a buffered remote call.
struct CacheEntry {
  std::uint32_t sender = 0;
  std::uint32_t viewId = 0;
  bool isInstantiation = false;
  std::vector<std::uint8_t> bytes;  // the encoded server message
};

struct Room {
  std::string key;  // game version + '\n' + name
  std::string gameVersion;
  std::string name;
  std::uint8_t maxPlayers = 2;
  bool isOpen = true;
  bool isVisible = true;
  std::uint32_t nextPlayerId = 1;
  std::uint32_t masterId = 0;
  std::uint64_t viewsEpoch = 0;  // changes whenever views, their owners or the master change
  std::int32_t sceneIndex = -1;
  std::vector<Session*> players;                          // join order
  std::unordered_map<std::uint32_t, std::uint32_t> views;  // instantiated view id -> owner id
  std::list<CacheEntry> cache;                           // in the order sent
  int bufferedCalls = 0;
  std::size_t bufferedBytes = 0;
  std::size_t cacheBytes = 0;  // of every cache entry: what a joiner is sent after RoomJoined

  Session* find(std::uint32_t id) const;
};

// View ids: the creator's player id in the high bits, a per-player counter in the low ones.
// Ids below 1 << VIEW_ID_SHIFT are scene views, owned by whoever is the master client.
constexpr std::uint32_t VIEW_ID_SHIFT = 20;
constexpr std::uint32_t MAX_PLAYER_ID = (1u << (32 - VIEW_ID_SHIFT)) - 1;

struct Server::Impl {
  explicit Impl(ServerConfig c) : config(std::move(c)) {}

  // --- transport (server.cpp) ---
  bool open(std::string& error);
  bool openLoop(std::string& error);  // the loop's epoll set: hosts, wake-up, WebSocket listener, stream port
  void run();
  std::chrono::steady_clock::duration serviceInterval() const;  // ServerConfig::serviceIntervalUs, resolved
  void watchHost(std::size_t k);  // the host's socket wakes the loop again
  void serviceHost(HostSlot& slot);
  void handleEvent(HostSlot& slot, ENetEvent& event);
  void handlePacket(Session& player, ENetPacket* packet, std::uint8_t channel);
  bool spendToken(Session& player, std::chrono::steady_clock::time_point now);
  bool chargeFanOut(Session& player, std::size_t messageBytes);
  void dropSilentConnections();
  void admitSilent(std::uint64_t serial);  // a new connection, within maxSilentConnections
  void noteOversized(ENetHost* host, ENetPeer* peer, std::uint32_t totalLength);
  // ENet's callback for every datagram before ENet reads it (see datagram_check.h), and the
  // server whose thread is servicing ENet, which that callback reports to.
  static int ENET_CALLBACK interceptDatagram(ENetHost* host, ENetEvent* event);
  static thread_local Impl* servicing;
  void send(Session& to, const protocol::ServerMessage& message);
  void sendBytes(Session& to, const std::vector<std::uint8_t>& bytes);
  void forwardStream(Session& to, ENetPacket* packet);
  void forwardStreamCopy(Session& to, std::uint32_t viewId, std::span<const std::uint8_t> state);
  void sendTimeReply(Session& to, const std::vector<std::uint8_t>& bytes);  // unsequenced
  void drop(Session& player, DisconnectCause cause, const std::string& reason);
  void removePlayer(Session& player);
  void processPendingDrops();
  void shutdownAll();
  void updateRates();
  void fitPeerBound(HostSlot& slot, bool mayShrink);
  double serverTime() const;
  std::string describe(const Session& player) const;
  void note(const std::string& line) const;  // an engine log line, unless config.logEvents is off

  // --- stream port (server_streams.cpp) ---
  bool openStreamPort(const in_addr& listenAddr, std::string& error);
  // An index and a key agreed from the client's public key; the server's public key, for the
  // Welcome, or nothing when this connection streams over ENet.
  std::optional<protocol::StreamPublicKey> giveStreamCredentials(Session& player,
                                                                  const std::optional<protocol::StreamPublicKey>& client);
  void takeStreamCredentials(Session& player);
  int serviceStreamPort();  // datagrams read
  void onDatagram(std::span<const std::uint8_t> bytes, const sockaddr_in& from, bool truncated);
  void badDatagram(const sockaddr_in& from);
  // A Hello or state with the player's key from `from`: the address proves itself or is challenged.
  void checkPath(Session& player, const protocol::Datagram& d, std::size_t bytes, const sockaddr_in& from);
  void setProvenPath(Session& player, const sockaddr_in* address);
  // To the others of the sender's room: by datagram where they hear the stream port, else over
  // ENet (the packet itself when the state came as one, else a copy).
  void relayStream(Session& from, std::uint32_t viewId, std::span<const std::uint8_t> state, ENetPacket* packet);
  // The next send slot for `to` (flushing a full batch first); commitDatagram sends its first `bytes`.
  std::span<std::uint8_t> nextDatagram(const sockaddr_in& to);
  void commitDatagram(std::size_t bytes);
  void flushRelays();

  // --- the WebSocket listener (websocket_server.cpp) ---
  bool openWebSocket(std::string& error);
  int webSocketPollFd() const;  // -1 without a listener
  void serviceWebSockets();
  void acceptWebSockets();
  bool countConnection(std::uint32_t address);  // false (nothing counted) when the address is at its cap
  void readWebSocket(WebSocketConnection& connection);
  void takeWebSocketInput(WebSocketConnection& connection);
  void onWebSocketFrame(WebSocketConnection& connection, const protocol::ws::FrameEvent& event);
  void appendWebSocketBytes(WebSocketConnection& connection, std::span<const std::uint8_t> bytes);
  void appendWebSocketFrame(WebSocketConnection& connection, protocol::ws::Opcode opcode, std::span<const std::uint8_t> payload);
  void sendWebSocketMessage(Session& to, std::span<const std::uint8_t> message, bool reliable);
  void writeWebSocket(WebSocketConnection& connection);
  void flushWebSockets();  // at the end of each round: output written, closed sockets released
  void refuseWebSocket(WebSocketConnection& connection, int status, const std::string& reason);
  void closeWebSocket(WebSocketConnection& connection, DisconnectCause cause, const std::string& reason);
  void webSocketLost(WebSocketConnection& connection);
  void endWebSocketPlayer(Session& player);  // its link went: a kept seat, or it leaves
  void checkWebSockets();  // once a second: silent players, closings that take too long
  void shutdownWebSockets();
  void detachWebSocket(Session& player);  // the player no longer owns its connection (gone, or a kept seat)

  // --- rooms (server_rooms.cpp) ---
  void onMessage(Session& player, protocol::ClientMessage& message, ENetPacket* packet);
  void onHello(Session& player, const protocol::Hello& m);
  void onSetNickname(Session& player, const protocol::SetNickname& m);
  bool acceptableNickname(const std::string& nickname) const;  // net/nickname.h, the server's limits
  void onJoinRandom(Session& player);
  void onJoinRoom(Session& player, const protocol::JoinRoom& m);
  void onCreateRoom(Session& player, const protocol::CreateRoom& m);
  void onLeaveRoom(Session& player);
  void onSetRoomFlags(Session& player, const protocol::SetRoomFlags& m);
  void onSetPlayerProperties(Session& player, protocol::SetPlayerProperties& m);
  void onInstantiate(Session& player, const protocol::Instantiate& m);
  void onDestroy(Session& player, const protocol::Destroy& m);
  void onRpc(Session& player, protocol::Rpc& m);
  // The game's rule for the call (server_calls.cpp): false, logged once per player and call,
  // when its sender or arguments break it; the call is then dropped.
  bool callKeepsItsRule(Session& player, const Room& room, const protocol::Rpc& m);
  void onLoadScene(Session& player, const protocol::LoadScene& m);
  void enterRoom(Session& player, Room& room);
  protocol::RoomJoined roomJoined(const Room& room, const Session& player) const;  // the room as `player` joins it
  void leaveRoom(Session& player);
  void fail(Session& player, protocol::Op op, std::int16_t code, std::string message);
  void broadcast(Room& room, const protocol::ServerMessage& message, const Session* except);
  bool ownsView(const Room& room, const Session& player, std::uint32_t viewId) const;
  bool ownsStreamedView(const Room& room, Session& player, std::uint32_t viewId);  // ownsView, remembered
  void viewsChanged(Room& room) { room.viewsEpoch = ++viewsEpochs; }

  // --- kept seats (server_seats.cpp) ---
  void giveSeatToken(Session& player);  // after a join: SeatKept with a fresh token
  bool keepsSeat(const Session& player, std::uint32_t disconnectData) const;
  void holdSeat(Session& player);       // its link dropped: keep the seat, tell the room
  void letConnectionGo(Session& player);
  void expireHeldSeats(std::chrono::steady_clock::time_point now);
  Session* seatFor(const Session& player, const protocol::ClaimSeat& m);  // the seat the token holds
  void resumeSeat(Session& player, Session& seat);

  // --- the lobby directory shared with other processes (server_directory.cpp) ---
  bool openDirectory(std::string& error);
  bool directoryUp() const { return directory != nullptr && directory->available(); }
  // Fails the request when the player already waits for the directory.
  bool stillAsking(Session& player, protocol::Op op);
  // Each returns false when the directory cannot answer now, so the caller decides locally;
  // true when the request went to the directory (the player is answered when it replies).
  bool askJoinRandom(Session& player);
  bool askJoinByName(Session& player, const std::string& name);
  bool askCreate(Session& player, const DirectoryRoom& room);
  void onClaimSeat(Session& player, const protocol::ClaimSeat& m);
  Session* answered(std::uint64_t serial);  // the asking player, if still here
  void answerJoinRandom(std::uint64_t serial, const std::string& gameVersion, const Seat& seat);
  void answerJoinByName(std::uint64_t serial, const std::string& gameVersion, const std::string& name, const Seat& seat);
  void answerCreate(std::uint64_t serial, const DirectoryRoom& room, DirectoryResult result);
  void answerClaim(std::uint64_t serial, const std::string& gameVersion, const std::string& name, DirectoryResult result);
  void directoryRoomChanged(const Room& room);
  void directoryRoomClosed(const std::string& gameVersion, const std::string& name);
  void registerAllRooms();
  void tickDirectory(std::chrono::steady_clock::time_point now);
  void withdrawFromDirectory();
  void publishDirectoryStats();

  // --- the local rules of the lobby (server_rooms.cpp), also used when the directory is away ---
  void joinRandomHere(Session& player);
  void joinByNameHere(Session& player, const std::string& name);
  void makeRoom(Session& player, const DirectoryRoom& room);

  ServerConfig config;
  std::vector<HostSlot> slots;
  std::uint16_t boundPort = 0;
  bool portTaken = false;
  int wakeFd = -1;
  int loopFd = -1;
  std::thread thread;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> isRunning{false};
  std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();

  std::unordered_map<std::uint64_t, std::unique_ptr<Session>> players;
  std::vector<std::unique_ptr<Session>> heldSeats;  // in their rooms, without a connection
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  std::uint64_t nextSerial = 1;
  std::uint64_t nextRoomSerial = 1;
  std::vector<std::uint64_t> pendingDrops;  // players whose queue overflowed while sending
  // Players seen sending a message over the size limit (found before ENet reads it): serial, size.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> oversizedSenders;
  std::unordered_map<std::uint32_t, int> connectionsPerAddress;
  std::deque<std::uint64_t> silentSerials;  // connections in the order they came, until they say Hello
  std::size_t cacheBudget = 0;  // roomCacheBudget(config)
  StreamPort streams;
  std::unique_ptr<WebSocketListener, WebSocketListenerDeleter> websockets;  // null without --websocket
  std::uint64_t viewsEpochs = 0;  // server-wide, so that no two room states share an epoch
  std::unique_ptr<DirectoryWorker> directory;  // null without --directory
  std::unordered_set<std::string> creating;  // keys of rooms being made through the directory
  std::chrono::steady_clock::time_point nextSeatCheck{};
  bool seatCheckQueued = false;
  mutable std::mutex directoryStatusMutex;
  std::string directoryStatus;  // for statusLine(), written by the server thread

  // Figures for stats(), written by the server thread only.
  std::atomic<std::uint64_t> statRooms{0}, statPlayers{0}, statIn{0}, statOut{0}, statBytesIn{0},
      statBytesOut{0}, statDropped{0}, statStrayDatagrams{0}, statLostRelays{0}, statStreamDatagrams{0},
      statCutOffDatagrams{0}, statCutOffSources{0}, statReplayedDatagrams{0};
  std::array<std::atomic<std::uint64_t>, DISCONNECT_CAUSE_COUNT> statDroppedBy{};
  RelayLatency statRelayLatency;
  std::atomic<double> rateIn{0.0}, rateOut{0.0};
  std::uint64_t rateLastIn = 0, rateLastOut = 0;
  std::chrono::steady_clock::time_point rateAt = std::chrono::steady_clock::now();
};

}  // namespace net
