// The platform: which of the game's input paths (pointer or touch) runs, from the build or from
// --platform.
#include <string>

#include "engine/input/input.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace engine {

// Picks the platform at compile time, or from a name through parsePlatform, and tells handheld
// ones from the desktop. Whatever is neither Android nor an Apple handheld target counts as
// Desktop, macOS included.
Platform buildPlatform() {
#if defined(__ANDROID__)
  return Platform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
  return Platform::IPhone;
#else
  return Platform::Desktop;
#endif
}

std::string_view platformName(Platform platform) {
  switch (platform) {
    case Platform::Desktop: return "desktop";
    case Platform::Android: return "android";
    case Platform::IPhone: return "iphone";
  }
  return "";
}

bool parsePlatform(std::string_view name, Platform& out, std::string& error) {
  for (Platform p : {Platform::Desktop, Platform::Android, Platform::IPhone}) {
    // Compares with platformName, so both directions share one spelling; case matters, and out is
    // written only on a match.
    if (name == platformName(p)) {
      out = p;
      return true;
    }
  }
  error = "unknown platform \"" + std::string(name) + "\" (expected desktop, android or iphone)";
  return false;
}

bool isHandheld(Platform platform) {
  return platform == Platform::Android || platform == Platform::IPhone;
}

}  // namespace engine
