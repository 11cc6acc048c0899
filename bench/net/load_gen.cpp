// Load generator for the room server: N rooms of 2 clients, each client streaming a 44-byte
// state at 60 Hz through the real client library, the other client of the room receiving it.
//
// It follows the peer harness's generator (bench-peers/colyseus/bot.js) step for step, so that
// the harness's merge.js and pass rule apply unchanged: both clients of a room live in this
// process, latency is receive time minus the send time embedded in the message on one
// monotonic clock, sends are due evenly over the period and go out in passes of a 1 ms tick, and the output is one JSON object
// with the same fields (histogram of 1 % log buckets from 1 us, per-client rates, counters).
//
// --websocket reaches the server's WebSocket listener ("ws://127.0.0.1:PORT") through the client
// library's WebSocket transport instead of ENet and the stream port.
// --bare drives the bare relay (bare_relay.cpp) instead: each client is one UDP socket that
// registers with the relay and then sends its state as a plain datagram, on the same schedule,
// so that the relay's figures are the limit line beside the server's.
//
// Phases: connect and pair all rooms -> write --ready-file -> wait for SIGUSR1 (or start at
// once with --autostart) -> send for warmup + measure + 1 s cooldown -> 2 s drain -> print.
//
// State (little-endian): u32 seq, u32 pair id, f64 send time (ns), 3 x f32 position,
// 4 x f32 rotation; --payload N (N >= 16) truncates or zero-pads the pose. --payload 12 is the
// size of the game's compact ball state: u32 seq, u32 pair id, u32 send time in microseconds
// (low 32 bits, enough for a latency on one clock).
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_relay_wire.h"
#include "engine/log/log.h"
#include "net/client/client.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_go = 0;
void onGo(int) { g_go = 1; }

double nowNs() { return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count()); }

// 1 % log buckets from 1 us, as the harness's histogram.
class Hist {
 public:
  static constexpr double BASE = 1000.0;
  static constexpr int N = 2600;
  void add(double ns) {
    if (ns < 0) ns = 0;
    int i = ns <= BASE ? 0 : static_cast<int>(std::ceil(std::log(ns / BASE) / std::log(1.01)));
    i = std::min(i, N - 1);
    ++m_counts[static_cast<std::size_t>(i)];
    ++m_n;
    m_sum += ns;
    m_min = std::min(m_min, ns);
    m_max = std::max(m_max, ns);
  }
  double pct(double q) const {
    if (m_n == 0) return -1;
    const auto target = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(m_n)));
    std::uint64_t cum = 0;
    for (int i = 0; i < N; ++i) {
      cum += m_counts[static_cast<std::size_t>(i)];
      if (cum >= target) return std::min(BASE * std::pow(1.01, i), m_max) / 1e6;
    }
    return m_max / 1e6;
  }
  std::string json() const {
    std::ostringstream o;
    o.precision(17);
    o << "{\"n\":" << m_n << ",\"sum_ns\":" << m_sum << ",\"min_ns\":" << (m_n ? m_min : 0) << ",\"max_ns\":" << m_max
      << ",\"buckets\":[";
    bool first = true;
    for (int i = 0; i < N; ++i) {
      if (m_counts[static_cast<std::size_t>(i)] == 0) continue;
      o << (first ? "" : ",") << '[' << i << ',' << m_counts[static_cast<std::size_t>(i)] << ']';
      first = false;
    }
    o << "]}";
    return o.str();
  }
  std::uint64_t n() const { return m_n; }
  double maxNs() const { return m_max; }
  double sumNs() const { return m_sum; }

 private:
  std::vector<std::uint64_t> m_counts = std::vector<std::uint64_t>(N, 0);
  std::uint64_t m_n = 0;
  double m_sum = 0, m_min = 1e300, m_max = 0;
};

struct Options {
  int rooms = 10;
  double hz = 60;
  double warmup = 5;
  double seconds = 15;
  int port = 5055;
  std::vector<int> ports;  // several room processes sharing a lobby directory
  int payload = 44;
  std::uint32_t pairBase = 0;
  std::string readyFile;
  bool autostart = false;
  // Never sleep between sends: poll the sockets without waiting. It costs the generator its whole
  // core, but on loopback the sender of a datagram pays the wake-up of a sleeping receiver, so a
  // generator that never sleeps makes the server's cost per message independent of how many
  // rooms each generator carries (and so comparable across runs with different generators).
  bool spin = false;
  bool websocket = false;
  bool bare = false;
  // Sends go out in passes at most this often, each pass sending every state that has come due,
  // as the peer harness's bot does from its 1 ms interval timer; 0 sends each state at its own
  // due time. The server sees the same bursts from either generator, which at light load sets
  // how many states one of its wake-ups covers.
  double tickMs = 1.0;
};

