// The game binary from the outside: a headless run writes its log, bad content and bad
// options end the run with a message and a non-zero code.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "run_binary.h"

namespace putt::test {
namespace {

using ::testing::HasSubstr;

// Each object owns its directory and deletes it when destroyed, so it has to be a named local that
// outlives the run using it. Don't copy one: both copies would hold the same path, and the first
// to go would delete the directory under the other.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() / ("putt-e2e-" + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error; an exception
    // leaving a destructor would end the whole test program.
    std::filesystem::remove_all(path, ignored);
  }
  void write(const std::string& relative, const std::string& text) const {
    // An ofstream doesn't create directories, so the parent comes first: "scenes/s.json" needs
    // "scenes". For a bare name the parent is the temporary directory itself, and nothing is
    // added.
    std::filesystem::create_directories((path / relative).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a test starts the binary.
    std::ofstream(path / relative) << text;
  }
  std::filesystem::path path;
};

TEST(PuttBinary, HeadlessRunOfTheFirstSceneWritesItsLog) {
  TempDir data;
  const auto log = data.path / "out.txt";
  RunResult run = runProgram(puttBinary(), {"--headless", "--scene", "0", "--frames", "10",
                                            "--log", log.string(), "--data-dir", data.path.string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(log));
  // The store's file has to appear under --data-dir, which shows that the option decides where
  // saved data goes.
  EXPECT_TRUE(std::filesystem::exists(data.path / "prefs.sqlite3"));
}

TEST(PuttBinary, ASceneOutsideTheBuildListIsAnError) {
  TempDir data;
  RunResult run = runProgram(puttBinary(), {"--headless", "--scene", "999", "--frames", "1",
                                            "--data-dir", data.path.string()});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_THAT(run.output, HasSubstr("scene 999 is not in the build list"));
}

TEST(PuttBinary, AContentErrorNamesTheFileObjectAndField) {
  TempDir content;
  content.write("build.json", R"({"scenes": ["scenes/s.json"]})");
  // The faulty object is nested, so the message must build the path 'Tee/Ball' from parent and
  // child. Its layer is the number 7 where a string is expected.
  content.write("scenes/s.json",
                R"({"objects": [{"name": "Tee", "children": [{"name": "Ball", "layer": 7}]}]})");
  TempDir data;
  RunResult run = runProgram(puttBinary(), {"--headless", "--frames", "1", "--content-dir",
                                            content.path.string(), "--data-dir", data.path.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.output, HasSubstr("scenes/s.json: object 'Tee/Ball': field 'layer': expected a string"));
}

TEST(PuttBinary, BadOptionsAreRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Some values sit just past a limit: 99999 is above the highest port, 65535; 1e999 overflows a
  // double and must be refused like "inf"; 1e-46 is positive and finite but smaller than the
  // smallest float, about 1.4e-45.
  for (const Case& bad : {Case{{"--platform", "toaster"}, "toaster"},
                          Case{{"--screenshot-at", "soon:shot.png"}, "not a number of seconds"},
                          Case{{"--fixed-dt", "-1"}, "--fixed-dt"},
                          Case{{"--fixed-dt", "nan"}, "not a finite number"},
                          Case{{"--fixed-dt", "1e-46"}, "shorter than a frame may be"},
                          Case{{"--seconds", "nan"}, "not a finite number"},
                          Case{{"--seconds", "inf"}, "not a finite number"},
                          Case{{"--seconds", "1e999"}, "not a finite number"},
                          Case{{"--screenshot-at", "nan:shot.png"}, "not a number of seconds"},
                          Case{{"--server", "garbage:99999"}, "not a port"},
                          Case{{"--server", "no port"}, "not HOST:PORT"},
                          Case{{"--server", "bad host!:5055"}, "not a host name"},
                          Case{{"--scene", "-3"}, "--scene"},
                          Case{{"--no-such-option"}, "--no-such-option"},
                          Case{{"--server", "ws://127.0.0.1/rooms"}, "not HOST:PORT"}}) {
    std::vector<std::string> arguments = {"--headless", "--frames", "1"};
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    RunResult run = runProgram(puttBinary(), arguments);
    // Usage errors give 2, while content and input errors in the other tests give 1. EXPECT lets
    // the remaining cases run after a failure, and the streamed message tells which one failed.
    EXPECT_EQ(run.exitCode, 2) << bad.message << ": a bad option is a usage error, as the man page says";
    EXPECT_THAT(run.output, HasSubstr(bad.message));
  }
}

TEST(PuttBinary, InputThatIsNotARegularFileOrWaitsForAMissingSceneIsRefused) {
  TempDir dir;
  // The first line is valid and the missing scene is on the second, so "far.txt:2" proves that the
  // reported line number is counted.
  dir.write("far.txt", "0.5 key_down Tab\nafter_scene 999\n0.5 key_up Tab\n");
  struct Case {
    std::string input;
    std::string message;
  };
  for (const Case& bad : {Case{dir.path.string(), "not a regular file"},
                          Case{"/dev/zero", "not a regular file"},
                          Case{(dir.path / "far.txt").string(), "far.txt:2: after_scene 999 is not in the build list"}}) {
    RunResult run = runProgram(puttBinary(), {"--headless", "--frames", "1", "--data-dir",
                                              dir.path.string(), "--input", bad.input});
    EXPECT_EQ(run.exitCode, 1) << bad.input;
    EXPECT_THAT(run.output, HasSubstr(bad.message));
  }
}

TEST(PuttBinary, AMalformedInputFileStopsTheRunNamingTheLine) {
  TempDir dir;
  dir.write("in.txt", "0.5 key_down Tab\n0.6 wiggle 3\n");
  RunResult run = runProgram(puttBinary(), {"--headless", "--frames", "1", "--data-dir",
                                            dir.path.string(), "--input",
                                            (dir.path / "in.txt").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.output, HasSubstr("in.txt:2"));
}

TEST(PuttBinary, ACopyWithNoContentBesideItSaysWhereItLooked) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "bin");
  const auto copy = dir.path / "bin" / "putt";
  std::filesystem::copy_file(puttBinary(), copy);
  RunResult run = runProgram(copy.string(), {"--headless", "--frames", "1", "--data-dir", dir.path.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.output, HasSubstr("cannot find the game's content"));
  // Only the existing directory goes through canonical(), which throws for a missing path, and
  // share/putt is never created here. Resolving it matters where the temporary directory is
  // reached through a symlink.
  EXPECT_THAT(run.output, HasSubstr((std::filesystem::canonical(dir.path) / "share" / "putt").string()));

  // With an explicit directory, the message must name that path and the option it came from.
  run = runProgram(copy.string(), {"--headless", "--frames", "1", "--content-dir",
                                   (dir.path / "nowhere").string(), "--data-dir", dir.path.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.output, HasSubstr("nowhere (--content-dir)"));
}

}  // namespace
}  // namespace putt::test
