// The stream port's datagrams: each kind reads back what was written, writers refuse a buffer
// too small, and readers refuse what no peer writes.
#include <gtest/gtest.h>

#include <vector>

#include "net/protocol/datagram.h"

namespace proto = net::protocol;

TEST(Datagram, EachKindReadsBackWhatWasWritten) {
  const proto::StreamCredentials c{513, 0xCAFEF00Du};
  const std::vector<std::uint8_t> state = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::uint8_t buffer[64];

  proto::ClientDatagram d;
  std::size_t n = proto::writeHelloDatagram(buffer, c, true);
  ASSERT_EQ(n, 8u);
  ASSERT_TRUE(proto::readClientDatagram(std::span(buffer, n), d));
  EXPECT_EQ(d.type, proto::DatagramType::Hello);
  EXPECT_EQ(d.credentials.index, 513);
  EXPECT_EQ(d.credentials.token, 0xCAFEF00Du);
  EXPECT_TRUE(d.confirmed);

  const std::uint32_t view = (2u << 20) | 3u;  // four varint bytes
  n = proto::writeStreamDatagram(buffer, c, 0xFFFE, view, state);
  ASSERT_EQ(n, 1 + 2 + 4 + 2 + 4 + state.size());
  ASSERT_TRUE(proto::readClientDatagram(std::span(buffer, n), d));
  EXPECT_EQ(d.type, proto::DatagramType::Stream);
  EXPECT_EQ(d.credentials.token, 0xCAFEF00Du);
  EXPECT_EQ(d.seq, 0xFFFE);
  EXPECT_EQ(d.viewId, view);
  EXPECT_EQ(std::vector<std::uint8_t>(d.state.begin(), d.state.end()), state);

  n = proto::writeRelayDatagram(buffer, 7, view, state);
  ASSERT_EQ(n, 2 + 4 + state.size());
  std::uint16_t seq = 0;
  std::uint32_t readView = 0;
  std::span<const std::uint8_t> readState;
  ASSERT_TRUE(proto::readRelayDatagram(std::span(buffer, n), seq, readView, readState));
  EXPECT_EQ(seq, 7);
  EXPECT_EQ(readView, view);
  EXPECT_EQ(std::vector<std::uint8_t>(readState.begin(), readState.end()), state);

  // One byte short of the whole datagram: nothing written.
  EXPECT_EQ(proto::writeStreamDatagram(std::span(buffer, 1 + 2 + 4 + 2 + 4 + state.size() - 1), c, 1, view, state), 0u);
  EXPECT_EQ(proto::writeRelayDatagram(std::span(buffer, 3), 1, view, {}), 0u);
}

TEST(Datagram, ReadersRefuseWhatNoPeerWrites) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } clientCases[] = {
      {"empty", {}},
      {"unknown type", {9, 1, 0, 1, 2, 3, 4}},
      {"hello cut short", {1, 1, 0, 1, 2, 3, 4}},
      {"hello with trailing bytes", {1, 1, 0, 1, 2, 3, 4, 0, 0}},
      {"hello confirmed neither 0 nor 1", {1, 1, 0, 1, 2, 3, 4, 2}},
      {"stream without its view", {2, 1, 0, 1, 2, 3, 4, 5, 0}},
      {"stream view varint over 32 bits", {2, 1, 0, 1, 2, 3, 4, 5, 0, 0xff, 0xff, 0xff, 0xff, 0x7f}},
  };
  for (const auto& c : clientCases) {
    proto::ClientDatagram d;
    EXPECT_FALSE(proto::readClientDatagram(c.bytes, d)) << c.what;
  }
  std::uint16_t seq = 0;
  std::uint32_t view = 0;
  std::span<const std::uint8_t> state;
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{proto::HELLO_ANSWER},
                                                  std::vector<std::uint8_t>{1, 0, 0x80}})
    EXPECT_FALSE(proto::readRelayDatagram(bytes, seq, view, state)) << bytes.size();
}

