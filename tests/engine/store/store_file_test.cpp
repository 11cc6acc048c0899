// The store file across processes and when it cannot be used: values written by a child process
// that exits or is killed are there for the next one; a file that is not a store is kept aside
// and the store starts empty; a folder locked by another running game gives an in-memory store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/store/store.h"
#include "tests/engine/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::Store;
using Status = engine::StoreOpenResult::Status;
using store_test::query;
using store_test::readBytes;
using store_test::TempDir;
using store_test::writeBytes;

// A child process running `body`; the child reports over a pipe and ends with _exit, so that
// nothing of the test runner runs twice. `body` returns the child's exit code.
class Child {
 public:
  explicit Child(const std::function<int(int reportFd, int waitFd)>& body) {
    int report[2];
    int wait[2];
    if (pipe(report) != 0 || pipe(wait) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
      close(report[0]);
      close(wait[1]);
      engine::Log::setConsoleEnabled(false);
      _exit(body(report[1], wait[0]));
    }
    close(report[1]);
    close(wait[0]);
    m_reportFd = report[0];
    m_releaseFd = wait[1];
  }
  ~Child() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_reportFd >= 0) close(m_reportFd);
    if (m_releaseFd >= 0) close(m_releaseFd);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The byte the child reported, or -1 when it ended without reporting.
  int awaitReport() {
    char byte = 0;
    return read(m_reportFd, &byte, 1) == 1 ? byte : -1;
  }
  // Lets a child that waits in `waitForRelease` go on.
  void release() {
    close(m_releaseFd);
    m_releaseFd = -1;
  }
  void killHard() { kill(m_pid, SIGKILL); }
  // Waits for the end: the exit code, or 128 + the signal that ended it.
  int join() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static void report(int fd, char byte) { (void)!write(fd, &byte, 1); }
  static void waitForRelease(int fd) {
    char byte = 0;
    (void)!read(fd, &byte, 1);  // returns at end of file, when the parent releases
  }

 private:
  pid_t m_pid = -1;
  int m_reportFd = -1;
  int m_releaseFd = -1;
};

// The folder a child process opens (set before it is forked).
std::string& TempDirPath() {
  static std::string path;
  return path;
}

void expectSavedValues(const fs::path& dir) {
  Store store;
  const auto result = store.open(dir);
  ASSERT_EQ(result.status, Status::Opened) << result.message;
  EXPECT_EQ(store.getInt("TotalScore"), 500);
  EXPECT_EQ(store.getFloat("AudioVolume", 1.0f), 0.25f);
  EXPECT_EQ(store.getString("Mode"), "MultiPlayer");
}

int writeSavedValues(Store& store, const fs::path& dir) {
  if (store.open(dir).status != Status::Opened) return 10;
  bool ok = store.setInt("TotalScore", 500);
  ok = store.setFloat("AudioVolume", 0.25f) && ok;
  ok = store.setString("Mode", "MultiPlayer") && ok;
  return ok ? 0 : 11;
}

TEST(StoreProcesses, ValuesWrittenByAProcessThatExitedAreReadBack) {
  TempDir dir;
  Child child([&](int, int) {
    Store store;
    return writeSavedValues(store, dir.path());  // the store closes normally
  });
  ASSERT_EQ(child.join(), 0);
  expectSavedValues(dir.path());
}

TEST(StoreProcesses, ValuesSurviveAProcessThatNeverClosedItsStore) {
  TempDir dir;
  Child child([&](int, int) {
    auto* store = new Store;  // never destroyed: _exit skips every clean-up
    return writeSavedValues(*store, dir.path());
  });
  ASSERT_EQ(child.join(), 0);
  expectSavedValues(dir.path());
}

TEST(StoreProcesses, AValueSetJustBeforeSigkillIsKept) {
  TempDir dir;
  Child child([&](int reportFd, int waitFd) {
    Store store;
    const int code = writeSavedValues(store, dir.path());
    Child::report(reportFd, code == 0 ? 'w' : 'e');  // every set has returned
    Child::waitForRelease(waitFd);
    return code;
  });
  ASSERT_EQ(child.awaitReport(), 'w');
  child.killHard();
  ASSERT_EQ(child.join(), 128 + SIGKILL);
  expectSavedValues(dir.path());
}

