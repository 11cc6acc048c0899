// One connection from the lobby directory to Redis: hiredis's context, over plain TCP or, for a
// "rediss://" directory, over TLS. This hiredis has no TLS of its own, so for TLS the link
// makes the TCP connection and the TLS session itself (OpenSSL: the server's certificate is
// checked against the trusted authorities and the host name), and hiredis talks to a local
// socket pair whose other end a thread of the link carries through the session. Everything
// hiredis does (timeouts, pipelining, replies) works as on a plain connection; when the
// session ends for any reason hiredis sees the connection closed.
#pragma once

#include <hiredis/hiredis.h>

#include <memory>
#include <string>

namespace net {

struct DirectoryConfig;

class DirectoryLink {
 public:
  DirectoryLink();
  ~DirectoryLink();
  DirectoryLink(DirectoryLink&&) noexcept;
  DirectoryLink& operator=(DirectoryLink&&) noexcept;

  // A connection made within the config's command timeout, with that timeout set on it; an
  // empty link and the reason otherwise (the host and port in it, never the password).
  static DirectoryLink open(const DirectoryConfig& config, std::string& error);

  redisContext* get() const { return m_context.get(); }
  redisContext* operator->() const { return m_context.get(); }
  explicit operator bool() const { return m_context != nullptr; }
  void reset();

 private:
  struct ContextFree {
    void operator()(redisContext* c) const { redisFree(c); }
  };
  class TlsBridge;
  // Declared first, so it goes last: freeing the context closes hiredis's end of the pair,
  // which tells the bridge's thread to finish.
  std::unique_ptr<TlsBridge> m_bridge;
  std::unique_ptr<redisContext, ContextFree> m_context;
};

}  // namespace net
