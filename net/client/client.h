// The client of the room service, for the game's main thread.
//
// `Client` connects to a room server (or runs a local room in offline mode), joins or creates
// rooms, and carries player properties, networked copies of templates ("views"), remote calls
// by name and state streams. Nothing happens behind the game's back: the network is read and
// written only inside `service()`, which the game calls once per frame; every event is
// delivered from there, through the registered `ClientListener`s and the per-view handlers.
//
// Delivery rules (the contract game code can rely on):
// - Events arrive in the order the server sent them. While the message queue is paused
//   (`setMessageQueueRunning(false)`) nothing is delivered; incoming messages are held and
//   delivered in order once it runs again.
// - Room state (`room()`, players, properties, views) changes when its event is delivered, so
//   a listener always sees state that matches the event it is handling.
// - A remote call runs on the sender at once, inside `rpc()`, and on the others when it
//   arrives; calls through one client arrive in the order sent. `instantiate()` likewise calls
//   `onInstantiated` on the creator before it returns.
// - Scenes follow the master client when `setAutomaticallySyncScene(true)`: a load for all,
//   and the room's scene on joining, call `onLoadScene`, pausing the queue until the game
//   reports the load through `sceneLoaded()`, so calls meant for the new scene wait for it.
// - A link lost while in a room is won back by the client itself for a while (onReconnecting,
//   then onReconnected with the room as the server holds it, or onDisconnected).
// - Listeners and handlers may call any operation of the client, and may remove themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/codes.h"
#include "net/protocol/call_rules.h"
#include "net/value.h"

namespace net {

struct Player {
  std::uint32_t id = 0;  // from 1, in join order, never reused within a room
  std::string nickname;
  Properties properties;
};

struct RoomOptions {
  std::uint8_t maxPlayers = 0;  // 0: the server's limit
  bool isOpen = true;           // others may join
  bool isVisible = true;        // found by join random
};

struct RoomInfo {
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  std::uint32_t masterId = 0;
  int sceneIndex = -1;          // the master client's scene (a room value); -1 before any load for all
  std::vector<Player> players;  // join order
};

// A networked copy of a template, or a scene view. Scene views have ids below
// FIRST_INSTANTIATED_VIEW_ID, are part of every client's scene, and belong to the master client.
struct View {
  std::uint32_t id = 0;
  std::uint32_t ownerId = 0;
  std::string templateName;  // empty for scene views
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group = 0;    // interest group
  bool isSceneView = false;
};
constexpr std::uint32_t FIRST_INSTANTIATED_VIEW_ID = 1u << 20;

struct RpcCall {
  std::uint32_t viewId = 0;
  std::string name;
  Args args;
  std::uint32_t senderId = 0;
  bool isLocal = false;  // this client sent it (the call runs at once on the sender)
};

// The owner's side of a state stream: values appended in order, read back in the same order.
class StreamWriter {
 public:
  void write(float v);
  void write(std::int32_t v);
  void write(const glm::vec3& v);
  void write(const glm::quat& v);
  void write(std::span<const std::uint8_t> bytes);
  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

class StreamReader {
 public:
  explicit StreamReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  float readFloat();
  std::int32_t readInt();
  glm::vec3 readVec3();
  glm::quat readQuat();
  // Fills `out` with the next out.size() bytes; false (and `out` zeroed) when fewer are left.
  bool read(std::span<std::uint8_t> out) { return take(out.data(), out.size()); }
  std::span<const std::uint8_t> bytes() const { return m_bytes; }
  bool ok() const { return m_ok; }  // false once a read ran past the end (values read as 0)

