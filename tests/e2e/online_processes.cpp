#include "online_processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <queue>
#include <random>
#include <sstream>

#include "engine/store/store.h"

extern char** environ;

namespace putt::test {

Child::Child(const std::string& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& output) {
  // The array is built before the fork because allocating memory is not async-signal-safe. Its
  // pointers borrow from `program` and `arguments`, and the null pointer ends the list for execve.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string outputPath = output.string();
  // Taken before the fork: if the parent dies before prctl takes effect, no death signal will
  // come, but getppid() then differs from this value and the child exits.
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls until exec. The child dies with the test process, so a
    // test that is stopped or crashes leaves no server or client behind.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both streams share one open file and so one offset, which keeps them from overwriting each
    // other.
    if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
    // When `out` is itself 1 or 2, closing it would close the stream just set up.
    if (out > 2) close(out);
    execve(program.c_str(), argv.data(), environ);
    // Reached only when execve fails. The parent then sees exit code 127 from wait(), while
    // started() is still true; only a failed fork leaves m_pid at -1.
    _exit(127);
  }
  if (child > 0) m_pid = child;
}

Child::~Child() {
  // Once wait() has collected the exit, the pid may be reused by another process, so it must not
  // be signalled again.
  if (m_pid > 0 && m_exitCode == -1) {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
}

bool Child::wait(double seconds) {
  if (m_pid <= 0) return false;
  // An exit status can be collected only once, so later calls answer from the stored code.
  if (m_exitCode != -1) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    int status = 0;
    const pid_t got = waitpid(m_pid, &status, WNOHANG);
    if (got == m_pid) {
      // A signal death is stored as 128 plus the signal, so SIGKILL (9) gives 137. Neither branch
      // yields -1, which stays free to mean "not collected yet".
      m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    // Tested after waitpid, so even wait(0) checks the process once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Child::kill(int signal) {
  if (m_pid > 0 && m_exitCode == -1) ::kill(m_pid, signal);
}

std::string readText(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty string, which lets waitForLine start polling
  // before the child has created its output.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int countLines(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& entry : lines) n += entry == line ? 1 : 0;
  return n;
}

bool waitForLine(const std::filesystem::path& file, const std::string& text, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The whole file is read again on each pass. With zero seconds the result is false without a
  // read.
  while (std::chrono::steady_clock::now() < deadline) {
    if (readText(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

RoomServerProcess::RoomServerProcess(const std::filesystem::path& dir, const std::vector<std::string>& options) {
  const auto log = dir / "rooms.txt";
  std::vector<std::string> arguments{"--listen", "127.0.0.1:0", "--websocket", "127.0.0.1:0"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  m_child = std::make_unique<Child>(roomsBinary(), arguments, log);
  const std::string marker = "listening on 127.0.0.1:";
  if (!waitForLine(log, marker, 10.0)) return;
  const std::string text = readText(log);
  const std::string webSocketMarker = "WebSocket on 127.0.0.1:";
  if (const auto at = text.find(webSocketMarker); at != std::string::npos)
    m_webSocketPort = static_cast<std::uint16_t>(std::stoi(text.substr(at + webSocketMarker.size())));
  m_port = static_cast<std::uint16_t>(std::stoi(text.substr(text.find(marker) + marker.size())));
}

namespace {

int boundUdp(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return -1;
  socklen_t size = sizeof at;
  // The bind asked for port 0; getsockname tells which port the system picked.
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  port = ntohs(at.sin_port);
  return fd;
}

}  // namespace

LossyRelay::LossyRelay(std::uint16_t serverPort, double loss, int delayMs, unsigned seed, int jitterMs)
    : m_serverPort(serverPort) {
  std::uint16_t ignored = 0;
  m_clientSide = boundUdp(m_port);
  m_serverSide = boundUdp(ignored);
  if (m_clientSide < 0 || m_serverSide < 0) {
    m_port = 0;
    return;
  }
  m_thread = std::thread([this, loss, delayMs, jitterMs, seed] { run(loss, delayMs, jitterMs, seed); });
}

LossyRelay::~LossyRelay() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_clientSide >= 0) close(m_clientSide);
  if (m_serverSide >= 0) close(m_serverSide);
}

void LossyRelay::run(double loss, int delayMs, int jitterMs, unsigned seed) {
  using Clock = std::chrono::steady_clock;
  struct Datagram {
    Clock::time_point due;
    bool toServer;
    std::vector<char> bytes;
    bool operator>(const Datagram& other) const { return due > other.due; }
  };
  std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> pending;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  sockaddr_in client{};
  bool knowClient = false;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  server.sin_port = htons(m_serverPort);
  std::vector<char> buffer(65536);
  while (!m_stop) {
    pollfd fds[2] = {{m_clientSide, POLLIN, 0}, {m_serverSide, POLLIN, 0}};
    poll(fds, 2, 1);
    for (int side = 0; side < 2; ++side) {
      if (!(fds[side].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t got = recvfrom(fds[side].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (got <= 0) continue;
      if (side == 0) {
        client = from;
        knowClient = true;
      }
      if (m_cut || unit(random) < loss) {
        ++m_dropped;
        continue;
      }
      const double jitter = jitterMs * (2.0 * unit(random) - 1.0);
      const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(delayMs + jitter));
      pending.push({Clock::now() + delay, side == 0,
                    std::vector<char>(buffer.begin(), buffer.begin() + got)});
    }
    while (!pending.empty() && pending.top().due <= Clock::now()) {
      const Datagram& d = pending.top();
      if (d.toServer)
        sendto(m_serverSide, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof server);
      else if (knowClient)
        sendto(m_clientSide, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client), sizeof client);
      ++m_forwarded;
      pending.pop();
    }
  }
}

std::map<std::string, std::string> savedData(const std::filesystem::path& dataDir) {
  std::map<std::string, std::string> rows;
  engine::Store store;
  if (!store.open(dataDir).persistent()) return rows;
  for (const char* key : {"Mode", "TotalScore"}) {
    // "Mode" is read as text and "TotalScore" as an integer. A missing key gets no row, so a test
    // can tell it from a stored default.
    if (store.hasKey(key)) rows[key] = std::string(key) == "Mode" ? store.getString(key, "") : std::to_string(store.getInt(key, 0));
  }
  for (int scene = 2; scene <= 24; ++scene) {
    const std::string key = "Hole " + std::to_string(scene);
    if (store.hasKey(key)) rows[key] = store.getString(key, "");
  }
  return rows;
}

void seedPlayer(const std::filesystem::path& dataDir, const std::string& name, const std::string& avatar) {
  engine::Store store;
  if (!store.open(dataDir).persistent()) return;
  store.setInt("GDPR", 3);
  store.setInt("GDPRConsent", 1);
  store.setString("PlayerName", name);
  store.setString("Avatar", avatar);
}

std::filesystem::path freshDir(const std::string& stem) {
  std::random_device seed;
  const auto dir = std::filesystem::temp_directory_path() / ("putt-" + stem + "-" + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::string roomsBinary() { return std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms"; }

namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;
// The hole starts by itself 2 s after its scene; a replay starts with its "Start" click at
// 0.5 s. Shifting the replay keeps every stroke at the same moment of the hole.
constexpr double AUTO_START_SHIFT = 1.5;

// One hole's section of Ann's input: the replay, then short putts until the stroke limit.
// `morePutts` go on after those; only for a last hole whose scene stays (a hole's section must
// be over before the next hole can load).
std::string annHole(int hole, int morePutts = 0) {
  char name[32];
  std::snprintf(name, sizeof name, "input/hole_%02d.txt", hole);
  std::ifstream in(CONTENT / name);
  std::ostringstream out;
  out << "after_scene " << hole + 1 << "\n";
  double last = 0.0;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    double time = 0.0;
    std::string event;
    if (!(words >> time >> event) || event == "click") continue;
    std::string rest;
    std::getline(words, rest);
    last = time + AUTO_START_SHIFT;
    out << last << " " << event << rest << "\n";
  }
  // Short putts until the stroke limit, for a replay that misses online (the ball starts
  // from its spawn point, beside where the replay was found): a press that comes while the
  // ball still rolls or the view flies in is lost, so they come once a second, enough to
  // reach the limit of every hole; all done before the hole can end (its finish, plus the
  // 10 s waiting count and the 10 s countdown).
  for (int i = 0; i < 14 + morePutts; ++i) {
    const double at = last + 6.0 + i * 1.0;
    out << at << " pointer_down left\n" << at + 0.05 << " pointer_up left\n";
  }
  return out.str();
}

}  // namespace

std::string matchHoles(int holes, bool stayAfterLast) {
  std::string script;
  for (int hole = 1; hole <= holes; ++hole) script += annHole(hole, stayAfterLast && hole == holes ? 12 : 0);
  return script;
}

std::string matchLeave(int holes, bool stayAfterLast) {
  std::string script;
  if (stayAfterLast) {
    // Same section as the last hole's strokes: its scene stays loaded under the winner panel,
    // which is up 20 s after her finish (balls in the water cost her time, not strokes).
    script += "150.0 click \"Main Menu\"\n";
  } else {
    script += "after_scene " + std::to_string(holes + 2) + "\n";
    script += "3.00 click \"Pause\"\n3.50 click \"Main Menu\"\n";
  }
  return script + "after_scene 1\n1.00 click \"Exit\"\n";
}

std::string annScript(int holes, bool stayAfterLast) {
  return "0.50 click \"Play online\"\n" + matchHoles(holes, stayAfterLast) + matchLeave(holes, stayAfterLast);
}
const char* const BOB_SCRIPT = "0.50 click \"Play online\"\nafter_scene 1\n1.00 click \"Exit\"\n";

}  // namespace putt::test
