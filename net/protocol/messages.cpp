// Encoding and decoding of the room protocol's messages (see messages.h, net/PROTOCOL.md).
//
// [SECTION] op of each message type
// [SECTION] fields of each message, written and read in the same order
// [SECTION] encode / decode entry points
#include "net/protocol/messages.h"

#include "net/protocol/wire.h"

namespace net::protocol {

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] op of each message type

template <typename T> constexpr Op OP_OF = Op::Hello;
// Hello has no line here because the primary template already answers Op::Hello. A new message
// type left without its own line would therefore be encoded with Hello's op byte.
template <> constexpr Op OP_OF<SetNickname> = Op::SetNickname;
template <> constexpr Op OP_OF<JoinRandom> = Op::JoinRandom;
template <> constexpr Op OP_OF<JoinRoom> = Op::JoinRoom;
template <> constexpr Op OP_OF<CreateRoom> = Op::CreateRoom;
template <> constexpr Op OP_OF<LeaveRoom> = Op::LeaveRoom;
template <> constexpr Op OP_OF<SetRoomFlags> = Op::SetRoomFlags;
template <> constexpr Op OP_OF<SetPlayerProperties> = Op::SetPlayerProperties;
template <> constexpr Op OP_OF<Instantiate> = Op::Instantiate;
template <> constexpr Op OP_OF<Destroy> = Op::Destroy;
template <> constexpr Op OP_OF<Rpc> = Op::Rpc;
template <> constexpr Op OP_OF<LoadScene> = Op::LoadScene;
template <> constexpr Op OP_OF<Ping> = Op::Ping;
template <> constexpr Op OP_OF<Stream> = Op::Stream;
template <> constexpr Op OP_OF<ClaimSeat> = Op::ClaimSeat;
template <> constexpr Op OP_OF<Redirect> = Op::Redirect;
template <> constexpr Op OP_OF<SeatKept> = Op::SeatKept;
template <> constexpr Op OP_OF<MasterChanged> = Op::MasterChanged;
template <> constexpr Op OP_OF<Welcome> = Op::Welcome;
template <> constexpr Op OP_OF<OperationFailed> = Op::OperationFailed;
template <> constexpr Op OP_OF<RoomJoined> = Op::RoomJoined;
template <> constexpr Op OP_OF<PlayerEntered> = Op::PlayerEntered;
template <> constexpr Op OP_OF<PlayerLeft> = Op::PlayerLeft;
template <> constexpr Op OP_OF<PropertiesChanged> = Op::PropertiesChanged;
template <> constexpr Op OP_OF<NicknameChanged> = Op::NicknameChanged;
template <> constexpr Op OP_OF<RoomFlagsChanged> = Op::RoomFlagsChanged;
template <> constexpr Op OP_OF<Instantiated> = Op::Instantiated;
template <> constexpr Op OP_OF<Destroyed> = Op::Destroyed;
template <> constexpr Op OP_OF<RpcCalled> = Op::RpcCalled;
template <> constexpr Op OP_OF<SceneChanged> = Op::SceneChanged;
template <> constexpr Op OP_OF<Pong> = Op::Pong;
template <> constexpr Op OP_OF<LeftRoom> = Op::LeftRoom;

// ---------------------------------------------------------------------------------------------
// [SECTION] fields of each message. `fields(io, m)` is written once per message and used for
// both directions: io is an Out (writes) or an In (reads into the references).

