// The game killed with SIGKILL at random moments while it plays a hole and saves its score:
// after every kill the store opens as it is (never set aside as damaged), what was saved
// before is intact, and the next run plays on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/store/store.h"
#include "run_binary.h"

extern char** environ;

namespace putt::test {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;

// Starts the game with `arguments` (its output dropped); returns its process id.
pid_t startGame(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {puttBinary()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

TEST(KilledDuringSaves, TheStoreSurvivesEveryKill) {
  std::random_device seed;
  const auto dataDir = std::filesystem::temp_directory_path() / ("putt-kill-" + std::to_string(seed()));
  std::filesystem::create_directories(dataDir);
  {
    engine::Store store;
    ASSERT_EQ(store.open(dataDir).status, engine::StoreOpenResult::Status::Opened);
    store.setString("Mode", "SinglePlayer");
    store.setInt("SelectedLevel", 2);
    store.setInt("LevelManager", 1);
    store.setString("Sentinel", "written before any kill");
  }
  const std::vector<std::string> play = {"--headless", "--scene", "2", "--fixed-dt", "0.0166667", "--seconds", "90",
                                         "--input", (CONTENT / "input" / "hole_01.txt").string(),
                                         "--data-dir", dataDir.string()};
  // One whole run first: how long a hole takes here, and that it saves a score at its end.
  const auto started = std::chrono::steady_clock::now();
  const pid_t whole = startGame(play);
  ASSERT_GT(whole, 0);
  int status = 0;
  waitpid(whole, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int savedScore = 0;
  {
    engine::Store store;
    ASSERT_EQ(store.open(dataDir).status, engine::StoreOpenResult::Status::Opened);
    savedScore = store.getInt("TotalScore");
    ASSERT_GT(savedScore, 0) << "the hole saved no score";
  }

  // Kills spread over the whole run: in the start-up writes, in play, in the end-of-hole saves.
  constexpr int KILLS = 30;
  std::mt19937 random(seed());
  std::uniform_real_distribution<double> when(0.02, runSeconds * 1.05);
  for (int kill = 0; kill < KILLS; ++kill) {
    const pid_t pid = startGame(play);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(when(random)));
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    engine::Store store;
    const auto opened = store.open(dataDir);
    ASSERT_EQ(opened.status, engine::StoreOpenResult::Status::Opened) << "after kill " << kill << ": " << opened.message;
    EXPECT_EQ(store.getString("Sentinel"), "written before any kill") << "after kill " << kill;
    EXPECT_GE(store.getInt("TotalScore"), savedScore) << "a saved score was lost after kill " << kill;
    savedScore = store.getInt("TotalScore");
    // Each run starts the same hole again.
    store.setInt("SelectedLevel", 2);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dataDir))
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();

  RunResult after = runProgram(puttBinary(), {"--headless", "--frames", "5", "--data-dir", dataDir.string()});
  EXPECT_EQ(after.exitCode, 0) << after.output;
  std::error_code ignored;
  std::filesystem::remove_all(dataDir, ignored);
}

}  // namespace
}  // namespace putt::test
