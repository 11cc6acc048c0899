// The room service client: connection and service loop over a transport (transport.h), the
// held message queue, room state applied as events are delivered, and offline mode with a
// local room.
//
// [SECTION] stream writer / reader
// [SECTION] Impl: state kept by the client
// [SECTION] connection
// [SECTION] rooms and properties
// [SECTION] views, calls, streams
// [SECTION] time, queue, scenes
// [SECTION] service: reading the network, applying and delivering events
#include "net/client/client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <set>
#include <unordered_map>

#include "engine/log/log.h"
#include "net/client/stream_path.h"
#include "net/protocol/call_rules.h"
#include "net/client/transport.h"
#include "net/protocol/datagram.h"
#include "net/protocol/messages.h"
#include "net/protocol/wire.h"

namespace net {

using Clock = std::chrono::steady_clock;
namespace proto = protocol;

// ---------------------------------------------------------------------------------------------
// [SECTION] stream writer / reader

namespace {
// Copies the value's bytes as they lie in memory, with no byte swapping and no tag, so the reader
// must take the same types in the same order. T has to be trivially copyable for the memcpy to be
// valid. A float or int32 adds 4 bytes.
template <typename T>
void appendRaw(std::vector<std::uint8_t>& out, const T& v) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}
}  // namespace

