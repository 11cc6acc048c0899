// The lobby directory on a thread of its own, so the room server's thread never waits on Redis.
//
// The server thread posts work (a join, a create, a seat claim, a room's new state); the worker
// runs it against `RoomDirectory` in the order posted and hands back an answer, which the
// server thread runs when it calls `runAnswers()` (the worker wakes it through `wake`). The
// worker also keeps the process's registration fresh and sweeps the rooms of gone processes.
//
// A room's state is posted as the server knew it, which may be before it has run an answer
// that gave someone a seat in that room (the answer is on its way back). The worker counts
// such seats back in: each answer that grants a seat is numbered, and an update counts the
// granted seats whose answers the server had not yet run when it posted the update.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/server/directory.h"

namespace net {

class DirectoryWorker {
 public:
  using Answer = std::function<void()>;  // runs on the server thread
  // What a job hands back: its answer (may be empty), and the room ("<version>\n<name>") it
  // gave a seat in, if it did.
  struct Done {
    Answer answer;
    std::string seatIn;
  };
  using Job = std::function<Done(RoomDirectory&)>;  // runs on the worker

  // `directory` has been connected (or tried) already. `wake` is called from the worker after
  // answers were queued; `registerAll` runs on the server thread when every room the process
  // holds must be written again (the directory came back, or the registration had lapsed).
  DirectoryWorker(std::unique_ptr<RoomDirectory> directory, std::function<void()> wake, Answer registerAll);
  ~DirectoryWorker();
  DirectoryWorker(const DirectoryWorker&) = delete;
  DirectoryWorker& operator=(const DirectoryWorker&) = delete;

  // --- server thread ---
  void post(Job job);
  // Rooms' true states (pipelined); the worker adds the seats granted by answers not yet run.
  // `after`, if given, is answered once they are written.
  void update(std::vector<DirectoryRoom> rooms, Answer after = {});
  void remove(const std::string& gameVersion, const std::string& name);
  std::size_t runAnswers();
  std::size_t backlog() const;  // jobs posted and not yet run
  void setLoad(int rooms, int players);
  // Drops what is still queued, withdraws this process from the directory, ends the thread.
  void stop();

  // How long a player's request waited for its answer (queue and round trips).
  void recordWait(std::chrono::steady_clock::duration waited);
  // The directory's own figures as of the worker's last round, with the waits recorded here.
  DirectoryStats stats() const;

  // --- any thread ---
  bool available() const { return m_available.load(std::memory_order_relaxed); }
  const DirectoryConfig& config() const { return m_directory->config(); }

 private:
  struct Queued {
    Job job;
    std::vector<DirectoryRoom> rooms;  // an update, when `job` is empty
    Answer after;                      // of an update
    std::uint64_t answersRun = 0;      // the server's count when it posted this
  };
  struct Grant {
    std::uint64_t answer = 0;
    std::string room;
  };

  void loop();
  void runUpdate(Queued& q);
  void publish();

  std::unique_ptr<RoomDirectory> m_directory;
  std::function<void()> m_wake;
  Answer m_registerAll;

  mutable std::mutex m_mutex;  // m_jobs, m_stopping
  std::condition_variable m_wakeWorker;
  std::deque<Queued> m_jobs;
  bool m_stopping = false;

  std::mutex m_answersMutex;
  std::vector<Answer> m_answers;

  static constexpr long long WAIT_BUCKET_US = 10;
  std::array<std::uint32_t, 20001> m_waits{};  // server thread: waits in 10 us steps, the last from 200 ms up
  std::uint64_t m_waited = 0;
  std::uint64_t m_answersRun = 0;     // server thread
  std::uint64_t m_answersMade = 0;    // worker
  std::deque<Grant> m_grants;         // worker: seats granted by answers, newest last
  std::atomic<int> m_rooms{0}, m_players{0};
  std::atomic<bool> m_available{false};
  std::atomic<std::size_t> m_backlog{0};
  mutable std::mutex m_statsMutex;
  DirectoryStats m_stats;
  std::chrono::steady_clock::time_point m_statsAt{};
  std::thread m_thread;
};

}  // namespace net