 private:
  bool take(void* out, std::size_t count);
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

struct StreamInfo {
  std::uint32_t viewId = 0;
  std::uint32_t ownerId = 0;
};

// Events of the client. Every method has an empty default; override what you need. Called only
// from `Client::service()` (and, for a client's own calls and copies, from `rpc()` and
// `instantiate()`), on the thread that calls it.
class ClientListener {
 public:
  virtual ~ClientListener() = default;
  virtual void onConnected() {}
  virtual void onConnectFailed(DisconnectCause /*cause*/) {}
  virtual void onDisconnected(DisconnectCause /*cause*/) {}
  virtual void onJoinedLobby() {}
  virtual void onJoinRandomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
  virtual void onJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
  virtual void onCreateRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
  // Any other refused operation (property change, load for all, ...).
  virtual void onRequestFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
  virtual void onJoinedRoom() {}
  virtual void onLeftRoom() {}
  virtual void onPlayerEntered(const Player& /*player*/) {}
  virtual void onPlayerLeft(const Player& /*player*/) {}  // the player is no longer in room()
  virtual void onMasterSwitched(const Player& /*newMaster*/) {}
  virtual void onPlayerPropertiesChanged(const Player& /*player*/, const Properties& /*changed*/) {}
  virtual void onNicknameChanged(const Player& /*player*/) {}
  virtual void onRoomFlagsChanged(bool /*isOpen*/, bool /*isVisible*/) {}
  virtual void onInstantiated(const View& /*view*/) {}
  // The view is gone (destroyed by its owner, or its owner left); its handlers are unbound.
  virtual void onViewDestroyed(const View& /*view*/) {}
  // A remote call that no handler is bound for (see Client::bindRpc).
  virtual void onRpc(const RpcCall& /*call*/) {}
  // Load this scene now; report the finished load with Client::sceneLoaded.
  virtual void onLoadScene(int /*sceneIndex*/) {}
  // The link to the server was lost while in a room: the client is reconnecting by itself to
  // take its seat back (the room and its views stay as they were; calls and properties sent
  // meanwhile go out once it is back). Either onReconnected or onDisconnected(Timeout) follows.
  virtual void onReconnecting() {}
  // Back in the room: its state (players, properties, views, the master) is the server's now.
  virtual void onReconnected() {}
};

struct ClientConfig {
  std::uint32_t timeoutMs = 4000;        // a silent server counts as lost after this
  std::size_t maxHeldMessages = 100000;  // while paused; beyond it stream updates are dropped
  // A link lost in a room is won back for this long: the client reconnects by itself and takes
  // its kept seat back (0: the loss is reported at once, as onDisconnected).
  std::uint32_t resumeMs = 35000;
};

class Client {
 public:
  explicit Client(ClientConfig config = {});
  ~Client();  // disconnects
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void addListener(ClientListener* listener);  // not owned; remove it before it dies
  void removeListener(ClientListener* listener);

  // ---- connection ----
  // Starts connecting to "HOST:PORT". Events: onConnected, or onConnectFailed. Only players
  // who connected with the same gameVersion meet. Returns false on a bad address.
  bool connect(const std::string& address, const std::string& gameVersion);
  void disconnect();  // at once; onDisconnected(ClientRequest) follows on the next service()
  bool isConnected() const;   // connected and greeted (or offline mode)
  bool isReconnecting() const;  // the link was lost in a room and is being won back
  bool isConnecting() const;
  // "HOST:PORT" of the server this client is connected to (or connecting to); empty when idle.
  // A join answered by another process of a shared lobby moves the client there.
  const std::string& serverAddress() const;
  void setNickname(const std::string& nickname);  // sent to the server (and the room) when connected
  const std::string& nickname() const { return m_nickname; }
  bool joinLobby();   // onJoinedLobby follows
  bool inLobby() const;
  // Offline mode: the same API with a local room and no server. Switching it on disconnects.
  void setOfflineMode(bool offline);
  bool isOfflineMode() const { return m_offline; }

  // ---- rooms ----
  bool joinRandomRoom();  // an open, visible, not full room of the same game version
  bool joinRoom(const std::string& name);
  bool createRoom(const std::string& name, const RoomOptions& options);  // name taken: code 32766
  bool leaveRoom();       // at once; onLeftRoom follows
  bool inRoom() const { return m_room.has_value(); }
  const RoomInfo* room() const { return m_room ? &*m_room : nullptr; }
  void setRoomOpen(bool isOpen);
  void setRoomVisible(bool isVisible);
  std::uint32_t localPlayerId() const { return m_localId; }
  bool isMasterClient() const;
  const Player* player(std::uint32_t id) const;
  const Player* localPlayer() const { return player(m_localId); }
  // Sets (merges) a player's properties. A client may set its own; the master client anyone's.
  // Every player, this one included, gets onPlayerPropertiesChanged when the server accepts.
  bool setPlayerProperties(std::uint32_t playerId, const Properties& properties);

  // ---- networked copies and views ----
  // Makes a networked copy of a template, owned by this client; every client in the room, and
  // every later joiner, gets onInstantiated. Returns the view id (0 when not in a room).
  std::uint32_t instantiate(const std::string& templateName, const glm::vec3& position, const glm::quat& rotation,
                            std::uint8_t group = 0);
  bool destroy(std::uint32_t viewId);  // owner or master client; onViewDestroyed everywhere
  std::optional<View> view(std::uint32_t viewId) const;  // scene views always exist in a room
  std::vector<View> views() const;  // instantiated copies
  bool isMine(std::uint32_t viewId) const;
  std::uint32_t ownerOf(std::uint32_t viewId) const;  // 0 when unknown

