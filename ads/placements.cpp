// Reading the advertising settings file, with every value checked at the edge.
#include "ads/placements.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ads {
namespace {

// Turns settings text into AdPlacements or a single error message. loadPlacements() reads the file
// and hands its text to parsePlacements(), which walks the JSON with helpers that throw Bad at the
// first problem. The one catch there turns that into the error text and an empty result, so a
// caller gets a complete set of placements or none.
constexpr std::size_t MAX_IDENTIFIER = 128;
// The limits also stand as digits in the error messages below, so changing one means changing its
// message.
constexpr std::size_t MAX_TEXT = 200;
constexpr double MAX_LOAD_DELAY = 30.0;

// The catch in parsePlacements() takes this type only. Exceptions of the JSON library would pass
// it by, which is why a value's type is tested before the value is read.
struct Bad {
  std::string message;
};

// Refuses non-objects as well as unknown keys, so it runs before any key of the object is looked
// up.
void requireKeys(const nlohmann::json& object, std::initializer_list<std::string_view> allowed,
                 const std::string& where) {
  if (!object.is_object()) throw Bad{where + " must be an object"};
  for (const auto& item : object.items()) {
    bool known = false;
    for (std::string_view key : allowed) known = known || item.key() == key;
    if (!known) throw Bad{where + ": unknown key \"" + item.key() + "\""};
  }
}

std::string identifier(const nlohmann::json& object, const char* key, const std::string& where) {
  if (!object.contains(key)) throw Bad{where + ": \"" + key + "\" is missing"};
  const auto& value = object.at(key);
  if (!value.is_string() || !isValidIdentifier(value.get_ref<const std::string&>()))
    throw Bad{where + ": \"" + key + "\" must be an identifier of 1 to 128 letters, digits or . _ - : / ~"};
  return value.get<std::string>();
}

// An absent optional text becomes an empty string. A required one must be present but may be
// empty.
std::string text(const nlohmann::json& object, const char* key, const std::string& where, bool required) {
  if (!object.contains(key)) {
    if (required) throw Bad{where + ": \"" + key + "\" is missing"};
    return {};
  }
  const auto& value = object.at(key);
  if (!value.is_string()) throw Bad{where + ": \"" + key + "\" must be a string"};
  std::string out = value.get<std::string>();
  // Counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two of the 200.
  if (out.size() > MAX_TEXT) throw Bad{where + ": \"" + key + "\" is longer than 200 bytes"};
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
  // would be taken for control characters.
  for (char c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') throw Bad{where + ": \"" + key + "\" holds a control character"};
  return out;
}

// A missing list is an empty one, but one bad entry fails the whole settings text.
std::vector<HouseAdCreative> creatives(const nlohmann::json& houseAds, const char* key, const std::string& where) {
  std::vector<HouseAdCreative> out;
  if (!houseAds.contains(key)) return out;
  const auto& list = houseAds.at(key);
  if (!list.is_array()) throw Bad{where + ": \"" + key + "\" must be an array"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Builds the path shown in errors: the second banner of ads.json gives "ads.json:
    // houseAds.banners[1]".
    const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
    requireKeys(list[i], {"id", "picture", "headline", "body"}, at);
    HouseAdCreative creative;
    creative.id = identifier(list[i], "id", at);
    creative.picture = identifier(list[i], "picture", at);
    creative.headline = text(list[i], "headline", at, true);
    creative.body = text(list[i], "body", at, false);
    out.push_back(std::move(creative));
  }
  return out;
}

}  // namespace

// Compares plain ASCII ranges, so the locale has no say and each byte of a multi-byte UTF-8
// character is refused.
bool isValidIdentifier(std::string_view id) {
  if (id.empty() || id.size() > MAX_IDENTIFIER) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-' || c == ':' || c == '/' || c == '~';
    if (!ok) return false;
  }
  return true;
}

std::optional<AdPlacements> parsePlacements(std::string_view jsonText, const std::string& source,
                                            std::string& error) {
  // The last argument turns the parser's exceptions off; broken text comes back as a discarded
  // value.
  nlohmann::json root = nlohmann::json::parse(jsonText, nullptr, false);
  if (root.is_discarded()) {
    error = source + ": not valid JSON";
    return std::nullopt;
  }
  try {
    requireKeys(root, {"androidAppId", "androidBannerId", "androidInterstitialId", "testDevices", "houseAds"}, source);
    AdPlacements placements;
    placements.appId = identifier(root, "androidAppId", source);
    placements.bannerId = identifier(root, "androidBannerId", source);
    placements.interstitialId = identifier(root, "androidInterstitialId", source);
    if (root.contains("testDevices")) {
      const auto& devices = root.at("testDevices");
      if (!devices.is_array()) throw Bad{source + ": \"testDevices\" must be an array"};
      for (const auto& device : devices) {
        if (!device.is_string() || !isValidIdentifier(device.get_ref<const std::string&>()))
          throw Bad{source + ": every entry of \"testDevices\" must be an identifier"};
        placements.testDevices.push_back(device.get<std::string>());
      }
    }
    if (root.contains("houseAds")) {
      const auto& house = root.at("houseAds");
      const std::string where = source + ": houseAds";
      requireKeys(house, {"loadDelaySeconds", "interstitials", "banners"}, where);
      if (house.contains("loadDelaySeconds")) {
        const auto& delay = house.at("loadDelaySeconds");
        // The number test must come first, since get<double>() throws on other types. Both ends
        // are allowed: 0 and 30 pass, 30.5 does not.
        if (!delay.is_number() || !std::isfinite(delay.get<double>()) || delay.get<double>() < 0.0 ||
            delay.get<double>() > MAX_LOAD_DELAY)
          throw Bad{where + ": \"loadDelaySeconds\" must be a number from 0 to 30"};
        placements.houseAds.loadDelaySeconds = delay.get<double>();
      }
      placements.houseAds.interstitials = creatives(house, "interstitials", where);
      placements.houseAds.banners = creatives(house, "banners", where);
    }
    return placements;
  } catch (const Bad& bad) {
    error = bad.message;
    return std::nullopt;
  }
}

// The path serves as the source name, so it leads the parse errors too. An empty file opens
// normally and then fails as invalid JSON.
std::optional<AdPlacements> loadPlacements(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parsePlacements(text.str(), file.string(), error);
}

}  // namespace ads