struct Slot;

struct Stats {
  Hist lat, lag;
  double t0 = 1e300, t1 = 1e300;
  std::uint64_t misrouted = 0, seqGaps = 0, disconnects = 0, totalRecv = 0, totalSent = 0;
};

// One client of one room, with its listener.
struct Slot : net::ClientListener {
  int index = 0;
  std::uint32_t pair = 0;
  net::Client client;
  std::uint32_t myView = 0;
  std::uint32_t partnerView = 0;
  bool joined = false;
  bool failed = false;
  std::vector<std::uint8_t> buffer;
  std::uint32_t seqOut = 0;
  double lastSeqIn = -1;
  double sentInWin = 0, recvInWin = 0, delivInWin = 0;
  Stats* stats = nullptr;
  int payload = 44;
  int bareFd = -1;  // --bare: the client's socket, connected to the relay

  ~Slot() override {
    if (bareFd >= 0) close(bareFd);
  }
  int handle() const { return bareFd >= 0 ? bareFd : client.pollHandle(); }
  void service() {
    if (bareFd >= 0) readBare();
    else client.service();
  }
  bool sendState() {
    if (bareFd < 0) return client.sendStream(myView, buffer);
    return ::send(bareFd, buffer.data(), buffer.size(), MSG_DONTWAIT) == static_cast<ssize_t>(buffer.size());
  }
  bool openBare(int port) {
    bareFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    return bareFd >= 0 && connect(bareFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  void sendBareHello() const {
    std::uint8_t hello[8];
    const std::uint32_t sidedPair = pair | ((index & 1) != 0 ? net::bench::BARE_SIDE_B : 0u);
    std::memcpy(hello, &net::bench::BARE_HELLO, 4);
    std::memcpy(hello + 4, &sidedPair, 4);
    (void)::send(bareFd, hello, sizeof hello, MSG_DONTWAIT);
  }
  void readBare() {
    std::uint8_t bytes[2048];
    for (;;) {
      const ssize_t n = recv(bareFd, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n < 0) return;
      std::uint32_t head = 0;
      if (n >= 4) std::memcpy(&head, bytes, 4);
      if (n == 8 && head == net::bench::BARE_HELLO) joined = true;
      else onState(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(n)));
    }
  }

  void onJoinedRoom() override { joined = true; }
  void onCreateRoomFailed(std::int16_t, const std::string&) override { failed = true; }
  void onJoinRoomFailed(std::int16_t, const std::string&) override { failed = true; }
  void onConnectFailed(net::DisconnectCause) override { failed = true; }
  void onDisconnected(net::DisconnectCause) override { ++stats->disconnects; }
  void onInstantiated(const net::View& v) override {
    if (v.ownerId == client.localPlayerId()) return;
    partnerView = v.id;
    client.setStreamReader(v.id, [this](net::StreamReader& r, const net::StreamInfo&) { onState(r.bytes()); });
  }
  void onState(std::span<const std::uint8_t> bytes) {
    const double tr = nowNs();
    ++stats->totalRecv;
    std::uint32_t seq = 0, pairIn = 0;
    double ts = 0;
    if (bytes.size() >= 16) {
      std::memcpy(&seq, bytes.data(), 4);
      std::memcpy(&pairIn, bytes.data() + 4, 4);
      std::memcpy(&ts, bytes.data() + 8, 8);
    } else if (bytes.size() >= 12) {
      std::uint32_t sentUs = 0;
      std::memcpy(&seq, bytes.data(), 4);
      std::memcpy(&pairIn, bytes.data() + 4, 4);
      std::memcpy(&sentUs, bytes.data() + 8, 4);
      const auto nowUs = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tr / 1000.0));
      ts = tr - static_cast<double>(static_cast<std::uint32_t>(nowUs - sentUs)) * 1000.0;
    }
    if (pairIn != pair || static_cast<int>(bytes.size()) != payload) {
      ++stats->misrouted;
      return;
    }
    if (static_cast<double>(seq) != lastSeqIn + 1) ++stats->seqGaps;
    lastSeqIn = seq;
    if (tr >= stats->t0 && tr < stats->t1) ++recvInWin;
    if (ts >= stats->t0 && ts < stats->t1) {
      ++delivInWin;
      stats->lat.add(tr - ts);
    }
  }
  void makeBuffer(int side) {
    buffer.assign(static_cast<std::size_t>(payload), 0);
    std::memcpy(buffer.data() + 4, &pair, 4);
    const float pose[7] = {static_cast<float>(index / 2) * 1.5f, 0.25f, side ? -3.0f : 3.0f, 0.0f,
                           std::sin(0.3f), 0.0f, std::cos(0.3f)};
    for (int k = 0; k < 7; ++k) {
      const int off = 16 + 4 * k;
      if (off + 4 <= payload) std::memcpy(buffer.data() + off, &pose[k], 4);
    }
  }
};

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string list(const std::vector<double>& v) {
  std::ostringstream o;
  o << '[';
  for (std::size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
  o << ']';
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--rooms") o.rooms = std::max(1, std::stoi(next()));
    else if (a == "--hz") o.hz = std::stod(next());
    else if (a == "--warmup") o.warmup = std::stod(next());
    else if (a == "--seconds") o.seconds = std::stod(next());
    else if (a == "--port") o.port = std::stoi(next());
    else if (a == "--ports") {
      // "5055,5056,...": a room's creator uses process (pair mod n), its partner the next one,
      // so with more than one process every partner is redirected to its room's process.
      std::stringstream list(next());
      for (std::string item; std::getline(list, item, ',');) o.ports.push_back(std::stoi(item));
    }
    else if (a == "--payload") o.payload = std::max(12, std::stoi(next()));
    else if (a == "--pair-base") o.pairBase = static_cast<std::uint32_t>(std::stoul(next()));
    else if (a == "--ready-file") o.readyFile = next();
    else if (a == "--autostart") o.autostart = true;
    else if (a == "--spin") o.spin = true;
    else if (a == "--websocket") o.websocket = true;
    else if (a == "--bare") o.bare = true;
    else if (a == "--tick-ms") o.tickMs = std::max(0.0, std::stod(next()));
    else if (a == "--concurrency") next();  // accepted for the harness's command line; connects are all in flight at once
    else {
      std::fprintf(stderr, "net_load_gen: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  engine::Log::setConsoleEnabled(false);
  std::signal(SIGUSR1, onGo);

  Stats stats;
  const int nClients = o.rooms * 2;
  std::vector<std::unique_ptr<Slot>> slots;
  if (o.ports.empty()) o.ports.push_back(o.port);
  const auto addressOf = [&](std::uint32_t pair, int side) {
    const std::size_t n = o.ports.size();
    return (o.websocket ? "ws://127.0.0.1:" : "127.0.0.1:") + std::to_string(o.ports[(pair + static_cast<std::uint32_t>(side)) % n]);
  };
  const auto connectStart = Clock::now();
  for (int s = 0; s < nClients; ++s) {
    auto slot = std::make_unique<Slot>();
    slot->index = s;
    slot->pair = o.pairBase + static_cast<std::uint32_t>(s / 2);
    slot->stats = &stats;
    slot->payload = o.payload;
    slot->makeBuffer(s & 1);
    if (o.bare) {
      if (!slot->openBare(o.ports[0])) slot->failed = true;
      slots.push_back(std::move(slot));
      continue;
    }
    slot->client.addListener(slot.get());
    slot->client.setNickname("bot" + std::to_string(s));
    slot->client.connect(addressOf(slot->pair, s & 1), "bench");
    slots.push_back(std::move(slot));
  }
  auto serviceAll = [&] {
    for (auto& s : slots) s->service();
  };
  // Pairing: side A creates "pair-N", side B joins it once it exists, then each side makes
  // its networked copy and waits for the partner's.
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  std::vector<int> stage(static_cast<std::size_t>(o.rooms), 0);
  auto nextHello = Clock::now();
  for (;;) {
    serviceAll();
    const bool helloRound = o.bare && Clock::now() >= nextHello;
    if (helloRound) nextHello = Clock::now() + std::chrono::milliseconds(100);
    int ready = 0, dead = 0;
    for (int r = 0; r < o.rooms; ++r) {
      Slot& a = *slots[static_cast<std::size_t>(2 * r)];
      Slot& b = *slots[static_cast<std::size_t>(2 * r + 1)];
      int& st = stage[static_cast<std::size_t>(r)];
      if (a.failed || b.failed) {
        ++dead;
        continue;
      }
      if (o.bare) {
        // Registered once the relay has echoed each side's hello; asked again every 100 ms.
        if (a.joined && b.joined) {
          st = 4;
        } else if (helloRound) {
          if (!a.joined) a.sendBareHello();
          if (!b.joined) b.sendBareHello();
        }
        if (st == 4) ++ready;
        continue;
      }
      const std::string name = "pair-" + std::to_string(a.pair);
      if (st == 0 && a.client.isConnected() && b.client.isConnected()) {
        a.client.createRoom(name, {2, true, false});
        st = 1;
      } else if (st == 1 && a.joined) {
        b.client.joinRoom(name);
        st = 2;
      } else if (st == 2 && b.joined) {
        a.myView = a.client.instantiate("bench", {}, glm::quat(1, 0, 0, 0), 0);
        b.myView = b.client.instantiate("bench", {}, glm::quat(1, 0, 0, 0), 0);
        st = 3;
      } else if (st == 3 && a.partnerView != 0 && b.partnerView != 0) {
        st = 4;
      }
      if (st == 4) ++ready;
    }
    if (ready + dead == o.rooms || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int okRooms = 0;
  for (int r = 0; r < o.rooms; ++r) okRooms += stage[static_cast<std::size_t>(r)] == 4 ? 1 : 0;
  const auto connectMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connectStart).count();
  std::fprintf(stderr, "[load_gen %d] connected %d/%d rooms in %lld ms\n", getpid(), okRooms, o.rooms,
               static_cast<long long>(connectMs));
  if (!o.readyFile.empty()) {
    std::ofstream(o.readyFile) << "{\"pid\":" << getpid() << ",\"okRooms\":" << okRooms << ",\"connect_ms\":" << connectMs << "}\n";
  }
  if (!o.autostart) {
    const auto goDeadline = Clock::now() + std::chrono::seconds(180);
    while (!g_go && Clock::now() < goDeadline) {
      serviceAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // ---- load ----
  std::vector<Slot*> active;
  for (int r = 0; r < o.rooms; ++r) {
    if (stage[static_cast<std::size_t>(r)] != 4) continue;
    active.push_back(slots[static_cast<std::size_t>(2 * r)].get());
    active.push_back(slots[static_cast<std::size_t>(2 * r + 1)].get());
  }
  // The clients' sockets in one epoll set, so that a wait costs what arrived, not a walk over
  // every socket (with poll, that walk was most of the generator's time at 200 rooms).
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  if (ep < 0) {
    std::perror("load_gen: epoll_create1");
    return 1;
  }
  for (std::size_t i = 0; i < active.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    if (epoll_ctl(ep, EPOLL_CTL_ADD, active[i]->handle(), &ev) != 0) {
      std::perror("load_gen: epoll_ctl");
      return 1;
    }
  }
  std::vector<epoll_event> ready(std::max<std::size_t>(1, active.size()));
  // Waits up to `ns` for traffic and services the clients it came to.
  const auto serviceReady = [&](double ns) {
    const timespec ts{0, static_cast<long>(std::clamp(ns, 0.0, 999999999.0))};
    const int k = epoll_pwait2(ep, ready.data(), static_cast<int>(ready.size()), &ts, nullptr);
    for (int e = 0; e < k; ++e) active[static_cast<std::size_t>(ready[static_cast<std::size_t>(e)].data.u64)]->service();
  };
  const auto n = static_cast<double>(active.size());
  const double period = 1e9 / o.hz;
  const double tStart = nowNs() + 20e6;
  stats.t0 = tStart + o.warmup * 1e9;
  stats.t1 = stats.t0 + o.seconds * 1e9;
  const double tStopSend = stats.t1 + 1e9;
  const double rounds = std::ceil((tStopSend - tStart) / period);
  const auto gEnd = static_cast<std::uint64_t>(n * rounds);
  std::uint64_t g = 0;
  double cpu0 = -1, cpuAt0 = 0, cpuWin = -1;
  auto due = [&](std::uint64_t gi) {
    const auto perRound = static_cast<std::uint64_t>(n);
    return tStart + static_cast<double>(gi / perRound) * period + static_cast<double>(gi % perRound) * (period / n);
  };
  std::size_t nextService = 0;
  double nextPass = 0;  // no send pass before this (--tick-ms)
  for (;;) {
    double now = nowNs();
    if (cpu0 < 0 && now >= stats.t0) {
      cpu0 = cpuSeconds();
      cpuAt0 = now;
    }
    if (cpuWin < 0 && cpu0 >= 0 && now >= stats.t1) cpuWin = 100.0 * (cpuSeconds() - cpu0) * 1e9 / (now - cpuAt0);
    const bool passDue = now >= nextPass;
    if (passDue && o.tickMs > 0) nextPass = now + o.tickMs * 1e6;
    while (passDue && g < gEnd && !active.empty()) {
      const double d = due(g);
      if (d > now) break;
      Slot& s = *active[static_cast<std::size_t>(g % active.size())];
      const double ts = nowNs();
      std::memcpy(s.buffer.data(), &s.seqOut, 4);
      ++s.seqOut;
      if (s.payload >= 16) {
        std::memcpy(s.buffer.data() + 8, &ts, 8);
      } else {
        const auto sentUs = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts / 1000.0));
        std::memcpy(s.buffer.data() + 8, &sentUs, 4);
      }
      if (s.sendState()) ++stats.totalSent;
      if (ts >= stats.t0 && ts < stats.t1) {
        ++s.sentInWin;
        stats.lag.add(ts - d);
      }
      ++g;
    }
    if (g >= gEnd && now >= tStopSend) break;
    // Wait for traffic until the next send is due (at most 1 ms), then read what arrived.
    const double wait = g < gEnd ? std::max(0.0, std::max(due(g), nextPass) - nowNs()) : 1e6;
    serviceReady(o.spin ? 0.0 : std::min(wait, 1e6));
    // Keep-alives and time sync of every client, a few clients per pass, so that no pass
    // stalls the schedule (servicing all clients at once takes milliseconds).
    for (int k = 0; k < 2 && !active.empty(); ++k) {
      active[nextService % active.size()]->service();
      ++nextService;
    }
  }
  if (cpuWin < 0) cpuWin = 100.0 * (cpuSeconds() - std::max(cpu0, 0.0)) * 1e9 / std::max(1.0, nowNs() - cpuAt0);
  const double drainUntil = nowNs() + 2e9;
  while (nowNs() < drainUntil) serviceReady(1e6);
  close(ep);

  std::vector<double> recvRate, sentRate;
  double sumSent = 0, sumDeliv = 0;
  for (Slot* s : active) {
    recvRate.push_back(s->recvInWin / o.seconds);
    sentRate.push_back(s->sentInWin / o.seconds);
    sumSent += s->sentInWin;
    sumDeliv += s->delivInWin;
  }
  std::ostringstream out;
  out.precision(10);
  auto minOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  out << "{\"tool\":\"net_load_gen\",\"pid\":" << getpid() << ",\"hz\":" << o.hz << ",\"warmup_s\":" << o.warmup
      << ",\"seconds\":" << o.seconds << ",\"payload_bytes\":" << o.payload << ",\"rooms\":" << o.rooms
      << ",\"rooms_connected\":" << okRooms << ",\"clients_expected\":" << nClients
      << ",\"clients_connected\":" << active.size() << ",\"connect_ms\":" << connectMs
      << ",\"recv_rate_hz\":{\"min\":" << minOf(recvRate) << ",\"median\":" << median(recvRate) << "}"
      << ",\"sent_rate_hz\":{\"min\":" << minOf(sentRate) << ",\"median\":" << median(sentRate) << "}"
      << ",\"sent_in_window\":" << sumSent << ",\"delivered_in_window\":" << sumDeliv
      << ",\"delivered_fraction\":" << (sumSent > 0 ? sumDeliv / sumSent : 0)
      << ",\"latency_ms\":{\"p50\":" << stats.lat.pct(0.5) << ",\"p99\":" << stats.lat.pct(0.99)
      << ",\"p999\":" << stats.lat.pct(0.999) << ",\"max\":" << stats.lat.maxNs() / 1e6 << "}"
      << ",\"send_lag_ms\":{\"p50\":" << stats.lag.pct(0.5) << ",\"p99\":" << stats.lag.pct(0.99)
      << ",\"max\":" << stats.lag.maxNs() / 1e6 << "}"
      << ",\"msgs_per_s_received\":" << sumDeliv / o.seconds << ",\"generator_cpu_pct\":" << cpuWin
      << ",\"misrouted\":" << stats.misrouted << ",\"seq_gaps\":" << stats.seqGaps << ",\"disconnects\":" << stats.disconnects
      << ",\"total_sent\":" << stats.totalSent << ",\"total_recv\":" << stats.totalRecv
      << ",\"per_client_recv_hz\":" << list(recvRate) << ",\"per_client_sent_hz\":" << list(sentRate)
      << ",\"latency_hist\":" << stats.lat.json() << ",\"lag_hist\":" << stats.lag.json() << "}\n";
  std::fputs(out.str().c_str(), stdout);
  std::fflush(stdout);
  for (auto& s : slots)
    if (!o.bare) s->client.removeListener(s.get());
  return 0;
}
