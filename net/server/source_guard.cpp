// Counting bad datagrams per source address; see source_guard.h.
#include "net/server/source_guard.h"

#include <iterator>

namespace net {

bool SourceGuard::cutOff(std::uint64_t source, Clock::time_point now) {
  if (m_sources.empty()) return false;
  const auto it = m_sources.find(source);
  return it != m_sources.end() && now < it->second.cutOffUntil;
}

bool SourceGuard::bad(std::uint64_t source, Clock::time_point now, bool protectedPath) {
  auto it = m_sources.find(source);
  if (it == m_sources.end()) {
    // A full table is swept at most once a window, so that a flood of new sources costs no
    // walk over the table per datagram.
    if (m_sources.size() >= m_limits.maxTracked && now - m_lastSweep > m_limits.window) {
      m_lastSweep = now;
      forgetExpired(now);
    }
    if (m_sources.size() >= m_limits.maxTracked) return false;
    it = m_sources.emplace(source, Source{now, 0, {}}).first;
  }
  Source& s = it->second;
  if (now - s.windowStart > m_limits.window) {
    s.windowStart = now;
    s.count = 0;
  }
  ++s.count;
  if (protectedPath || s.count < m_limits.badDatagrams || now < s.cutOffUntil) return false;
  s.cutOffUntil = now + m_limits.cutOffFor;
  return true;
}

void SourceGuard::forgetExpired(Clock::time_point now) {
  for (auto it = m_sources.begin(); it != m_sources.end();)
    it = (now - it->second.windowStart > m_limits.window && now >= it->second.cutOffUntil) ? m_sources.erase(it)
                                                                                          : std::next(it);
}

}  // namespace net
