// The browser's transport: the page's WebSocket, through <emscripten/websocket.h>. The browser
// does the handshake and the framing (and sends the page's Origin, which the server checks);
// its callbacks run between frames, when the game has handed control back, and only queue
// what they bring for poll(). Every protocol message is one binary message; no datagrams.
#ifdef __EMSCRIPTEN__

#include <emscripten/websocket.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "net/client/transport_events.h"
#include "net/client/transport_impls.h"
#include "net/client/websocket_address.h"
#include "net/protocol/websocket_frames.h"

namespace net {
namespace ws = protocol::ws;
using Clock = std::chrono::steady_clock;

namespace {

// Maps page sockets to connection ids and turns their callbacks into queued events. open() creates
// the socket, records it and registers the callbacks with this object as their user pointer; each
// callback that acts looks its connection up by socket handle and ignores a handle no longer
// listed. poll() first ends connections that have gone quiet, then hands out one event. The
// connection list and the event queue are shared by the callbacks and the public calls without a
// lock, which relies on them not running at the same time.
class BrowserWebSocketTransport final : public Transport {
 public:
  explicit BrowserWebSocketTransport(const TransportOptions& options) : m_options(options) {}

  // The sockets hold a pointer to this object for their callbacks, so each one is closed and
  // deleted before the object goes.
  ~BrowserWebSocketTransport() override {
    while (!m_connections.empty()) close(m_connections.front().id, DisconnectCause::ClientRequest);
  }

  // Every address: "ws://HOST:PORT[/PATH]", or "HOST:PORT" taken as ws://HOST:PORT.
  bool accepts(const std::string& /*address*/) const override { return true; }

  ConnectionId open(const std::string& address) override {
    const std::string url = address.rfind("ws://", 0) == 0 || address.rfind("wss://", 0) == 0 ? address : "ws://" + address;
    WebSocketAddress target;
    if (url.rfind("ws://", 0) == 0 && !parseWebSocketAddress(url, target)) {
      engine::Log::error("net: server address \"" + address + "\" is not ws://HOST:PORT[/PATH]");
      return 0;
    }
    if (!emscripten_websocket_is_supported()) {
      engine::Log::error("net: this browser has no WebSocket");
      return 0;
    }
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    // Only a pointer into `url` is stored, so the string has to live until the socket has been
    // created.
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
      engine::Log::error("net: cannot open a WebSocket to " + url);
      return 0;
    }
    Connection c;
    c.id = m_nextId++;
    c.socket = socket;
    c.openedAt = Clock::now();
    // Listed before the callbacks are registered, since they find their connection through this
    // list.
    m_connections.push_back(c);
    void* self = this;
    emscripten_websocket_set_onopen_callback(socket, self, onOpen);
    emscripten_websocket_set_onmessage_callback(socket, self, onMessage);
    emscripten_websocket_set_onerror_callback(socket, self, onError);
    emscripten_websocket_set_onclose_callback(socket, self, onClose);
    return c.id;
  }

  void close(ConnectionId connection, DisconnectCause cause) override {
    auto it = find(connection);
    if (it == m_connections.end()) return;
    emscripten_websocket_close(it->socket, closeCodeFor(cause), "");
    // Deleting the socket detaches its callbacks, so no close event comes back for a connection
    // the client ended itself, and forget() removes whatever it still had queued.
    emscripten_websocket_delete(it->socket);
    m_connections.erase(it);
    m_events.forget(connection);
  }

  bool send(ConnectionId connection, std::uint8_t /*channel*/, std::span<const std::uint8_t> message) override {
    auto it = find(connection);
    // False until onOpen has run; the browser refuses to send on a socket that is still
    // connecting.
    if (it == m_connections.end() || !it->open) return false;
    // The cast is there because the API takes a non-const pointer, although it only reads the
    // bytes.
    return emscripten_websocket_send_binary(it->socket, const_cast<std::uint8_t*>(message.data()),
                                            static_cast<std::uint32_t>(message.size())) == EMSCRIPTEN_RESULT_SUCCESS;
  }

  bool openDatagramPath(ConnectionId, std::uint16_t) override { return false; }
  bool sendDatagram(ConnectionId, std::span<const std::uint8_t>) override { return false; }

  bool poll(TransportEvent& event) override {
    // Runs on each poll, even with events waiting, because a stalled link brings no callback that
    // could report it.
    checkTimeouts();
    return m_events.take(event);
  }

