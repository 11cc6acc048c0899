// What README, the man pages and --help say about the programs agrees with the programs: every
// option of putt's --help is in README's table and in putt(6) and no other; every option
// putt-rooms(8) names exists, none is listed twice, and the ones an operator needs are there;
// every program README tells a newcomer to run from the build tree is where it says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "run_binary.h"

namespace putt::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path SOURCE = fs::path(PUTT_CONTENT_DIR).parent_path();

// Every match of `pattern`'s first group in `text`, with how often each was found.
std::map<std::string, int> matches(const std::string& text, const std::string& pattern) {
  std::map<std::string, int> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    ++found[(*it)[1].str()];
  return found;
}

std::set<std::string> keys(const std::map<std::string, int>& counts) {
  std::set<std::string> out;
  for (const auto& [key, count] : counts) out.insert(key);
  return out;
}

// The long options a --help lists ("  --scene UINT ...", "  -h,--help ...").
std::set<std::string> helpOptions(const std::string& program) {
  const RunResult help = runProgram(program, {"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.output;
  return keys(matches(help.output, R"((?:^|\n)\s+(?:-\w,)?(--[a-z][a-z-]*))"));
}

// The options a man page describes: the first option of each .TP entry's line and any
// further ones on it (".BI \-\-width " W" "\fR, \fP" \-\-height " H"").
std::map<std::string, int> manOptions(const std::string& page) {
  std::map<std::string, int> found;
  const std::regex entry(R"(\.TP\n\.B[IR]? ([^\n]*))");
  const std::regex option(R"(\\-\\-([a-z][a-z\\-]*))");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::string line = (*it)[1].str();
    for (auto o = std::sregex_iterator(line.begin(), line.end(), option); o != std::sregex_iterator(); ++o)
      ++found["--" + std::regex_replace((*o)[1].str(), std::regex(R"(\\-)"), "-")];
  }
  return found;
}

TEST(DocsAgree, PuttsOptionsAreTheSameInItsHelpReadmeAndManPage) {
  const std::set<std::string> help = helpOptions(puttBinary());
  ASSERT_THAT(help, ::testing::Contains("--pace"));
  // README's command-line table: rows that begin with `--option.
  const std::set<std::string> readme = keys(matches(readFile(SOURCE / "README.md"), R"(\n\| `(--[a-z][a-z-]*))"));
  std::set<std::string> readmeAndSeconds = readme;
  // Rows that name two options ("`--seconds S` / `--frames N`", "`--width W` / `--height H`").
  for (const auto& [second, count] : matches(readFile(SOURCE / "README.md"), R"(\n\| `--[a-z-]+ [^`]*` / `(--[a-z][a-z-]*))"))
    readmeAndSeconds.insert(second);
  std::set<std::string> withoutHelp = help;
  withoutHelp.erase("--help");  // README's table leaves --help out; the man page has it
  EXPECT_EQ(readmeAndSeconds, withoutHelp) << "README's command-line table";
  const auto man = manOptions(readFile(SOURCE / "packaging/man/putt.6"));
  EXPECT_EQ(keys(man), help) << "putt(6)";
  for (const auto& [option, count] : man) EXPECT_EQ(count, 1) << option << " is listed more than once in putt(6)";
}

TEST(DocsAgree, PuttRoomsManPageNamesRealOptionsOnceAndTheOnesOperatorsNeed) {
  const std::set<std::string> help = helpOptions(std::string(PUTT_BINARY_DIR) + "/apps/putt-rooms/putt-rooms");
  const auto man = manOptions(readFile(SOURCE / "packaging/man/putt-rooms.8"));
  for (const auto& [option, count] : man) {
    EXPECT_THAT(help, ::testing::Contains(option)) << option << " is in putt-rooms(8) but not in --help";
    EXPECT_EQ(count, 1) << option << " is listed more than once in putt-rooms(8)";
  }
  for (const char* needed : {"--listen", "--stream-port", "--workers", "--directory", "--advertise", "--metrics", "--log",
                             "--version", "--help"})
    EXPECT_THAT(keys(man), ::testing::Contains(needed)) << needed << " is missing from putt-rooms(8)";
}

TEST(DocsAgree, TheProgramsReadmeRunsFromTheBuildTreeAreThere) {
  const auto named = matches(readFile(SOURCE / "README.md"), R"(build/release/([A-Za-z0-9_./-]+[A-Za-z0-9_-]))");
  ASSERT_FALSE(named.empty());
  for (const auto& [path, count] : named) {
    const fs::path file = fs::path(PUTT_BINARY_DIR) / path;
    if (path.rfind("share/", 0) == 0 || path.rfind("bench", 0) == 0) continue;  // the content link, the benchmarks
    EXPECT_TRUE(fs::is_regular_file(file)) << "README runs build/release/" << path << ", which is not a program";
  }
}

}  // namespace
}  // namespace putt::test
