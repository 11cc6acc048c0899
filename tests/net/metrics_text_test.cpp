// The server's figures as Prometheus text: every family announced once, counters by reason
// labelled, and the latency histogram cumulative with a +Inf bucket equal to its count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <algorithm>
#include <cstring>
#include <set>

#include "net/codes.h"
#include "net/server/metrics_text.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Splits on newlines and drops them. A final newline adds no empty entry, but a blank line in the
// middle stays as an empty string. The tests match whole entries, so "putt_rooms_rooms 3" cannot
// be satisfied by a line ending in 30.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every figure set here has a different value, so two counters swapped in the output would fail
// the match.
TEST(MetricsText, GaugesCountersAndDropsByReason) {
  net::ServerStats stats;
  stats.rooms = 3;
  stats.players = 5;
  stats.messagesIn = 120;
  stats.messagesOut = 240;
  stats.bytesIn = 4096;
  stats.bytesOut = 8192;
  // The array is indexed by the numeric value of the cause. Causes left at zero must still be
  // printed, which the malformed_message line below checks.
  stats.droppedByCause[static_cast<std::size_t>(net::DisconnectCause::RateLimit)] = 2;
  stats.droppedByCause[static_cast<std::size_t>(net::DisconnectCause::ServerFull)] = 7;
  net::ServerConfig config;
  config.maxPlayers = 10;
  const auto text = lines(net::metricsText(stats, config));
  for (const char* expected : {"putt_rooms_rooms 3", "putt_rooms_players 5", "putt_rooms_max_players 10",
                               "putt_rooms_messages_received_total 120", "putt_rooms_messages_sent_total 240",
                               "putt_rooms_received_bytes_total 4096", "putt_rooms_sent_bytes_total 8192",
                               "# TYPE putt_rooms_dropped_players_total counter",
                               "putt_rooms_dropped_players_total{reason=\"rate_limit\"} 2",
                               "putt_rooms_dropped_players_total{reason=\"server_full\"} 7",
                               "putt_rooms_dropped_players_total{reason=\"malformed_message\"} 0"})
    EXPECT_THAT(text, Contains(std::string(expected)));
  // No client-side reason is listed as something the server did.
  EXPECT_THAT(net::metricsText(stats, config), ::testing::Not(HasSubstr("client_request")));
}

TEST(MetricsText, TheLatencyHistogramIsCumulative) {
  net::RelayLatency latency;
  using std::chrono::microseconds;
  // The 1 and 3 microsecond samples fall under the 5e-06 bound, 40 under 5e-05 and 900 under
  // 0.001, while 20000 exceeds 0.005 and shows only in +Inf. The cumulative counts are therefore
  // 2, 2, 3, 4, 4 and 5, and the sum is 20944 microseconds, or 0.020944 seconds.
  for (const auto taken : {microseconds(1), microseconds(3), microseconds(40), microseconds(900), microseconds(20000)})
    latency.observe(taken);
  net::ServerStats stats;
  stats.relayLatency = latency.snapshot();
  const auto text = lines(net::metricsText(stats, {}));
  for (const char* expected : {"# TYPE putt_rooms_relay_latency_seconds histogram",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"5e-06\"} 2",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"2.5e-05\"} 2",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"5e-05\"} 3",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"0.001\"} 4",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"0.005\"} 4",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"+Inf\"} 5",
                               "putt_rooms_relay_latency_seconds_count 5",
                               "putt_rooms_relay_latency_seconds_sum 0.020944"})
    EXPECT_THAT(text, Contains(std::string(expected)));
}

TEST(MetricsText, EachFamilyIsAnnouncedOnceBeforeItsSamples) {
  // Default stats and config are enough, since only names and their order are checked, not values.
  const auto text = lines(net::metricsText({}, {}));
  std::set<std::string> announced;
  for (const auto& line : text) {
    if (line.rfind("# TYPE ", 0) == 0) {
      // The prefix is 7 characters long, so the name runs from there to the next space, leaving
      // out the metric type.
      const std::string name = line.substr(7, line.find(' ', 7) - 7);
      // insert reports false for a name already in the set, which catches a second announcement.
      EXPECT_TRUE(announced.insert(name).second) << name << " announced twice";
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    // A sample's name ends at its label brace or, without labels, at the space before the value.
    std::string name = line.substr(0, line.find_first_of("{ "));
    // Histogram samples add a suffix to the announced family name. It is removed only while the
    // name as it stands is unannounced, so a family whose own name ends in _count keeps it. The
    // size check guards the subtraction in compare from wrapping around.
    for (const char* suffix : {"_bucket", "_sum", "_count"})
      if (!announced.count(name) && name.size() > std::strlen(suffix) &&
          name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
        name.resize(name.size() - std::strlen(suffix));
    // The set holds only names met so far, so a TYPE line placed after its samples fails too.
    EXPECT_TRUE(announced.count(name)) << line << " comes before its # TYPE line";
  }
}

}  // namespace

namespace {

TEST(MetricsText, TheWorkersOfOneProcessAddUp) {
  net::ServerStats a, b;
  a.rooms = 2;
  a.players = 4;
  a.messagesIn = 10;
  a.droppedByCause[static_cast<std::size_t>(net::DisconnectCause::Timeout)] = 1;
  b.rooms = 1;
  b.players = 1;
  b.messagesIn = 5;
  b.droppedByCause[static_cast<std::size_t>(net::DisconnectCause::Timeout)] = 2;
  net::RelayLatency fast, slow;
  // The second argument is the number of samples of that duration: three of 2 microseconds give 3
  // in the lowest bucket and 6 microseconds in the sum.
  fast.observe(std::chrono::microseconds(2), 3);
  slow.observe(std::chrono::milliseconds(10));
  a.relayLatency = fast.snapshot();
  b.relayLatency = slow.snapshot();
  // Starts from zero and accumulates each worker in turn, so rooms become 2 + 1 = 3 and timeouts 1
  // + 2 = 3.
  net::ServerStats total;
  net::addStats(total, a);
  net::addStats(total, b);
  const auto text = lines(net::metricsText(total, {}));
  for (const char* expected : {"putt_rooms_rooms 3", "putt_rooms_players 5", "putt_rooms_messages_received_total 15",
                               "putt_rooms_dropped_players_total{reason=\"timeout\"} 3",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"5e-06\"} 3",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"0.005\"} 3",
                               "putt_rooms_relay_latency_seconds_bucket{le=\"+Inf\"} 4"})
    EXPECT_THAT(text, Contains(std::string(expected)));
  // The trailing space ends the metric name and leaves the number directly after the prefix.
  const std::string sumName = "putt_rooms_relay_latency_seconds_sum ";
  const auto sum = std::find_if(text.begin(), text.end(), [&](const std::string& line) { return line.rfind(sumName, 0) == 0; });
  // Must stop the test here, because the next line dereferences the iterator.
  ASSERT_NE(sum, text.end());
  // 6 microseconds plus 10 milliseconds is 0.010006 seconds. Comparing as a number tolerates
  // floating-point rounding in the merged sum.
  EXPECT_NEAR(std::stod(sum->substr(sumName.size())), 0.010006, 1e-12);
}

}  // namespace
