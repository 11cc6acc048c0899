// Agreeing the stream port's key; see stream_keys.h.
#include "net/protocol/stream_keys.h"

#include <utility>

#if PUTT_HAVE_SODIUM
#include <sodium.h>
// The libsodium calls below get bare pointers, so a size mismatch would overrun the arrays; these
// checks stop the build instead.
static_assert(crypto_kx_PUBLICKEYBYTES == net::protocol::STREAM_PUBLIC_KEY_BYTES);
static_assert(crypto_kx_SECRETKEYBYTES == 32);
static_assert(crypto_kx_SESSIONKEYBYTES == net::protocol::STREAM_KEY_BYTES);
#endif

namespace net::protocol {

StreamKeyExchange::StreamKeyExchange() {
#if PUTT_HAVE_SODIUM
  // sodium_init returns 1 when the library was already initialised, so only a negative result
  // counts as failure, and then no key pair is made.
  m_ready = sodium_init() >= 0 && crypto_kx_keypair(m_public.data(), m_secret.data()) == 0;
#endif
}

StreamKeyExchange::~StreamKeyExchange() { wipe(); }

StreamKeyExchange::StreamKeyExchange(StreamKeyExchange&& other) noexcept
    : m_ready(other.m_ready), m_public(other.m_public), m_secret(other.m_secret) {
  // Moving a std::array of bytes copies it, so the source has to be wiped or the secret would
  // exist twice.
  other.wipe();
}

StreamKeyExchange& StreamKeyExchange::operator=(StreamKeyExchange&& other) noexcept {
  // Without this test, a self-move would wipe the key pair it is meant to keep.
  if (this != &other) {
    wipe();
    m_ready = other.m_ready;
    m_public = other.m_public;
    m_secret = other.m_secret;
    other.wipe();
  }
  return *this;
}

void StreamKeyExchange::wipe() {
#if PUTT_HAVE_SODIUM
  // Unlike a plain fill, sodium_memzero is not optimised away when the memory is about to die.
  sodium_memzero(m_secret.data(), m_secret.size());
#else
  m_secret.fill(0);
#endif
  // The public key stays in m_public, but the accessors return nothing once this is false.
  m_ready = false;
}

std::optional<StreamPublicKey> StreamKeyExchange::publicKey() const {
  if (!m_ready) return std::nullopt;
  return m_public;
}

// Both sides use the key crypto_kx gives for the client's sending direction; the datagrams'
// nonces already tell the two directions apart (datagram.h).
std::optional<StreamKey> StreamKeyExchange::clientStreamKey(const StreamPublicKey& server) const {
  if (!m_ready) return std::nullopt;
#if PUTT_HAVE_SODIUM
  StreamKey receive{}, send{};
  const bool ok = crypto_kx_client_session_keys(receive.data(), send.data(), m_public.data(), m_secret.data(),
                                                server.data()) == 0;
  sodium_memzero(receive.data(), receive.size());
  if (ok) return send;
#else
  (void)server;
#endif
  return std::nullopt;
}

std::optional<StreamKey> StreamKeyExchange::serverStreamKey(const StreamPublicKey& client) const {
  if (!m_ready) return std::nullopt;
#if PUTT_HAVE_SODIUM
  StreamKey receive{}, send{};
  const bool ok = crypto_kx_server_session_keys(receive.data(), send.data(), m_public.data(), m_secret.data(),
                                                client.data()) == 0;
  sodium_memzero(send.data(), send.size());
  // The server's receive key equals the client's send key, so this matches what clientStreamKey
  // returns.
  if (ok) return receive;
#else
  (void)client;
#endif
  return std::nullopt;
}

}  // namespace net::protocol