void StreamWriter::write(float v) { appendRaw(m_bytes, v); }
void StreamWriter::write(std::int32_t v) { appendRaw(m_bytes, v); }
// Adds 12 bytes in the order x, y, z, which readVec3 relies on.
void StreamWriter::write(const glm::vec3& v) {
  write(v.x); write(v.y); write(v.z);
}
// The scalar part goes last on the stream: x, y, z, w, 16 bytes in all. readQuat reads in this
// order, so a change here must be made there too.
void StreamWriter::write(const glm::quat& v) {
  write(v.x); write(v.y); write(v.z); write(v.w);
}
// Appends the bytes with no length in front; a reader has to know from elsewhere how many there
// are.
void StreamWriter::write(std::span<const std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

// All reads go through here, and a failure is sticky: once a read asks for more than is left, m_ok
// stays false and later reads give zeros as well. With 6 bytes left, one readFloat succeeds and
// leaves 2; the next asks for 4, fails and returns 0, and the position stays where it was.
bool StreamReader::take(void* out, std::size_t count) {
  if (!m_ok || m_bytes.size() - m_pos < count) {
    m_ok = false;
    // The callers pass uninitialised locals and ignore the result, so without this fill a short
    // stream would hand them indeterminate values.
    std::memset(out, 0, count);
    return false;
  }
  std::memcpy(out, m_bytes.data() + m_pos, count);
  m_pos += count;
  return true;
}
float StreamReader::readFloat() {
  float v;
  take(&v, sizeof v);
  return v;
}
std::int32_t StreamReader::readInt() {
  std::int32_t v;
  take(&v, sizeof v);
  return v;
}
glm::vec3 StreamReader::readVec3() {
  // The three declarators are evaluated left to right, which keeps the stream order. Calls written
  // directly as function arguments would have no such guarantee.
  const float x = readFloat(), y = readFloat(), z = readFloat();
  return {x, y, z};
}
glm::quat StreamReader::readQuat() {
  const float x = readFloat(), y = readFloat(), z = readFloat(), w = readFloat();
  // The glm constructor takes w first, although w is read last from the stream.
  return glm::quat(w, x, y, z);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Impl: state kept by the client

struct Client::Impl {
  explicit Impl(Client& c, ClientConfig cfg) : self(c), config(cfg) {}

  // The usual path is Idle, Connecting (connect has opened a connection), Greeting (the transport
  // is up and Hello is sent), then Connected once Welcome is read. A timeout inside a room leads
  // to Resuming, which ends in Connected when the seat is taken back or in Idle when it is not.
  // sendReliable, online and the public queries all branch on this value.
  enum class Link { Idle, Connecting, Greeting, Connected, Resuming };

  // One held event. Room-scoped events belong to the room of `epoch` and are skipped once the
  // client has left that room.
  struct Event {
    bool roomScoped = false;
    bool isStream = false;
    // For a room-scoped event this is recvEpoch at the time it was queued; for the others it is 0
    // and is not compared.
    std::uint32_t epoch = 0;
    // Run once by deliver, after the event has left the inbox.
    std::function<void()> apply;
  };

  Client& self;
  ClientConfig config;
  // Outlives a disconnect: the next connect reuses it when it accepts the new address and replaces
  // it otherwise.
  std::unique_ptr<Transport> transport;  // made by the first connect, for its address
  // 0 means none, which is also the case while Resuming, when the new tries live in `resume`
  // instead.
  ConnectionId connection = 0;           // the connection in use
  Link link = Link::Idle;
  std::string gameVersion;
  // Kept on this side alone: joinLobby sends nothing to the server.
  bool lobbyJoined = false;
  // Blocks a second join until the first is answered. It is cleared by RoomJoined, by the failure
  // of a join or create, and by resetRoomState.
  bool joining = false;  // a join or create is on its way
  // tickResume opens its new connections to this address, so a followed redirect has to update it.
  std::string address;   // of the server `connection` leads to

  // A join answered with a redirect: a second connection, to the process that holds the room,
  // made while the first stays up. It replaces the first once the room is joined there; if it
  // fails, the join fails and the client stays where it was.
  struct Redirect {
    ConnectionId connection = 0;
    bool greeted = false;
    // The request the game made, so that a failure reaches the matching listener method.
    proto::Op op = proto::Op::JoinRandom;
    std::string address;
    std::string room;
    // Sent back in ClaimSeat together with the room name once the second server has greeted us.
    std::string ticket;
    proto::Welcome welcome;  // that server's greeting: its clock and stream port
    proto::StreamKeyExchange streamKeys;  // this connection's half of its stream key
    Clock::time_point deadline{};
  };
  std::optional<Redirect> redirect;

  // A link lost in a room: new connections to the same server, one at a time, until one takes
  // the kept seat back with the room's resume token (SeatKept) or the time runs out.
  struct Resume {
    // 0 between two tries; tickResume opens a new connection only then.
    ConnectionId connection = 0;
    proto::Welcome welcome;
    proto::StreamKeyExchange streamKeys;  // of the connection tried last
    Clock::time_point until{};
    Clock::time_point nextTryAt{};
  };
  std::optional<Resume> resume;
  std::string seatRoom, seatToken;  // from the last SeatKept
  // Stored already encoded, and replayed by resumed() as soon as the seat is back.
  std::vector<std::vector<std::uint8_t>> heldReliable;  // sent while resuming, in order
  // From a resumed RoomJoined until its SeatKept: the views the server still holds.
  std::optional<std::set<std::uint32_t>> resumedViews;

  std::deque<Event> inbox;
  // Two counters, because messages are read before they are delivered. Suppose the client is in
  // room 3 and leaves: dispatchEpoch becomes 0, so events stamped 3 are skipped. Reading the next
  // RoomJoined makes recvEpoch 4 and stamps what follows with 4; delivering that RoomJoined sets
  // dispatchEpoch to 4, and those events then match.
  std::uint32_t recvEpoch = 0;      // room of messages as they are read
  std::uint32_t dispatchEpoch = 0;  // room of the events being delivered (0: none)

  // Holds instantiated views only. Scene views have no entry; view() makes them up on request.
  std::map<std::uint32_t, View> views;
  std::uint32_t nextViewSeq = 1;
  // Handlers, writers and readers may be bound to ids without an entry in `views`, such as scene
  // views, and they stay bound when resetRoomState clears the views.
  std::map<std::uint32_t, std::map<std::string, RpcHandler>> rpcHandlers;
  std::map<std::uint32_t, std::function<void(StreamWriter&)>> writers;
  std::map<std::uint32_t, std::function<void(StreamReader&, const StreamInfo&)>> readers;
  // Starts at the clock's epoch, so the first pass of sendStreams finds itself long overdue and
  // sends at once.
  Clock::time_point nextStreamAt{};

  // Not owned. A slot can be null while a notification runs; see removeListener.
  std::vector<ClientListener*> listeners;
  int notifyDepth = 0;

  Clock::time_point createdAt = Clock::now();
  // Time sync: the sample with the shortest round trip of the recent ones wins.
  struct TimeSample { double rtt; double offset; };
  std::deque<TimeSample> samples;
  // Server time minus localSeconds(); time() adds it.
  double offset = 0.0;
  int pingsSent = 0;
  Clock::time_point nextPingAt{};

  // True from requestLoad until sceneLoaded, and tells that second call that it was the load which
  // stopped the queue.
  bool loadPending = false;
  // Stays -1 until the game first reports a scene, so a room with a valid scene index triggers a
  // load on joining.
  int currentScene = -1;

  // The server's stream port (net/protocol/datagram.h): states go there as datagrams on the
  // connection's datagram path once the server has answered a Hello; until then, and for
  // states too large for one datagram, they go as messages on the stream channel.
  struct StreamPortLink {
    StreamPath path;  // inactive: no stream port for us (or no datagrams)
  } streamPort;
  proto::StreamKeyExchange streamKeys;  // `connection`'s half of its stream key, until its Welcome

  // Seconds on a steady clock since this object was made, so a change of the system's wall clock
  // does not disturb pings or time().
  double localSeconds() const { return std::chrono::duration<double>(Clock::now() - createdAt).count(); }

  // Calls fn for each listener and tolerates changes to the list from inside a callback. The loop
  // goes by index and rereads the size, because an added listener may reallocate the vector; the
  // new one is reached in the same pass. Removed listeners are null slots and are skipped.
  template <typename Fn>
  void notify(Fn&& fn) {
    ++notifyDepth;
    for (std::size_t i = 0; i < listeners.size(); ++i)
      if (ClientListener* l = listeners[i]) fn(*l);
    // Notifications nest when a callback triggers another one. Only the outermost may compact the
    // list: erasing at depth 2 would shift the slots under the loop still running at depth 1.
    if (--notifyDepth == 0)
      listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
  }

  void post(std::function<void()> apply, bool roomScoped = false, bool isStream = false) {
    // The stamp is recvEpoch and not dispatchEpoch, since the RoomJoined that opens the event's
    // room may still be waiting ahead of it in the inbox.
    inbox.push_back({roomScoped, isStream, roomScoped ? recvEpoch : 0, std::move(apply)});
  }

  // Sends on the main connection according to the link state: held while Resuming, dropped without
  // notice while Idle or Connecting, sent otherwise. Greeting has to pass, because Hello itself
  // goes out this way.
  void sendReliable(const proto::ClientMessage& message) {
    if (link == Link::Resuming) {
      // Encoding now fixes the content as of this call. Once the list is full, further messages
      // are not kept.
      if (heldReliable.size() < MAX_HELD_WHILE_RESUMING) heldReliable.push_back(proto::encode(message));
      return;
    }
    if (connection == 0 || link == Link::Idle || link == Link::Connecting) return;
    sendTo(connection, message);
  }
  // Ignores the link state, which redirects and resumes need: their Hello and ClaimSeat go to a
  // second connection while the main link is still Connected or Resuming.
  void sendTo(ConnectionId to, const proto::ClientMessage& message) {
    transport->send(to, proto::CHANNEL_RELIABLE, proto::encode(message));
  }

  bool online() const { return !self.m_offline && link == Link::Connected; }

  // Forgets the room at once, without telling listeners; callers post their own notice where one
  // is due. Lobby membership is not touched, so leaving a room leads back to the lobby.
  void resetRoomState() {
    self.m_room.reset();
    self.m_localId = 0;
    // Joining increments recvEpoch first, so a joined room has an epoch of at least 1 and its
    // leftover events can no longer match.
    dispatchEpoch = 0;
    views.clear();
    joining = false;
  }

  // The common end of a connection: clears everything tied to it and leaves one notice for the
  // listeners, onDisconnected or onConnectFailed depending on wasConnected. It only forgets
  // `connection`, so a caller whose connection is still open must close it first.
  void connectionLost(DisconnectCause cause, bool wasConnected) {
    dropRedirect();
    dropResume();
    seatRoom.clear();
    seatToken.clear();
    connection = 0;
    streamPort = {};
    address.clear();
    link = Link::Idle;
    lobbyJoined = false;
    samples.clear();
    resetRoomState();
    // Must come before the post below, or the notice would be thrown away with the rest. Nothing
    // held from the lost connection is delivered any more.
    inbox.clear();
    post([this, cause, wasConnected] {
      if (wasConnected) notify([&](ClientListener& l) { l.onDisconnected(cause); });
      else notify([&](ClientListener& l) { l.onConnectFailed(cause); });
    });
  }

  // Counts messages, not bytes.
  static constexpr std::size_t MAX_HELD_WHILE_RESUMING = 4096;
  void startResume();
  void tickResume();
  void resumeEvent(const TransportEvent& event);
  void resumed(proto::ServerMessage& joined);
  void dropResume();
  void startRedirect(const proto::Redirect& m);
  void redirectEvent(const TransportEvent& event);
  void failRedirect(std::int16_t code, const std::string& message);
  void dropRedirect();
  void received(proto::ServerMessage& message);
  void joinedLocalRoom(const std::string& name, std::uint8_t maxPlayers);
  void apply(proto::ServerMessage& message);
  void requestLoad(int sceneIndex);
  void removeView(std::uint32_t viewId, bool tellListeners);
  void runCall(const RpcCall& call);
  bool callKeepsItsRule(const RpcCall& call);
  std::set<std::pair<std::uint32_t, std::string>> refusedCalls;  // sender and name, logged once
  void readNetwork();
  void sendStreams();
  void sendPings();
  void sendStreamHello();
  bool sendStreamDatagram(std::uint32_t viewId, std::span<const std::uint8_t> state);
  proto::Hello hello(proto::StreamKeyExchange& keys);
  void startStreamPort(const proto::Welcome& welcome, const proto::StreamKeyExchange& keys);
  void onDatagram(std::span<const std::uint8_t> bytes);
  void onEvent(const TransportEvent& event);
  void deliver();
};

Client::Client(ClientConfig config) : m_impl(std::make_unique<Impl>(*this, config)) {}

Client::~Client() {
  // The side connections are closed before the main one, and the flush at the end gives the
  // closing messages a chance to leave before the transport is destroyed with m_impl. Listeners
  // are not told.
  m_impl->dropRedirect();
  m_impl->dropResume();
  if (m_impl->connection != 0) m_impl->transport->close(m_impl->connection, DisconnectCause::ClientRequest);
  if (m_impl->transport) m_impl->transport->flush();
}

void Client::addListener(ClientListener* listener) {
  // Null and repeated pointers are ignored, so a listener hears each event once. The caller keeps
  // ownership and must remove the listener before destroying it.
  if (listener != nullptr && std::find(m_impl->listeners.begin(), m_impl->listeners.end(), listener) == m_impl->listeners.end())
    m_impl->listeners.push_back(listener);
}

void Client::removeListener(ClientListener* listener) {
  auto& ls = m_impl->listeners;
  auto it = std::find(ls.begin(), ls.end(), listener);
  if (it == ls.end()) return;
  // Erasing here would move later listeners down one slot and make the running loop in notify skip
  // one of them.
  if (m_impl->notifyDepth > 0) *it = nullptr;  // compacted after the current delivery
  else ls.erase(it);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] connection

bool Client::connect(const std::string& address, const std::string& gameVersion) {
  // True means only that an attempt has begun; the outcome arrives through service() as
  // onConnected or onConnectFailed. A false result posts nothing.
  if (m_offline || m_impl->link != Impl::Link::Idle) return false;
  // Idle, so no connection is open: a transport for another kind of address may replace it.
  if (!m_impl->transport || !m_impl->transport->accepts(address))
    m_impl->transport = makeTransport(address, TransportOptions{m_impl->config.timeoutMs});
  m_impl->connection = m_impl->transport->open(address);
  // The link is still Idle here, so the caller may simply try again.
  if (m_impl->connection == 0) return false;
  m_impl->gameVersion = gameVersion;
  m_impl->address = address;
  m_impl->link = Impl::Link::Connecting;
  return true;
}

void Client::disconnect() {
  // Offline there is no connection to close: the local room and the lobby flag are dropped at once
  // and no event is posted.
  if (m_offline) {
    if (!inRoom() && !m_impl->lobbyJoined) return;
    m_impl->lobbyJoined = false;
    m_impl->resetRoomState();
    return;
  }
  if (m_impl->link == Impl::Link::Idle) return;
  // Read before connectionLost resets the link. Resuming counts as connected, because the game has
  // already had its onConnected and must now hear onDisconnected.
  const bool wasConnected = m_impl->link == Impl::Link::Connected || m_impl->link == Impl::Link::Resuming;
  if (m_impl->connection != 0) m_impl->transport->close(m_impl->connection, DisconnectCause::ClientRequest);
  m_impl->transport->flush();
  m_impl->connectionLost(DisconnectCause::ClientRequest, wasConnected);
}

const std::string& Client::serverAddress() const { return m_impl->address; }

// False while a lost link is being won back, though the room is still there; isReconnecting()
// covers that state.
bool Client::isConnected() const { return m_offline || m_impl->link == Impl::Link::Connected; }

bool Client::isReconnecting() const { return m_impl->link == Impl::Link::Resuming; }

bool Client::isConnecting() const {
  return m_impl->link == Impl::Link::Connecting || m_impl->link == Impl::Link::Greeting;
}

void Client::setNickname(const std::string& nickname) {
  if (nickname == m_nickname) return;
  m_nickname = nickname;
  // Before the connection is up nothing needs sending, since Hello carries the nickname.
  if (m_impl->online()) m_impl->sendReliable(proto::SetNickname{nickname});
  // The local room's player entry is changed directly, and no onNicknameChanged follows.
  if (m_offline && m_room) {
    for (auto& p : m_room->players)
      if (p.id == m_localId) p.nickname = nickname;
  }
}

bool Client::joinLobby() {
  if (!isConnected()) return false;
  m_impl->lobbyJoined = true;
  m_impl->post([this] { m_impl->notify([](ClientListener& l) { l.onJoinedLobby(); }); });
  return true;
}

// The flag survives a stay in a room, so this turns true again after leaveRoom without another
// joinLobby.
bool Client::inLobby() const { return isConnected() && m_impl->lobbyJoined && !inRoom(); }

void Client::setOfflineMode(bool offline) {
  if (offline == m_offline) return;
  // Has to run before m_offline changes, because disconnect() takes its offline branch on that
  // flag and would then leave the real connection open.
  if (offline && m_impl->link != Impl::Link::Idle) disconnect();
  m_impl->resetRoomState();
  m_impl->lobbyJoined = false;
  m_offline = offline;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] rooms and properties

void Client::Impl::joinedLocalRoom(const std::string& name, std::uint8_t maxPlayers) {
  // Builds a room with this client as its sole player and master, id 1. The room is in place when
  // the call returns, while onJoinedRoom waits for the next delivery.
  RoomInfo room;
  room.name = name.empty() ? "offline room" : name;
  // A limit of 0 becomes 1, so the local player fits.
  room.maxPlayers = maxPlayers == 0 ? 1 : maxPlayers;
  room.masterId = 1;
  room.players.push_back({1, self.m_nickname, {}});
  self.m_room = room;
  self.m_localId = 1;
  // There is no RoomJoined message to start the epoch, so both counters move here together. Events
  // still queued for an earlier local room keep the older number and are skipped.
  ++recvEpoch;
  dispatchEpoch = recvEpoch;
  views.clear();
  post([this] { notify([](ClientListener& l) { l.onJoinedRoom(); }); }, true);
}

bool Client::joinRandomRoom() {
  if (m_offline) {
    if (inRoom()) return false;
    m_impl->joinedLocalRoom("", 1);
    return true;
  }
  if (!m_impl->online() || inRoom() || m_impl->joining) return false;
  // Set before the answer can arrive; received() also follows a redirect only while this is set.
  m_impl->joining = true;
  m_impl->sendReliable(proto::JoinRandom{});
  return true;
}

bool Client::joinRoom(const std::string& name) {
  if (m_offline) {
    if (inRoom()) return false;
    m_impl->joinedLocalRoom(name, 1);
    return true;
  }
  if (!m_impl->online() || inRoom() || m_impl->joining) return false;
  m_impl->joining = true;
  m_impl->sendReliable(proto::JoinRoom{name});
  return true;
}

bool Client::createRoom(const std::string& name, const RoomOptions& options) {
  if (m_offline) {
    if (inRoom()) return false;
    m_impl->joinedLocalRoom(name, options.maxPlayers);
    // These flags are written after the room is made but still before listeners see it, since
    // onJoinedRoom is only queued.
    m_room->isOpen = options.isOpen;
    m_room->isVisible = options.isVisible;
    return true;
  }
  if (!m_impl->online() || inRoom() || m_impl->joining) return false;
  m_impl->joining = true;
  m_impl->sendReliable(proto::CreateRoom{name, options.maxPlayers, options.isOpen, options.isVisible});
  return true;
}

bool Client::leaveRoom() {
  // Leaving takes effect here at once. Online, onLeftRoom follows when the server's LeftRoom is
  // delivered; offline it is queued below. While Resuming the whole connection is given up, so the
  // game hears onDisconnected instead.
  if (!inRoom()) return false;
  if (m_impl->link == Impl::Link::Resuming) {
    // Nothing to take back any more: the kept seat goes when its time is up.
    disconnect();
    return true;
  }
  if (!m_offline) m_impl->sendReliable(proto::LeaveRoom{});
  m_impl->resetRoomState();
  // Whatever is still held for the old room is dropped at delivery (its epoch is gone).
  if (m_offline) m_impl->post([this] { m_impl->notify([](ClientListener& l) { l.onLeftRoom(); }); });
  return true;
}

void Client::setRoomOpen(bool isOpen) {
  if (!m_room) return;
  if (m_offline) {
    m_room->isOpen = isOpen;
    return;
  }
  // The message carries both flags, so the one not being changed is filled in from the local copy
  // of the room.
  m_impl->sendReliable(proto::SetRoomFlags{isOpen, m_room->isVisible});
  m_room->isOpen = isOpen;  // known at once here; the others learn it from the server
}

void Client::setRoomVisible(bool isVisible) {
  if (!m_room) return;
  if (m_offline) {
    m_room->isVisible = isVisible;
    return;
  }
  m_impl->sendReliable(proto::SetRoomFlags{m_room->isOpen, isVisible});
  m_room->isVisible = isVisible;
}

bool Client::isMasterClient() const { return m_room && m_room->masterId == m_localId; }

// The pointer leads into the room's player list and is valid only until that list changes or the
// room is left. Code that notifies listeners therefore copies the player first.
const Player* Client::player(std::uint32_t id) const {
  if (!m_room) return nullptr;
  for (const auto& p : m_room->players)
    if (p.id == id) return &p;
  return nullptr;
}

// A true result means the change is on its way, not done. Online the local copy changes when
// PropertiesChanged is delivered, and offline it goes through the same queue, so the game sees the
// same order in both modes.
bool Client::setPlayerProperties(std::uint32_t playerId, const Properties& properties) {
  if (!m_room || player(playerId) == nullptr) return false;
  if (m_offline) {
    m_impl->post(
        [this, playerId, properties] {
          if (!m_room) return;
          for (auto& p : m_room->players) {
            if (p.id != playerId) continue;
            // Merges: keys not named in this call keep their values.
            for (const auto& [k, v] : properties) p.properties[k] = v;
            const Player copy = p;
            m_impl->notify([&](ClientListener& l) { l.onPlayerPropertiesChanged(copy, properties); });
          }
        },
        true);
    return true;
  }
  m_impl->sendReliable(proto::SetPlayerProperties{playerId, properties});
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] views, calls, streams

std::uint32_t Client::instantiate(const std::string& templateName, const glm::vec3& position, const glm::quat& rotation,
                                  std::uint8_t group) {
  if (!m_room) return 0;
  // The owner's id fills the bits from 20 upwards and a running number the lower 20, so players
  // can create views without asking the server and still not collide. Player 3's fifth view gets 3
  // * 1048576 + 5 = 3145733.
  const std::uint32_t viewId = (m_localId << 20) | (m_impl->nextViewSeq++ & 0xfffffu);
  View v{viewId, m_localId, templateName, position, rotation, group, false};
  m_impl->views[viewId] = v;
  // Sent before listeners are told, so calls they make on the new view reach the server after its
  // Instantiate.
  if (!m_offline) m_impl->sendReliable(proto::Instantiate{viewId, templateName, position, rotation, group});
  m_impl->notify([&](ClientListener& l) { l.onInstantiated(v); });
  return viewId;
}

void Client::Impl::removeView(std::uint32_t viewId, bool tellListeners) {
  auto it = views.find(viewId);
  if (it == views.end()) return;
  // A copy, because the entry is erased before listeners are told. During onViewDestroyed the view
  // and its handlers are already gone, and a callback that destroys it again finds nothing.
  const View gone = it->second;
  views.erase(it);
  rpcHandlers.erase(viewId);
  writers.erase(viewId);
  readers.erase(viewId);
  if (tellListeners) notify([&](ClientListener& l) { l.onViewDestroyed(gone); });
}

bool Client::destroy(std::uint32_t viewId) {
  // Scene views are not in this map, so they cannot be destroyed here, not even by the master
  // client.
  auto it = m_impl->views.find(viewId);
  if (!m_room || it == m_impl->views.end()) return false;
  if (it->second.ownerId != m_localId) return false;  // nobody takes another player's copy away
  if (!m_offline) m_impl->sendReliable(proto::Destroy{viewId});
  m_impl->removeView(viewId, true);
  return true;
}

std::optional<View> Client::view(std::uint32_t viewId) const {
  if (viewId == 0) return std::nullopt;
  // Ids in this range belong to scene views, which are not stored: any such number yields a view
  // while the client is in a room. Its owner is whoever is master now, so ownership moves with the
  // master without a message per view.
  if (viewId < FIRST_INSTANTIATED_VIEW_ID) {
    if (!m_room) return std::nullopt;
    View v;
    v.id = viewId;
    v.ownerId = m_room->masterId;
    v.isSceneView = true;
    return v;
  }
  auto it = m_impl->views.find(viewId);
  if (it == m_impl->views.end()) return std::nullopt;
  return it->second;
}

std::vector<View> Client::views() const {
  std::vector<View> result;
  for (const auto& [id, v] : m_impl->views) result.push_back(v);
  return result;
}

// 0 stands for an unknown view or, for a scene view, for being outside a room.
std::uint32_t Client::ownerOf(std::uint32_t viewId) const {
  auto v = view(viewId);
  return v ? v->ownerId : 0;
}

// The room check matters: outside a room m_localId is 0, which would equal the 0 that ownerOf
// gives for an unknown view.
bool Client::isMine(std::uint32_t viewId) const { return m_room && ownerOf(viewId) == m_localId; }

void Client::bindRpc(std::uint32_t viewId, const std::string& name, RpcHandler handler) {
  // Replaces an earlier handler of the same name. Neither a room nor an existing view is required,
  // so a scene's objects may bind before the join.
  m_impl->rpcHandlers[viewId][name] = std::move(handler);
}

void Client::unbindView(std::uint32_t viewId) {
  m_impl->rpcHandlers.erase(viewId);
  m_impl->writers.erase(viewId);
  m_impl->readers.erase(viewId);
}

// A call from another player runs only when it keeps the game's rule (net/protocol/call_rules.h),
// which the server checks too: this client does not take a server's word for it.
bool Client::Impl::callKeepsItsRule(const RpcCall& call) {
  // The client's own calls are not checked.
  if (call.isLocal || !self.m_room) return true;
  const proto::CallRule* rule = proto::findCallRule(call.viewId, FIRST_INSTANTIATED_VIEW_ID, call.name);
  // A call without a rule is let through, so a new call that needs limits must be given an entry
  // in the rules.
  if (rule == nullptr) return true;
  std::string why;
  switch (proto::senderOf(*rule)) {
    case proto::CallSender::Anyone: break;
    case proto::CallSender::Master:
      if (call.senderId != self.m_room->masterId) why = "only the master client sends it";
      break;
    case proto::CallSender::Owner:
      // For a scene view ownerOf gives the master, so an owner rule there means the master client.
      if (call.senderId != self.ownerOf(call.viewId)) why = "only the owner of the view sends it";
      break;
  }
  // Arguments are looked at only when the sender passed. They are judged against this client's
  // estimate of the server time, so time limits in a rule must allow for some clock error.
  if (why.empty()) why = proto::checkCallArgs(*rule, call.args, self.time());
  if (why.empty()) return true;
  self.refuseCall(call, why);
  return false;
}

void Client::refuseCall(const RpcCall& call, const std::string& why) {
  // insert() reports whether the pair is new, which limits the log to one line per sender and call
  // name. The view is not part of the key, so the same call on another view stays silent too.
  if (m_impl->refusedCalls.insert({call.senderId, call.name}).second)
    engine::Log::info("net: ignored the call \"" + call.name + "\" from player " + std::to_string(call.senderId) +
                      " on view " + std::to_string(call.viewId) + ": " + why + " (further ones are ignored without a word)");
}

// A call reaches either the handler bound to its view and name or, when there is none, the
// listeners' onRpc, but not both.
void Client::Impl::runCall(const RpcCall& call) {
  if (!callKeepsItsRule(call)) return;
  auto viewIt = rpcHandlers.find(call.viewId);
  if (viewIt != rpcHandlers.end()) {
    auto it = viewIt->second.find(call.name);
    if (it != viewIt->second.end()) {
      const Client::RpcHandler handler = it->second;  // the handler may unbind itself
      handler(call);
      return;
    }
  }
  notify([&](ClientListener& l) { l.onRpc(call); });
}

// Runs the call here immediately, not through the queue, and sends it to the server first, so
// calls made by the handler follow this one on the wire. It returns false outside a room or for an
// unknown view. While a lost link is being won back, the message is held.
bool Client::rpc(std::uint32_t viewId, const std::string& name, const Args& args, bool buffered) {
  if (!m_room || !view(viewId)) return false;
  if (!m_offline) m_impl->sendReliable(proto::Rpc{viewId, name, buffered, args});
  m_impl->runCall(RpcCall{viewId, name, args, m_localId, true});
  return true;
}

// The lower bound keeps 1.0 / m_sendRate in sendStreams finite and positive.
void Client::setSendRate(int perSecond) { m_sendRate = std::clamp(perSecond, 1, 1000); }

void Client::setStreamWriter(std::uint32_t viewId, std::function<void(StreamWriter&)> writer) {
  // The function must be callable, since sendStreams calls it without a check; unbindView is the
  // way to remove it.
  m_impl->writers[viewId] = std::move(writer);
}

void Client::setStreamReader(std::uint32_t viewId, std::function<void(StreamReader&, const StreamInfo&)> reader) {
  m_impl->readers[viewId] = std::move(reader);
}

// Tries the datagram path first and falls back to a message on the stream channel. True does not
// mean the state was received, and a state given while the link is being won back is dropped, not
// held.
bool Client::sendStream(std::uint32_t viewId, std::span<const std::uint8_t> state) {
  if (!m_room || !isMine(viewId)) return false;
  if (m_offline || m_impl->connection == 0) return true;  // nobody else to read it
  if (m_impl->sendStreamDatagram(viewId, state)) return true;
  // Written by hand instead of through proto::encode: the op byte, the view id as a varint, then
  // the state up to the end of the message with no length.
  proto::Writer w;
  w.u8(static_cast<std::uint8_t>(proto::Op::Stream));
  w.varint(viewId);
  w.bytes(state);
  // Unreliable and sequenced: a late state is never applied after a newer one.
  if (!m_impl->transport->send(m_impl->connection, proto::CHANNEL_STREAM, w.data())) return false;
  // Sent out now and not at the end of service(), which spares the state that wait.
  m_impl->transport->flush();
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] time, queue, scenes

double Client::time() const { return m_impl->localSeconds() + (m_offline ? 0.0 : m_impl->offset); }

// Stops delivery only: the network is still read and events wait in the inbox, where stream states
// are dropped once it is full.
void Client::setMessageQueueRunning(bool running) { m_queueRunning = running; }

void Client::Impl::requestLoad(int sceneIndex) {
  // Stopped so that events behind the scene change wait for the new scene. This comes before the
  // notification because a listener may load at once and call sceneLoaded, which turns the queue
  // on again; set afterwards, it would stay off.
  self.m_queueRunning = false;
  loadPending = true;
  notify([&](ClientListener& l) { l.onLoadScene(sceneIndex); });
}

bool Client::loadSceneForAll(int sceneIndex) {
  // Only the master client may do this. The local load starts here directly, without waiting for a
  // message to come back.
  if (!m_room || !isMasterClient() || sceneIndex < 0) return false;
  if (!m_offline) m_impl->sendReliable(proto::LoadScene{sceneIndex});
  m_room->sceneIndex = sceneIndex;
  m_impl->requestLoad(sceneIndex);
  return true;
}

void Client::sceneLoaded(int sceneIndex) {
  m_impl->currentScene = sceneIndex;
  // Without this check any finished load would also lift a pause the game made itself through
  // setMessageQueueRunning.
  if (m_impl->loadPending) {
    m_impl->loadPending = false;
    m_queueRunning = true;
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] service: reading the network, applying and delivering events

void Client::service() {
  if (m_impl->transport) {
    // The order matters: what has arrived is read first, so the timers and the sending below work
    // with the newest link state.
    m_impl->readNetwork();
    m_impl->tickResume();
    if (m_impl->redirect && Clock::now() > m_impl->redirect->deadline)
      m_impl->failRedirect(error::NOT_CONNECTED, "the room's server at " + m_impl->redirect->address + " did not answer in time");
    if (m_impl->online()) {
      m_impl->sendPings();
      m_impl->sendStreamHello();
      m_impl->sendStreams();
    }
  }
  // Outside the transport check because offline mode posts its events to the same inbox and may
  // have no transport.
  m_impl->deliver();
  // Carries out what listeners sent during delivery, without waiting for the next call.
  if (m_impl->transport) m_impl->transport->flush();
}

int Client::pollHandle() const { return m_impl->transport ? m_impl->transport->pollHandle() : -1; }

void Client::Impl::readNetwork() {
  TransportEvent event;
  // Events are routed by their connection, since up to three share the transport: the main one,
  // one to a redirect's server and one trying to resume.
  while (transport && transport->poll(event)) {
    if (redirect && event.connection == redirect->connection) {
      redirectEvent(event);
      continue;
    }
    if (resume && resume->connection != 0 && event.connection == resume->connection) {
      resumeEvent(event);
      continue;
    }
    if (event.connection != connection) continue;  // the last words of a connection left behind
    onEvent(event);
  }
}

void Client::Impl::onEvent(const TransportEvent& event) {
  switch (event.type) {
    case TransportEvent::Type::Connected:
      // Set before the send, because sendReliable drops messages while the link is Connecting.
      link = Link::Greeting;
      sendReliable(hello(streamKeys));
      return;
    case TransportEvent::Type::Disconnected: {
      const bool wasConnected = link == Link::Connected;
      auto cause = event.cause;
      connection = 0;  // already gone on the transport's side
      // Only a timeout inside a room with a seat token is worth a resume. When the server closes
      // the connection itself, the link is given up at once.
      if (wasConnected && cause == DisconnectCause::Timeout && self.m_room && !seatToken.empty() &&
          config.resumeMs > 0) {
        startResume();
        return;
      }
      // Before Welcome a timeout means the server was not reached, so it is reported as a failed
      // connect.
      if (!wasConnected && cause == DisconnectCause::Timeout) cause = DisconnectCause::ConnectFailed;
      connectionLost(cause, wasConnected);
      return;
    }
    case TransportEvent::Type::Message: {
      auto decoded = proto::decodeServerMessage(event.bytes);
      if (!decoded.ok) {
        engine::Log::error("net: unreadable message from the server: " + decoded.error);
        const bool wasConnected = link == Link::Connected;
        // connectionLost does not close the connection, and here it is still open, unlike in the
        // Disconnected case above.
        transport->close(connection, DisconnectCause::ServerProtocolError);
        connectionLost(DisconnectCause::ServerProtocolError, wasConnected);
        return;
      }
      received(decoded.message);
      return;
    }
    case TransportEvent::Type::Datagram: onDatagram(event.bytes); return;
  }
}

// Splits messages in two: clock, greeting, seat token and redirect are handled as they are read,
// even while the queue is stopped; the rest go into the inbox in arrival order.
void Client::Impl::received(proto::ServerMessage& message) {
  // Handled straight away, since time spent in a held queue would count as network delay.
  if (auto* pong = std::get_if<proto::Pong>(&message)) {
    const double now = localSeconds();
    const double rtt = now - pong->clientTime;
    // Drops samples that are negative, 10 seconds or longer, or not finite. A NaN in clientTime
    // makes both comparisons false and is dropped as well.
    if (rtt >= 0.0 && rtt < 10.0 && std::isfinite(pong->serverTime)) {
      // Assumes the reply took half the round trip. Sent at local 5.00 and back at 5.10 with
      // server time 20.00: rtt is 0.10 and the offset 20.00 + 0.05 - 5.10 = 14.95, so time() gives
      // 20.05 now.
      samples.push_back({rtt, pong->serverTime + rtt / 2.0 - now});
      if (samples.size() > 8) samples.pop_front();
      auto best = std::min_element(samples.begin(), samples.end(),
                                   [](const TimeSample& a, const TimeSample& b) { return a.rtt < b.rtt; });
      offset = best->offset;
      // This is the latest round trip, not the one chosen for the offset.
      self.m_rttMs = rtt * 1000.0;
    }
    return;
  }
  if (auto* welcome = std::get_if<proto::Welcome>(&message)) {
    link = Link::Connected;
    // Rough until the first reply.
    offset = std::isfinite(welcome->serverTime) ? welcome->serverTime - localSeconds() : 0.0;
    pingsSent = 0;
    nextPingAt = Clock::now();
    // Needs this side's half of the key, so it has to run before that half is wiped on the next
    // line.
    startStreamPort(*welcome, streamKeys);
    streamKeys = {};
    post([this] { notify([](ClientListener& l) { l.onConnected(); }); });
    return;
  }
  if (auto* kept = std::get_if<proto::SeatKept>(&message)) {
    // Stored on reading: the link may be lost while the queue is stopped, and startResume depends
    // on this token.
    seatRoom = kept->room;
    seatToken = kept->token;
    // A seat that was taken back goes on into the inbox, so that it is applied after the views the
    // server sent before it.
    if (!kept->resumed) return;
  }
  if (auto* moved = std::get_if<proto::Redirect>(&message)) {
    // Only the answer to a join on its way moves the client.
    if (joining && !self.m_room) startRedirect(*moved);
    return;
  }
  // These three must be delivered whatever room the client is in. LeftRoom, for one, arrives after
  // leaveRoom has set dispatchEpoch to 0 and would otherwise be skipped.
  const bool roomScoped = !std::holds_alternative<proto::OperationFailed>(message) &&
                          !std::holds_alternative<proto::RoomJoined>(message) &&
                          !std::holds_alternative<proto::LeftRoom>(message);
  // Counted on reading, so that messages behind this one are stamped with the new room even before
  // the join is delivered.
  if (std::holds_alternative<proto::RoomJoined>(message)) ++recvEpoch;
  const bool isStream = std::holds_alternative<proto::Stream>(message);
  // Only stream states may be lost while the queue is stopped, as a newer state replaces them.
  // Other messages are held beyond the limit, because skipping one would leave the room state
  // wrong.
  if (isStream && !self.m_queueRunning && inbox.size() >= config.maxHeldMessages) return;
  if (std::holds_alternative<proto::RoomJoined>(message)) {
    // Delivered whatever room the client was in; it starts the epoch of the new room.
    inbox.push_back({false, false, 0, [this, epoch = recvEpoch, m = std::move(message)]() mutable {
                       // Set before apply, so a listener that leaves again inside onJoinedRoom,
                       // which zeroes this, has the last word.
                       dispatchEpoch = epoch;
                       apply(m);
                     }});
  } else {
    post([this, m = std::move(message)]() mutable { apply(m); }, roomScoped, isStream);
  }
}

// ---- winning a lost link back ----

void Client::Impl::startResume() {
  // Room, views, inbox and seat token are kept, so the game can go on while the link is away. The
  // stream path and time samples belong to the dead connection and are dropped.
  dropRedirect();
  streamPort = {};
  samples.clear();
  link = Link::Resuming;
  Resume r;
  r.until = Clock::now() + std::chrono::milliseconds(config.resumeMs);
  r.nextTryAt = Clock::now();
  resume = std::move(r);
  engine::Log::info("net: lost the link to " + address + "; reconnecting to take the seat back");
  post([this] { notify([](ClientListener& l) { l.onReconnecting(); }); });
}

void Client::Impl::tickResume() {
  // One try at a time: while one is open nothing happens here, and the time limit is checked only
  // between tries.
  if (!resume || resume->connection != 0) return;
  const auto now = Clock::now();
  if (now < resume->nextTryAt) return;
  if (now >= resume->until) {
    connectionLost(DisconnectCause::Timeout, true);
    return;
  }
  // Counted from the start of a try: one refused after 0.2 s is followed 0.8 s later, one that
  // took 3 s by the next service(). If open() fails with 0, this same delay applies.
  resume->nextTryAt = now + std::chrono::seconds(1);
  resume->connection = transport->open(address);
}

void Client::Impl::resumeEvent(const TransportEvent& event) {
  Resume& r = *resume;
  switch (event.type) {
    case TransportEvent::Type::Connected:
      sendTo(r.connection, hello(r.streamKeys));
      return;
    case TransportEvent::Type::Disconnected:
      r.connection = 0;  // not reachable yet: the next try comes a second after the last
      return;
    case TransportEvent::Type::Datagram: return;
    case TransportEvent::Type::Message: {
      auto decoded = proto::decodeServerMessage(event.bytes);
      if (!decoded.ok) {
        // Costs only this try; the next one may still succeed.
        transport->close(r.connection, DisconnectCause::ServerProtocolError);
        r.connection = 0;
        return;
      }
      auto& message = decoded.message;
      if (auto* welcome = std::get_if<proto::Welcome>(&message)) {
        r.welcome = *welcome;
        sendTo(r.connection, proto::ClaimSeat{seatRoom, seatToken});
      } else if (std::holds_alternative<proto::OperationFailed>(message)) {
        // The seat is gone (its time ran out, or the room closed): the link is lost for good.
        transport->close(r.connection, DisconnectCause::ClientRequest);
        // Cleared first, so that dropResume, called by connectionLost, does not close it a second
        // time.
        r.connection = 0;
        connectionLost(DisconnectCause::Timeout, true);
      } else if (std::holds_alternative<proto::RoomJoined>(message)) {
        // resumed() empties `resume`, so `r` must not be used after this call.
        resumed(message);
      }
      return;
    }
  }
}

void Client::Impl::resumed(proto::ServerMessage& joined) {
  // Greeting and keys are taken out before `resume` is reset, because startStreamPort needs them
  // afterwards.
  const proto::Welcome greeting = resume->welcome;
  const proto::StreamKeyExchange keys = std::move(resume->streamKeys);
  connection = resume->connection;
  resume.reset();
  link = Link::Connected;
  offset = std::isfinite(greeting.serverTime) ? greeting.serverTime - localSeconds() : 0.0;
  pingsSent = 0;
  nextPingAt = Clock::now();
  startStreamPort(greeting, keys);
  // Replayed before anything new can be sent, which keeps the order the game sent in. The bytes
  // are already encoded, so they skip sendReliable.
  for (const auto& bytes : heldReliable) transport->send(connection, proto::CHANNEL_RELIABLE, bytes);
  heldReliable.clear();
  engine::Log::info("net: back in the room after a lost link");
  // The same room: its epoch goes on, so nothing held for it is dropped.
  post([this, m = std::get<proto::RoomJoined>(joined)]() {
    // The game may have left the room between the reading and the delivery of this event.
    if (!self.m_room) return;
    RoomInfo& room = *self.m_room;
    room.isOpen = m.isOpen;
    room.isVisible = m.isVisible;
    room.sceneIndex = m.sceneIndex;
    // The list is replaced as a whole, so no onPlayerEntered or onPlayerLeft is sent for players
    // who came or went while the link was down.
    room.players.clear();
    for (const auto& p : m.players) room.players.push_back({p.id, p.nickname, p.properties});
    const bool masterChanged = room.masterId != m.masterId;
    room.masterId = m.masterId;
    self.m_localId = m.yourId;
    // From now on the ids of delivered Instantiated messages are collected here, until the resumed
    // SeatKept compares them with `views`.
    resumedViews.emplace();
    if (masterChanged)
      if (const Player* master = self.player(m.masterId)) {
        const Player copy = *master;
        notify([&](ClientListener& l) { l.onMasterSwitched(copy); });
      }
  });
}

void Client::Impl::dropResume() {
  if (resume && resume->connection != 0) transport->close(resume->connection, DisconnectCause::ClientRequest);
  resume.reset();
  resumedViews.reset();
  heldReliable.clear();
}

// ---- following a redirect ----

void Client::Impl::startRedirect(const proto::Redirect& m) {
  // At most one redirect is followed at a time; an earlier one is closed first.
  dropRedirect();
  Redirect r;
  r.op = m.op;
  r.address = m.address;
  r.room = m.room;
  r.ticket = m.ticket;
  r.deadline = Clock::now() + std::chrono::milliseconds(config.timeoutMs);
  if (!transport->accepts(m.address)) {
    // Stored before failing, because failRedirect reads from it which request to report.
    redirect = std::move(r);
    failRedirect(error::NOT_CONNECTED, "the server sent an unusable address \"" + m.address + "\" for the room");
    return;
  }
  r.connection = transport->open(m.address);
  redirect = std::move(r);
  if (redirect->connection == 0) {
    failRedirect(error::NOT_CONNECTED, "cannot open a connection to the room's server at " + m.address);
    return;
  }
}

void Client::Impl::redirectEvent(const TransportEvent& event) {
  Redirect& r = *redirect;
  switch (event.type) {
    case TransportEvent::Type::Connected:
      sendTo(r.connection, hello(r.streamKeys));
      return;
    case TransportEvent::Type::Disconnected:
      // Zeroed so that dropRedirect does not close a connection the transport has already given
      // up.
      r.connection = 0;  // already gone on the transport's side
      failRedirect(error::NOT_CONNECTED, std::string("the room's server at ") + r.address + " closed the connection (" +
                                             causeName(event.cause) + ")");
      return;
    case TransportEvent::Type::Datagram: return;  // no stream port before the seat is taken
    case TransportEvent::Type::Message: {
      auto decoded = proto::decodeServerMessage(event.bytes);
      if (!decoded.ok) {
        failRedirect(error::NOT_CONNECTED, "unreadable message from the room's server: " + decoded.error);
        return;
      }
      auto& message = decoded.message;
      if (auto* welcome = std::get_if<proto::Welcome>(&message)) {
        r.greeted = true;
        r.welcome = *welcome;
        sendTo(r.connection, proto::ClaimSeat{r.room, r.ticket});
      } else if (auto* failed = std::get_if<proto::OperationFailed>(&message)) {
        failRedirect(failed->code, failed->message);
      } else if (std::holds_alternative<proto::RoomJoined>(message)) {
        // In: this connection becomes the client's, and the first one is let go.
        const ConnectionId old = connection;
        // Copied out because redirect.reset() below ends the life of `r`.
        const proto::Welcome greeting = r.welcome;
        const proto::StreamKeyExchange keys = std::move(r.streamKeys);
        connection = r.connection;
        address = r.address;
        offset = std::isfinite(greeting.serverTime) ? greeting.serverTime - localSeconds() : 0.0;
        // The samples were measured against the first server's clock and must not influence the
        // offset to this one.
        samples.clear();
        pingsSent = 0;
        nextPingAt = Clock::now();
        redirect.reset();
        startStreamPort(greeting, keys);
        if (old != 0) transport->close(old, DisconnectCause::ClientRequest);
        // From here it is an ordinary join: the message starts a new epoch and is queued. The link
        // has been Connected all along through the first connection, so no second onConnected is
        // sent.
        received(message);
      }
      return;
    }
  }
}

void Client::Impl::failRedirect(std::int16_t code, const std::string& message) {
  // Read before dropRedirect empties it.
  const proto::Op op = redirect ? redirect->op : proto::Op::JoinRandom;
  dropRedirect();
  // Reported as the refusal of the join the game asked for; the client stays where it was.
  proto::ServerMessage failure = proto::OperationFailed{op, code, message};
  // Queued like a refusal from the server, and applying it also clears `joining`, so the game can
  // try another join.
  post([this, m = std::move(failure)]() mutable { apply(m); });
}

void Client::Impl::dropRedirect() {
  if (!redirect) return;
  if (redirect->connection != 0) transport->close(redirect->connection, DisconnectCause::ClientRequest);
  redirect.reset();
}

void Client::Impl::sendPings() {
  const auto now = Clock::now();
  if (now < nextPingAt) return;
  // A burst at first for a quick estimate, then a steady trickle that tracks drift.
  ++pingsSent;
  // The counter is already raised, so pings 1 to 5 are followed after 50 ms and later ones after
  // 1000 ms: six pings in about a quarter of a second.
  nextPingAt = now + (pingsSent < 6 ? std::chrono::milliseconds(50) : std::chrono::milliseconds(1000));
  transport->send(connection, proto::CHANNEL_TIME, proto::encode(proto::ClientMessage{proto::Ping{localSeconds()}}));
}

// Each connection's Hello offers a fresh public key; its Welcome answers with the server's.
proto::Hello Client::Impl::hello(proto::StreamKeyExchange& keys) {
  keys = {};
  return proto::Hello{proto::PROTOCOL_VERSION, gameVersion, self.m_nickname, keys.publicKey()};
}

void Client::Impl::startStreamPort(const proto::Welcome& welcome, const proto::StreamKeyExchange& keys) {
  // Cleared first, so that each early return below leaves the path inactive and states go as
  // messages.
  streamPort = {};
  if (welcome.streamPort == 0 || welcome.streamIndex == 0 || connection == 0) return;
  const auto key = keys.clientStreamKey(welcome.streamPublicKey);
  if (!key) return;  // no agreement: states go as messages
  if (!transport->openDatagramPath(connection, welcome.streamPort)) return;
  streamPort.path.start({welcome.streamIndex, *key}, Clock::now());
}

void Client::Impl::sendStreamHello() {
  std::uint8_t bytes[proto::HELLO_BYTES];
  // A size of 0 means that no Hello is due now; this is asked on each service() while online.
  const std::size_t size = streamPort.path.helloIfDue(bytes, Clock::now());
  if (size == 0) return;
  transport->sendDatagram(connection, std::span<const std::uint8_t>(bytes, size));
}

bool Client::Impl::sendStreamDatagram(std::uint32_t viewId, std::span<const std::uint8_t> state) {
  std::uint8_t bytes[proto::MAX_DATAGRAM_BYTES];
  const std::size_t size = streamPort.path.writeState(bytes, viewId, state, Clock::now());
  // Nothing written means the datagram path cannot take this state, and sendStream then sends it
  // as a message.
  if (size == 0) return false;
  return transport->sendDatagram(connection, std::span<const std::uint8_t>(bytes, size));
}

void Client::Impl::onDatagram(std::span<const std::uint8_t> bytes) {
  StreamPath::Relay relay;
  // Only a relayed state goes further; anything else the path reads ends here.
  if (streamPort.path.read(bytes, relay) != StreamPath::Read::Relay) return;
  if (!self.m_queueRunning && inbox.size() >= config.maxHeldMessages) return;
  // The state is copied, because the event waits in the inbox after the datagram's buffer may have
  // been reused.
  proto::ServerMessage message = proto::Stream{relay.viewId, std::vector<std::uint8_t>(relay.state.begin(), relay.state.end())};
  post([this, m = std::move(message)]() mutable { apply(m); }, true, true);
  return;
}

void Client::Impl::sendStreams() {
  if (!self.m_room || writers.empty()) return;
  const auto now = Clock::now();
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / self.m_sendRate));
  if (now < nextStreamAt) return;
  // Advancing from the due time keeps the average rate. At 10 per second, due at 1.00 and called
  // at 1.03, the next is due at 1.10, not 1.13. If the call comes at 1.25, more than one period
  // late, the next is due at 1.35, so missed turns are not sent in a burst.
  nextStreamAt = (now - nextStreamAt > period) ? now + period : nextStreamAt + period;
  // Copy: a writer may bind or unbind views.
  const auto current = writers;
  for (const auto& [viewId, writer] : current) {
    // Asked again for each writer, since an earlier one may have left the room or destroyed a
    // view.
    if (!self.isMine(viewId)) continue;
    StreamWriter w;
    writer(w);
    // A writer that wrote nothing sends nothing this time.
    if (!w.bytes().empty()) self.sendStream(viewId, w.bytes());
  }
}

void Client::Impl::deliver() {
  // The flag is checked again after each event, so a scene load started by one event holds back
  // the ones behind it. Events posted during delivery are delivered in the same pass.
  while (!inbox.empty() && self.m_queueRunning) {
    // Taken out before it runs, because applying it may add to the inbox or, through disconnect(),
    // clear it.
    Event event = std::move(inbox.front());
    inbox.pop_front();
    if (event.roomScoped && event.epoch != dispatchEpoch) continue;
    event.apply();
  }
}

void Client::Impl::apply(proto::ServerMessage& message) {
  std::visit(
      [this](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, proto::OperationFailed>) {
          const bool joinOp = m.op == proto::Op::JoinRandom || m.op == proto::Op::JoinRoom || m.op == proto::Op::CreateRoom;
          // Only the answer to a join may free the way for the next one; another failed request
          // must not.
          if (joinOp) joining = false;
          if (m.op == proto::Op::JoinRandom) notify([&](ClientListener& l) { l.onJoinRandomFailed(m.code, m.message); });
          else if (m.op == proto::Op::JoinRoom) notify([&](ClientListener& l) { l.onJoinRoomFailed(m.code, m.message); });
          else if (m.op == proto::Op::CreateRoom) notify([&](ClientListener& l) { l.onCreateRoomFailed(m.code, m.message); });
          else notify([&](ClientListener& l) { l.onRequestFailed(m.code, m.message); });
        } else if constexpr (std::is_same_v<T, proto::RoomJoined>) {
          joining = false;
          RoomInfo room;
          room.name = m.name;
          room.maxPlayers = m.maxPlayers;
          room.isOpen = m.isOpen;
          room.isVisible = m.isVisible;
          room.masterId = m.masterId;
          room.sceneIndex = m.sceneIndex;
          for (auto& p : m.players) room.players.push_back({p.id, p.nickname, p.properties});
          self.m_room = std::move(room);
          self.m_localId = m.yourId;
          views.clear();
          nextViewSeq = 1;
          notify([](ClientListener& l) { l.onJoinedRoom(); });
          // Listeners hear of the room first. The load is skipped when the scene is already the
          // current one.
          if (self.m_syncScene && m.sceneIndex >= 0 && m.sceneIndex != currentScene) requestLoad(m.sceneIndex);
        } else if constexpr (std::is_same_v<T, proto::PlayerEntered>) {
          self.m_room->players.push_back({m.player.id, m.player.nickname, m.player.properties});
          const Player copy = self.m_room->players.back();
          notify([&](ClientListener& l) { l.onPlayerEntered(copy); });
        } else if constexpr (std::is_same_v<T, proto::PlayerLeft>) {
          auto& players = self.m_room->players;
          auto it = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == m.id; });
          if (it == players.end()) return;
          // Its networked copies go with it.
          std::vector<std::uint32_t> gone;
          // The ids are collected first, because removeView erases from the map being walked here.
          for (const auto& [id, v] : views)
            if (v.ownerId == m.id) gone.push_back(id);
          for (std::uint32_t id : gone) removeView(id, true);
          // A listener told of a destroyed view may have left the room.
          if (!self.m_room) return;
          const Player leaver = *it;
          players.erase(std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == m.id; }));
          const bool masterChanged = self.m_room->masterId != m.masterId;
          self.m_room->masterId = m.masterId;
          notify([&](ClientListener& l) { l.onPlayerLeft(leaver); });
          if (masterChanged && self.m_room) {
            if (const Player* master = self.player(m.masterId)) {
              const Player copy = *master;
              notify([&](ClientListener& l) { l.onMasterSwitched(copy); });
            }
          }
        } else if constexpr (std::is_same_v<T, proto::PropertiesChanged>) {
          for (auto& p : self.m_room->players) {
            if (p.id != m.target) continue;
            for (const auto& [k, v] : m.properties) p.properties[k] = v;
            const Player copy = p;
            notify([&](ClientListener& l) { l.onPlayerPropertiesChanged(copy, m.properties); });
            // Needed for more than speed: the listener may have changed or dropped the player list
            // this loop walks.
            break;
          }
        } else if constexpr (std::is_same_v<T, proto::NicknameChanged>) {
          for (auto& p : self.m_room->players) {
            if (p.id != m.id) continue;
            p.nickname = m.nickname;
            const Player copy = p;
            notify([&](ClientListener& l) { l.onNicknameChanged(copy); });
            break;
          }
        } else if constexpr (std::is_same_v<T, proto::RoomFlagsChanged>) {
          self.m_room->isOpen = m.isOpen;
          self.m_room->isVisible = m.isVisible;
          notify([&](ClientListener& l) { l.onRoomFlagsChanged(m.isOpen, m.isVisible); });
        } else if constexpr (std::is_same_v<T, proto::Instantiated>) {
          // Must come before the check below, or views known from before the lost link would be
          // missing from the set and be removed as gone.
          if (resumedViews) resumedViews->insert(m.viewId);
          if (views.count(m.viewId) != 0) return;  // known from before a lost link
          View v{m.viewId, m.owner, m.templateName, m.position, m.rotation, m.group, false};
          views[m.viewId] = v;
          notify([&](ClientListener& l) { l.onInstantiated(v); });
        } else if constexpr (std::is_same_v<T, proto::Destroyed>) {
          removeView(m.viewId, true);
        } else if constexpr (std::is_same_v<T, proto::RpcCalled>) {
          // The false marks the call as coming from the network, so runCall checks it against the
          // rules.
          runCall(RpcCall{m.viewId, m.name, std::move(m.args), m.sender, false});
        } else if constexpr (std::is_same_v<T, proto::SceneChanged>) {
          self.m_room->sceneIndex = m.sceneIndex;
          // Unlike on joining, the index is not compared with the current scene, so the master can
          // restart the same scene.
          if (self.m_syncScene) requestLoad(m.sceneIndex);
        } else if constexpr (std::is_same_v<T, proto::Stream>) {
          auto it = readers.find(m.viewId);
          // A state for a view without a reader is dropped, not kept for a later one.
          if (it == readers.end()) return;
          StreamInfo info{m.viewId, self.ownerOf(m.viewId)};
          StreamReader reader(m.payload);
          // A copy, because the reader may unbind its own view while it runs.
          const auto fn = it->second;
          fn(reader, info);
        } else if constexpr (std::is_same_v<T, proto::LeftRoom>) {
          notify([](ClientListener& l) { l.onLeftRoom(); });
        } else if constexpr (std::is_same_v<T, proto::MasterChanged>) {
          // A new master can also be learnt from PlayerLeft; a repeat of what is already known is
          // not announced twice.
          if (!self.m_room || self.m_room->masterId == m.masterId) return;
          self.m_room->masterId = m.masterId;
          if (const Player* master = self.player(m.masterId)) {
            const Player copy = *master;
            notify([&](ClientListener& l) { l.onMasterSwitched(copy); });
          }
        } else if constexpr (std::is_same_v<T, proto::SeatKept>) {
          if (!m.resumed || !resumedViews) return;
          // Back: views the room lost meanwhile go, and the game hears of the return.
          std::vector<std::uint32_t> gone;
          // If `views` holds A and B and the server sent only A again, B is removed.
          for (const auto& [id, v] : views)
            if (resumedViews->count(id) == 0) gone.push_back(id);
          resumedViews.reset();
          for (std::uint32_t id : gone) removeView(id, true);
          notify([](ClientListener& l) { l.onReconnected(); });
          // The scene may have changed while the link was down, and that SceneChanged was missed,
          // so the load is made up for here.
          if (self.m_room && self.m_syncScene && self.m_room->sceneIndex >= 0 && self.m_room->sceneIndex != currentScene)
            requestLoad(self.m_room->sceneIndex);
        }
        // Welcome and Pong are handled as they are read.
      },
      message);
}

}  // namespace net
