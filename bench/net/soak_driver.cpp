// Soak driver for the room server: keeps a server under the attacks one person can mount from
// one machine, for as long as asked, while a bystander pair in a room of its own measures how
// long its calls take through the server. Every interval it prints one line:
//   t=60s phase=fan-out rss=14.2MB rooms=9 players=41 bystander n=200 p50=0.21ms p99=0.80ms max=1.1ms
// Phases, each `--phase-seconds` long, in turn:
//   churn     clients connect, create or join a room, talk, leave and disconnect, over and over
//   idle      raw connections that never say Hello, opened as fast as the server accepts them
//   flood     clients sending far over the message rate limit (the server drops them; they return)
//   fan-out   rooms of 16 clients sending 4 KB messages at 220 per second each
//   datagrams the stream port sprayed from 32 addresses: garbage, Hellos and states with
//             guessed indexes and wrong keys (each source is cut off after a few dozen)
//   quiet     nothing but the bystander: rooms and players must fall back
// Everything but the never-Hello connections comes from 127.0.0.1, the bystander's address, so
// under the default options the cap on connections per address holds the attackers to what is
// left of it; the never-Hello connections come from 127.0.0.2 .. 127.0.0.41 (40 addresses).
// The server is a separate process (putt-rooms); its memory is read from /proc/PID/status and
// its rooms and players from the status line it writes to --server-log on SIGUSR1.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/log/log.h"
#include "net/client/client.h"
#include "net/protocol/datagram.h"
#include "net/protocol/messages.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A client of the real library with a listener that keeps what the driver needs.
struct Bot : net::ClientListener {
  std::unique_ptr<net::Client> client = std::make_unique<net::Client>();
  bool joined = false;
  bool gone = false;
  bool asked = false;  // a join (or create) is on its way
  Clock::time_point lastSend{};
  std::string roomName;
  std::uint8_t roomSize = 4;
  // Joins `name`, creating it when there is none (and joining again when another bot was first).
  void enter(const std::string& name, std::uint8_t size) {
    if (asked || joined || !client->isConnected()) return;
    roomName = name;
    roomSize = size;
    asked = client->joinRoom(name);
  }
  void onJoinRoomFailed(std::int16_t code, const std::string&) override {
    if (code == net::error::NO_SUCH_ROOM) client->createRoom(roomName, net::RoomOptions{roomSize, true, true});
    else asked = false;
  }
  void onCreateRoomFailed(std::int16_t, const std::string&) override { asked = false; }
  std::vector<double> latenciesMs;  // bystander only: send time carried in the call
  Bot() { client->addListener(this); }
  ~Bot() override {
    client->removeListener(this);
    client->disconnect();
    client->service();
  }
  void onJoinedRoom() override { joined = true; }
  void onDisconnected(net::DisconnectCause) override { gone = true; }
  void onConnectFailed(net::DisconnectCause) override { gone = true; }
  void onRpc(const net::RpcCall& call) override {
    if (call.name != "t") return;
    const double sent = net::arg<double>(call.args, 0, -1.0);
    if (sent >= 0) latenciesMs.push_back((secondsSince(Clock::time_point{}) - sent) * 1000.0);
  }
};

// An ENet connection that completes the handshake and then says nothing, from `from`.
struct IdlePeer {
  ENetHost* host = nullptr;
  IdlePeer(const ENetAddress& address, const std::string& from) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, from.c_str());
    host = enet_host_create(&local, 1, net::protocol::CHANNEL_COUNT, 0, 0);
    if (host != nullptr) enet_host_connect(host, &address, net::protocol::CHANNEL_COUNT, net::protocol::CONNECT_MAGIC);
  }
  ~IdlePeer() {
    if (host != nullptr) enet_host_destroy(host);
  }
  void service() {
    ENetEvent event;
    while (host != nullptr && enet_host_service(host, &event, 0) > 0)
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  }
};

// A plain UDP socket bound to `from`, aimed at the stream port: the datagram attacker.
struct Sprayer {
  int fd = -1;
  sockaddr_in to{};
  Sprayer(const std::string& from, std::uint16_t streamPort) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    to.sin_family = AF_INET;
    to.sin_port = htons(streamPort);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  }
  ~Sprayer() {
    if (fd >= 0) close(fd);
  }
  Sprayer(const Sprayer&) = delete;
  Sprayer& operator=(const Sprayer&) = delete;
  void send(std::span<const std::uint8_t> bytes) const {
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
};

std::string readStatusValue(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return {};
}

