// The lobby directory's cost per join, without the room servers: two directory clients play two
// processes; for each room one creates it, the other joins it at random (a redirect with a
// ticket) and the first takes the ticket, as the owning process does when the player arrives.
// Prints the time of each operation and of a whole redirected join (join + claim), p50 / p99 /
// p99.9 in microseconds, and the round trips per join, as JSON.
//
//   net_directory_bench --directory redis://127.0.0.1:6390 [--rooms 20000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "net/server/directory.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
  std::vector<double> us;
  void add(Clock::time_point from) { us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count()); }
  double at(double q) {
    if (us.empty()) return 0.0;
    std::sort(us.begin(), us.end());
    return us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
  }
  std::string json(const char* name) {
    char text[160];
    std::snprintf(text, sizeof text, "\"%s\": {\"p50_us\": %.1f, \"p99_us\": %.1f, \"p999_us\": %.1f}", name, at(0.5),
                  at(0.99), at(0.999));
    return text;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  int rooms = 20000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--directory" && i + 1 < argc) url = argv[++i];
    else if (a == "--rooms" && i + 1 < argc) rooms = std::max(1, std::stoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: net_directory_bench --directory redis://HOST:PORT [--rooms N]\n");
      return 2;
    }
  }
  net::DirectoryConfig base;
  std::string error;
  if (!net::parseDirectoryUrl(url, base, error)) {
    std::fprintf(stderr, "net_directory_bench: %s\n", error.c_str());
    return 2;
  }
  net::DirectoryConfig ownerConfig = base, joinerConfig = base;
  ownerConfig.selfAddress = "10.255.0.1:5055";
  joinerConfig.selfAddress = "10.255.0.2:5055";
  net::RoomDirectory owner(ownerConfig), joiner(joinerConfig);
  if (!owner.connect(error) || !joiner.connect(error)) {
    std::fprintf(stderr, "net_directory_bench: %s\n", error.c_str());
    return 1;
  }
  Times create, join, claim, whole, leave;
  int failures = 0;
  const auto started = Clock::now();
  for (int r = 0; r < rooms; ++r) {
    const std::string name = "bench-" + std::to_string(r);
    auto t = Clock::now();
    failures += owner.createRoom({"bench", name, 1, 2, true, true}) == net::DirectoryResult::Ok ? 0 : 1;
    create.add(t);
    t = Clock::now();
    const net::Seat seat = joiner.joinRandom("bench");
    join.add(t);
    const auto c = Clock::now();
    failures += seat.kind == net::Seat::Kind::Elsewhere && owner.claimSeat("bench", seat.name, seat.ticket) == net::DirectoryResult::Ok ? 0 : 1;
    claim.add(c);
    whole.add(t);
    owner.tick(Clock::now(), 1, 2);
    joiner.tick(Clock::now(), 0, 0);
    t = Clock::now();
    owner.removeRoom("bench", name);
    leave.add(t);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const net::DirectoryStats o = owner.stats(), j = joiner.stats();
  const double trips = static_cast<double>(o.joinRoundTrips + j.joinRoundTrips) / rooms;
  std::printf("{\"rooms\": %d, \"failures\": %d, \"seconds\": %.2f, \"round_trips_per_room\": %.2f, %s, %s, %s, %s, %s}\n",
              rooms, failures, seconds, trips, create.json("create").c_str(), join.json("join_random").c_str(),
              claim.json("claim").c_str(), whole.json("redirected_join").c_str(), leave.json("remove").c_str());
  return failures == 0 ? 0 : 1;
}