TEST(StoreLocking, ASecondGameOnTheSameFolderRunsInMemory) {
  TempDir dir;
  Child firstGame([&](int reportFd, int waitFd) {
    Store store;
    if (store.open(dir.path()).status != Status::Opened) return 10;
    if (!store.setInt("LevelManager", 4)) return 11;
    Child::report(reportFd, 'o');
    Child::waitForRelease(waitFd);
    return store.setInt("LevelManager", 5) ? 0 : 12;  // still its own file after the other tried
  });
  ASSERT_EQ(firstGame.awaitReport(), 'o');

  LogCapture log;
  Store second;
  const auto result = second.open(dir.path());
  EXPECT_EQ(result.status, Status::InMemoryLocked);
  EXPECT_FALSE(result.persistent());
  EXPECT_FALSE(second.persistent());
  EXPECT_NE(result.message.find(dir.file().string()), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("in use by another running game"), std::string::npos);
  EXPECT_NE(result.message.find("nothing will be saved"), std::string::npos);
  EXPECT_TRUE(log.contains(result.message));
  EXPECT_FALSE(second.hasKey("LevelManager"));  // it does not see, nor touch, the first game's data
  second.setInt("LevelManager", 99);
  EXPECT_EQ(second.getInt("LevelManager"), 99);  // but it plays on with its own values

  firstGame.release();
  ASSERT_EQ(firstGame.join(), 0);
  // Once the first game is gone, the folder opens again with the first game's data only.
  const auto reopened = second.open(dir.path());
  ASSERT_EQ(reopened.status, Status::Opened) << reopened.message;
  EXPECT_EQ(second.getInt("LevelManager"), 5);
}

TEST(StoreLocking, TheLockGoesWithTheStoreAndReopeningItselfWorks) {
  TempDir dir;
  auto first = std::make_unique<Store>();
  ASSERT_EQ(first->open(dir.path()).status, Status::Opened);
  first->setInt("GDPR", 3);
  ASSERT_EQ(first->open(dir.path()).status, Status::Opened);  // its own lock does not block it
  EXPECT_EQ(first->getInt("GDPR"), 3);
  {
    LogCapture log;
    Store second;
    EXPECT_EQ(second.open(dir.path()).status, Status::InMemoryLocked);
  }
  first.reset();
  Store third;
  ASSERT_EQ(third.open(dir.path()).status, Status::Opened);
  EXPECT_EQ(third.getInt("GDPR"), 3);
}

// Files found where the store should be that are not a store.
struct BadFile {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

std::string validStoreBytes(const fs::path& scratchDir) {
  {
    Store store;
    if (!store.open(scratchDir).persistent()) return {};
    for (int i = 0; i < 200; ++i) store.setString("key " + std::to_string(i), std::string(100, 'x'));
  }
  return readBytes(scratchDir / Store::FILE_NAME);
}

const std::vector<BadFile>& badFiles() {
  static const std::vector<BadFile> files = {
      {"Text", [](const fs::path& f) { writeBytes(f, "TotalScore=500\nMode=SinglePlayer\n"); }},
      {"Binary",
       [](const fs::path& f) {
         std::string bytes(8192, '\0');
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131u + 7u) % 251u);
         writeBytes(f, bytes);
       }},
      {"DatabaseWithAnotherPrefsTable",
       [](const fs::path& f) {
         writeBytes(f, "");
         query(f, "CREATE TABLE prefs(name TEXT, number INTEGER)");
       }},
      // Tables the store could not write to: each write would fail and nothing would be saved.
      {"IntegerKey",
       [](const fs::path& f) {
         writeBytes(f, "");
         query(f, "CREATE TABLE prefs(key INTEGER PRIMARY KEY, kind TEXT NOT NULL, value)");
         query(f, "INSERT INTO prefs VALUES(1, 'int', 5)");
       }},
      {"ExtraNotNullColumn",
       [](const fs::path& f) {
         writeBytes(f, "");
         query(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value, owner TEXT NOT NULL)");
       }},
      {"CheckConstraint",
       [](const fs::path& f) {
         writeBytes(f, "");
         query(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value CHECK(value < 2))");
       }},
      {"TriggerThatRefusesWrites",
       [](const fs::path& f) {
         writeBytes(f, "");
         query(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
         query(f, "CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END");
       }},
      {"DamagedPages",
       [](const fs::path& f) {
         TempDir scratch;
         std::string bytes = validStoreBytes(scratch.path());
         ASSERT_GT(bytes.size(), 8192u);
         for (std::size_t i = 4096; i < 8192; ++i) bytes[i] = static_cast<char>(0xA5);
         writeBytes(f, bytes);
       }},
  };
  return files;
}

class StoreBadFile : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(Kinds, StoreBadFile, ::testing::Range<std::size_t>(0, 8),
                         [](const auto& p) { return badFiles()[p.param].name; });