struct Out {
  // The overload is picked by the field's declared type, so retyping a member in messages.h
  // changes its encoding: maxPlayers goes through u8() because it is a uint8_t. A type without an
  // exact overload may convert to another one or become ambiguous.
  Writer& w;
  void operator()(const std::uint8_t& v) { w.u8(v); }
  void operator()(const std::uint16_t& v) { w.u16(v); }
  void operator()(const std::uint32_t& v) { w.u32(v); }
  void operator()(const std::int16_t& v) { w.i16(v); }
  void operator()(const std::int32_t& v) { w.i32(v); }
  void operator()(const double& v) { w.f64(v); }
  void operator()(const bool& v) { w.boolean(v); }
  void operator()(const std::string& v) { w.string(v); }
  void operator()(const glm::vec3& v) { w.f32(v.x); w.f32(v.y); w.f32(v.z); }
  void operator()(const glm::quat& v) { w.f32(v.x); w.f32(v.y); w.f32(v.z); w.f32(v.w); }
  void operator()(const Properties& v) { w.properties(v); }
  void operator()(const Args& v) { w.args(v); }
  void operator()(const Op& v) { w.u8(static_cast<std::uint8_t>(v)); }
  // Ids share uint32_t with plain numbers, so the field list has to ask for the varint form by
  // name. Mixing up io(x) and io.id(x) still compiles but changes the bytes.
  void id(const std::uint32_t& v) { w.varint(v); }
  void payload(const std::vector<std::uint8_t>& v) { w.bytes(v); }
  void operator()(const StreamKey& v) { w.bytes(v); }
  void operator()(const std::optional<StreamPublicKey>& v) {
    // An absent key writes nothing at all, not even a flag; the reader recognises absence by the
    // message ending here.
    if (v) w.bytes(*v);
  }
};

// Mirror of Out: each overload must consume just what its twin there writes. Nothing here reports
// an error; a failed read is left in the Reader, and decodeVariant checks it once after the last
// field.
struct In {
  Reader& r;
  void operator()(std::uint8_t& v) { v = r.u8(); }
  void operator()(std::uint16_t& v) { v = r.u16(); }
  void operator()(std::uint32_t& v) { v = r.u32(); }
  void operator()(std::int16_t& v) { v = r.i16(); }
  void operator()(std::int32_t& v) { v = r.i32(); }
  void operator()(double& v) { v = r.f64(); }
  void operator()(bool& v) { v = r.boolean(); }
  void operator()(std::string& v) { v = r.string(); }
  void operator()(glm::vec3& v) {
    v.x = r.f32(); v.y = r.f32(); v.z = r.f32();
  }
  // The wire order is x, y, z, w, although glm's constructor, as used in messages.h, takes w
  // first. Separate assignments keep the reads in that order.
  void operator()(glm::quat& v) {
    v.x = r.f32(); v.y = r.f32(); v.z = r.f32(); v.w = r.f32();
  }
  void operator()(Properties& v) { v = r.properties(); }
  void operator()(Args& v) { v = r.args(); }
  // The byte is cast without a range check, so the value may match no enumerator; opName answers
  // "unknown" for such a value.
  void operator()(Op& v) { v = static_cast<Op>(r.u8()); }
  void id(std::uint32_t& v) { v = r.varint(); }
  void payload(std::vector<std::uint8_t>& v) {
    // Takes everything up to the end of the message, with no length read first, so a payload can
    // only be the last field.
    auto tail = r.rest();
    v.assign(tail.begin(), tail.end());
  }
  // Welcome's StreamPublicKey is read here too, since both names stand for the same array type.
  // The size is fixed, so no length is read.
  void operator()(StreamKey& v) {
    for (std::uint8_t& byte : v) byte = r.u8();
  }
  // Only ever the last field: present when anything is left.
  void operator()(std::optional<StreamPublicKey>& v) {
    // Cleared first, so that a key already in the target does not survive a message without one.
    v.reset();
    if (r.atEnd()) return;
    StreamPublicKey key{};
    for (std::uint8_t& byte : key) byte = r.u8();
    // A key cut short, say after 10 of its 32 bytes, is not stored; the failed reader then makes
    // decodeVariant reject the whole message.
    if (r.ok()) v = key;
  }
};

