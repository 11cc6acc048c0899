// Inside of the room server (not a public header: it names ENet types).
//
// One thread owns everything here. `Server::Impl` holds the ENet hosts (all bound to one port
// through SO_REUSEPORT, so one process can hold more than ENet's 4095 peers per host), the
// connected players, and the rooms. server.cpp has the transport side (loop, limits, sending);
// server_rooms.cpp the rules of rooms (join, properties, views, calls, streams).
#pragma once

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/codes.h"
#include "net/protocol/messages.h"
#include "net/protocol/wire.h"
#include "net/server/server.h"

namespace net {

struct Room;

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
};

struct Session {
  std::uint64_t serial = 0;  // unique per connection, for logs
  ENetPeer* peer = nullptr;
  QueueMeter* meter = nullptr;
  HostSlot* slot = nullptr;
  bool welcomed = false;
  std::string gameVersion;
  std::string nickname;
  // Rate limit: a token bucket refilled at messagesPerSecond up to messageBurst.
  double tokens = 0.0;
  std::chrono::steady_clock::time_point tokensAt{};
  // In a room:
  Room* room = nullptr;
  std::uint32_t id = 0;
  Properties properties;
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
  std::int32_t sceneIndex = -1;
  std::vector<Session*> players;                          // join order
  std::unordered_map<std::uint32_t, std::uint32_t> views;  // instantiated view id -> owner id
  std::list<CacheEntry> cache;                           // in the order sent
  int bufferedCalls = 0;
  std::size_t bufferedBytes = 0;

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
  void run();
  void serviceHost(HostSlot& slot);
  void handleEvent(HostSlot& slot, ENetEvent& event);
  void handlePacket(Session& player, ENetPacket* packet, std::uint8_t channel);
  bool spendToken(Session& player);
  void send(Session& to, const protocol::ServerMessage& message);
  void sendBytes(Session& to, const std::vector<std::uint8_t>& bytes);
  void forwardStream(Session& to, ENetPacket* packet);
  void drop(Session& player, DisconnectCause cause, const std::string& reason);
  void removePlayer(Session& player);
  void processPendingDrops();
  void shutdownAll();
  void updateRates();
  void fitPeerBound(HostSlot& slot, bool mayShrink);
  double serverTime() const;
  std::string describe(const Session& player) const;
  void note(const std::string& line) const;  // an engine log line, unless config.logEvents is off

  // --- rooms (server_rooms.cpp) ---
  void onMessage(Session& player, protocol::ClientMessage& message, ENetPacket* packet);
  void onHello(Session& player, const protocol::Hello& m);
  void onSetNickname(Session& player, const protocol::SetNickname& m);
  void onJoinRandom(Session& player);
  void onJoinRoom(Session& player, const protocol::JoinRoom& m);
  void onCreateRoom(Session& player, const protocol::CreateRoom& m);
  void onLeaveRoom(Session& player);
  void onSetRoomFlags(Session& player, const protocol::SetRoomFlags& m);
  void onSetPlayerProperties(Session& player, protocol::SetPlayerProperties& m);
  void onInstantiate(Session& player, const protocol::Instantiate& m);
  void onDestroy(Session& player, const protocol::Destroy& m);
  void onRpc(Session& player, protocol::Rpc& m);
  void onLoadScene(Session& player, const protocol::LoadScene& m);
  void onStream(Session& player, std::uint32_t viewId, ENetPacket* packet);
  void enterRoom(Session& player, Room& room);
  void leaveRoom(Session& player);
  void fail(Session& player, protocol::Op op, std::int16_t code, std::string message);
  void broadcast(Room& room, const protocol::ServerMessage& message, const Session* except);
  bool ownsView(const Room& room, const Session& player, std::uint32_t viewId) const;

  ServerConfig config;
  std::vector<HostSlot> slots;
  std::uint16_t boundPort = 0;
  bool portTaken = false;
  int wakeFd = -1;
  std::thread thread;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> isRunning{false};
  std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastWake{};

  std::unordered_map<std::uint64_t, std::unique_ptr<Session>> players;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  std::uint64_t nextSerial = 1;
  std::uint64_t nextRoomSerial = 1;
  std::vector<std::uint64_t> pendingDrops;  // players whose queue overflowed while sending

  // Figures for stats(), written by the server thread only.
  std::atomic<std::uint64_t> statRooms{0}, statPlayers{0}, statIn{0}, statOut{0}, statBytesIn{0},
      statBytesOut{0}, statDropped{0};
  std::atomic<double> rateIn{0.0}, rateOut{0.0};
  std::uint64_t rateLastIn = 0, rateLastOut = 0;
  std::chrono::steady_clock::time_point rateAt = std::chrono::steady_clock::now();
};

}  // namespace net
