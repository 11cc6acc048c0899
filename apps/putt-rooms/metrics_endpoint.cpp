// The /metrics endpoint over civetweb; see metrics_endpoint.h.
#include "metrics_endpoint.h"

#include <arpa/inet.h>
#include <civetweb.h>

#include <cstring>

#include "engine/log/log.h"
#include "net/server/metrics_text.h"
#include "net/server/server.h"
#include "process_metrics.h"

namespace {

int logFromCivetweb(const mg_connection*, const char* message) {
  engine::Log::error(std::string("putt-rooms: metrics: ") + message);
  return 1;  // handled: civetweb writes nothing itself
}

}  // namespace

MetricsEndpoint::~MetricsEndpoint() { stop(); }

bool MetricsEndpoint::start(const std::string& host, std::uint16_t port, std::string& error) {
  in_addr parsed{};
  if (inet_pton(AF_INET, host.c_str(), &parsed) != 1) {
    error = "--metrics wants a numeric IPv4 address, got \"" + host + "\"";
    return false;
  }
  // The library counts its users; stop() gives this one back.
  mg_init_library(0);

  const std::string listening = host + ":" + std::to_string(port);
  // Two threads answer scrapes; no files are served, nothing is kept alive.
  const char* options[] = {"listening_ports", listening.c_str(), "num_threads", "2", "enable_keep_alive", "no",
                           "request_timeout_ms", "10000", nullptr};
  mg_callbacks callbacks{};
  callbacks.log_message = logFromCivetweb;
  mg_init_data init{};
  init.callbacks = &callbacks;
  init.user_data = this;
  init.configuration_options = options;
  char text[256] = {};
  unsigned code = 0;
  mg_error_data failure{&code, text, sizeof text};
  m_context = mg_start2(&init, &failure);
  if (m_context == nullptr) {
    mg_exit_library();
    error = "cannot serve metrics on " + listening + ": " + (text[0] != '\0' ? text : "unknown error");
    return false;
  }
  mg_set_request_handler(m_context, "/metrics$", &MetricsEndpoint::answer, this);

  mg_server_port bound[4] = {};
  const int count = mg_get_server_ports(m_context, 4, bound);
  m_port = count > 0 ? static_cast<std::uint16_t>(bound[0].port) : port;
  return true;
}

void MetricsEndpoint::stop() {
  if (m_context == nullptr) return;
  mg_stop(m_context);
  m_context = nullptr;
  mg_exit_library();
}

int MetricsEndpoint::answer(mg_connection* connection, void* self) {
  const auto* endpoint = static_cast<const MetricsEndpoint*>(self);
  const mg_request_info* request = mg_get_request_info(connection);
  const bool head = std::strcmp(request->request_method, "HEAD") == 0;
  if (!head && std::strcmp(request->request_method, "GET") != 0) {
    mg_send_http_error(connection, 405, "%s", "only GET and HEAD\n");
    return 405;
  }
  net::ServerStats total;
  net::ServerConfig limits;
  limits.maxPlayers = 0;
  limits.maxRooms = 0;
  for (const net::Server* server : endpoint->m_servers) {
    net::addStats(total, server->stats());
    limits.maxPlayers += server->config().maxPlayers;
    limits.maxRooms += server->config().maxRooms;
  }
  const std::string body = net::metricsText(total, limits) + processMetricsText(PUTT_VERSION);
  mg_send_http_ok(connection, net::METRICS_CONTENT_TYPE, static_cast<long long>(body.size()));
  if (!head) mg_write(connection, body.data(), body.size());
  return 200;
}