// The last "rooms N players M ..." line of the server's log.
std::string lastStatusLine(const std::string& logFile) {
  std::ifstream in(logFile);
  std::string last;
  for (std::string line; std::getline(in, line);)
    if (line.find("rooms ") != std::string::npos && line.find(" players ") != std::string::npos) last = line;
  return last;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"soak driver for putt-rooms"};
  std::string server = "127.0.0.1:5055";
  std::string serverLog;
  int serverPid = 0;
  double minutes = 30.0;
  double phaseSeconds = 60.0;
  double intervalSeconds = 10.0;
  int bystanderCpu = -1;
  int streamPort = 0;
  app.add_option("--server", server, "HOST:PORT of the server")->required();
  app.add_option("--stream-port", streamPort, "the server's stream port (0: no datagram phase)");
  app.add_option("--server-pid", serverPid, "its process id (memory, status line)")->required();
  app.add_option("--server-log", serverLog, "its log file (status lines)")->required();
  app.add_option("--minutes", minutes, "how long to run")->check(CLI::PositiveNumber);
  app.add_option("--phase-seconds", phaseSeconds, "how long each phase lasts")->check(CLI::PositiveNumber);
  app.add_option("--interval", intervalSeconds, "seconds between report lines")->check(CLI::PositiveNumber);
  app.add_option("--bystander-cpu", bystanderCpu, "pin the bystander's thread to this core (-1: leave it)");
  CLI11_PARSE(app, argc, argv);
  engine::Log::setConsoleEnabled(false);
  enet_initialize();
  ENetAddress address{};
  const auto colon = server.rfind(':');
  enet_address_set_host(&address, server.substr(0, colon).c_str());
  address.port = static_cast<enet_uint16>(std::stoi(server.substr(colon + 1)));

  // The bystander pair, in a room of its own, measured all along on a thread of its own (so
  // that the attackers' work in this process does not count against the server).
  std::mutex bystanderLock;
  std::vector<double> bystanderMs;
  std::atomic<bool> bystanderUp{false}, bystanderFailed{false}, stop{false};
  std::thread bystander([&] {
    if (bystanderCpu >= 0) {
      cpu_set_t cpus;
      CPU_ZERO(&cpus);
      CPU_SET(static_cast<std::size_t>(bystanderCpu), &cpus);
      if (pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus) != 0)
        std::fprintf(stderr, "soak: cannot pin the bystander to core %d\n", bystanderCpu);
    }
    Bot sender, receiver;
    sender.client->setNickname("bystander-a");
    receiver.client->setNickname("bystander-b");
    sender.client->connect(server, "soak");
    receiver.client->connect(server, "soak");
    const auto begin = Clock::now();
    auto pump = [&] {
      sender.client->service();
      receiver.client->service();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    while ((!sender.client->isConnected() || !receiver.client->isConnected()) && secondsSince(begin) < 10) pump();
    sender.client->createRoom("bystander", net::RoomOptions{2, true, false});
    while (!sender.joined && secondsSince(begin) < 10) pump();
    receiver.client->joinRoom("bystander");
    while (!receiver.joined && secondsSince(begin) < 10) pump();
    if (!sender.joined || !receiver.joined) {
      bystanderFailed = true;
      return;
    }
    bystanderUp = true;
    auto lastCall = Clock::now();
    while (!stop) {
      if (secondsSince(lastCall) >= 0.05) {  // 20 calls a second
        sender.client->rpc(1, "t", {secondsSince(Clock::time_point{})});
        lastCall = Clock::now();
      }
      pump();
      if (!receiver.latenciesMs.empty()) {
        std::lock_guard<std::mutex> hold(bystanderLock);
        bystanderMs.insert(bystanderMs.end(), receiver.latenciesMs.begin(), receiver.latenciesMs.end());
        receiver.latenciesMs.clear();
      }
      if (!sender.client->isConnected() || !receiver.client->isConnected()) bystanderUp = false;
    }
  });
  while (!bystanderUp && !bystanderFailed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (bystanderFailed) {
    bystander.join();
    std::fprintf(stderr, "soak: the bystander pair could not get into a room\n");
    return 1;
  }

  const char* PHASES[] = {"churn", "idle", "flood", "fan-out", "datagrams", "quiet"};
  std::vector<std::unique_ptr<Bot>> bots;
  std::vector<std::unique_ptr<IdlePeer>> idle;
  std::vector<std::unique_ptr<Sprayer>> sprayers;
  std::uint32_t sprayed = 0;
  int idleSerial = 0;
  const std::string big(4000, 'x');
  const auto start = Clock::now();
  auto lastReport = start;
  auto lastTalk = start;
  auto lastReconnect = start;
  int churnSerial = 0;
  std::size_t phase = static_cast<std::size_t>(-1);
  std::vector<double> all;
  while (secondsSince(start) < minutes * 60.0) {
    const std::size_t now = static_cast<std::size_t>(secondsSince(start) / phaseSeconds) % std::size(PHASES);
    if (now != phase) {
      phase = now;
      bots.clear();
      idle.clear();
      sprayers.clear();
    }
    const std::string name = PHASES[phase];
    if (name == "churn") {
      // Up to 40 clients; each lives a second or two: connect, room, a few calls, leave.
      if (bots.size() < 40) {
        auto bot = std::make_unique<Bot>();
        bot->client->setNickname("churn " + std::to_string(churnSerial));
        bot->client->connect(server, "soak");
        bots.push_back(std::move(bot));
        ++churnSerial;
      }
      for (auto& bot : bots) {
        bot->enter("churn " + std::to_string(churnSerial % 10), 4);
        if (bot->joined && secondsSince(lastTalk) >= 0.05) bot->client->rpc(1, "hello", {std::string(64, 'c')});
      }
      if (secondsSince(lastTalk) >= 0.05) lastTalk = Clock::now();
      if (!bots.empty() && (bots.front()->joined || bots.front()->gone) && (churnSerial % 3) == 0) bots.erase(bots.begin());
    } else if (name == "idle") {
      if (idle.size() < 200)
        idle.push_back(std::make_unique<IdlePeer>(address, "127.0.0." + std::to_string(2 + idleSerial++ % 40)));
      for (auto& peer : idle) peer->service();
      // The server drops them after its Hello deadline; make room for new ones.
      if (idle.size() >= 200) idle.erase(idle.begin(), idle.begin() + 20);
    } else if (name == "flood") {
      while (bots.size() < 4 && secondsSince(lastReconnect) >= 0.05) {
        lastReconnect = Clock::now();
        auto bot = std::make_unique<Bot>();
        bot->client->connect(server, "soak");
        bots.push_back(std::move(bot));
      }
      for (auto& bot : bots)
        if (bot->client->isConnected())
          for (int i = 0; i < 50; ++i) bot->client->rpc(1, "flood", {std::int32_t{i}});
      std::erase_if(bots, [](const auto& bot) { return bot->gone; });
    } else if (name == "datagrams") {
      if (streamPort != 0) {
        if (sprayers.empty())
          for (int k = 0; k < 32; ++k) sprayers.push_back(std::make_unique<Sprayer>("127.0.0." + std::to_string(100 + k), streamPort));
        // About 20 000 datagrams a second over the 32 sources.
        std::uint8_t bytes[64];
        for (int i = 0; i < 18; ++i) {
          const Sprayer& from = *sprayers[sprayed % sprayers.size()];
          const net::protocol::StreamCredentials guess{static_cast<std::uint16_t>(1 + sprayed % 64), net::protocol::newStreamKey()};
          switch (sprayed % 3) {
            case 0: from.send(std::span(bytes, net::protocol::writeHelloDatagram(bytes, guess, sprayed, 0))); break;
            case 1: {
              const std::uint8_t state[12] = {};
              from.send(std::span(bytes, net::protocol::writeStreamDatagram(bytes, guess, sprayed, (1u << 20) | 1u, state)));
              break;
            }
            default:
              for (std::size_t k = 0; k < 24; ++k) bytes[k] = static_cast<std::uint8_t>(sprayed * 31 + k);
              from.send(std::span(bytes, 24));
          }
          ++sprayed;
        }
      }
    } else if (name == "fan-out") {
      // Dropped senders come back, as an attacker's would, up to 20 a second.
      while (bots.size() < 16 && secondsSince(lastReconnect) >= 0.05) {
        lastReconnect = Clock::now();
        auto bot = std::make_unique<Bot>();
        bot->client->connect(server, "soak");
        bots.push_back(std::move(bot));
      }
      for (auto& bot : bots) {
        bot->enter("fan-out", 16);
        if (bot->joined && secondsSince(bot->lastSend) >= 1.0 / 220.0) {  // 220 per second each
          bot->client->rpc(1, "big", {big});
          bot->lastSend = Clock::now();
        }
      }
      std::erase_if(bots, [](const auto& bot) { return bot->gone; });
    }
    for (auto& bot : bots) bot->client->service();

    if (secondsSince(lastReport) >= intervalSeconds) {
      lastReport = Clock::now();
      kill(serverPid, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<double> window;
      {
        std::lock_guard<std::mutex> hold(bystanderLock);
        window.swap(bystanderMs);
      }
      all.insert(all.end(), window.begin(), window.end());
      std::printf("t=%.0fs phase=%s rss=%s status=[%s] bystander n=%zu p50=%.2fms p99=%.2fms max=%.2fms connected=%d\n",
                  secondsSince(start), name.c_str(),
                  readStatusValue("/proc/" + std::to_string(serverPid) + "/status", "VmRSS:").c_str(),
                  lastStatusLine(serverLog).c_str(), window.size(), percentile(window, 0.5), percentile(window, 0.99),
                  percentile(window, 1.0), bystanderUp ? 1 : 0);
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(900));
  }
  bots.clear();
  idle.clear();
  sprayers.clear();
  stop = true;
  bystander.join();
  std::printf("total bystander n=%zu p50=%.2fms p99=%.2fms max=%.2fms\n", all.size(), percentile(all, 0.5),
              percentile(all, 0.99), percentile(all, 1.0));
  return 0;
}
