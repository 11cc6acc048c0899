// The platform URL opener and the address check; see platform_url.h.
#include "game/frontend/platform_url.h"

#include "engine/input/system_url.h"
#include "engine/log/log.h"

namespace game {
namespace {

// Checks an address by its text alone and passes it to a replaceable opener. openUrl runs
// isOpenableUrl first, so an opener set through setUrlOpener receives only addresses that passed,
// and both refusals and opener failures end as a log line and false. The current opener is one
// shared value for the whole program.
bool platformOpen(const std::string& url, std::string& error) { return engine::openWithSystem(url, error); }

// Returns a reference so setUrlOpener can replace the stored opener in place; the static is built
// on first use.
UrlOpener& currentOpener() {
  static UrlOpener opener = &platformOpen;
  return opener;
}

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The address as one short log line: control characters shown as '?', long ones cut.
std::string forLog(std::string_view url) {
  constexpr std::size_t MAX_SHOWN = 160;
  std::string shown;
  for (char c : url.substr(0, MAX_SHOWN)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += (byte < 0x20 || byte == 0x7f) ? '?' : c;
  }
  if (url.size() > MAX_SHOWN) shown += "...";
  return shown;
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
  std::size_t hostStart = 0;
  if (startsWithNoCase(url, "https://"))
    hostStart = 8;
  else if (startsWithNoCase(url, "http://"))
    hostStart = 7;
  else
    return false;
  if (url.size() > 2048 || url.size() == hostStart) return false;
  const char first = url[hostStart];
  if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':') return false;  // no host
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`') return false;
  }
  return true;
}

bool openUrl(std::string_view url) {
  const std::string address(url);
  if (!isOpenableUrl(address)) {
    // A refused address may hold control characters or be very long, hence forLog; one that passed
    // the check has no control characters.
    engine::Log::error("Refusing to open \"" + forLog(address) + "\": only http and https addresses are opened");
    return false;
  }
  std::string error;
  // Called through a copy, so an opener that itself calls setUrlOpener does not replace the
  // function being run.
  const UrlOpener opener = currentOpener();
  if (!opener(address, error)) {
    engine::Log::error("Could not open " + address + ": " + error);
    return false;
  }
  return true;
}

UrlOpener setUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(currentOpener());
  currentOpener() = opener ? std::move(opener) : UrlOpener(&platformOpen);
  return previous;
}

}  // namespace game
