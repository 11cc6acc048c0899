// putt-rooms: the room server as a program. Reads its limits from the command line, runs the
// server thread (one per worker), prints a status line on SIGUSR1 (and every --stats-every
// seconds), reopens its --log file on SIGHUP (after logrotate moved it), and shuts down cleanly
// on SIGTERM, SIGINT and every other signal that would end it, telling every client. With --metrics
// it also serves the figures of all workers together over HTTP for Prometheus (see
// metrics_endpoint.h).
//
// --workers N runs N servers that share nothing, each on a thread and port of its own (the
// --listen port plus k, and the stream port plus k when it is fixed): a room lives on one
// worker, and whoever places rooms (the lobby directory, or a load generator) sends both players
// of a room to the same port. The limits apply to each worker.
//
// With --directory it is one of many processes (or workers) sharing a lobby directory; each
// worker registers as its own address (the --advertise port plus k).
//
// --websocket HOST:PORT adds a WebSocket listener for browsers (off by default; worker k on the
// port plus k), whose pages must come from an --allowed-origin (repeatable; none: pages served
// from this machine only).
#include <signal.h>
#include <string.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "listen_address.h"
#include "metrics_endpoint.h"
#include "process_metrics.h"
#include "net/server/server.h"

namespace {

// The signals that would end the process and instead shut it down as SIGTERM does: the
// clients are told, the lobby directory forgets this process's rooms at once. (Faults such
// as SIGSEGV cannot be shut down cleanly and keep their default.)
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGQUIT, SIGUSR2, SIGALRM, SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR, SIGIO};

bool ends(int sig) {
  for (const int ending : ENDING_SIGNALS)
    if (sig == ending) return true;
  return false;
}

std::string signalName(int sig) {
  const char* name = sigabbrev_np(sig);
  return name ? std::string("SIG") + name : "signal " + std::to_string(sig);
}