// Generates two overloads from one body: In needs a mutable message to fill, while Out is handed a
// const one by encodeVariant. The body is a single macro argument, so a comma in it must sit
// inside parentheses.
#define PUTT_NET_FIELDS(Type, body)                         \
  template <typename IO> void fields(IO& io, Type& m) body  \
  template <typename IO> void fields(IO& io, const Type& m) body

// The order of the calls is the wire order. A Hello that ends right after the nickname decodes
// with an empty streamPublicKey, which works only while the key stays last.
PUTT_NET_FIELDS(Hello, { io(m.protocolVersion); io(m.gameVersion); io(m.nickname); io(m.streamPublicKey); })
PUTT_NET_FIELDS(SetNickname, { io(m.nickname); })
PUTT_NET_FIELDS(JoinRandom, { (void)io; (void)m; })
PUTT_NET_FIELDS(JoinRoom, { io(m.name); })
PUTT_NET_FIELDS(CreateRoom, { io(m.name); io(m.maxPlayers); io(m.isOpen); io(m.isVisible); })
PUTT_NET_FIELDS(LeaveRoom, { (void)io; (void)m; })
PUTT_NET_FIELDS(SetRoomFlags, { io(m.isOpen); io(m.isVisible); })
PUTT_NET_FIELDS(SetPlayerProperties, { io.id(m.target); io(m.properties); })
PUTT_NET_FIELDS(Instantiate, { io.id(m.viewId); io(m.templateName); io(m.position); io(m.rotation); io(m.group); })
PUTT_NET_FIELDS(Destroy, { io.id(m.viewId); })
PUTT_NET_FIELDS(Rpc, { io.id(m.viewId); io(m.name); io(m.buffered); io(m.args); })
PUTT_NET_FIELDS(LoadScene, { io(m.sceneIndex); })
PUTT_NET_FIELDS(Ping, { io(m.clientTime); })
PUTT_NET_FIELDS(Stream, { io.id(m.viewId); io.payload(m.payload); })
PUTT_NET_FIELDS(Welcome, { io(m.protocolVersion); io(m.serverTime); io(m.streamPort); io(m.streamIndex); io(m.streamPublicKey); })
PUTT_NET_FIELDS(OperationFailed, { io(m.op); io(m.code); io(m.message); })
PUTT_NET_FIELDS(PlayerInfo, { io.id(m.id); io(m.nickname); io(m.properties); })
PUTT_NET_FIELDS(PlayerEntered, { fields(io, m.player); })
PUTT_NET_FIELDS(PlayerLeft, { io.id(m.id); io.id(m.masterId); })
PUTT_NET_FIELDS(PropertiesChanged, { io.id(m.target); io.id(m.setter); io(m.properties); })
PUTT_NET_FIELDS(NicknameChanged, { io.id(m.id); io(m.nickname); })
PUTT_NET_FIELDS(RoomFlagsChanged, { io(m.isOpen); io(m.isVisible); io.id(m.setter); })
PUTT_NET_FIELDS(Instantiated,
                { io.id(m.owner); io.id(m.viewId); io(m.templateName); io(m.position); io(m.rotation); io(m.group); })
PUTT_NET_FIELDS(Destroyed, { io.id(m.viewId); io.id(m.sender); })
PUTT_NET_FIELDS(RpcCalled, { io.id(m.sender); io.id(m.viewId); io(m.name); io(m.args); })
PUTT_NET_FIELDS(SceneChanged, { io(m.sceneIndex); io.id(m.sender); })
PUTT_NET_FIELDS(Pong, { io(m.clientTime); io(m.serverTime); })
PUTT_NET_FIELDS(LeftRoom, { (void)io; (void)m; })
PUTT_NET_FIELDS(ClaimSeat, { io(m.room); io(m.ticket); })
PUTT_NET_FIELDS(Redirect, { io(m.op); io(m.address); io(m.room); io(m.ticket); })
PUTT_NET_FIELDS(SeatKept, { io(m.room); io(m.token); io(m.resumed); })
PUTT_NET_FIELDS(MasterChanged, { io.id(m.masterId); })