  void flush() override {}  // the browser sends at once
  // There is no descriptor to wait on, so the caller has to keep polling.
  int pollHandle() const override { return -1; }

 private:
  struct Connection {
    ConnectionId id = 0;
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    bool open = false;
    Clock::time_point openedAt{};
    Clock::time_point lastHeard{};
  };
  std::vector<Connection>::iterator find(ConnectionId id) {
    return std::find_if(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.id == id; });
  }
  std::vector<Connection>::iterator findSocket(EMSCRIPTEN_WEBSOCKET_T socket) {
    return std::find_if(m_connections.begin(), m_connections.end(), [&](const Connection& c) { return c.socket == socket; });
  }

  // Reports the end and removes the connection. Its earlier events are left in the queue, so
  // messages that arrived before the loss are still handed out ahead of the Disconnected event.
  void lost(std::vector<Connection>::iterator it, DisconnectCause cause) {
    // Queued first, while the iterator still gives the id.
    m_events.disconnected(it->id, cause);
    emscripten_websocket_delete(it->socket);
    m_connections.erase(it);
  }

  // A link that stalls (a suspended network, a server gone without a close) ends after the
  // timeout, as over ENet: the server answers the client's pings every second.
  void checkTimeouts() {
    const auto now = Clock::now();
    const auto limit = std::chrono::milliseconds(m_options.timeoutMs);
    for (std::size_t k = 0; k < m_connections.size();) {
      Connection& c = m_connections[k];
      // Before the open, lastHeard is unset, so the age of the attempt counts instead. With a 5000
      // ms limit, a socket opened 6 seconds ago and still connecting is late, while an open one
      // heard from 2 seconds ago is not.
      const bool late = c.open ? now - c.lastHeard > limit : now - c.openedAt > limit;
      if (!late) {
        ++k;
        continue;
      }
      emscripten_websocket_close(c.socket, closeCodeFor(DisconnectCause::Timeout), "");
      // Erasing moves the next connection to index k, so k is not advanced here. `c` must not be
      // used after this call.
      lost(m_connections.begin() + static_cast<std::ptrdiff_t>(k), DisconnectCause::Timeout);
    }
  }

  static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent* e, void* user) {
    auto* self = static_cast<BrowserWebSocketTransport*>(user);
    auto it = self->findSocket(e->socket);
    if (it == self->m_connections.end()) return EM_TRUE;
    it->open = true;
    // Starts the silence limit at the open, so a server that sends nothing afterwards is still
    // timed out.
    it->lastHeard = Clock::now();
    self->m_events.connected(it->id);
    return EM_TRUE;
  }

  static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* self = static_cast<BrowserWebSocketTransport*>(user);
    auto it = self->findSocket(e->socket);
    if (it == self->m_connections.end()) return EM_TRUE;
    it->lastHeard = Clock::now();
    if (e->isText) {
      // The server sends binary only: a text message means something else answers here.
      engine::Log::error("net: the server sent a text message; closing");
      emscripten_websocket_close(e->socket, ws::CLOSE_UNSUPPORTED_DATA, "");
      self->lost(it, DisconnectCause::ServerProtocolError);
      return EM_TRUE;
    }
    // The event's data is only valid during the callback; the queue keeps its own copy.
    self->m_events.message(it->id, std::span<const std::uint8_t>(e->data, e->numBytes));
    return EM_TRUE;
  }

  static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void*) {
    return EM_TRUE;  // a close event follows with the code
  }

  static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    auto* self = static_cast<BrowserWebSocketTransport*>(user);
    auto it = self->findSocket(e->socket);
    if (it == self->m_connections.end()) return EM_TRUE;
    // Turns the server's close code back into a cause: 4009 is 4000 + 9, which gives ServerFull.
    self->lost(it, causeOfClose(e->code));
    return EM_TRUE;
  }

  TransportOptions m_options;
  std::vector<Connection> m_connections;
  ConnectionId m_nextId = 1;
  TransportEventQueue m_events;
};

}  // namespace

std::unique_ptr<Transport> makeWebSocketTransport(const TransportOptions& options) {
  return std::make_unique<BrowserWebSocketTransport>(options);
}

}  // namespace net

#endif  // __EMSCRIPTEN__
