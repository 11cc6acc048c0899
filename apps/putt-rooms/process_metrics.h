// The process's own figures for /metrics, under the names every Prometheus exporter uses
// (process_cpu_seconds_total, process_resident_memory_bytes, ...), and the build's version as
// putt_rooms_build_info. Read from the kernel at each scrape; /proc/self alone is needed, as
// the service's ProcSubset=pid leaves it.
#pragma once

#include <string>

// Marks the moment the process started (call first thing in main); process_start_time_seconds.
void markProcessStart();

// The process_* series and the build-info series, in the Prometheus text format.
std::string processMetricsText(const std::string& version);
