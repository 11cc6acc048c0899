// Prometheus text for the room server; see metrics_text.h.
#include "net/server/metrics_text.h"

#include <cstdio>
#include <sstream>

#include "net/codes.h"

namespace net {

namespace {

// The reasons the server itself ends a connection for (the others are the client's own).
constexpr DisconnectCause SERVER_CAUSES[] = {
    DisconnectCause::Timeout,         DisconnectCause::MalformedMessage, DisconnectCause::MessageTooLarge,
    DisconnectCause::RateLimit,       DisconnectCause::SlowClient,       DisconnectCause::ProtocolMismatch,
    DisconnectCause::InvalidNickname, DisconnectCause::ServerFull};

// Only spaces are changed, so "a b" becomes "a_b". The result goes between double quotes in a
// label without escaping, so the texts from causeName must hold no quote, backslash or newline.
std::string labelValue(DisconnectCause cause) {
  std::string name = causeName(cause);
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

// Shortest round-tripping text for a bucket bound or a sum ("5e-06", "0.001").
std::string number(double value) {
  // Seventeen significant digits identify every finite double, so this text is the fallback that
  // surely reads back the same. At most 24 characters are needed (sign, point, 17 digits, a
  // three-digit exponent), which fits the 32.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  // Tries one significant digit, then two, and stops at the first text that reads back as exactly
  // the same double. For 0.00025 one digit gives 0.0002 or 0.0003, which differs, and two give
  // "0.00025".
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
    double back = 0.0;
    if (std::sscanf(shorter, "%lf", &back) == 1 && back == value) return shorter;
  }
  // Reached for a NaN, which equals nothing, not even itself.
  return text;
}

// Collects the exposition text in call order. The format wants a family's samples together under
// its HELP and TYPE lines, so call family() once and then all its samples before the next family.
class Writer {
 public:
  void family(const char* name, const char* type, const char* help) {
    m_out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
  }
  // `labels` comes ready made as name="value", without the braces. Values are streamed with the
  // default six significant digits for a double, so one that needs more must be passed through
  // number() first.
  template <typename Value>
  void sample(const std::string& name, Value value, const std::string& labels = {}) {
    m_out << name;
    if (!labels.empty()) m_out << '{' << labels << '}';
    m_out << ' ' << value << '\n';
  }
  std::string text() const { return m_out.str(); }

