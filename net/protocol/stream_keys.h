// How the two ends of a connection agree the stream port's key without sending it: each side
// makes a fresh X25519 key pair, the client's public half rides in its Hello and the server's
// in its Welcome, and both derive the same 32-byte key from their own secret and the other's
// public key (libsodium's crypto_kx). Someone who reads every packet of the join sees two
// public keys and cannot work the stream key out of them.
//
// This owns the key pair of one side of one connection: its secret stays inside and is wiped
// when it goes. A build without libsodium (the browser's, which has no stream port) makes no
// key pair, and nothing derives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "net/protocol/datagram.h"

namespace net::protocol {

constexpr std::size_t STREAM_PUBLIC_KEY_BYTES = 32;
using StreamPublicKey = std::array<std::uint8_t, STREAM_PUBLIC_KEY_BYTES>;

class StreamKeyExchange {
 public:
  // A fresh key pair from the system's secure generator (none without libsodium).
  StreamKeyExchange();
  ~StreamKeyExchange();
  StreamKeyExchange(const StreamKeyExchange&) = delete;
  StreamKeyExchange& operator=(const StreamKeyExchange&) = delete;
  StreamKeyExchange(StreamKeyExchange&& other) noexcept;
  StreamKeyExchange& operator=(StreamKeyExchange&& other) noexcept;

  // The half that goes on the wire; nothing when this build makes no key pair.
  std::optional<StreamPublicKey> publicKey() const;

  // The stream key, on the client's side from the server's public key and on the server's
  // from the client's. Nothing when the other key is unusable (a point of small order, which
  // would let a sender fix the key) or there is no key pair.
  std::optional<StreamKey> clientStreamKey(const StreamPublicKey& server) const;
  std::optional<StreamKey> serverStreamKey(const StreamPublicKey& client) const;

 private:
  void wipe();
  bool m_ready = false;
  StreamPublicKey m_public{};
  std::array<std::uint8_t, 32> m_secret{};
};

}  // namespace net::protocol
