// A client in a process of its own, for tests that kill a player: connects to the server at
// argv[1] (HOST:PORT), joins or creates the room argv[2], prints "in room" and services until
// it is killed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "net/client/client.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: net_test_peer HOST:PORT ROOM\n");
    return 2;
  }
  net::Client client;
  client.setNickname("doomed");
  if (!client.connect(argv[1], "v1.0")) return 1;
  bool asked = false, told = false;
  for (;;) {
    client.service();
    if (client.isConnected() && !asked) {
      client.joinRoom(argv[2]);
      asked = true;
    }
    if (client.inRoom() && !told) {
      std::printf("in room\n");
      std::fflush(stdout);
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