 private:
  std::ostringstream m_out;
};

}  // namespace

// Reads nothing but its two arguments, so the figures are as of when `stats` was filled.
std::string metricsText(const ServerStats& stats, const ServerConfig& config) {
  Writer w;
  w.family("putt_rooms_rooms", "gauge", "Rooms open now.");
  w.sample("putt_rooms_rooms", stats.rooms);
  w.family("putt_rooms_players", "gauge", "Players connected now.");
  w.sample("putt_rooms_players", stats.players);
  w.family("putt_rooms_max_players", "gauge", "Players the server accepts at most.");
  w.sample("putt_rooms_max_players", config.maxPlayers);
  w.family("putt_rooms_max_rooms", "gauge", "Rooms the server holds at most.");
  w.sample("putt_rooms_max_rooms", config.maxRooms);

  w.family("putt_rooms_messages_received_total", "counter", "Messages received from players.");
  w.sample("putt_rooms_messages_received_total", stats.messagesIn);
  w.family("putt_rooms_messages_sent_total", "counter", "Messages sent to players.");
  w.sample("putt_rooms_messages_sent_total", stats.messagesOut);
  w.family("putt_rooms_received_bytes_total", "counter", "Bytes of messages received from players.");
  w.sample("putt_rooms_received_bytes_total", stats.bytesIn);
  w.family("putt_rooms_sent_bytes_total", "counter", "Bytes of messages sent to players.");
  w.sample("putt_rooms_sent_bytes_total", stats.bytesOut);

  w.family("putt_rooms_stream_datagrams_total", "counter", "States received on the stream port.");
  w.sample("putt_rooms_stream_datagrams_total", stats.streamDatagrams);
  w.family("putt_rooms_stray_datagrams_total", "counter",
           "Datagrams on the stream port that were malformed, named no connection, failed their tag or came again.");
  w.sample("putt_rooms_stray_datagrams_total", stats.strayDatagrams);
  w.family("putt_rooms_cut_off_sources_total", "counter",
           "Addresses the stream port stopped listening to for a while after repeated bad datagrams.");
  w.sample("putt_rooms_cut_off_sources_total", stats.cutOffSources);
  w.family("putt_rooms_cut_off_datagrams_total", "counter", "Datagrams of cut-off addresses, dropped unread.");
  w.sample("putt_rooms_cut_off_datagrams_total", stats.cutOffDatagrams);
  w.family("putt_rooms_lost_relays_total", "counter", "Relayed states the socket refused.");
  w.sample("putt_rooms_lost_relays_total", stats.lostRelays);

  w.family("putt_rooms_dropped_players_total", "counter",
           "Connections the server ended or refused, by reason.");
  // Each listed reason gets a sample even while its count is zero, so its series exists from the
  // start. The cause's numeric value is the index into droppedByCause, which must therefore be
  // longer than the largest value listed.
  for (const DisconnectCause cause : SERVER_CAUSES)
    w.sample("putt_rooms_dropped_players_total", stats.droppedByCause[static_cast<std::size_t>(cause)],
             "reason=\"" + labelValue(cause) + "\"");

  w.family("putt_rooms_relay_latency_seconds", "histogram",
           "Time from taking a message off the network to having queued all it causes.");
  // Prometheus buckets are cumulative, while `counts` holds each bucket's own number: counts of 3,
  // 2 and 1 go out as 3, 5 and 6.
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < RELAY_LATENCY_BOUNDS.size(); ++i) {
    cumulative += stats.relayLatency.counts[i];
    w.sample("putt_rooms_relay_latency_seconds_bucket", cumulative, "le=\"" + number(RELAY_LATENCY_BOUNDS[i]) + "\"");
  }
  // `counts` needs exactly one entry more than there are bounds: the last holds the latencies
  // above the highest bound.
  cumulative += stats.relayLatency.counts.back();
  w.sample("putt_rooms_relay_latency_seconds_bucket", cumulative, "le=\"+Inf\"");
  w.sample("putt_rooms_relay_latency_seconds_sum", number(stats.relayLatency.sumSeconds));
  // Taken from the buckets and not from relayLatency.count, so it always equals the +Inf bucket,
  // as the format requires.
  w.sample("putt_rooms_relay_latency_seconds_count", cumulative);
  return w.text();
}

// Adds `more` into `into` field by field, so a field added to ServerStats must be added here too
// or the totals will lack it. Start from a zeroed `into` or from the first set of figures.
void addStats(ServerStats& into, const ServerStats& more) {
  into.rooms += more.rooms;
  into.players += more.players;
  into.messagesIn += more.messagesIn;
  into.messagesOut += more.messagesOut;
  into.bytesIn += more.bytesIn;
  into.bytesOut += more.bytesOut;
  into.messagesInPerSecond += more.messagesInPerSecond;
  into.messagesOutPerSecond += more.messagesOutPerSecond;
  into.dropped += more.dropped;
  into.streamDatagrams += more.streamDatagrams;
  into.strayDatagrams += more.strayDatagrams;
  into.replayedDatagrams += more.replayedDatagrams;
  into.cutOffSources += more.cutOffSources;
  into.cutOffDatagrams += more.cutOffDatagrams;
  into.lostRelays += more.lostRelays;
  for (std::size_t i = 0; i < into.droppedByCause.size(); ++i) into.droppedByCause[i] += more.droppedByCause[i];
  // Adding bucket by bucket is valid because all histograms share the bounds in
  // RELAY_LATENCY_BOUNDS.
  for (std::size_t i = 0; i < into.relayLatency.counts.size(); ++i)
    into.relayLatency.counts[i] += more.relayLatency.counts[i];
  into.relayLatency.count += more.relayLatency.count;
  into.relayLatency.sumSeconds += more.relayLatency.sumSeconds;
}

}  // namespace net
