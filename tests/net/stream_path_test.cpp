// The client's end of the stream port: it takes only what carries its connection's tag, once,
// and newer than the last state of the view; an answer makes it echo the challenge at once.
#include <gtest/gtest.h>

#include <vector>

#include "net/client/stream_path.h"

namespace proto = net::protocol;
using net::StreamPath;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer starts at the largest size a relay can have and is then cut to the length the writer
// returns. Leftover bytes would make the datagram differ from what the writer produced.
Bytes relay(const proto::StreamKey& key, std::uint32_t counter, std::uint32_t view, Bytes state) {
  Bytes out(state.size() + proto::RELAY_HEADER_MAX);
  out.resize(proto::writeRelayDatagram(out, key, counter, view, state));
  return out;
}

// Builds the server's side of the exchange: an answer carrying `challenge`, made with `key`, so
// passing a fresh key gives a forged one.
Bytes answer(const proto::StreamKey& key, std::uint32_t counter, std::uint64_t challenge) {
  Bytes out(proto::ANSWER_BYTES);
  out.resize(proto::writeAnswerDatagram(out, key, counter, challenge));
  return out;
}

}  // namespace

TEST(StreamPath, TakesOnlyAuthenticFreshAndNewerRelays) {
  const proto::StreamCredentials c{9, proto::newStreamKey()};
  StreamPath path;
  const auto now = std::chrono::steady_clock::now();
  path.start(c, now);
  StreamPath::Relay r;
  // Counter 5 leaves room on both sides: the rows below use 3 and 4 as older states and 6 as a
  // newer one.
  const Bytes genuine = relay(c.key, 5, 77, {1, 2});
  // The rows run in order against one path, so each verdict depends on the rows before it. Counter
  // 4 is dropped for view 77 because 5 was already taken there, while counter 3 passes for view
  // 78, which has had no state yet. Reordering the rows changes the expected results.
  const struct {
    const char* what;
    Bytes datagram;
    StreamPath::Read expected;
  } cases[] = {
      {"a relay made with another key (a forged source)", relay(proto::newStreamKey(), 1, 77, {9}), StreamPath::Read::Dropped},
      {"the genuine relay", genuine, StreamPath::Read::Relay},
      {"the same relay again", genuine, StreamPath::Read::Dropped},
      {"an older state of the view", relay(c.key, 4, 77, {3}), StreamPath::Read::Dropped},
      {"an older counter for another view", relay(c.key, 3, 78, {3}), StreamPath::Read::Relay},
      {"damaged", Bytes(genuine.begin(), genuine.end() - 1), StreamPath::Read::Dropped},
      {"the single byte of the old answer", Bytes{0xA5}, StreamPath::Read::Dropped},
      {"a newer state", relay(c.key, 6, 77, {4}), StreamPath::Read::Relay},
  };
  for (const auto& k : cases) EXPECT_EQ(path.read(k.datagram, r), k.expected) << k.what;
  // `r` is shared by all the reads, so it now holds the last row: view 77 with the state {4}.
  EXPECT_EQ(r.viewId, 77u);
  EXPECT_EQ(Bytes(r.state.begin(), r.state.end()), Bytes{4});
}

TEST(StreamPath, SendsStatesOnlyOnceAnsweredAndEchoesEachChallengeAtOnce) {
  const proto::StreamCredentials c{9, proto::newStreamKey()};
  StreamPath path;
  // Time is handed to the path as an argument, so the test moves it forward by adding to `now` and
  // does not sleep.
  auto now = std::chrono::steady_clock::now();
  path.start(c, now);
  std::uint8_t out[proto::MAX_DATAGRAM_BYTES];
  const Bytes state = {1, 2, 3};
  EXPECT_EQ(path.writeState(out, 5, state, now), 0u) << "states before the server answered";
  ASSERT_EQ(path.helloIfDue(out, now), proto::HELLO_BYTES);
  EXPECT_EQ(path.helloIfDue(out, now + std::chrono::milliseconds(100)), 0u) << "Hellos every 200 ms until answered";

  StreamPath::Relay r;
  // The forged answer uses the same counter, 0, as the genuine one below. The genuine one is still
  // taken, so a rejected datagram does not use up its counter.
  EXPECT_EQ(path.read(answer(proto::newStreamKey(), 0, 42), r), StreamPath::Read::Dropped) << "a forged answer";
  EXPECT_FALSE(path.answered());
  ASSERT_EQ(path.read(answer(c.key, 0, 42), r), StreamPath::Read::Answer);
  EXPECT_TRUE(path.answered());
  // At 110 ms the 200 ms wait since the first Hello is not over, so a Hello that is due now comes
  // from the answer and not from the retry timer.
  now += std::chrono::milliseconds(110);
  ASSERT_EQ(path.helloIfDue(out, now), proto::HELLO_BYTES) << "the echo goes at once";
  proto::Datagram hello;
  ASSERT_TRUE(proto::readClientDatagram(std::span(out, proto::HELLO_BYTES), hello));
  EXPECT_EQ(hello.token, 42u);
  EXPECT_TRUE(proto::datagramIsAuthentic(std::span(out, proto::HELLO_BYTES), hello, c.key));
  // By 500 ms the retry interval has passed more than twice, so a zero here shows that the answer
  // ended the repeated Hellos.
  EXPECT_EQ(path.helloIfDue(out, now + std::chrono::milliseconds(500)), 0u) << "no second echo";

  const std::size_t n = path.writeState(out, 5, state, now);
  ASSERT_GT(n, 0u);
  proto::Datagram d;
  ASSERT_TRUE(proto::readClientDatagram(std::span(out, n), d));
  EXPECT_GT(d.counter, hello.counter) << "every datagram gets a counter of its own";
  // A state as large as a whole datagram leaves no room for the header, and the path reports this
  // by writing nothing.
  EXPECT_EQ(path.writeState(out, 5, Bytes(proto::MAX_DATAGRAM_BYTES, 0), now), 0u) << "too large for a datagram";
  // A new challenge (the server saw the client from a new address) is echoed at once too.
  ASSERT_EQ(path.read(answer(c.key, 1, 43), r), StreamPath::Read::Answer);
  // `now` has not moved since the previous echo, so the new challenge alone makes this Hello due.
  EXPECT_EQ(path.helloIfDue(out, now), proto::HELLO_BYTES);
}
