// The messages of the room protocol: one struct per message, and the encoder and
// decoders between those structs and bytes. net/PROTOCOL.md is the reader's description.
//
// Every message starts with one op byte. Client-to-server and server-to-client messages are
// decoded by separate functions, so a client can never make the server accept a server message
// (or the other way round). Decoding never throws and never reads past the buffer; a message
// with trailing bytes, an unknown op or a malformed field is rejected with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/protocol/datagram.h"
#include "net/protocol/stream_keys.h"
#include "net/value.h"

namespace net::protocol {

constexpr std::uint16_t PROTOCOL_VERSION = 4;
// Passed as the ENet connect data, so that stray UDP traffic never becomes a player.
constexpr std::uint32_t CONNECT_MAGIC = 0x31545450u;  // "PTT1"

// ENet channels.
enum Channel : std::uint8_t { CHANNEL_RELIABLE = 0, CHANNEL_STREAM = 1, CHANNEL_TIME = 2, CHANNEL_COUNT = 3 };

enum class Op : std::uint8_t {
  // client -> server
  Hello = 1,
  SetNickname = 2,
  JoinRandom = 3,
  JoinRoom = 4,
  CreateRoom = 5,
  LeaveRoom = 6,
  SetRoomFlags = 7,
  SetPlayerProperties = 8,
  Instantiate = 9,
  Destroy = 10,
  Rpc = 11,
  LoadScene = 12,
  Ping = 13,
  ClaimSeat = 14,
  // both directions, same bytes (the server forwards the owner's packet untouched)
  Stream = 32,
  // server -> client
  Welcome = 64,
  OperationFailed = 65,
  RoomJoined = 66,
  PlayerEntered = 67,
  PlayerLeft = 68,
  PropertiesChanged = 69,
  NicknameChanged = 70,
  RoomFlagsChanged = 71,
  Instantiated = 72,
  Destroyed = 73,
  RpcCalled = 74,
  SceneChanged = 75,
  Pong = 76,
  LeftRoom = 77,
  Redirect = 78,
  SeatKept = 79,
  MasterChanged = 80,
};

// ---- client -> server ----
// `streamPublicKey`: the client's half of the stream key's agreement (stream_keys.h); a client
// without one (a browser's) streams over its connection. It comes last and may be left off, so
// that an older client's Hello still reads and is refused for its version, with that reason.
struct Hello {
  std::uint16_t protocolVersion = PROTOCOL_VERSION;
  std::string gameVersion;
  std::string nickname;
  std::optional<StreamPublicKey> streamPublicKey{};
};
struct SetNickname { std::string nickname; };
struct JoinRandom {};
struct JoinRoom { std::string name; };
struct CreateRoom { std::string name; std::uint8_t maxPlayers = 0; bool isOpen = true; bool isVisible = true; };
struct LeaveRoom {};
struct SetRoomFlags { bool isOpen = true; bool isVisible = true; };
struct SetPlayerProperties { std::uint32_t target = 0; Properties properties; };
struct Instantiate {
  std::uint32_t viewId = 0;
  std::string templateName;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group = 0;
};
struct Destroy { std::uint32_t viewId = 0; };
struct Rpc { std::uint32_t viewId = 0; std::string name; bool buffered = false; Args args; };
struct LoadScene { std::int32_t sceneIndex = 0; };
struct Ping { double clientTime = 0.0; };
// A redirected player takes the seat the directory reserved for it in a room of this process.
struct ClaimSeat { std::string room; std::string ticket; };
// A state stream update; the payload is opaque to the server.
struct Stream { std::uint32_t viewId = 0; std::vector<std::uint8_t> payload; };

// ---- server -> client ----
struct PlayerInfo { std::uint32_t id = 0; std::string nickname; Properties properties; };
// streamPort 0: no stream port, streams go over ENet; otherwise the index of the connection's
// stream datagrams and the server's half of their key's agreement (net/protocol/stream_keys.h).
struct Welcome {
  std::uint16_t protocolVersion = PROTOCOL_VERSION;
  double serverTime = 0.0;
  std::uint16_t streamPort = 0;
  std::uint16_t streamIndex = 0;
  StreamPublicKey streamPublicKey{};
};
struct OperationFailed { Op op = Op::Hello; std::int16_t code = 0; std::string message; };
struct RoomJoined {
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  std::uint32_t yourId = 0;
  std::uint32_t masterId = 0;
  std::int32_t sceneIndex = -1;
  std::vector<PlayerInfo> players;  // join order
};
struct PlayerEntered { PlayerInfo player; };
struct PlayerLeft { std::uint32_t id = 0; std::uint32_t masterId = 0; };
struct PropertiesChanged { std::uint32_t target = 0; std::uint32_t setter = 0; Properties properties; };
struct NicknameChanged { std::uint32_t id = 0; std::string nickname; };
struct RoomFlagsChanged { bool isOpen = true; bool isVisible = true; std::uint32_t setter = 0; };
struct Instantiated {
  std::uint32_t owner = 0;
  std::uint32_t viewId = 0;
  std::string templateName;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group = 0;
};
struct Destroyed { std::uint32_t viewId = 0; std::uint32_t sender = 0; };
struct RpcCalled { std::uint32_t sender = 0; std::uint32_t viewId = 0; std::string name; Args args; };
struct SceneChanged { std::int32_t sceneIndex = 0; std::uint32_t sender = 0; };
struct Pong { double clientTime = 0.0; double serverTime = 0.0; };
struct LeftRoom {};
// The room this join (or create) asked for lives in another process: connect there and claim
// the seat with the ticket. Sent only by servers that share a lobby directory.
struct Redirect { Op op = Op::JoinRandom; std::string address; std::string room; std::string ticket; };

// After a room is joined (and its cache sent): the seat can be taken back with `token` by a
// ClaimSeat on a new connection while the server keeps it for a player whose link dropped.
// `resumed`: this join took a kept seat back, and the room's cache above was its state now.
struct SeatKept { std::string room; std::string token; bool resumed = false; };
// The master client is now `masterId` (its predecessor's link dropped: its seat is kept).
struct MasterChanged { std::uint32_t masterId = 0; };

using ClientMessage = std::variant<Hello, SetNickname, JoinRandom, JoinRoom, CreateRoom, LeaveRoom, SetRoomFlags,
                                   SetPlayerProperties, Instantiate, Destroy, Rpc, LoadScene, Ping, Stream, ClaimSeat>;
using ServerMessage = std::variant<Welcome, OperationFailed, RoomJoined, PlayerEntered, PlayerLeft, PropertiesChanged,
                                   NicknameChanged, RoomFlagsChanged, Instantiated, Destroyed, RpcCalled, SceneChanged,
                                   Pong, LeftRoom, Stream, Redirect, SeatKept, MasterChanged>;

template <typename Message>
struct Decoded {
  bool ok = false;
  Message message;
  std::string error;  // why it was rejected, for the log
};

std::vector<std::uint8_t> encode(const ClientMessage& message);
std::vector<std::uint8_t> encode(const ServerMessage& message);

Decoded<ClientMessage> decodeClientMessage(std::span<const std::uint8_t> bytes);
Decoded<ServerMessage> decodeServerMessage(std::span<const std::uint8_t> bytes);

// The fast path for state streams: reads only the op and the view id of a stream message.
// Returns false when the bytes are not a well-formed stream message.
bool peekStream(std::span<const std::uint8_t> bytes, std::uint32_t& viewId, std::size_t& payloadOffset);

const char* opName(Op op);

}  // namespace net::protocol
