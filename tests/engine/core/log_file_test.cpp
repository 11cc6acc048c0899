// The log's file: the game's holds the messages alone and starts empty at each run; a server's
// keeps earlier runs' lines, stamps each line with its UTC time, and is opened again at its
// path when logrotate has moved the file away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/log/log.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;

// Gives each test a directory of its own, removed when the test ends, even if an assertion returns
// early.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "putt-log-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    // The log is closed first so that it no longer holds a file in the directory being removed.
    Log::closeFile();
    fs::remove_all(path);
  }
};

// Returns the lines without their newlines, and an empty list if the file cannot be opened.
std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(LogFile, TimestampsAreIso8601InUtcToTheMillisecond) {
  // The last two cases are the delicate ones: a leap day in a century year, and a time before
  // 1970. There -1 must round down to second -1 with 999 ms, not to second 0 with -1 ms.
  const struct {
    long long millis;
    const char* text;
  } cases[] = {{0, "1970-01-01T00:00:00.000Z"},
               {1798917912345, "2027-01-02T19:25:12.345Z"},
               {951782400999, "2000-02-29T00:00:00.999Z"},
               {-1, "1969-12-31T23:59:59.999Z"}};
  for (const auto& c : cases) EXPECT_EQ(Log::timestamp(c.millis), c.text) << c.millis;
}

TEST(LogFile, TheGamesFileHoldsTheMessagesAloneFromAnEmptyStart) {
  ScratchDir dir;
  const fs::path file = dir.path / "game.log";
  // The temporary stream closes at the end of the statement, so the old line is on disk before the
  // log opens the file.
  std::ofstream(file) << "an earlier run\n";
  std::string error;
  Log::setConsoleEnabled(false);
  ASSERT_TRUE(Log::openFile(file.string(), error)) << error;
  Log::info("Adding Force");
  Log::error("cannot load");
  Log::closeFile();
  // The console switch belongs to the whole process, so it is put back for later tests.
  Log::setConsoleEnabled(true);
  EXPECT_THAT(lines(file), ::testing::ElementsAre("Adding Force", "cannot load"));
}

TEST(LogFile, AServersFileAppendsStampsEachLineAndIsReopenedAfterARotation) {
  ScratchDir dir;
  const fs::path file = dir.path / "server.log";
  std::ofstream(file) << "an earlier run\n";
  std::string error;
  Log::setConsoleEnabled(false);
  ASSERT_TRUE(Log::openFile(file.string(), error, {.append = true, .timestamps = true})) << error;
  Log::info("before the rotation");
  // A rename does not affect an open file on POSIX systems: the log goes on writing to the same
  // file under its new name until it is opened again.
  fs::rename(file, dir.path / "server.log.1");
  Log::info("still into the moved file");
  // The path is free after the rename, so this creates a new file even in append mode.
  ASSERT_TRUE(Log::openFile(file.string(), error, {.append = true, .timestamps = true})) << error;
  Log::info("after the rotation");
  Log::closeFile();
  Log::setConsoleEnabled(true);

  // The whole line must match, and the group captures the message after the stamp.
  const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*))");
  const auto rotated = lines(dir.path / "server.log.1");
  // The earlier run's line, which stays unstamped, plus the two written before the reopening.
  ASSERT_EQ(rotated.size(), 3u);
  EXPECT_EQ(rotated[0], "an earlier run");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(rotated[1], match, stamped)) << rotated[1];
  EXPECT_EQ(match[1], "before the rotation");
  ASSERT_TRUE(std::regex_match(rotated[2], match, stamped)) << rotated[2];
  EXPECT_EQ(match[1], "still into the moved file");
  const auto fresh = lines(file);
  ASSERT_EQ(fresh.size(), 1u);
  ASSERT_TRUE(std::regex_match(fresh[0], match, stamped)) << fresh[0];
  EXPECT_EQ(match[1], "after the rotation");
}

}  // namespace
