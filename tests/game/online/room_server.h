// A room server of the real kind on a loopback port the system picks, for tests of the
// game's online side that talk to it through real clients.
#pragma once

#include <memory>
#include <string>

#include "net/server/server.h"

namespace game::test {

struct RoomServer {
  RoomServer() {
    net::ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.logEvents = false;
    server = std::make_unique<net::Server>(config);
    std::string error;
    started = server->start(error);
    address = "127.0.0.1:" + std::to_string(server->port());
  }
  std::unique_ptr<net::Server> server;
  bool started = false;
  std::string address;
};

}  // namespace game::test
