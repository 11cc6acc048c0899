// A connection from the lobby directory to Redis, plain or TLS; see directory_link.h.
#include "net/server/directory_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/server/directory.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// Splits milliseconds into whole seconds and microseconds, as hiredis wants them: 2500 becomes 2 s
// and 500000 us.
timeval toTimeval(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

std::string endpoint(const DirectoryConfig& config) { return config.host + ":" + std::to_string(config.port); }

// Takes the oldest queued OpenSSL error as the reason and empties the rest of this thread's queue,
// so that a later failure is not explained by a leftover one. An empty queue is reported as a
// closed connection.
std::string openSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "the connection was closed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Never negative, because poll() takes a negative timeout as "wait forever". Fractions are cut
// off, so 0.9 ms left gives 0, and poll() then only looks once without waiting.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// True when poll() reports anything on the descriptor, errors and hang-ups included, so the caller
// must still ask the socket or OpenSSL how the operation went. A signal restarts the wait with
// only the time that remains, not the full timeout.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  pollfd p{fd, events, 0};
  int ready;
  do {
    ready = poll(&p, 1, millisecondsLeft(deadline));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A non-blocking TCP connection to the config's host, made before the deadline; -1 otherwise.
int connectTcp(const DirectoryConfig& config, Clock::time_point deadline, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(config.port);
  if (const int failed = getaddrinfo(config.host.c_str(), port.c_str(), &hints, &found); failed != 0) {
    error = "cannot resolve " + config.host + ": " + gai_strerror(failed);
    return -1;
  }
  int fd = -1;
  // Set before the loop so that there is a reason even if socket() fails for every address found.
  error = "cannot connect to " + endpoint(config);
  // The addresses are tried in the resolver's order and share one deadline; the first that
  // connects ends the loop, and otherwise the last failed connection's reason is kept.
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int soError = 0;
    socklen_t length = sizeof soError;
    // A non-blocking connect() usually answers EINPROGRESS. The socket turns writable when the
    // attempt ends either way, so SO_ERROR must be read to tell success from refusal.
    const bool connected =
        connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
        (errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline) &&
         getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 && soError == 0);
    if (!connected) {
      error = "cannot connect to " + endpoint(config) + ": " +
              (soError != 0 ? std::strerror(soError) : millisecondsLeft(deadline) == 0 ? "timed out" : std::strerror(errno));
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

// Writing to a peer that has gone raises SIGPIPE, which would end the process: while one of
// these is alive the thread's writes fail with EPIPE instead, and a SIGPIPE they raised is
// taken off before the thread's signal mask is put back.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
  }
  ~SigpipeHeld() {
    sigset_t pending;
    sigpending(&pending);
    // If the thread already had SIGPIPE blocked, a pending one may belong to the code that blocked
    // it, so it is left alone. Otherwise it must be consumed here, since unblocking would deliver
    // it.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&m_before, SIGPIPE) == 0) {
      // A zero timeout makes sigtimedwait() take what is pending and return instead of waiting for
      // another signal.
      const timespec now{0, 0};
      while (sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t m_pipe{}, m_before{};
};

}  // namespace

// Carries bytes between hiredis's socket pair and the TLS session, on a thread of its own.
class DirectoryLink::TlsBridge {
 public:
  // Takes ownership of all four arguments, and the destructor releases them. The thread starts
  // running inside this initialiser list.
  TlsBridge(SSL_CTX* context, SSL* session, int tcp, int pair)
      : m_context(context), m_session(session), m_tcp(tcp), m_pair(pair), m_thread([this] { run(); }) {}
  ~TlsBridge() {
    shutdown(m_pair, SHUT_RDWR);  // wakes the thread if hiredis's end is still open
    // The thread must have ended before anything is freed: it uses the session and both
    // descriptors until its last step.
    m_thread.join();
    SSL_free(m_session);
    SSL_CTX_free(m_context);
    close(m_tcp);
    close(m_pair);
  }
  TlsBridge(const TlsBridge&) = delete;
  TlsBridge& operator=(const TlsBridge&) = delete;

 private:
  void run() {
    // SSL_write and SSL_shutdown write to the socket without MSG_NOSIGNAL, so SIGPIPE stays
    // blocked for the thread's whole life.
    const SigpipeHeld held;
    carry();
    SSL_shutdown(m_session);  // a close notice if it goes at once; the session ends either way
    // hiredis reads the end of its connection; what it may still write stays unread in the pair
    // (a pair closed both ways would raise SIGPIPE in hiredis's thread).
    shutdown(m_pair, SHUT_WR);
  }

  // Each pass asks poll() only for what can make progress, then moves bytes both ways until one
  // side would block. It returns when either side closes or fails, which ends the bridge.
  void carry() {
    constexpr std::size_t LIMIT = 1 << 20;  // buffered each way before the source is left to wait
    std::string toServer, toHiredis;
    bool writeWantsRead = false, readWantsWrite = false;
    char buffer[16384];
    for (;;) {
      pollfd p[2] = {{m_pair, 0, 0}, {m_tcp, 0, 0}};
      // A full buffer stops reading from its source, so the sender is slowed by its own socket
      // filling up instead of memory growing here.
      if (toServer.size() < LIMIT) p[0].events |= POLLIN;
      if (!toHiredis.empty()) p[0].events |= POLLOUT;
      if (toHiredis.size() < LIMIT) p[1].events |= POLLIN;
      // TLS may have to read before a write can go on. Asking for POLLOUT then would return at
      // once each time, because the socket is writable, and spin.
      if (!toServer.empty()) p[1].events |= writeWantsRead ? POLLIN : POLLOUT;
      if (readWantsWrite) p[1].events |= POLLOUT;
      // Bytes the session has already decrypted no longer show on the socket, so poll() could
      // sleep while they wait; it is skipped when there are some. The revents are then still zero
      // and the pair is not read in this pass.
      if (SSL_pending(m_session) == 0 && poll(p, 2, -1) < 0 && errno != EINTR) return;
      if ((p[0].revents & POLLERR) != 0) return;
      if ((p[0].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = recv(m_pair, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return;  // hiredis closed its end: the link is done
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        if (n > 0) toServer.append(buffer, static_cast<std::size_t>(n));
      }
      if (!toHiredis.empty()) {
        const ssize_t n = send(m_pair, toHiredis.data(), toHiredis.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        // A send may take only part of the buffer; the rest stays at the front for the next pass.
        if (n > 0) toHiredis.erase(0, static_cast<std::size_t>(n));
      }
      writeWantsRead = false;
      while (!toServer.empty()) {
        const int n = SSL_write(m_session, toServer.data(), static_cast<int>(std::min<std::size_t>(toServer.size(), 1 << 30)));
        if (n > 0) {
          toServer.erase(0, static_cast<std::size_t>(n));
          continue;
        }
        const int why = SSL_get_error(m_session, n);
        if (why == SSL_ERROR_WANT_READ) writeWantsRead = true;
        else if (why != SSL_ERROR_WANT_WRITE) return;
        break;
      }
      readWantsWrite = false;
      // Tried on every pass, whatever poll() reported, as the socket is non-blocking. The limit is
      // checked before each read, so the buffer can pass it by at most one read: 1048575 + 16384 =
      // 1064959 bytes.
      while (toHiredis.size() < LIMIT) {
        const int n = SSL_read(m_session, buffer, sizeof buffer);
        if (n > 0) {
          toHiredis.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        const int why = SSL_get_error(m_session, n);
        if (why == SSL_ERROR_WANT_WRITE) readWantsWrite = true;
        else if (why != SSL_ERROR_WANT_READ) return;  // closed by the server, or broken
        break;
      }
    }
  }

  SSL_CTX* m_context;
  SSL* m_session;
  int m_tcp;
  int m_pair;
  // Declared last, so that the members above are set before the thread starts to use them.
  std::thread m_thread;
};

DirectoryLink::DirectoryLink() = default;
DirectoryLink::~DirectoryLink() { reset(); }
// The bridge object itself stays where it is on the heap, so the `this` its running thread holds
// remains valid after the move.
DirectoryLink::DirectoryLink(DirectoryLink&& other) noexcept
    : m_bridge(std::move(other.m_bridge)), m_context(std::move(other.m_context)) {}
DirectoryLink& DirectoryLink::operator=(DirectoryLink&& other) noexcept {
  if (this != &other) {
    // Closes the link held so far, which waits for its bridge thread, before the other's parts are
    // taken over.
    reset();
    m_bridge = std::move(other.m_bridge);
    m_context = std::move(other.m_context);
  }
  return *this;
}

void DirectoryLink::reset() {
  // The hiredis context goes first: freeing it closes its end of the pair, which the bridge thread
  // reads as the end of the link. Destroying the bridge then joins that thread.
  m_context.reset();
  m_bridge.reset();
}

// Makes a ready link or returns an empty one with the reason in `error`. Plain connections are
// left to hiredis; for TLS the handshake is finished here first, and hiredis then talks to a local
// socket pair that the bridge serves.
DirectoryLink DirectoryLink::open(const DirectoryConfig& config, std::string& error) {
  DirectoryLink link;
  const timeval timeout = toTimeval(config.commandTimeoutMs);
  if (!config.tls) {
    link.m_context.reset(redisConnectWithTimeout(config.host.c_str(), config.port, timeout));
    if (!link.m_context || link.m_context->err != 0) {
      error = link.m_context ? link.m_context->errstr : "out of memory";
      link.reset();
      return link;
    }
    redisSetTimeout(link.m_context.get(), timeout);
    return link;
  }

  // One deadline covers both the TCP connection and the handshake: with 2000 ms, a connection that
  // took 300 leaves 1700 for TLS.
  const auto deadline = Clock::now() + std::chrono::milliseconds(config.commandTimeoutMs);
  const SigpipeHeld held;  // the handshake writes to a peer that may hang up
  const int tcp = connectTcp(config, deadline, error);
  if (tcp < 0) return link;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* session = nullptr;
  int pair[2] = {-1, -1};
  // Releases whatever exists at the time of the call, through references to the locals. It may be
  // used only until the bridge is built, which owns the same objects from then on.
  const auto fail = [&](std::string reason) {
    error = std::move(reason);
    if (session != nullptr) SSL_free(session);
    if (context != nullptr) SSL_CTX_free(context);
    // SSL_set_fd leaves the descriptor with the caller, so freeing the session does not close it.
    close(tcp);
    for (const int fd : pair)
      if (fd >= 0) close(fd);
    return DirectoryLink{};
  };
  if (context == nullptr) return fail("TLS for the directory: " + openSslError());
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // Makes the handshake itself fail when the server's certificate does not verify.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // A write that would block is retried later from a string that may have grown and moved
  // meanwhile; by default OpenSSL refuses a retry from another address. Partial writes let sent
  // bytes be dropped as they go.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  const bool trusted = config.tlsCaFile.empty()
                           ? SSL_CTX_set_default_verify_paths(context) == 1
                           : SSL_CTX_load_verify_locations(context, config.tlsCaFile.c_str(), nullptr) == 1;
  if (!trusted)
    return fail("cannot read the authorities the directory's certificate must be signed by" +
                (config.tlsCaFile.empty() ? std::string() : " (" + config.tlsCaFile + ")") + ": " + openSslError());
  // Unequal emptiness means that just one of the two was given.
  if (config.tlsCertFile.empty() != config.tlsKeyFile.empty())
    return fail("a certificate for the directory needs its key, and a key its certificate");
  if (!config.tlsCertFile.empty() &&
      (SSL_CTX_use_certificate_chain_file(context, config.tlsCertFile.c_str()) != 1 ||
       SSL_CTX_use_PrivateKey_file(context, config.tlsKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
       SSL_CTX_check_private_key(context) != 1))
    return fail("cannot use the certificate " + config.tlsCertFile + " with the key " + config.tlsKeyFile +
                " for the directory: " + openSslError());
  session = SSL_new(context);
  if (session == nullptr || SSL_set_fd(session, tcp) != 1) return fail("TLS for the directory: " + openSslError());
  // The certificate must name the host the URL names: an address, or a name (sent as SNI too).
  in6_addr ip{};
  const bool literal = inet_pton(AF_INET, config.host.c_str(), &ip) == 1 || inet_pton(AF_INET6, config.host.c_str(), &ip) == 1;
  const bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), config.host.c_str()) == 1
                             : SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                                        const_cast<char*>(config.host.c_str())) == 1 &&
                                   SSL_set1_host(session, config.host.c_str()) == 1;
  if (!named) return fail("TLS for the directory: cannot check the certificate against " + config.host);
  for (;;) {
    const int done = SSL_connect(session);
    if (done == 1) break;
    const int why = SSL_get_error(session, done);
    if ((why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) &&
        waitFor(tcp, why == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
      continue;
    // Still wanting to read or write here means that the wait above gave up.
    if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE)
      return fail("TLS handshake with the directory at " + endpoint(config) + " timed out");
    // Asked before the general message, so that a rejected certificate is reported with its own
    // reason.
    if (const long verified = SSL_get_verify_result(session); verified != X509_V_OK)
      return fail("the directory at " + endpoint(config) + " is not who it should be: its certificate " +
                  X509_verify_cert_error_string(verified));
    return fail("TLS handshake with the directory at " + endpoint(config) + " failed (is it a TLS port?): " + openSslError());
  }
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return fail(std::string("TLS for the directory: ") + std::strerror(errno));
  fcntl(pair[1], F_SETFL, fcntl(pair[1], F_GETFL) | O_NONBLOCK);
  // From here hiredis owns pair[0], which stays blocking for its synchronous calls; the bridge
  // gets the other end.
  link.m_context.reset(redisConnectFd(pair[0]));
  if (!link.m_context || link.m_context->err != 0) {
    link.m_context.reset();  // it closed pair[0]
    pair[0] = -1;
    return fail("out of memory");
  }
  // The bridge waits without a time limit, so this timeout on hiredis's end is what turns a silent
  // server into an error.
  redisSetTimeout(link.m_context.get(), timeout);
  link.m_bridge = std::make_unique<TlsBridge>(context, session, tcp, pair[1]);
  return link;
}

}  // namespace net
