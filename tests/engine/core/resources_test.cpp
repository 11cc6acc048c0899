// Content documents: a file read again with the same bytes gives the parse already made, in
// any runtime; a file that changed, even to the same size, is parsed anew; a bad file is an
// error every time it is read and leaves no document behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/resources.h"
#include "temp_content.h"

namespace engine::test {
namespace {

TEST(ContentDocuments, TheSameBytesGiveTheSameParseInEveryRuntime) {
  TempContent content;
  content.write("scenes/a.json", R"({"objects": [1, 2, 3]})");
  Resources first(content.root());
  Resources second(content.root());
  const auto one = first.document("scenes/a.json");
  const auto two = second.document("scenes/a.json");
  EXPECT_EQ(one, two);
  EXPECT_EQ((*one)["objects"].size(), 3u);
}

TEST(ContentDocuments, AChangedFileIsParsedAgainEvenAtTheSameSize) {
  TempContent content;
  const auto file = content.write("scenes/a.json", R"({"value": 1})");
  EXPECT_EQ((*readJsonFile(file))["value"], 1);
  content.write("scenes/a.json", R"({"value": 2})");
  EXPECT_EQ((*readJsonFile(file))["value"], 2);
  content.write("scenes/a.json", R"({"value": 1})");
  EXPECT_EQ((*readJsonFile(file))["value"], 1);
}

TEST(ContentDocuments, ABadFileIsAnErrorEachTimeAndAGoodOneAfterItLoads) {
  TempContent content;
  const auto file = content.write("scenes/a.json", R"({"value": 1})");
  EXPECT_EQ((*readJsonFile(file))["value"], 1);
  content.write("scenes/a.json", R"({"value": )");
  EXPECT_THROW(readJsonFile(file), ContentError);
  EXPECT_THROW(readJsonFile(file), ContentError);
  content.write("scenes/a.json", R"({"value": 3})");
  EXPECT_EQ((*readJsonFile(file))["value"], 3);
  std::filesystem::remove(file);
  EXPECT_THROW(readJsonFile(file), ContentError) << "a removed file is not served from memory";
}

}  // namespace
}  // namespace engine::test
