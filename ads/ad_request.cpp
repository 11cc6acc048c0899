// The ad request's small helpers.
#include <algorithm>

#include "ads/ads.h"

namespace ads {

// Finds extras and test devices by exact match in plain vectors; replacing an extra keeps its
// place in the order.
void AdRequest::setExtra(std::string key, std::string value) {
  for (auto& entry : extras) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  extras.emplace_back(std::move(key), std::move(value));
}

// The pointer aims into extras, so a later setExtra() that appends may leave it dangling.
const std::string* AdRequest::extra(std::string_view key) const {
  for (const auto& entry : extras)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

bool AdRequest::isTestDevice(std::string_view device) const {
  return std::find(testDevices.begin(), testDevices.end(), device) != testDevices.end();
}

}  // namespace ads
