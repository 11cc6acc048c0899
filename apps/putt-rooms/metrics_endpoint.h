// The room server's /metrics endpoint: a small civetweb HTTP server on its own threads that
// answers GET /metrics with the figures of every worker, added up, in the Prometheus text
// format. Off unless putt-rooms is started with --metrics HOST:PORT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct mg_context;
struct mg_connection;

namespace net {
class Server;
}

class MetricsEndpoint {
 public:
  // The servers must outlive the endpoint (or its stop()).
  explicit MetricsEndpoint(std::vector<const net::Server*> servers) : m_servers(std::move(servers)) {}
  ~MetricsEndpoint();
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

  // Listens on an IPv4 address and port (0: a free one). False, with the reason, when the
  // address is not numeric IPv4 or cannot be bound.
  bool start(const std::string& host, std::uint16_t port, std::string& error);
  void stop();
  std::uint16_t port() const { return m_port; }

 private:
  static int answer(mg_connection* connection, void* self);

  std::vector<const net::Server*> m_servers;
  mg_context* m_context = nullptr;
  std::uint16_t m_port = 0;
};
