// The advertising settings: the application and placement identifiers, the extra test
// device, and the house ads the local provider serves. They are content, read from a JSON
// file, never constants in code:
//
//   {
//     "androidAppId": "...",            application identifier          (required)
//     "androidBannerId": "...",         banner placement                 (required)
//     "androidInterstitialId": "...",   interstitial placement           (required)
//     "testDevices": ["..."],           devices besides the simulator that get test ads [none]
//     "houseAds": {
//       "loadDelaySeconds": 1.5,        simulated fetch time, 0..30 s    [1.5]
//       "interstitials": [ { "id", "picture", "headline", "body" } ],   [none]
//       "banners":       [ { "id", "picture", "headline", "body" } ]    [none]
//     }
//   }
//
// Identifiers are 1 to 128 characters from A-Z a-z 0-9 and . _ - : / ~ (what providers use),
// so a settings file cannot smuggle anything else into a request. Unknown keys are refused, so
// a misspelt key is reported instead of silently ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/house_ads.h"

namespace ads {

struct AdPlacements {
  std::string appId;
  std::string bannerId;
  std::string interstitialId;
  std::vector<std::string> testDevices;
  HouseAdSettings houseAds;
};

// Whether `id` is a usable identifier (see above).
bool isValidIdentifier(std::string_view id);

// Parses settings text; on failure nothing, and `error` says what and where ("<source>: ...").
std::optional<AdPlacements> parsePlacements(std::string_view jsonText, const std::string& source,
                                            std::string& error);
// Reads and parses a settings file.
std::optional<AdPlacements> loadPlacements(const std::filesystem::path& file, std::string& error);

}  // namespace ads
