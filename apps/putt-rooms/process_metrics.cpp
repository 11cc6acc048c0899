// The process's own figures for /metrics; see process_metrics.h.
#include "process_metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Seconds since 1970 as markProcessStart() stored them, read back by each processMetricsText()
// call. Atomic, so one thread may mark the start while another writes the figures. Until it is
// marked it stays 0, and the start time series reports 0.
std::atomic<double> g_startSeconds{0.0};

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One series: its help, its type and its value.
void series(std::string& out, const char* name, const char* type, const char* help, double value) {
  char line[64];
  // 17 significant digits let a reader get the same double back: 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(line, sizeof line, "%.17g", value);
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " + line + "\n";
}

}  // namespace

void markProcessStart() { g_startSeconds = nowSeconds(); }

std::string processMetricsText(const std::string& version) {
  std::string out;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Whole seconds and microseconds are summed apart, then joined: 1.7 s user and 2.6 s system give
  // 3 + 1300000 / 1e6 = 4.3.
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  series(out, "process_cpu_seconds_total", "counter", "User and system CPU time of the process, in seconds.", cpu);

  // /proc/self/statm: the sizes of the whole address space and of what is resident, in pages.
  double pages = 0.0, resident = 0.0;
  // Only the first two fields are read. When the file can't be opened both stay 0, and the two
  // memory series report 0.
  std::ifstream("/proc/self/statm") >> pages >> resident;
  const auto pageBytes = static_cast<double>(sysconf(_SC_PAGESIZE));
  series(out, "process_virtual_memory_bytes", "gauge", "Size of the address space, in bytes.", pages * pageBytes);
  series(out, "process_resident_memory_bytes", "gauge", "Memory resident in RAM, in bytes.", resident * pageBytes);

  std::error_code ec;
  double open = 0.0;
  // The error_code forms end the count on a failure instead of throwing. The descriptor that the
  // iterator itself holds on the folder is counted too.
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++open;
  series(out, "process_open_fds", "gauge", "File descriptors open.", open);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // No limit is reported as -1, since RLIM_INFINITY is a marker and not a count.
  series(out, "process_max_fds", "gauge", "Most file descriptors the process may open.",
         files.rlim_cur == RLIM_INFINITY ? -1.0 : static_cast<double>(files.rlim_cur));
  series(out, "process_start_time_seconds", "gauge", "When the process started, in seconds since 1970 (UTC).",
         g_startSeconds.load());

  out += "# HELP putt_rooms_build_info The version of this putt-rooms, as a label; always 1.\n"
         "# TYPE putt_rooms_build_info gauge\n"
         "putt_rooms_build_info{version=\"" + version + "\"} 1\n";
  return out;
}
