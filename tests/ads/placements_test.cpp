// The advertising settings file: the game's own file, and every kind of bad file refused with
// a message naming the problem.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/placements.h"

namespace ads {
namespace {

// The ids and the test device list are compared exactly, so changing them in the settings file
// means changing them here too. The house ads are checked only for their shape, so their wording
// can change freely.
TEST(AdPlacements, TheGamesSettingsFileNamesItsPlacementsAndHouseAds) {
  std::string error;
  const auto placements = loadPlacements(std::string(PUTT_CONTENT_DIR) + "/resources/Ads/placements.json", error);
  // Stops the test on a failed load, because the lines below dereference the result.
  ASSERT_TRUE(placements) << error;
  EXPECT_EQ(placements->appId, "putt-house-app~android");
  EXPECT_EQ(placements->bannerId, "putt-house/banner-top");
  EXPECT_EQ(placements->interstitialId, "putt-house/interstitial-menu");
  EXPECT_EQ(placements->testDevices, std::vector<std::string>{"putt-dev-device-01"});
  EXPECT_GT(placements->houseAds.loadDelaySeconds, 0.0);
  // Without this minimum, an empty list would let the loop below pass with nothing checked.
  ASSERT_GE(placements->houseAds.interstitials.size(), 2u);
  for (const auto& creative : placements->houseAds.interstitials) {
    EXPECT_FALSE(creative.headline.empty()) << creative.id;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "HouseAds/a" gives 0, "x/HouseAds/a" gives npos.
    EXPECT_EQ(creative.picture.rfind("HouseAds/", 0), 0u) << creative.id;
  }
  EXPECT_FALSE(placements->houseAds.banners.empty());
}

TEST(AdPlacements, OptionalPartsTakeTheirDefaults) {
  std::string error;
  // Only the three ids are given, so the values checked below come from the parser itself.
  const auto placements =
      parsePlacements(R"({"androidAppId":"a","androidBannerId":"b","androidInterstitialId":"i"})", "min.json", error);
  ASSERT_TRUE(placements) << error;
  EXPECT_TRUE(placements->testDevices.empty());
  EXPECT_DOUBLE_EQ(placements->houseAds.loadDelaySeconds, 1.5);
  EXPECT_TRUE(placements->houseAds.interstitials.empty());
}

TEST(AdPlacements, BadFilesAreRefusedWithTheReason) {
  // Has no braces, so a case can append one more key and close the object, leaving the appended
  // part as the only thing under test.
  const std::string ids = R"("androidAppId":"a","androidBannerId":"b","androidInterstitialId":"i")";
  struct Case {
    std::string text;
    std::string expected;  // part of the message
  };
  // The "$(rm -rf /)" text needs the j delimiter because its )" would end a plain raw string
  // early. The delays -1 and 1e9 fall on either side of the accepted 0 to 30.
  const std::vector<Case> cases = {
      {"{", "x.json: not valid JSON"},
      {"[]", "must be an object"},
      {R"({"androidAppId":"a","androidBannerId":"b"})", "\"androidInterstitialId\" is missing"},
      {R"({"androidAppId":"a b","androidBannerId":"b","androidInterstitialId":"i"})", "\"androidAppId\" must be an identifier"},
      {R"j({"androidAppId":"a","androidBannerId":"$(rm -rf /)","androidInterstitialId":"i"})j", "\"androidBannerId\""},
      {R"({"androidAppId":"","androidBannerId":"b","androidInterstitialId":"i"})", "\"androidAppId\""},
      {R"({"androidAppId":7,"androidBannerId":"b","androidInterstitialId":"i"})", "\"androidAppId\""},
      {"{" + ids + R"(,"bannerID":"x"})", "unknown key \"bannerID\""},
      {"{" + ids + R"(,"testDevices":"dev"})", "\"testDevices\" must be an array"},
      {"{" + ids + R"(,"testDevices":["ok","bad id"]})", "\"testDevices\""},
      {"{" + ids + R"(,"houseAds":{"loadDelaySeconds":-1}})", "\"loadDelaySeconds\" must be a number from 0 to 30"},
      {"{" + ids + R"(,"houseAds":{"loadDelaySeconds":1e9}})", "\"loadDelaySeconds\""},
      {"{" + ids + R"(,"houseAds":{"interstitials":[{"id":"x","picture":"P"}]}})", "interstitials[0]: \"headline\" is missing"},
      {"{" + ids + R"(,"houseAds":{"banners":[{"id":"x","picture":"../../etc/passwd","headline":"h"}]}})", ""},
      {"{" + ids + R"(,"houseAds":{"banners":[{"id":"x","picture":"P","headline":"h","colour":1}]}})", "unknown key \"colour\""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message from an earlier one cannot satisfy the search below.
    std::string error;
    const auto placements = parsePlacements(c.text, "x.json", error);
    // An empty expectation means the text must parse. It is handled apart because searching for an
    // empty string succeeds in any message.
    if (c.expected.empty()) {
      // Identifiers allow '.' and '/', so a path-like picture name parses; the game only ever
      // looks pictures up among its own generated images and resource paths checked for "..".
      EXPECT_TRUE(placements) << c.text << ": " << error;
      continue;
    }
    // A failure here does not end the loop, so the remaining cases still run.
    EXPECT_FALSE(placements) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
    EXPECT_EQ(error.rfind("x.json", 0), 0u) << "the message names the file: " << error;
  }
}

TEST(AdPlacements, AMissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(loadPlacements("/nonexistent/placements.json", error));
  // The path may stand anywhere in the message, whereas the parser cases above require the name at
  // its start.
  EXPECT_NE(error.find("/nonexistent/placements.json"), std::string::npos);
}

}  // namespace
}  // namespace ads