// HOST:PORT (a host name resolved to IPv4) into `config`; false with the reason printed.
bool parseListen(const char* option, const std::string& text, net::ServerConfig& config) {
  ListenAddress address;
  std::string error;
  if (!parseListenAddress(text, address, error)) {
    std::fprintf(stderr, "putt-rooms: %s %s\n", option, error.c_str());
    return false;
  }
  config.host = address.host;
  config.port = address.port;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  markProcessStart();
  net::ServerConfig config;
  std::string listen = "127.0.0.1:5055";
  std::string logFile;
  double statsEvery = 0.0;
  int workers = 1;

  CLI::App app{"putt-rooms: the room server for online matches"};
  app.set_version_flag("--version", std::string("putt-rooms ") + PUTT_VERSION);
  app.add_option("--listen", listen, "HOST:PORT to listen on (an IPv4 address or a host name; port 0 picks a free one)")->capture_default_str();
  auto* streamPortOption =
      app.add_option("--stream-port", config.streamPort,
                     "UDP port for state streams (-1: streams over ENet; 0: any free port, told to each client); "
                     "by default the first port after the workers' --listen ports, or any free one with --listen port 0");
  streamPortOption->check(CLI::Range(-1, 65535));
  app.add_option("--hosts", config.hosts, "ENet hosts sharing the port; each holds at most 4095 players")
      ->check(CLI::Range(1, 64))->capture_default_str();
  app.add_option("--max-players", config.maxPlayers, "connected players")->check(CLI::Range(1, 262000))->capture_default_str();
  app.add_option("--max-rooms", config.maxRooms, "rooms")->check(CLI::PositiveNumber)->capture_default_str();
  app.add_option("--max-room-players", config.maxPlayersPerRoom, "players per room")->check(CLI::Range(1, 255))->capture_default_str();
  app.add_option("--max-message-bytes", config.maxMessageBytes, "largest message; a larger one drops its sender")
      ->check(CLI::Range(64, 65536))->capture_default_str();
  app.add_option("--messages-per-second", config.messagesPerSecond, "sustained messages per player")
      ->check(CLI::PositiveNumber)->capture_default_str();
  app.add_option("--message-burst", config.messageBurst, "messages a player may send at once")
      ->check(CLI::PositiveNumber)->capture_default_str();
  app.add_option("--max-queue-bytes", config.maxQueuedBytes, "reliable bytes queued for one player before it is cut off")
      ->check(CLI::Range(4096, 64 * 1024 * 1024))->capture_default_str();
  app.add_option("--max-nickname-characters", config.maxNicknameCharacters, "nickname length, in characters as a person counts them")
      ->check(CLI::Range(1, 256))->capture_default_str();
  app.add_option("--max-nickname-bytes", config.maxNicknameLength, "nickname length in bytes")->check(CLI::Range(1, 1024))->capture_default_str();
  app.add_option("--max-room-name-bytes", config.maxRoomNameLength, "room name length in bytes")->check(CLI::Range(1, 1024))->capture_default_str();
  app.add_option("--max-properties", config.maxProperties, "properties per player")->check(CLI::Range(1, 1024))->capture_default_str();
  app.add_option("--max-property-bytes", config.maxPropertyBytes, "encoded size of one player's properties")
      ->check(CLI::Range(64, 65536))->capture_default_str();
  app.add_option("--max-buffered-calls", config.maxBufferedCalls, "buffered remote calls per room")
      ->check(CLI::Range(0, 100000))->capture_default_str();
  app.add_option("--max-buffered-bytes", config.maxBufferedBytes, "encoded bytes of buffered calls per room")
      ->check(CLI::Range(0, 16 * 1024 * 1024))->capture_default_str();
  app.add_option("--max-views", config.maxViewsPerRoom, "networked copies per room")->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--seat-grace-ms", config.seatGraceMs,
                 "a player whose link drops keeps its seat this long for its own reconnect; 0: it leaves at once")
      ->capture_default_str();
  app.add_option("--drop-timeout-ms", config.dropTimeoutMs, "a silent client is dropped after this")
      ->check(CLI::Range(500, 120000))->capture_default_str();
  app.add_option("--max-silent-connections", config.maxSilentConnections,
                 "connections that have not said Hello yet; past it the oldest of them is dropped")
      ->check(CLI::Range(1, 262000))->capture_default_str();
  app.add_option("--hello-timeout-ms", config.helloTimeoutMs, "a connection that has not said Hello is dropped after this")
      ->check(CLI::Range(100, 120000))->capture_default_str();
  app.add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                 "connections from one IP address (0: no cap)")
      ->check(CLI::Range(0, 262000))->capture_default_str();
  app.add_option("--fan-out-bytes-per-second", config.fanOutBytesPerSecond,
                 "bytes a player's messages may make the server send on to its room, per second")
      ->check(CLI::Range(1024, 1 << 30))->capture_default_str();
  app.add_option("--fan-out-burst-bytes", config.fanOutBurstBytes, "and at once")
      ->check(CLI::Range(1024, 1 << 30))->capture_default_str();
  app.add_option("--service-interval-us", config.serviceIntervalUs,
                 "shortest time between two services of a busy ENet host (-1: auto, players/8 us up to 500; 0: none)")
      ->check(CLI::Range(-1, 20000))->capture_default_str();
  app.add_option("--directory", config.directory,
                 "redis://[USER:PASSWORD@]HOST:PORT of the lobby directory shared with other putt-rooms processes "
                 "(rediss:// for TLS; the password may come from $PUTT_ROOMS_REDIS_PASSWORD instead; default: none, "
                 "this process alone)");
  app.add_option("--directory-ca", config.directoryCaFile,
                 "PEM file of the authorities a rediss:// directory's certificate must be signed by (default: the "
                 "system's trusted ones)")
      ->check(CLI::ExistingFile);
  app.add_option("--directory-cert", config.directoryCertFile,
                 "PEM file of this process's certificate, for a rediss:// directory that asks for one")
      ->check(CLI::ExistingFile);
  app.add_option("--directory-key", config.directoryKeyFile, "PEM file of that certificate's key")
      ->check(CLI::ExistingFile);
  app.add_option("--advertise", config.advertise,
                 "HOST:PORT other processes send players to for this process's rooms (default: the listen address)");
  app.add_option("--stats-every", statsEvery, "print the status line every S seconds (0: only on SIGUSR1)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--workers", workers, "servers sharing nothing, on consecutive ports (one per core)")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  app.add_option("--log", logFile, "also write the log to FILE");
  app.add_option("--websocket", config.websocket,
                 "HOST:PORT of a WebSocket listener for browser players, same messages and limits, no TLS "
                 "(off by default; put a TLS reverse proxy in front for wss://)");
  app.add_option("--allowed-origin", config.allowedOrigins,
                 "page origin (https://host[:port]) allowed to connect by WebSocket; repeatable; \"*\" allows every "
                 "page (default: pages served from this machine only)")
      ->allow_extra_args(false);
  std::string metrics;
  app.add_option("--metrics", metrics,
                 "HOST:PORT (an IPv4 address or a host name) to serve Prometheus metrics on at /metrics (off by default)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with 0; any fault in the options is a usage error, 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  if (!parseListen("--listen", listen, config)) return 2;
  // A fixed, predictable stream port next to the listen ports, so that a firewall can let both in.
  if (streamPortOption->count() == 0 && config.port != 0) config.streamPort = config.port + workers;
  net::ServerConfig webSocketAt;
  if (!config.websocket.empty()) {
    if (!parseListen("--websocket", config.websocket, webSocketAt)) return 2;
    if ((workers > 1 && webSocketAt.port == 0) || webSocketAt.port + workers - 1 > 65535) {
      std::fprintf(stderr, "putt-rooms: --websocket with --workers %d wants a fixed port with room for %d consecutive ones\n",
                   workers, workers);
      return 2;
    }
  }
  net::ServerConfig metricsAt;
  if (!metrics.empty() && !parseListen("--metrics", metrics, metricsAt)) return 2;
  if (!logFile.empty()) {
    std::string error;
    if (!engine::Log::openFile(logFile, error, {.append = true, .timestamps = true})) {
      std::fprintf(stderr, "putt-rooms: %s\n", error.c_str());
      return 2;
    }
  }

  // The signals are taken by this thread alone, with sigtimedwait; the server threads started
  // below inherit the mask and never see them. A peer that closes its socket early is an
  // error on that write, not a reason to end.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int sig : ENDING_SIGNALS) sigaddset(&signals, sig);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (workers > 1 && (config.port == 0 || config.port + workers - 1 > 65535 ||
                      (config.streamPort > 0 && config.streamPort + workers - 1 > 65535))) {
    std::fprintf(stderr, "putt-rooms: --workers %d wants fixed ports with room for %d consecutive ones\n", workers, workers);
    return 2;
  }
  std::vector<std::unique_ptr<net::Server>> servers;
  for (int k = 0; k < workers; ++k) {
    net::ServerConfig own = config;
    own.port = static_cast<std::uint16_t>(config.port + (config.port != 0 ? k : 0));
    if (config.streamPort > 0) own.streamPort = config.streamPort + k;
    if (!config.websocket.empty())
      own.websocket = webSocketAt.host + ":" + std::to_string(webSocketAt.port + (webSocketAt.port != 0 ? k : 0));
    if (!config.advertise.empty() && k > 0) {
      // Worker k is reached on the advertised port plus k, as it listens on the listen port plus k.
      const auto colon = config.advertise.rfind(':');
      int port = 0;
      try {
        port = colon == std::string::npos ? 0 : std::stoi(config.advertise.substr(colon + 1));
      } catch (...) {
        port = 0;
      }
      if (port <= 0 || port + k > 65535) {
        std::fprintf(stderr, "putt-rooms: --advertise wants HOST:PORT with room for %d consecutive ports\n", workers);
        return 2;
      }
      own.advertise = config.advertise.substr(0, colon + 1) + std::to_string(port + k);
    }
    servers.push_back(std::make_unique<net::Server>(own));
    std::string error;
    if (!servers.back()->start(error)) {
      engine::Log::error("putt-rooms: " + error);
      return 1;
    }
  }
  std::vector<const net::Server*> measured;
  for (const auto& server : servers) measured.push_back(server.get());
  MetricsEndpoint endpoint(std::move(measured));
  if (!metrics.empty()) {
    std::string error;
    if (!endpoint.start(metricsAt.host, metricsAt.port, error)) {
      engine::Log::error("putt-rooms: " + error);
      for (auto& server : servers) server->stop();
      return 1;
    }
    engine::Log::info("putt-rooms: metrics on http://" + metricsAt.host + ":" + std::to_string(endpoint.port()) +
                      "/metrics");
  }

  for (;;) {
    timespec wait{};
    const double period = statsEvery > 0.0 ? statsEvery : 3600.0;
    wait.tv_sec = static_cast<time_t>(period);
    wait.tv_nsec = static_cast<long>((period - static_cast<double>(wait.tv_sec)) * 1e9);
    const int sig = sigtimedwait(&signals, nullptr, &wait);
    if (ends(sig)) {
      engine::Log::info("putt-rooms: " + signalName(sig) + ": shutting down");
      break;
    }
    if (sig == SIGHUP) {
      std::string error;
      if (logFile.empty()) engine::Log::info("putt-rooms: SIGHUP: no --log file to reopen");
      else if (engine::Log::openFile(logFile, error, {.append = true, .timestamps = true}))
        engine::Log::info("putt-rooms: SIGHUP: log file reopened");
      else engine::Log::error("putt-rooms: SIGHUP: " + error + "; logging to the console only");
    }
    if (sig == SIGUSR1 || (sig < 0 && statsEvery > 0.0))
      for (std::size_t k = 0; k < servers.size(); ++k)
        engine::Log::info("putt-rooms: " + (servers.size() > 1 ? "worker " + std::to_string(k) + ": " : std::string()) +
                          servers[k]->statusLine());
  }
  endpoint.stop();
  for (auto& server : servers) server->stop();
  return 0;
}
