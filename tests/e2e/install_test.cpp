// The game as a user gets it: installed into a prefix of its own (then moved elsewhere, so
// nothing can lean on the build tree), and as the three Debian packages, unpacked into a scratch
// root. Each must find its content, play, and carry valid desktop and AppStream files; lintian
// finds no fault in the packages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/store/store.h"
#include "run_binary.h"

namespace putt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

const std::string APP_ID = "org.puttstudio.Putt";

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "putt-install-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The files every installed tree holds, relative to its prefix, with the package that carries
// each (`etc` is where the prefix keeps its settings: PREFIX/etc, or /etc for /usr; `games` is
// where the game goes: games/ under /usr, bin/ under a prefix of one's own).
struct InstalledFile {
  fs::path path;
  std::string package;
};

std::vector<InstalledFile> expectedFiles(const fs::path& etc, const fs::path& games) {
  std::vector<InstalledFile> files = {{games / "putt", "putt"},
                                      {"bin/putt-rooms", "putt-rooms"},
                                      {"share/putt/build.json", "putt-data"},
                                      {"share/putt/scenes/hole_01.json", "putt-data"},
                                      {"share/putt/input/hole_01.txt", "putt-data"},
                                      {"share/putt/clips/music_course@48000.ogg", "putt-data"},
                                      {"share/putt/clips/music_menu@44100.ogg", "putt-data"},
                                      {"share/applications/" + APP_ID + ".desktop", "putt"},
                                      {"share/metainfo/" + APP_ID + ".metainfo.xml", "putt"},
                                      {"share/man/man6/putt.6.gz", "putt"},
                                      {"share/man/man8/putt-rooms.8.gz", "putt-rooms"},
                                      {"lib/systemd/system/putt-rooms.service", "putt-rooms"},
                                      {etc / "default" / "putt-rooms", "putt-rooms"}};
  for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
    files.push_back({"share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + APP_ID + ".png", "putt"});
  for (const std::string package : {"putt", "putt-data", "putt-rooms"}) {
    files.push_back({"share/doc/" + package + "/copyright", package});
    files.push_back({"share/doc/" + package + "/changelog.gz", package});
  }
  return files;
}

// Plays hole 1 with its shipped replay from an installed `putt`; returns the log's lines.
std::vector<std::string> playFirstHole(const fs::path& putt, const fs::path& replay, const fs::path& dataDir,
                                       std::string& output) {
  fs::create_directories(dataDir);
  {
    engine::Store store;
    EXPECT_EQ(store.open(dataDir).status, engine::StoreOpenResult::Status::Opened);
    store.setString("Mode", "SinglePlayer");
    store.setInt("SelectedLevel", 2);
    store.setInt("LevelManager", 1);
  }
  const fs::path log = dataDir / "log.txt";
  RunResult run = runProgram(putt.string(), {"--headless", "--scene", "2", "--fixed-dt", "0.0166667", "--seconds",
                                             "24", "--input", replay.string(), "--log", log.string(),
                                             "--data-dir", dataDir.string()});
  output = run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return readLines(log);
}

TEST(Install, AnInstalledTreeMovedElsewherePlaysTheFirstHoleIntoTheCup) {
  unsetenv("PUTT_CONTENT_DIR");
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const fs::path prefix = scratch.path / "prefix";
  RunResult install = runProgram(PUTT_CMAKE_COMMAND, {"--install", PUTT_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.exitCode, 0) << install.output;
  for (const InstalledFile& file : expectedFiles("etc", "bin")) EXPECT_TRUE(fs::is_regular_file(prefix / file.path)) << file.path;
  EXPECT_THAT(readFile(prefix / "lib/systemd/system/putt-rooms.service"),
              HasSubstr("ExecStart=" + (prefix / "bin/putt-rooms").string() + " $PUTT_ROOMS_OPTIONS"));

  // Moved as a whole, the tree still finds its own content, and the program names no folder
  // of the source tree.
  const fs::path moved = scratch.path / "elsewhere";
  fs::rename(prefix, moved);
  EXPECT_THAT(readFile(moved / "bin/putt"), ::testing::Not(HasSubstr(PUTT_CONTENT_DIR)));
  std::string output;
  const auto lines = playFirstHole(moved / "bin/putt", moved / "share/putt/input/hole_01.txt",
                                   scratch.path / "data", output);
  EXPECT_THAT(lines, Contains("Adding Force")) << output;
  EXPECT_THAT(lines, Contains("LevelComplete")) << output;
  EXPECT_THAT(lines, ::testing::Not(Contains(HasSubstr("prebuilt music refused")))) << "the shipped music decodes";
}

#if PUTT_PACKAGE_TESTS
// Runs a tool found at configure time; an empty path means it was not found.
RunResult tool(const std::string& path, const std::vector<std::string>& arguments) {
  if (path.empty()) return {127, "tool not found at configure time"};
  return runProgram(path, arguments);
}

fs::path onlyPackage(const fs::path& dir, const std::string& prefix) {
  fs::path found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".deb") {
      EXPECT_TRUE(found.empty()) << "two packages named " << prefix << "*.deb";
      found = entry.path();
    }
  }
  return found;
}

TEST(Package, TheDebianPackagesCarryTheirFilesAndDependenciesAndRunUnpacked) {
  if (std::string(PUTT_DPKG_DEB).empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  unsetenv("PUTT_CONTENT_DIR");
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  RunResult pack = runProgram(PUTT_CPACK_COMMAND, {"-G", "DEB", "--config", std::string(PUTT_BINARY_DIR) + "/CPackConfig.cmake",
                                                   "-B", (scratch.path / "out").string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  const fs::path game = onlyPackage(scratch.path / "out", "putt_");
  const fs::path data = onlyPackage(scratch.path / "out", "putt-data_");
  const fs::path rooms = onlyPackage(scratch.path / "out", "putt-rooms_");
  ASSERT_FALSE(game.empty()) << pack.output;
  ASSERT_FALSE(data.empty()) << pack.output;
  ASSERT_FALSE(rooms.empty()) << pack.output;
  const std::map<std::string, fs::path> packages = {{"putt", game}, {"putt-data", data}, {"putt-rooms", rooms}};

  // File lists: each package holds its own part of the tree, under /usr and /etc; the game is
  // in /usr/games, the content in the package every architecture shares.
  std::map<std::string, std::string> contents;
  for (const auto& [name, deb] : packages) contents[name] = tool(PUTT_DPKG_DEB, {"-c", deb.string()}).output;
  for (const InstalledFile& file : expectedFiles("../etc", "games")) {
    const std::string entry = " ./" + (fs::path("usr") / file.path).lexically_normal().string() + "\n";
    for (const auto& [name, files] : contents) {
      if (name == file.package) EXPECT_THAT(files, HasSubstr(entry)) << file.path << " in " << name;
      else EXPECT_THAT(files, ::testing::Not(HasSubstr(entry))) << file.path << " not in " << name;
    }
  }
  EXPECT_EQ(tool(PUTT_DPKG_DEB, {"-f", data.string(), "Architecture"}).output, "all\n");
  EXPECT_THAT(tool(PUTT_DPKG_DEB, {"-f", game.string(), "Section"}).output, HasSubstr("games"));

  // lintian, as pedantic as it goes, finds no error and no warning in any of them.
  if (!std::string(PUTT_LINTIAN).empty()) {
    const RunResult lintian = tool(PUTT_LINTIAN, {"--pedantic", "-I", "--fail-on", "error,warning", game.string(),
                                                  data.string(), rooms.string()});
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
    EXPECT_THAT(lintian.output, ::testing::Not(::testing::ContainsRegex("(^|\n)[EW]: "))) << lintian.output;
  }

  // Dependencies come from the libraries the programs link, plus the fonts the game draws with.
  const std::string gameDepends = tool(PUTT_DPKG_DEB, {"-f", game.string(), "Depends"}).output;
  EXPECT_THAT(gameDepends, HasSubstr(std::string("putt-data (= ") + PUTT_VERSION + ")"));
  const std::string roomsDepends = tool(PUTT_DPKG_DEB, {"-f", rooms.string(), "Depends"}).output;
  for (const char* package : {"libsdl2-2.0-0", "libbullet", "libenet7", "libsqlite3-0", "libc6", "fonts-dejavu-core",
                              "fonts-droid-fallback", "fonts-nanum", "fonts-noto-color-emoji"})
    EXPECT_THAT(gameDepends, HasSubstr(package));
  // The game mixes its sound itself on SDL's audio device: SDL_mixer, and the dozen libraries
  // it would load, stay out.
  EXPECT_THAT(gameDepends, ::testing::Not(HasSubstr("libsdl2-mixer")));
  for (const char* package : {"libenet7", "libsodium23", "libc6"}) EXPECT_THAT(roomsDepends, HasSubstr(package));
  EXPECT_THAT(roomsDepends, ::testing::Not(HasSubstr("libsdl2")));

  // Unpacked into a scratch root, the programs run and the game finds its content there.
  const fs::path root = scratch.path / "root";
  for (const auto& [name, deb] : packages) ASSERT_EQ(tool(PUTT_DPKG, {"-x", deb.string(), root.string()}).exitCode, 0) << name;
  RunResult version = runProgram((root / "usr/games/putt").string(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.output, HasSubstr(std::string("putt ") + PUTT_VERSION));
  version = runProgram((root / "usr/bin/putt-rooms").string(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.output, HasSubstr(std::string("putt-rooms ") + PUTT_VERSION));
  RunResult frame = runProgram((root / "usr/games/putt").string(),
                               {"--headless", "--scene", "2", "--frames", "1", "--data-dir", (scratch.path / "data").string()});
  EXPECT_EQ(frame.exitCode, 0) << frame.output;
  EXPECT_THAT(readFile(root / "usr/lib/systemd/system/putt-rooms.service"),
              HasSubstr("ExecStart=/usr/bin/putt-rooms $PUTT_ROOMS_OPTIONS"));
  EXPECT_THAT(readFile(root / "usr/lib/systemd/system/putt-rooms.service"),
              HasSubstr("EnvironmentFile=-/etc/default/putt-rooms"));

  // The service keeps to the hardening systemd rates well (its scale runs from 0 to 10, shown
  // as tenths by --threshold).
  if (!std::string(PUTT_SYSTEMD_ANALYZE).empty()) {
    RunResult security = tool(PUTT_SYSTEMD_ANALYZE, {"security", "--offline=yes", "--root=" + root.string(),
                                                     "--threshold=20", "putt-rooms.service"});
    EXPECT_EQ(security.exitCode, 0) << security.output;
  }

  // The desktop entry and the AppStream data pass the validators.
  RunResult desktop = tool(PUTT_DESKTOP_FILE_VALIDATE, {(root / "usr/share/applications" / (APP_ID + ".desktop")).string()});
  EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
  RunResult appstream = tool(PUTT_APPSTREAMCLI, {"validate", "--no-net", "--pedantic",
                                                 (root / "usr/share/metainfo" / (APP_ID + ".metainfo.xml")).string()});
  EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
}
#else
TEST(Package, TheDebianPackagesCarryTheirFilesAndDependenciesAndRunUnpacked) {
  GTEST_SKIP() << "packages are made from the optimised build only; a sanitizer build is not shipped";
}
#endif

}  // namespace
}  // namespace putt::test
