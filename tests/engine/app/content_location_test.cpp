// The content folder is found at run time: the folder the user names, the environment, then
// share/putt beside the program in the installed or the build-tree layout.
#include "engine/app/content_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace engine {
namespace {

using ::testing::HasSubstr;

// Gives each test its own root folder. content() makes a folder with a build.json file in it,
// folder() makes a bare one, and the tests combine them into installed and build-tree layouts.
class ContentLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root = std::filesystem::temp_directory_path() / ("putt-content-" + std::to_string(seed()));
    std::filesystem::create_directories(root);
    // Resolved once here, so that paths built from root match those in error messages even when
    // the temporary directory is a symbolic link.
    root = std::filesystem::canonical(root);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path content(const std::string& relative) const {
    const auto dir = root / relative;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "build.json") << R"({"scenes": []})";
    return dir;
  }
  std::filesystem::path folder(const std::string& relative) const {
    std::filesystem::create_directories(root / relative);
    return root / relative;
  }
  std::filesystem::path root;
};

TEST_F(ContentLocation, EachSourceIsUsedInItsTurn) {
  const auto named = content("named");
  const auto fromEnv = content("env");
  const auto installed = content("prefix/share/putt");
  const auto bin = folder("prefix/bin");
  const auto built = content("build/share/putt");
  const auto app = folder("build/apps/putt");
  struct Case {
    std::optional<std::filesystem::path> given;
    const char* env;
    std::filesystem::path exe;
    std::filesystem::path expected;
  };
  const std::string envText = fromEnv.string();
  // The first case offers every source and the named folder wins; the second leaves the name out,
  // so the environment is used. The third passes an empty path and an empty string, which count as
  // not given, and prefix/bin leads one level up to prefix/share/putt. In the fourth,
  // build/apps/putt leads two levels up to build/share/putt.
  for (const Case& c : {Case{named, envText.c_str(), bin, named},
                        Case{std::nullopt, envText.c_str(), bin, fromEnv},
                        Case{std::filesystem::path(), "", bin, installed},
                        Case{std::nullopt, nullptr, app, built}}) {
    std::string error;
    const auto found = locateContent(c.given, c.env, c.exe, error);
    // Has to stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(std::filesystem::canonical(*found), std::filesystem::canonical(c.expected));
  }
}

TEST_F(ContentLocation, AChosenFolderWithoutContentIsReportedNotReplaced) {
  // Good content lies beside the program, so a silent fallback would find it and make the checks
  // below fail.
  content("prefix/share/putt");
  const auto bin = folder("prefix/bin");
  const auto empty = folder("empty");
  std::string error;
  EXPECT_FALSE(locateContent(empty, nullptr, bin, error));
  EXPECT_THAT(error, HasSubstr(empty.string() + " (--content-dir)"));

  // Cleared so that the next check cannot pass on text from the first call.
  error.clear();
  EXPECT_FALSE(locateContent(std::nullopt, empty.c_str(), bin, error));
  EXPECT_THAT(error, HasSubstr(empty.string() + " (PUTT_CONTENT_DIR)"));
}

TEST_F(ContentLocation, NothingFoundNamesEveryFolderTried) {
  const auto bin = folder("lonely/bin");
  std::string error;
  EXPECT_FALSE(locateContent(std::nullopt, nullptr, bin, error));
  EXPECT_THAT(error, HasSubstr("build.json"));
  // From lonely/bin the search covers one level up, lonely/share/putt, and two levels up,
  // share/putt under the root; the message has to name both.
  EXPECT_THAT(error, HasSubstr((root / "lonely" / "share" / "putt").string()));
  EXPECT_THAT(error, HasSubstr((root / "share" / "putt").string()));

  error.clear();
  // With no program folder either, there is no place to list, and the message must still point to
  // the option.
  EXPECT_FALSE(locateContent(std::nullopt, nullptr, {}, error));
  EXPECT_THAT(error, HasSubstr("--content-dir"));
}

TEST_F(ContentLocation, AFileNamedLikeTheBuildListsFolderIsNotContent) {
  const auto odd = folder("odd");
  // A directory with the right name passes a plain existence test, so holdsContent has to look for
  // a file.
  std::filesystem::create_directories(odd / "build.json");
  EXPECT_FALSE(holdsContent(odd));
  EXPECT_TRUE(holdsContent(content("real")));
}

}  // namespace
}  // namespace engine