#undef PUTT_NET_FIELDS

void playerList(Out& io, const std::vector<PlayerInfo>& players) {
  // The count goes first because the reader needs it to size its vector before reading the
  // entries.
  io.w.varint(static_cast<std::uint32_t>(players.size()));
  for (const auto& p : players) fields(io, p);
}

// Reads the count, then that many players in the order they were written, which keeps the join
// order of RoomJoined::players.
void playerList(In& io, std::vector<PlayerInfo>& players) {
  const std::uint32_t count = io.r.varint();
  // Each player takes at least three bytes (id, nickname length, property count).
  if (count > io.r.remaining() / 3) {
    // Failing the reader is enough to reject the message: the list keeps its old content and
    // decodeVariant reports this text as the reason.
    io.r.fail("player count " + std::to_string(count) + " exceeds the message");
    return;
  }
  // Runs only after the bound above, so the count in the message cannot force a huge allocation:
  // with 30 bytes left, at most 10 entries are created.
  players.resize(count);
  for (auto& p : players) fields(io, p);
}

// M deduces to RoomJoined when reading and const RoomJoined when writing, so one body serves both
// overloads below. The type of io selects the matching playerList.
template <typename IO, typename M> void roomJoinedFields(IO& io, M& m) {
  io(m.name); io(m.maxPlayers); io(m.isOpen); io(m.isVisible);
  io.id(m.yourId); io.id(m.masterId); io(m.sceneIndex);
  playerList(io, m.players);
}
template <typename IO> void fields(IO& io, RoomJoined& m) { roomJoinedFields(io, m); }
template <typename IO> void fields(IO& io, const RoomJoined& m) { roomJoinedFields(io, m); }

// ---------------------------------------------------------------------------------------------
// [SECTION] encode / decode entry points

template <typename Variant>
std::vector<std::uint8_t> encodeVariant(const Variant& message) {
  Writer w;
  // Out keeps a reference to w, so everything written through it lands behind the op byte in the
  // same buffer.
  Out out{w};
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        // The op comes from the C++ type held by the variant, not from a field. A Ping, for
        // example, becomes the byte 13 followed by clientTime.
        w.u8(static_cast<std::uint8_t>(OP_OF<T>));
        fields(out, m);
      },
      message);
  return w.take();
}

// Walks the variant's alternatives at compile time until one has the wanted op. For ClientMessage
// and op 4 it passes Hello, SetNickname and JoinRandom and stops at JoinRoom, index 3. False means
// no alternative matched, which is how an op of the other direction gets refused.
template <typename Variant, std::size_t I = 0>
bool decodeAs(Op op, Reader& r, Variant& out) {
  if constexpr (I == std::variant_size_v<Variant>) {
    return false;
  } else {
    using T = std::variant_alternative_t<I, Variant>;
    if (OP_OF<T> != op) return decodeAs<Variant, I + 1>(op, r, out);
    T m{};
    In in{r};
    // The outcome of the reads is not looked at here, so true means only that the op was known;
    // the caller still has to ask the reader whether the fields were complete.
    fields(in, m);
    out = std::move(m);
    return true;
  }
}

