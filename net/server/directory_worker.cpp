// The lobby directory's own thread (see directory_worker.h).
#include "net/server/directory_worker.h"

#include <algorithm>

#include "engine/log/log.h"

namespace net {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
constexpr auto TICK_EVERY = 50ms;    // registration, sweep and reconnection are checked this often
constexpr auto STATS_EVERY = 250ms;
}  // namespace

DirectoryWorker::DirectoryWorker(std::unique_ptr<RoomDirectory> directory, std::function<void()> wake, Answer registerAll)
    : m_directory(std::move(directory)), m_wake(std::move(wake)), m_registerAll(std::move(registerAll)) {
  // Read before the thread starts, so no lock is needed; the thread comes last because loop() uses
  // the other members.
  m_available = m_directory->available();
  m_stats = m_directory->stats();
  m_thread = std::thread([this] { loop(); });
}

DirectoryWorker::~DirectoryWorker() { stop(); }

// ---------------------------------------------------------------------------------------------
// server thread

void DirectoryWorker::post(Job job) {
  {
    const std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    // The stamp tells the worker which seat-granting answers the server had already run at this
    // moment.
    m_jobs.push_back({std::move(job), {}, {}, m_answersRun});
    // Raised under the lock the worker needs to take the job, so its decrement can't come first
    // and wrap the unsigned count.
    ++m_backlog;
  }
  m_wakeWorker.notify_one();
}

void DirectoryWorker::update(std::vector<DirectoryRoom> rooms, Answer after) {
  // The loop would take an entry with neither job nor rooms for a timeout and never lower the
  // backlog for it. `after` is not run either.
  if (rooms.empty()) return;
  {
    const std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_jobs.push_back({{}, std::move(rooms), std::move(after), m_answersRun});
    ++m_backlog;
  }
  m_wakeWorker.notify_one();
}

void DirectoryWorker::remove(const std::string& gameVersion, const std::string& name) {
  post([gameVersion, name](RoomDirectory& d) {
    d.removeRoom(gameVersion, name);
    return Done{};
  });
}

std::size_t DirectoryWorker::runAnswers() {
  std::vector<Answer> ready;
  {
    const std::lock_guard lock(m_answersMutex);
    // Swapped out so the answers run without the lock; those queued meanwhile wait for the next
    // call.
    ready.swap(m_answers);
  }
  for (Answer& a : ready) {
    // Counted before it runs, because the answer may post an update that already includes its
    // seat. If answer 7 grants the seat, that update is stamped 7 and the worker drops grant 7;
    // stamped 6, the seat would count twice.
    ++m_answersRun;
    a();
  }
  return ready.size();
}

std::size_t DirectoryWorker::backlog() const { return m_backlog.load(std::memory_order_relaxed); }

void DirectoryWorker::setLoad(int rooms, int players) {
  m_rooms.store(rooms, std::memory_order_relaxed);
  m_players.store(players, std::memory_order_relaxed);
}

void DirectoryWorker::stop() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
    // A job the worker has already taken is no longer in the queue and lowers the count itself.
    m_backlog -= m_jobs.size();
    m_jobs.clear();
  }
  m_available = false;
  m_wakeWorker.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void DirectoryWorker::recordWait(Clock::duration waited) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
  // A wait of 1234 us lands in bucket 123; a negative one is clamped to the first.
  const auto bucket = std::clamp<long long>(us / WAIT_BUCKET_US, 0, static_cast<long long>(m_waits.size()) - 1);
  ++m_waits[static_cast<std::size_t>(bucket)];
  ++m_waited;
}

