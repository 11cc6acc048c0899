// Helpers for end-to-end tests of online matches: child processes that run in the background
// (the room server and game clients) with their output in a file and that die with the test
// process, a room server on a free
// port, a UDP relay that delays and drops datagrams, and the saved data of a client.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace putt::test {

class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& arguments, const std::filesystem::path& output);
  ~Child();  // kills the process if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return m_pid > 0; }
  // Waits for the exit; false when it still runs after `seconds`. exitCode() is then -1.
  bool wait(double seconds);
  int exitCode() const { return m_exitCode; }
  void kill(int signal);
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_exitCode = -1;
};

std::string readText(const std::filesystem::path& file);
std::vector<std::string> readLines(const std::filesystem::path& file);
int countLines(const std::vector<std::string>& lines, const std::string& line);
// Waits until `file` holds a line containing `text`; false after `seconds`.
bool waitForLine(const std::filesystem::path& file, const std::string& text, double seconds);

// A `putt-rooms` on a free loopback port.
class RoomServerProcess {
 public:
  // `options` go to putt-rooms after its address ("--stream-port", "-1": states over ENet).
  explicit RoomServerProcess(const std::filesystem::path& dir, const std::vector<std::string>& options = {});
  bool ready() const { return m_port != 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
  std::uint16_t port() const { return m_port; }
  // Its WebSocket listener, for players on the game's WebSocket transport.
  std::string webSocketAddress() const { return "ws://127.0.0.1:" + std::to_string(m_webSocketPort); }

 private:
  std::unique_ptr<Child> m_child;
  std::uint16_t m_port = 0;
  std::uint16_t m_webSocketPort = 0;
};

// Forwards UDP between one client and a server, dropping `loss` of the datagrams each way and
// delaying the others by `delayMs`, plus or minus up to `jitterMs` (evenly spread, so datagrams
// may overtake each other). While cut, every datagram is dropped both ways (a link that went
// away). The client talks to address().
class LossyRelay {
 public:
  LossyRelay(std::uint16_t serverPort, double loss, int delayMs, unsigned seed, int jitterMs = 0);
  ~LossyRelay();
  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
  bool ready() const { return m_port != 0; }
  long dropped() const { return m_dropped.load(); }
  long forwarded() const { return m_forwarded.load(); }
  void setCut(bool cut) { m_cut = cut; }

 private:
  void run(double loss, int delayMs, int jitterMs, unsigned seed);
  std::atomic<bool> m_cut{false};
  int m_clientSide = -1;
  int m_serverSide = -1;
  std::uint16_t m_port = 0;
  std::uint16_t m_serverPort = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_dropped{0};
  std::atomic<long> m_forwarded{0};
  std::thread m_thread;
};

// The key-value rows of a client's saved data, as text.
std::map<std::string, std::string> savedData(const std::filesystem::path& dataDir);
// Seeds a client's saved data: consent answered, a nickname and an avatar.
void seedPlayer(const std::filesystem::path& dataDir, const std::string& name, const std::string& avatar);

std::filesystem::path freshDir(const std::string& stem);

// Input for the two players of a scripted online match. Ann (the first in the lobby, the room's
// master client) putts each hole with its replay, then with short putts up to the stroke limit
// in case the replay misses from the match tee; Bob never putts, so his holes end when the
// waiting count runs out. Ann leaves through the pause menu in the scene after the last hole
// played and quits from the main menu (with `stayAfterLast`, she stays in the last hole's scene
// until the winner panel is up and leaves from it); Bob is sent home by her leave and quits.
std::string annScript(int holes, bool stayAfterLast);
// Its parts: every hole's section (from the first hole's load on), and the way out after them.
std::string matchHoles(int holes, bool stayAfterLast);
std::string matchLeave(int holes, bool stayAfterLast);
extern const char* const BOB_SCRIPT;
std::string roomsBinary();

}  // namespace putt::test