TEST_P(StoreBadFile, IsKeptAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  badFiles()[GetParam()].make(dir.file());
  const std::string original = readBytes(dir.file());
  ASSERT_FALSE(original.empty());

  LogCapture log;
  Store store;
  const auto result = store.open(dir.path());
  ASSERT_EQ(result.status, Status::StartedEmptyAfterCorrupt) << result.message;
  EXPECT_TRUE(result.persistent());
  EXPECT_TRUE(log.contains(result.message));
  EXPECT_NE(result.message.find("is not a store"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find(result.keptAside.string()), std::string::npos);
  EXPECT_NE(result.message.find("started with empty saved data"), std::string::npos);

  EXPECT_EQ(result.keptAside.parent_path(), dir.path());
  EXPECT_EQ(result.keptAside.filename().string().rfind("prefs.sqlite3.corrupt-", 0), 0u);
  EXPECT_TRUE(readBytes(result.keptAside) == original) << "the kept file is not the original";

  EXPECT_FALSE(store.hasKey("TotalScore"));
  EXPECT_FALSE(store.hasKey("key 1"));
  ASSERT_TRUE(store.setInt("TotalScore", 42));
  store = Store();
  const auto reopened = store.open(dir.path());
  ASSERT_EQ(reopened.status, Status::Opened) << reopened.message;
  EXPECT_EQ(store.getInt("TotalScore"), 42);
  EXPECT_TRUE(readBytes(result.keptAside) == original) << "the kept file changed";
}

TEST(StoreBadFiles, EachCorruptFileIsKeptUnderItsOwnName) {
  TempDir dir;
  LogCapture log;
  std::vector<fs::path> kept;
  for (const char* content : {"first broken file", "second broken file"}) {
    writeBytes(dir.file(), content);
    Store store;
    const auto result = store.open(dir.path());
    ASSERT_EQ(result.status, Status::StartedEmptyAfterCorrupt);
    kept.push_back(result.keptAside);
  }
  ASSERT_NE(kept[0], kept[1]);
  EXPECT_EQ(readBytes(kept[0]), "first broken file");
  EXPECT_EQ(readBytes(kept[1]), "second broken file");
}

TEST(StoreBadFiles, AnUnusableFolderGivesAnInMemoryStoreAndAMessage) {
  TempDir dir;
  const fs::path notAFolder = dir.path() / "data";
  writeBytes(notAFolder, "a file where the data folder should be");
  LogCapture log;
  Store store;
  const auto result = store.open(notAFolder);
  EXPECT_EQ(result.status, Status::InMemoryFailed);
  EXPECT_NE(result.message.find("cannot use"), std::string::npos) << result.message;
  EXPECT_TRUE(log.contains(result.message));
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(store.setString("Mode", "SinglePlayer"));
  EXPECT_EQ(store.getString("Mode"), "SinglePlayer");
  EXPECT_EQ(readBytes(notAFolder), "a file where the data folder should be");
}

// A data folder the game cannot write: the saved values are read and played with, changes stay
// in memory, the file is left as it was. Root writes anywhere, so as root the store is opened
// in a child process that has given up root first.
TEST(StoreReadOnly, AReadOnlyFolderIsPlayedWithItsSavedDataAndNothingIsSaved) {
  TempDir dir;
  {
    Store store;
    ASSERT_EQ(writeSavedValues(store, dir.path()), 0);
  }
  const std::string before = readBytes(dir.file());
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Codes: 0 all as expected; 1..6 the check that failed.
  auto openAndPlay = []() -> int {
    Store store;
    const auto result = store.open(fs::path(TempDirPath()));
    if (result.status != Status::InMemoryReadOnly) return 1;
    if (result.message.find("nothing will be saved") == std::string::npos) return 2;
    if (store.persistent()) return 3;
    if (store.getInt("TotalScore") != 500 || store.getString("Mode") != "MultiPlayer") return 4;
    if (!store.setInt("TotalScore", 900) || store.getInt("TotalScore") != 900) return 5;
    if (!store.setString("GDPR", "1") || store.getString("GDPR") != "1") return 6;
    return 0;
  };
  TempDirPath() = dir.path().string();
  int code = -1;
  if (geteuid() == 0) {
    Child child([&](int, int) {
      if (setgid(65534) != 0 || setuid(65534) != 0) return 20;
      return openAndPlay();
    });
    code = child.join();
  } else {
    LogCapture log;
    code = openAndPlay();
  }
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(code, 0) << "1 status, 2 message, 3 persistent, 4 saved values, 5-6 writes in memory";
  EXPECT_EQ(readBytes(dir.file()), before) << "the file changed";
  expectSavedValues(dir.path());
}

}  // namespace
