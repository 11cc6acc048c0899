// What authenticating the stream port costs per state: the server checks the tag of each
// state that comes in and seals each relay it sends, so a relayed state costs one of each
// (beside the system calls, which dominate: see RESULTS.md). And what agreeing a connection's
// key costs the server once per Hello: a fresh key pair and the key from the client's half.
#include <benchmark/benchmark.h>

#include <array>

#include "net/protocol/datagram.h"
#include "net/protocol/stream_keys.h"

namespace {

namespace proto = net::protocol;

void BM_SealARelay(benchmark::State& state) {
  const proto::StreamKey key = proto::newStreamKey();
  const std::array<std::uint8_t, 12> ball{};  // the game's compact ball state
  std::array<std::uint8_t, proto::MAX_DATAGRAM_BYTES> out{};
  std::uint32_t counter = 0;
  for (auto _ : state) benchmark::DoNotOptimize(proto::writeRelayDatagram(out, key, counter++, (2u << 20) | 1u, ball));
}
BENCHMARK(BM_SealARelay);

void BM_ReadAndCheckAState(benchmark::State& state) {
  const proto::StreamCredentials c{7, proto::newStreamKey()};
  const std::array<std::uint8_t, 12> ball{};
  std::array<std::uint8_t, proto::MAX_DATAGRAM_BYTES> in{};
  const std::size_t n = proto::writeStreamDatagram(in, c, 1, (2u << 20) | 1u, ball);
  proto::Datagram d;
  for (auto _ : state) {
    const bool ok = proto::readClientDatagram(std::span(in.data(), n), d) &&
                    proto::datagramIsAuthentic(std::span(in.data(), n), d, c.key);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ReadAndCheckAState);

void BM_AgreeAKeyAtTheServer(benchmark::State& state) {
  const proto::StreamKeyExchange client;
  const proto::StreamPublicKey offered = *client.publicKey();
  for (auto _ : state) {
    const proto::StreamKeyExchange server;
    benchmark::DoNotOptimize(server.serverStreamKey(offered));
  }
}
BENCHMARK(BM_AgreeAKeyAtTheServer);

}  // namespace

BENCHMARK_MAIN();
