// The wire protocol: every message survives a round trip, and every malformed form (cut short,
// trailing bytes, bad tags, wrong direction) is rejected with a reason instead of misread.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "net/protocol/messages.h"
#include "net/protocol/validate.h"
#include "net/protocol/wire.h"

namespace proto = net::protocol;

namespace {

// One property for each of the seven value kinds, shared by the client samples, the server samples
// and the typed-value test. The numbers are exactly representable in binary, so tests can compare
// them with == after a round trip. The typed-value test looks the entries up by these keys, so
// renaming one there yields the fallback and fails.
net::Properties everyKind() {
  return {{"i", std::int32_t{-7}},     {"f", 1.5f},
          {"d", 2.25},                 {"b", true},
          {"s", std::string("Ball 1")}, {"v", glm::vec3(1.0f, -2.0f, 3.5f)},
          {"q", glm::quat(0.5f, 0.5f, -0.5f, 0.5f)}};
}

// The round-trip and truncation tests see client messages through this list alone, so a new
// message type goes untested by them until a sample is added here.
std::vector<proto::ClientMessage> clientSamples() {
  // Hello appears twice, without and with the optional stream public key, because leaving the key
  // out is a valid wire form of its own.
  return {proto::Hello{1, "v1.0", "Ann"},
          proto::Hello{4, "v1.0", "Bo", proto::StreamPublicKey{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0xEE}},
          proto::SetNickname{"Ann-2"},
          proto::JoinRandom{},
          proto::JoinRoom{"lobby"},
          proto::CreateRoom{"Ann", 2, true, false},
          proto::LeaveRoom{},
          proto::SetRoomFlags{false, true},
          proto::SetPlayerProperties{2, everyKind()},
          proto::Instantiate{(1u << 20) | 1u, "Ball 1", {1, 2, 3}, {1, 0, 0, 0}, 3},
          proto::Destroy{(2u << 20) | 5u},
          proto::Rpc{7, "StartCountdown", true, {12.5, true, std::string("x")}},
          proto::LoadScene{24},
          proto::Ping{123.456},
          proto::Stream{(1u << 20) | 1u, {1, 2, 3, 4, 5}}};
}

// The server-side counterpart, which also covers empty containers: Bob joins with no properties,
// and the last stream carries no payload.
std::vector<proto::ServerMessage> serverSamples() {
  return {proto::Welcome{3, 99.5, 5056, 7, {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 0xFF}},
          proto::OperationFailed{proto::Op::CreateRoom, 32766, "a room named \"Ann\" exists"},
          proto::RoomJoined{"Ann", 2, true, true, 2, 1, 5, {{1, "Ann", everyKind()}, {2, "Bob", {}}}},
          proto::PlayerEntered{{3, "Cy", {{"spawn", std::int32_t{1}}}}},
          proto::PlayerLeft{1, 2},
          proto::PropertiesChanged{2, 1, everyKind()},
          proto::NicknameChanged{1, "Ann-2"},
          proto::RoomFlagsChanged{false, true, 2},
          proto::Instantiated{2, (2u << 20) | 1u, "Ball 3", {0, 1, 0}, {0.7f, 0, 0.7f, 0}, 0},
          proto::Destroyed{(2u << 20) | 1u, 2},
          proto::RpcCalled{2, 9, "CorrectedTimeAndPosition", {41.2f, std::int32_t{1}, std::int32_t{3}, true}},
          proto::SceneChanged{3, 1},
          proto::Pong{1.0, 2.0},
          proto::LeftRoom{},
          proto::Stream{5, {}}};
}

}  // namespace

TEST(NetProtocol, EveryClientMessageRoundTrips) {
  for (const auto& message : clientSamples()) {
    const auto bytes = proto::encode(message);
    const auto decoded = proto::decodeClientMessage(bytes);
    // A failed decode must stop the test here, since the checks below read the decoded message.
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.message.index(), message.index());
    // Comparing bytes instead of structs needs no equality operator on the message types: a value
    // that decoding lost or altered shows up as different bytes when written again.
    EXPECT_EQ(proto::encode(decoded.message), bytes) << "re-encoding differs for message " << message.index();
  }
}