  // ---- remote calls ----
  using RpcHandler = std::function<void(const RpcCall&)>;
  void bindRpc(std::uint32_t viewId, const std::string& name, RpcHandler handler);
  void unbindView(std::uint32_t viewId);  // its call handlers and stream callbacks
  // Calls `name` on every client through the view; runs here at once. A buffered call also
  // reaches players who join later, until its sender leaves or the view goes.
  bool rpc(std::uint32_t viewId, const std::string& name, const Args& args = {}, bool buffered = false);

  // ---- the game's remote calls, typed (net/protocol/call_rules.h) ----
  // Sends a declared call: through its scene view, or through networked copy `viewId`. Values of
  // other types, or too few or too many, do not compile.
  template <typename Call, typename... U>
    requires protocol::SceneViewCall<Call> && protocol::CallArguments<Call, U...>
  bool call(U&&... values) {
    return rpc(Call::view, std::string(Call::name), protocol::encodeCall<Call>(std::forward<U>(values)...),
               Call::buffered);
  }
  template <typename Call, typename... U>
    requires(!protocol::SceneViewCall<Call>) && protocol::CallArguments<Call, U...>
  bool call(std::uint32_t viewId, U&&... values) {
    return rpc(viewId, std::string(Call::name), protocol::encodeCall<Call>(std::forward<U>(values)...),
               Call::buffered);
  }
  // Runs `handler(values...)`, or `handler(call, values...)`, for each arrival of a declared call;
  // one whose arguments are not the declared ones is refused with a log line instead.
  template <typename Call, typename Handler>
    requires protocol::SceneViewCall<Call>
  void onCall(Handler handler) {
    bindCall<Call>(Call::view, std::move(handler));
  }
  template <typename Call, typename Handler>
    requires(!protocol::SceneViewCall<Call>)
  void onCall(std::uint32_t viewId, Handler handler) {
    bindCall<Call>(viewId, std::move(handler));
  }

  // ---- state streams ----
  void setSendRate(int perSecond);  // how often owned views' writers run (default 20)
  int sendRate() const { return m_sendRate; }
  void setStreamWriter(std::uint32_t viewId, std::function<void(StreamWriter&)> writer);
  void setStreamReader(std::uint32_t viewId, std::function<void(StreamReader&, const StreamInfo&)> reader);
  // Sends one state of an owned view now (outside the send-rate schedule).
  bool sendStream(std::uint32_t viewId, std::span<const std::uint8_t> state);

  // ---- time ----
  double time() const;  // the server's clock, in seconds (local clock offline)
  double roundTripMs() const { return m_rttMs; }

  // ---- message queue and scenes ----
  void setMessageQueueRunning(bool running);
  bool isMessageQueueRunning() const { return m_queueRunning; }
  void setAutomaticallySyncScene(bool follow) { m_syncScene = follow; }
  bool automaticallySyncScene() const { return m_syncScene; }
  // Master client only: the room's scene becomes `sceneIndex`, this client gets onLoadScene
  // at once (queue paused), the others when the message arrives.
  bool loadSceneForAll(int sceneIndex);
  // The game finished loading a scene; resumes the queue if the load came from the service.
  void sceneLoaded(int sceneIndex);

  // ---- frame ----
  void service();
  // The socket the client reads, for a loop that waits on it (poll, epoll) before calling
  // service(); -1 before the first connect. The game does not need it: it services per frame.
  int pollHandle() const;

 private:
  template <typename Call, typename Handler>
  void bindCall(std::uint32_t viewId, Handler handler);
  // Logs (once per sender and call) that `call` is refused, and why.
  void refuseCall(const RpcCall& call, const std::string& why);

  struct Impl;
  friend struct Impl;
  std::unique_ptr<Impl> m_impl;

  std::string m_nickname;
  bool m_offline = false;
  std::optional<RoomInfo> m_room;
  std::uint32_t m_localId = 0;
  int m_sendRate = 20;
  double m_rttMs = 0.0;
  bool m_queueRunning = true;
  bool m_syncScene = false;
};

template <typename Call, typename Handler>
void Client::bindCall(std::uint32_t viewId, Handler handler) {
  bindRpc(viewId, std::string(Call::name), [this, handler = std::move(handler)](const RpcCall& call) {
    std::string why;
    const std::optional<typename Call::Values> values = protocol::decodeCall<Call>(call.args, why);
    if (!values) {
      refuseCall(call, why);
      return;
    }
    std::apply(
        [&](const auto&... value) {
          if constexpr (std::is_invocable_v<const Handler&, const RpcCall&, decltype(value)...>)
            handler(call, value...);
          else
            handler(value...);
        },
        *values);
  });
}

}  // namespace net