DirectoryStats DirectoryWorker::stats() const {
  DirectoryStats s;
  {
    const std::lock_guard lock(m_statsMutex);
    s = m_stats;
  }
  s.available = available();
  s.backlog = backlog();
  s.answered = m_waited;
  const auto percentile = [&](double q) {
    // Zero-based rank of the wanted wait: for 200 waits, 0.99 * 199 gives 197, so the loop stops
    // at the bucket holding the 198th shortest and reports its upper edge.
    const auto wanted = static_cast<std::uint64_t>(q * static_cast<double>(m_waited - 1));
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b < m_waits.size(); ++b) {
      seen += m_waits[b];
      if (seen > wanted) return static_cast<double>((b + 1) * WAIT_BUCKET_US);
    }
    return static_cast<double>(m_waits.size() * WAIT_BUCKET_US);
  };
  // With no waits, m_waited - 1 would wrap around.
  if (m_waited > 0) {
    s.waitP50Us = percentile(0.50);
    s.waitP99Us = percentile(0.99);
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// worker

void DirectoryWorker::loop() {
  auto nextTick = Clock::now();
  const auto queueAnswer = [this](Answer answer, const std::string& seatIn) {
    {
      const std::lock_guard lock(m_answersMutex);
      m_answers.push_back(std::move(answer));
    }
    // Every answer is numbered in the order queued, with or without a seat, so the numbers stay in
    // step with the server's m_answersRun and m_grants stays sorted.
    ++m_answersMade;
    if (!seatIn.empty()) m_grants.push_back({m_answersMade, seatIn});
    m_wake();
  };
  for (;;) {
    Queued q;
    {
      std::unique_lock lock(m_mutex);
      // A timeout leaves `q` empty with answersRun 0, so nothing is pruned or run and only the
      // tick follows.
      m_wakeWorker.wait_until(lock, nextTick, [&] { return m_stopping || !m_jobs.empty(); });
      if (m_stopping) break;
      if (!m_jobs.empty()) {
        q = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
    }
    // Jobs come in the order posted, so no later one needs the seats whose answers the server
    // had run when this one was posted.
    while (!m_grants.empty() && m_grants.front().answer <= q.answersRun) m_grants.pop_front();
    if (q.job) {
      Done done = q.job(*m_directory);
      if (done.answer) queueAnswer(std::move(done.answer), done.seatIn);
      --m_backlog;
    } else if (!q.rooms.empty()) {
      runUpdate(q);
      if (q.after) queueAnswer(std::move(q.after), {});
      --m_backlog;
    }
    m_available = m_directory->available();
    const auto now = Clock::now();
    if (now < nextTick) continue;
    // Counted from now, so a long job delays later ticks instead of making them pile up.
    nextTick = now + TICK_EVERY;
    if (m_directory->tick(now, m_rooms.load(std::memory_order_relaxed), m_players.load(std::memory_order_relaxed)))
      queueAnswer(m_registerAll, {});
    m_available = m_directory->available();
    if (now - m_statsAt >= STATS_EVERY) {
      m_statsAt = now;
      publish();
    }
  }
  // Done here rather than in stop(), so the worker has finished its last job before the process is
  // withdrawn.
  m_directory->withdraw();
  publish();
}

void DirectoryWorker::runUpdate(Queued& q) {
  // Seats granted by answers the server had not yet run when it posted this (the rest, pruned
  // in the loop, are in its counts).
  if (!m_grants.empty()) {
    for (DirectoryRoom& room : q.rooms) {
      const std::string member = room.gameVersion + '\n' + room.name;
      // A room posted with 3 players and stamped 5, with grants 6 and 7 in it, is written with 5
      // players.
      room.players += static_cast<int>(
          std::count_if(m_grants.begin(), m_grants.end(), [&](const Grant& g) { return g.room == member; }));
    }
  }
  if (q.rooms.size() == 1) {
    if (m_directory->updateRoom(q.rooms.front()) == DirectoryResult::Refused)
      engine::Log::error("putt-rooms: room \"" + q.rooms.front().name +
                         "\" is named in the directory for another process; it stays out of it");
  } else {
    m_directory->updateRooms(q.rooms);
  }
}

void DirectoryWorker::publish() {
  DirectoryStats s = m_directory->stats();
  const std::lock_guard lock(m_statsMutex);
  m_stats = s;
}

}  // namespace net