TEST(NetProtocol, EveryServerMessageRoundTrips) {
  for (const auto& message : serverSamples()) {
    const auto bytes = proto::encode(message);
    const auto decoded = proto::decodeServerMessage(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(proto::encode(decoded.message), bytes) << "re-encoding differs for message " << message.index();
  }
}

// Each fallback passed to get differs from the stored value (0 against -7, false against true), so
// a lost key or a changed kind cannot pass by accident.
TEST(NetProtocol, TypedValuesKeepKindAndValue) {
  const auto bytes = proto::encode(proto::ClientMessage{proto::SetPlayerProperties{1, everyKind()}});
  const auto decoded = proto::decodeClientMessage(bytes);
  ASSERT_TRUE(decoded.ok);
  const auto& props = std::get<proto::SetPlayerProperties>(decoded.message).properties;
  EXPECT_EQ(net::get<std::int32_t>(props, "i", 0), -7);
  EXPECT_EQ(net::get<float>(props, "f", 0.0f), 1.5f);
  EXPECT_EQ(net::get<double>(props, "d", 0.0), 2.25);
  EXPECT_TRUE(net::get<bool>(props, "b", false));
  EXPECT_EQ(net::get<std::string>(props, "s", ""), "Ball 1");
  EXPECT_EQ(net::get<glm::vec3>(props, "v", {}), glm::vec3(1.0f, -2.0f, 3.5f));
  EXPECT_EQ(net::get<glm::quat>(props, "q", {}), glm::quat(0.5f, 0.5f, -0.5f, 0.5f));
  // A kind mismatch gives the fallback, never a conversion.
  EXPECT_EQ(net::get<float>(props, "i", -1.0f), -1.0f);
}

// Feeds the decoder every proper prefix of each encoded sample, from zero bytes up to one short of
// the whole. JoinRandom is its op byte alone, so only the empty prefix is tried for it.
TEST(NetProtocol, EveryTruncationIsRejected) {
  for (const auto& message : clientSamples()) {
    const auto bytes = proto::encode(message);
    // Stream payloads are opaque, so a stream cut after its view id is still a stream.
    const bool isStream = std::holds_alternative<proto::Stream>(message);
    // Zero keeps the loop below from running for a stream: cutting its five payload bytes to three
    // would simply decode as a stream with three.
    const std::size_t shortest = isStream ? 0 : bytes.size();
    // A Hello's stream public key may be left off whole (an older client's or a browser's),
    // never in part.
    const auto* hello = std::get_if<proto::Hello>(&message);
    // The one shorter length at which a Hello with a key must still decode. SIZE_MAX stands for no
    // such length, as the loop below never reaches it.
    const std::size_t withoutKey =
        hello != nullptr && hello->streamPublicKey ? bytes.size() - proto::STREAM_PUBLIC_KEY_BYTES : SIZE_MAX;
    for (std::size_t length = 0; length < shortest; ++length) {
      const auto decoded = proto::decodeClientMessage(std::span(bytes.data(), length));
      if (length == withoutKey) {
        // Accepted, but with the key reported as absent. The && matters: std::get runs only once
        // decoding has succeeded.
        EXPECT_TRUE(decoded.ok && !std::get<proto::Hello>(decoded.message).streamPublicKey) << decoded.error;
        continue;
      }
      EXPECT_FALSE(decoded.ok) << "message " << message.index() << " cut to " << length << " bytes was accepted";
      EXPECT_FALSE(decoded.error.empty());
    }
  }
  for (const auto& message : serverSamples()) {
    const auto bytes = proto::encode(message);
    // A cut payload is still a valid stream here too, so streams have no place in this loop.
    if (std::holds_alternative<proto::Stream>(message)) continue;
    for (std::size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(proto::decodeServerMessage(std::span(bytes.data(), length)).ok);
  }
}

TEST(NetProtocol, MalformedFormsAreRejectedWithAReason) {
  // Matching part of the reason shows that the intended check rejected the bytes, not some other
  // one that happened to fail first.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reasonHas;
  };
  // Lengths and counts are varints, seven bits per byte with the low group first. Five bytes carry
  // 35 bits, so 0x7f in the fifth overflows 32. The property count 0xff 0xff 0x03 is 127 + 127*128
  // + 3*16384 = 65535, and the argument count 0xff 0x0f is 2047, both with no bytes behind them.
  // The duplicate case announces two properties and gives key 'k' twice, as true and then false.
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"unknown op", {200}, "unknown client op"},
      {"server op sent by a client", {static_cast<std::uint8_t>(proto::Op::Welcome), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "unknown client op"},
      {"trailing bytes", {static_cast<std::uint8_t>(proto::Op::JoinRandom), 0}, "trailing"},
      {"bool neither 0 nor 1", {static_cast<std::uint8_t>(proto::Op::SetRoomFlags), 2, 1}, "bool"},
      {"varint over 32 bits", {static_cast<std::uint8_t>(proto::Op::Destroy), 0xff, 0xff, 0xff, 0xff, 0x7f}, "varint"},
      {"string longer than the message", {static_cast<std::uint8_t>(proto::Op::JoinRoom), 50, 'a'}, "string"},
      {"unknown value tag", {static_cast<std::uint8_t>(proto::Op::SetPlayerProperties), 1, 1, 1, 'k', 9}, "value tag"},
      {"property count beyond the message",
       {static_cast<std::uint8_t>(proto::Op::SetPlayerProperties), 1, 0xff, 0xff, 0x03}, "property count"},
      {"duplicate key",
       {static_cast<std::uint8_t>(proto::Op::SetPlayerProperties), 1, 2, 1, 'k', 3, 1, 1, 'k', 3, 0}, "duplicate"},
      {"argument count beyond the message",
       {static_cast<std::uint8_t>(proto::Op::Rpc), 1, 1, 'f', 0, 0xff, 0x0f}, "argument count"},
  };
  // EXPECT lets the remaining cases run after a failure, and the label tells which one broke.
  for (const auto& c : cases) {
    const auto decoded = proto::decodeClientMessage(c.bytes);
    EXPECT_FALSE(decoded.ok) << c.what;
    EXPECT_NE(decoded.error.find(c.reasonHas), std::string::npos) << c.what << ": " << decoded.error;
  }
}

