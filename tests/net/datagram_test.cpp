// The stream port's datagrams: each kind reads back what was written and proves authentic
// under its key only; any changed byte, another key, the other direction or a counter taken
// before is refused; writers refuse a buffer too small, readers what no peer writes.
#include <gtest/gtest.h>

#include <vector>

#include "net/protocol/datagram.h"

namespace proto = net::protocol;

namespace {

std::vector<std::uint8_t> bytesOf(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }

}  // namespace

TEST(Datagram, EachKindReadsBackWhatWasWrittenAndIsAuthenticUnderItsKeyOnly) {
  const proto::StreamCredentials c{513, proto::newStreamKey()};
  const proto::StreamKey otherKey = proto::newStreamKey();
  const std::vector<std::uint8_t> state = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::uint32_t view = (2u << 20) | 3u;  // four varint bytes
  std::uint8_t buffer[64];

  proto::Datagram d;
  std::size_t n = proto::writeHelloDatagram(buffer, c, 41, 0x1122334455667788u);
  ASSERT_EQ(n, proto::HELLO_BYTES);
  ASSERT_TRUE(proto::readClientDatagram(std::span(buffer, n), d));
  EXPECT_EQ(d.type, proto::DatagramType::Hello);
  EXPECT_EQ(d.index, 513);
  EXPECT_EQ(d.counter, 41u);
  EXPECT_EQ(d.token, 0x1122334455667788u);
  EXPECT_TRUE(proto::datagramIsAuthentic(std::span(buffer, n), d, c.key));
  EXPECT_FALSE(proto::datagramIsAuthentic(std::span(buffer, n), d, otherKey));
  EXPECT_FALSE(proto::readServerDatagram(std::span(buffer, n), d)) << "a client's datagram read as a server's";

  n = proto::writeStreamDatagram(buffer, c, 0xFFFFFFFEu, view, state);
  ASSERT_EQ(n, 1 + 2 + 4 + 4 + state.size() + proto::DATAGRAM_TAG_BYTES);
  ASSERT_TRUE(proto::readClientDatagram(std::span(buffer, n), d));
  EXPECT_EQ(d.type, proto::DatagramType::Stream);
  EXPECT_EQ(d.counter, 0xFFFFFFFEu);
  EXPECT_EQ(d.viewId, view);
  EXPECT_EQ(bytesOf(d.state), state);
  EXPECT_TRUE(proto::datagramIsAuthentic(std::span(buffer, n), d, c.key));
  // Every single changed byte, the tag's included, is found out.
  for (std::size_t k = 0; k < n; ++k) {
    std::uint8_t changed[64];
    std::copy(buffer, buffer + n, changed);
    changed[k] ^= 0x01;
    proto::Datagram e;
    if (proto::readClientDatagram(std::span(changed, n), e)) {
      EXPECT_FALSE(proto::datagramIsAuthentic(std::span(changed, n), e, c.key)) << "byte " << k;
    }
  }

  n = proto::writeAnswerDatagram(buffer, c.key, 7, 0xABCDu);
  ASSERT_EQ(n, proto::ANSWER_BYTES);
  ASSERT_TRUE(proto::readServerDatagram(std::span(buffer, n), d));
  EXPECT_EQ(d.type, proto::DatagramType::Answer);
  EXPECT_EQ(d.token, 0xABCDu);
  EXPECT_TRUE(proto::datagramIsAuthentic(std::span(buffer, n), d, c.key));

  n = proto::writeRelayDatagram(buffer, c.key, 8, view, state);
  ASSERT_EQ(n, 1 + 4 + 4 + state.size() + proto::DATAGRAM_TAG_BYTES);
  ASSERT_TRUE(proto::readServerDatagram(std::span(buffer, n), d));
  EXPECT_EQ(d.type, proto::DatagramType::Relay);
  EXPECT_EQ(d.counter, 8u);
  EXPECT_EQ(d.viewId, view);
  EXPECT_EQ(bytesOf(d.state), state);
  EXPECT_TRUE(proto::datagramIsAuthentic(std::span(buffer, n), d, c.key));
  // The same counter in the other direction is another nonce: a server's tag never passes
  // for a client's datagram of the same bytes.
  d.type = proto::DatagramType::Stream;
  EXPECT_FALSE(proto::datagramIsAuthentic(std::span(buffer, n), d, c.key));

  // One byte short of the whole datagram: nothing written.
  EXPECT_EQ(proto::writeStreamDatagram(std::span(buffer, 1 + 2 + 4 + 4 + state.size() + 15), c, 1, view, state), 0u);
  EXPECT_EQ(proto::writeAnswerDatagram(std::span(buffer, proto::ANSWER_BYTES - 1), c.key, 1, 1), 0u);
  EXPECT_NE(proto::newStreamKey(), proto::newStreamKey());
}

TEST(Datagram, ReadersRefuseWhatNoPeerWrites) {
  const std::vector<std::uint8_t> tag(proto::DATAGRAM_TAG_BYTES, 0);
  auto with = [&](std::vector<std::uint8_t> head, bool withTag = true) {
    if (withTag) head.insert(head.end(), tag.begin(), tag.end());
    return head;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } clientCases[] = {
      {"empty", {}},
      {"unknown type", with({9, 1, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"hello without its tag", with({1, 1, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, false)},
      {"hello cut short", with({1, 1, 0, 1, 2, 3, 4, 0, 0, 0})},
      {"hello with a byte too many", with({1, 1, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"stream without its view", with({2, 1, 0, 1, 2, 3, 4}, false)},
      {"stream view varint over 32 bits", with({2, 1, 0, 1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff, 0x7f})},
      {"a server's answer", with({0xA5, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : clientCases) {
    proto::Datagram d;
    EXPECT_FALSE(proto::readClientDatagram(c.bytes, d)) << c.what;
  }
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } serverCases[] = {
      {"empty", {}},
      {"the single byte of the old answer", {0xA5}},
      {"answer cut short", with({0xA5, 1, 2, 3, 4, 0, 0})},
      {"relay with a bad varint", with({3, 1, 0, 0, 0, 0x80})},
      {"relay without its tag", with({3, 1, 0, 0, 0, 5, 1, 2}, false)},
      {"a client's hello", with({1, 1, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : serverCases) {
    proto::Datagram d;
    EXPECT_FALSE(proto::readServerDatagram(c.bytes, d)) << c.what;
  }
}

TEST(Datagram, TheReplayWindowTakesEachCounterOnceAndForgetsNothingInside) {
  proto::ReplayWindow w;
  EXPECT_TRUE(w.fresh(0));
  w.take(0);
  EXPECT_FALSE(w.fresh(0));
  w.take(100);
  EXPECT_FALSE(w.fresh(0)) << "below the window";
  EXPECT_TRUE(w.fresh(99)) << "inside the window, not taken";
  w.take(99);
  EXPECT_FALSE(w.fresh(99));
  EXPECT_FALSE(w.fresh(100));
  EXPECT_TRUE(w.fresh(37)) << "the oldest counter the window holds";
  EXPECT_FALSE(w.fresh(36)) << "one older than that";
  w.take(100 + 63);
  EXPECT_FALSE(w.fresh(100)) << "still inside after the window moved";
  EXPECT_FALSE(w.fresh(99)) << "slid out";
  w.take(100000);
  EXPECT_FALSE(w.fresh(100 + 63));
  EXPECT_TRUE(w.fresh(100001));
}
