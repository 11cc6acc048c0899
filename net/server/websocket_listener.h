// The room server's WebSocket listener (inside of the server, like server_impl.h): its TCP
// socket, the connections on it and their buffers, all on the server thread.
//
// A connection becomes a player (a `Session`) as soon as it is accepted, so the player limit,
// the per-address cap and the Hello deadline count it from then, through the opening handshake.
// After the upgrade every binary message is one protocol message, handed to the server's
// message path as the ENet side's are; what the server sends it goes into the connection's
// output buffer, written once per round of the loop. The rules of the wire are in
// net/protocol/websocket_frames.h and websocket_handshake.h; the listener's work is in
// websocket_server.cpp.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol/websocket_frames.h"
#include "net/server/server_impl.h"

namespace net {

struct WebSocketConnection {
  WebSocketConnection(std::uint64_t serial, int socket, const sockaddr_in& from, std::size_t maxMessageBytes)
      : id(serial), fd(socket), address(from), reader(true, maxMessageBytes) {}

  enum class State {
    Handshake,  // reading the HTTP upgrade request
    Open,       // frames both ways
    Closing,    // our last bytes (a close frame or an HTTP refusal) go out, then the socket closes
  };

  std::uint64_t id = 0;
  int fd = -1;
  sockaddr_in address{};
  State state = State::Handshake;
  Session* session = nullptr;  // null once the player is gone
  protocol::ws::FrameReader reader;
  std::vector<std::uint8_t> in;  // its first `inSize` bytes: read and not yet taken
  std::size_t inSize = 0;
  std::vector<std::uint8_t> out;
  std::size_t outSent = 0;      // of `out`, already written
  QueueMeter meter;             // bytes of `out` not yet written: the queue limit's measure
  bool queuedForFlush = false;
  bool watchingWritable = false;
  bool peerClosedWrite = false;  // the other side's end of the stream came
  bool shutdownSent = false;     // our end of the stream went, after the last bytes
  std::uint16_t closeCode = 0;   // the close code when it is not the drop's cause
  std::chrono::steady_clock::time_point lastHeard{};
  std::chrono::steady_clock::time_point closingSince{};
};

struct WebSocketListener {
  int listenFd = -1;
  int epollFd = -1;
  std::uint16_t port = 0;
  std::string host;
  std::uint64_t nextId = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<WebSocketConnection>> connections;
  std::vector<std::uint64_t> toFlush;  // connections with output since the last flush
  std::vector<std::uint64_t> toClose;  // sockets to close once the round is over

  ~WebSocketListener();
  WebSocketConnection* find(std::uint64_t id) const;
};

// "ADDRESS:PORT (WebSocket)", for the server's log lines.
std::string describeWebSocket(const WebSocketConnection& connection);

}  // namespace net