TEST(NetProtocol, StreamPeekFindsViewAndPayload) {
  // View id 300 is above 127, so its varint takes two bytes, 0xAC 0x02. With the op in front the
  // payload starts at offset 3 of 6.
  const auto bytes = proto::encode(proto::ClientMessage{proto::Stream{300, {9, 8, 7}}});
  std::uint32_t viewId = 0;
  std::size_t offset = 0;
  // ASSERT, because the offset is used to index the bytes below.
  ASSERT_TRUE(proto::peekStream(bytes, viewId, offset));
  EXPECT_EQ(viewId, 300u);
  EXPECT_EQ(bytes.size() - offset, 3u);
  EXPECT_EQ(bytes[offset], 9);
  EXPECT_FALSE(proto::peekStream(std::span(bytes.data(), 2), viewId, offset));  // varint cut
  const std::vector<std::uint8_t> notStream = {static_cast<std::uint8_t>(proto::Op::Ping)};
  EXPECT_FALSE(proto::peekStream(notStream, viewId, offset));
}

TEST(NetProtocol, CleanTextRules) {
  struct Case {
    std::string text;
    bool allowEmpty;
    bool expected;
  };
  // The malformed sequences sit just outside what UTF-8 allows: C0 AF spells '/' in two bytes
  // where one is enough, ED A0 80 is U+D800, and F4 90 80 80 is U+110000, one past the last code
  // point. The euro literal is split because "\xac5" would be read as a single hex escape.
  const std::vector<Case> cases = {
      {"Ann", false, true},
      {"", false, false},
      {"", true, true},
      {"J\xc3\xb6rg", false, true},          // two-byte UTF-8
      {"\xe2\x82\xac" "5", false, true},     // euro sign
      {"tab\there", false, false},           // control character
      {"del\x7f", false, false},
      {"\xc3", false, false},                // cut sequence
      {"\xc0\xaf", false, false},            // overlong
      {"\xed\xa0\x80", false, false},        // surrogate
      {"\xf4\x90\x80\x80", false, false},    // past U+10FFFF
      {std::string(32, 'a'), false, true},
      {std::string(33, 'a'), false, false},  // over the limit of 32
  };
  for (const auto& c : cases)
    EXPECT_EQ(proto::isCleanText(c.text, 32, c.allowEmpty), c.expected) << '"' << c.text << '"';
}

