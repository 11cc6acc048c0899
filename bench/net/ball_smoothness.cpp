// How smoothly the other player's ball is drawn over a clean, a jittery and a lossy link.
//
// Two measures of the same playback (game::RemoteBallPath, what the game draws the copy with),
// each over many rolls (tests/game/online/ball_playback.h: a 3 s roll that slows to rest):
// - scripted: the owner's frames (60 a second, give or take 2 ms) and the link are simulated,
//   so thousands of rolls run in a second; the same rolls are also played back keyed on their
//   arrival, as the copy was drawn before playback followed the owner's clock;
// - real: a room server in this process and two clients, each behind a UDP relay that delays,
//   jitters and drops datagrams (streams over ENet through the relays); the owner streams its
//   roll at 60 a second stamped with its clock, the other draws the copy at 60 frames a second
//   on the wall clock.
// The figure is the spread of the per-frame playback rate (owner time shown per second drawn):
// 0 when every frame's step is the owner's own step for that frame.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/online/ball_state.h"
#include "game/online/remote_ball_path.h"
#include "net/client/client.h"
#include "net/server/server.h"
#include "tests/e2e/online_processes.h"
#include "tests/game/online/ball_playback.h"

namespace {

using game::test::PlaybackRate;
using game::test::rollAt;
using game::test::ROLL_STARTS;

struct Link {
  const char* name;
  int delayMs;
  int jitterMs;
  double loss;
};

std::uint16_t stampOf(double seconds) { return static_cast<std::uint16_t>(std::llround(seconds * 1000.0) & 0xFFFF); }

struct Figures {
  double spreadSum = 0.0;
  double worst = 0.0;
  int rolls = 0;
  void add(double spread) {
    spreadSum += spread;
    worst = std::max(worst, spread);
    ++rolls;
  }
  double mean() const { return rolls ? spreadSum / rolls : 0.0; }
};

// One scripted roll; `byArrival` stamps each state with its arrival instead of its sending.
double scriptedRoll(const Link& link, unsigned seed, bool byArrival) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct InFlight {
    double arrives;
    double sent;
  };
  std::vector<InFlight> flying;
  for (int frame = 0; frame <= 7 * 60; ++frame) {
    const double sent = frame / 60.0 + 0.002 * (2.0 * unit(random) - 1.0);
    const double arrives = sent + (link.delayMs + link.jitterMs * (2.0 * unit(random) - 1.0)) / 1000.0;
    if (unit(random) < link.loss) continue;
    flying.push_back({arrives, sent});
  }
  std::stable_sort(flying.begin(), flying.end(), [](const InFlight& a, const InFlight& b) { return a.arrives < b.arrives; });
  game::RemoteBallPath path;
  PlaybackRate rate;
  std::size_t next = 0;
  const double phase = unit(random) / 60.0;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    const double now = frame / 60.0 + phase;
    for (; next < flying.size() && flying[next].arrives <= now; ++next) {
      const InFlight& f = flying[next];
      path.push(f.arrives, stampOf(byArrival ? f.arrives : f.sent), {rollAt(f.sent - ROLL_STARTS), {1, 0, 0, 0}});
    }
    if (const auto at = path.sample(now)) rate.frame(now, at->position);
  }
  return rate.spread();
}

// One roll through a real server and two relays; false when the clients did not meet.
bool realRoll(const Link& link, unsigned seed, double& spread) {
  net::ServerConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.streamPort = -1;  // states over ENet, so that they pass the relays
  config.logEvents = false;
  net::Server server(config);
  std::string error;
  if (!server.start(error)) return false;
  putt::test::LossyRelay ownerLink(server.port(), link.loss, link.delayMs, seed, link.jitterMs);
  putt::test::LossyRelay viewerLink(server.port(), link.loss, link.delayMs, seed + 1000, link.jitterMs);
  net::Client owner;
  net::Client viewer;
  owner.connect(ownerLink.address(), "v1.0");
  viewer.connect(viewerLink.address(), "v1.0");
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  const auto until = [&](auto done, double limit) {
    const double end = seconds() + limit;
    while (seconds() < end) {
      owner.service();
      viewer.service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  };
  if (!until([&] { return owner.isConnected() && viewer.isConnected(); }, 10.0)) return false;
  const std::string room = "Smooth " + std::to_string(seed);
  owner.createRoom(room, net::RoomOptions{2, true, true});
  if (!until([&] { return owner.inRoom(); }, 10.0)) return false;
  viewer.joinRoom(room);
  if (!until([&] { return viewer.inRoom() && owner.room()->players.size() == 2; }, 10.0)) return false;

  game::RemoteBallPath path;
  std::uint32_t view = 0;
  owner.setSendRate(60);
  view = owner.instantiate("Online/Ball 1", rollAt(-1.0), {1, 0, 0, 0});
  const double rollClock = seconds();
  owner.setStreamWriter(view, [&](net::StreamWriter& out) {
    const double t = seconds() - rollClock;
    game::writeBallState(out, {rollAt(t - ROLL_STARTS), {1, 0, 0, 0}}, stampOf(t), glm::vec3(0.0f));
  });
  viewer.setStreamReader(view, [&](net::StreamReader& in, const net::StreamInfo&) {
    game::BallState state;
    std::uint16_t tick = 0;
    if (game::readBallState(in, glm::vec3(0.0f), state, tick)) path.push(seconds(), tick, state);
  });
  PlaybackRate rate;
  const double frame = 1.0 / 60.0;
  double nextFrame = seconds();
  while (seconds() - rollClock < ROLL_STARTS + game::test::ROLL_SECONDS + 1.5) {
    owner.service();
    viewer.service();
    if (seconds() >= nextFrame) {
      const double now = seconds();
      if (const auto at = path.sample(now)) rate.frame(now, at->position);
      nextFrame += frame;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  spread = rate.spread();
  return rate.frames() > 60;
}

}  // namespace

int main(int argc, char** argv) {
  const int realRolls = argc > 1 ? std::stoi(argv[1]) : 10;
  const Link links[] = {
      {"clean (40 ms)", 40, 0, 0.0},
      {"jittery (40 +- 20 ms)", 40, 20, 0.0},
      {"lossy (80 +- 20 ms, 10 % loss)", 80, 20, 0.1},
  };
  std::printf("spread of the per-frame playback rate (0 = every step the owner's own)\n\n");
  std::printf("%-32s %22s %22s %22s\n", "link (each way)", "scripted, owner clock", "scripted, by arrival",
              "real, owner clock");
  for (const Link& link : links) {
    Figures byClock;
    Figures byArrival;
    Figures real;
    for (unsigned seed = 1; seed <= 2000; ++seed) {
      byClock.add(scriptedRoll(link, seed, false));
      byArrival.add(scriptedRoll(link, seed, true));
    }
    for (int roll = 0; roll < realRolls; ++roll) {
      double spread = 0.0;
      if (realRoll(link, 7u + static_cast<unsigned>(roll), spread)) real.add(spread);
    }
    std::printf("%-32s %12.4f (max %.3f) %12.4f (max %.3f) %12.4f (max %.3f, %d rolls)\n", link.name, byClock.mean(),
                byClock.worst, byArrival.mean(), byArrival.worst, real.mean(), real.worst, real.rolls);
    std::fflush(stdout);
  }
  return 0;
}
