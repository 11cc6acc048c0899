// The room server's figures in the Prometheus text exposition format (version 0.0.4): what an
// HTTP endpoint serves on /metrics. Pure text building, so any transport can serve it.
#pragma once

#include <string>

#include "net/server/server.h"

namespace net {

// Content-Type of the text below.
inline constexpr const char* METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

// `config` gives the limits shown beside the figures.
std::string metricsText(const ServerStats& stats, const ServerConfig& config);

// Adds `more` to `into`: counts, totals, rates, drops and latency buckets (for the workers of
// one process, which share nothing).
void addStats(ServerStats& into, const ServerStats& more);

}  // namespace net