TEST(NetProtocol, NameRules) {
  // Names are held to more than clean text: characters that are invisible or change text direction
  // are refused, since they let two different names look alike. An ordinary space inside a name is
  // fine, but a name of nothing but spaces is not, including the wide ones U+00A0 and U+3000.
  const struct {
    const char* what;
    std::string text;
    bool expected;
  } cases[] = {
      {"plain", "Ann Lee", true},
      {"accented", "J\xc3\xb6rg", true},
      {"empty", "", false},
      {"only spaces", "   ", false},
      {"only no-break and ideographic spaces", "\xc2\xa0\xe3\x80\x80", false},
      {"right-to-left override", "\xe2\x80\xae" "nnA", false},
      {"left-to-right isolate", "A\xe2\x81\xa6" "b", false},
      {"arabic letter mark", "A\xd8\x9c", false},
      {"zero-width space", "A\xe2\x80\x8b" "b", false},
      {"only a zero-width joiner", "\xe2\x80\x8d", false},
      {"byte order mark", "\xef\xbb\xbf" "Ann", false},
      {"soft hyphen", "An\xc2\xad" "n", false},
      {"hangul filler", "\xe3\x85\xa4", false},
      {"tag character", "A\xf3\xa0\x80\x81", false},
      {"line separator", "A\xe2\x80\xa8" "b", false},
      {"control character", "a\nb", false},
      {"over the limit", std::string(33, 'a'), false},
  };
  // Reports the label, not the text, because many of these names would print as nothing or disturb
  // the output.
  for (const auto& c : cases) EXPECT_EQ(proto::isCleanName(c.text, 32), c.expected) << c.what;
}

TEST(NetProtocol, TemplateNameRules) {
  // A template name reads like a relative path: slashes may separate parts, but an empty part, "."
  // or ".." is refused, so a leading, trailing or doubled slash fails. Unlike player names,
  // accented letters are refused.
  const struct {
    std::string name;
    bool expected;
  } cases[] = {
      {"Ball 1", true},      {"Online/Ball 6", true}, {"Flag_(red)-2", true},
      {"", false},           {"../../etc/passwd", false}, {"/etc/passwd", false},
      {"Ball/", false},      {"a//b", false},         {"a/./b", false},
      {"Ball\\1", false},    {"Ball\n1", false},      {"B\xc3\xa4ll", false},
      {std::string(129, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(proto::isTemplateName(c.name, 128), c.expected) << '"' << c.name << '"';
}

// A single NaN or infinity anywhere spoils the whole value, be it one component of a vector or one
// entry of a property map. Kinds that hold no floating-point number pass, so the string "nan" is
// just text.
TEST(NetProtocol, FiniteNumberRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(proto::isFinite(net::Value{1.5f}));
  EXPECT_TRUE(proto::isFinite(net::Value{std::string("nan")}));
  EXPECT_TRUE(proto::isFinite(net::Value{std::int32_t{7}}));
  EXPECT_FALSE(proto::isFinite(net::Value{nan}));
  EXPECT_FALSE(proto::isFinite(net::Value{-std::numeric_limits<double>::infinity()}));
  EXPECT_FALSE(proto::isFinite(net::Value{glm::vec3(0, inf, 0)}));
  EXPECT_FALSE(proto::isFinite(net::Value{glm::quat(nan, 0, 0, 0)}));
  EXPECT_FALSE(proto::isFinite(net::Properties{{"a", 1.0f}, {"b", nan}}));
  EXPECT_TRUE(proto::isFinite(net::Properties{{"a", 1.0f}, {"b", glm::vec3(1, 2, 3)}}));
}
