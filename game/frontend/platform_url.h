// Opening a web address in the system's browser, through the engine's system URL opener
// (engine/input/system_url.h), never through a shell.
//
// Only absolute http and https addresses without spaces or control characters are opened;
// anything else (a file path, "javascript:", a command) is refused with a log line. Tests
// swap the opener for one that records the address.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace game {

// Opens `url`; false, with `error` set, when the platform could not.
using UrlOpener = std::function<bool(const std::string& url, std::string& error)>;

// Whether `url` is an address the game opens (see above).
bool isOpenableUrl(std::string_view url);
// Checks and opens `url`; returns whether it was handed to the opener and the opener took it.
// A refusal or a failure is logged.
bool openUrl(std::string_view url);
// Replaces the opener (an empty one restores the platform's); returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);

}  // namespace game