// Every early return leaves ok false and sets error. The message may by then hold a default or
// partly read value, so callers must test ok before using it.
template <typename Variant>
Decoded<Variant> decodeVariant(std::span<const std::uint8_t> bytes, const char* direction) {
  Decoded<Variant> result;
  Reader r(bytes);
  const auto op = static_cast<Op>(r.u8());
  // Tested before the op is looked up, because after a failed read the op value means nothing.
  if (!r.ok()) {
    result.error = "empty message";
    return result;
  }
  if (!decodeAs(op, r, result.message)) {
    result.error = std::string("unknown ") + direction + " op " + std::to_string(static_cast<int>(op));
    return result;
  }
  // Comes before the trailing-bytes test so that a malformed field is reported with the reader's
  // own reason.
  if (!r.ok()) {
    result.error = std::string(opName(op)) + ": " + r.error();
    return result;
  }
  // Leftover bytes mean the two ends disagree about the fields. The two bytes 6, 0 give
  // "LeaveRoom: 1 trailing bytes", as that message has no fields.
  if (!r.atEnd()) {
    result.error = std::string(opName(op)) + ": " + std::to_string(r.remaining()) + " trailing bytes";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

// Stream belongs to both variants, so a bare Stream would fit either overload equally; wrap it in
// ClientMessage or ServerMessage before calling.
std::vector<std::uint8_t> encode(const ClientMessage& message) { return encodeVariant(message); }
std::vector<std::uint8_t> encode(const ServerMessage& message) { return encodeVariant(message); }

Decoded<ClientMessage> decodeClientMessage(std::span<const std::uint8_t> bytes) {
  return decodeVariant<ClientMessage>(bytes, "client");
}

Decoded<ServerMessage> decodeServerMessage(std::span<const std::uint8_t> bytes) {
  return decodeVariant<ServerMessage>(bytes, "server");
}

// Leaves the payload where it is and hands back its offset, avoiding the copy that a full decode
// makes into Stream::payload.
bool peekStream(std::span<const std::uint8_t> bytes, std::uint32_t& viewId, std::size_t& payloadOffset) {
  Reader r(bytes);
  if (r.u8() != static_cast<std::uint8_t>(Op::Stream)) return false;
  // Written before the check, so viewId may have changed even when the result is false.
  viewId = r.varint();
  if (!r.ok()) return false;
  // What the reader has consumed is the header. In a 10-byte message whose id takes one byte, 8
  // bytes remain and the offset is 2. With an empty payload the offset equals bytes.size().
  payloadOffset = bytes.size() - r.remaining();
  return true;
}

// The switch has no default, which lets a compiler that warns about unhandled enumerators point
// out a new Op lacking a name.
const char* opName(Op op) {
  switch (op) {
    case Op::Hello: return "Hello";
    case Op::SetNickname: return "SetNickname";
    case Op::JoinRandom: return "JoinRandom";
    case Op::JoinRoom: return "JoinRoom";
    case Op::CreateRoom: return "CreateRoom";
    case Op::LeaveRoom: return "LeaveRoom";
    case Op::SetRoomFlags: return "SetRoomFlags";
    case Op::SetPlayerProperties: return "SetPlayerProperties";
    case Op::Instantiate: return "Instantiate";
    case Op::Destroy: return "Destroy";
    case Op::Rpc: return "Rpc";
    case Op::LoadScene: return "LoadScene";
    case Op::Ping: return "Ping";
    case Op::ClaimSeat: return "ClaimSeat";
    case Op::Redirect: return "Redirect";
    case Op::SeatKept: return "SeatKept";
    case Op::MasterChanged: return "MasterChanged";
    case Op::Stream: return "Stream";
    case Op::Welcome: return "Welcome";
    case Op::OperationFailed: return "OperationFailed";
    case Op::RoomJoined: return "RoomJoined";
    case Op::PlayerEntered: return "PlayerEntered";
    case Op::PlayerLeft: return "PlayerLeft";
    case Op::PropertiesChanged: return "PropertiesChanged";
    case Op::NicknameChanged: return "NicknameChanged";
    case Op::RoomFlagsChanged: return "RoomFlagsChanged";
    case Op::Instantiated: return "Instantiated";
    case Op::Destroyed: return "Destroyed";
    case Op::RpcCalled: return "RpcCalled";
    case Op::SceneChanged: return "SceneChanged";
    case Op::Pong: return "Pong";
    case Op::LeftRoom: return "LeftRoom";
  }
  // Reached for values cast from a byte that names no op, such as the op field of an
  // OperationFailed read from the wire.
  return "unknown";
}

}  // namespace net::protocol
