// The privacy-policy link: its address goes to the platform's URL opener as it is, addresses
// that are not plain web addresses never reach the opener, and a failing opener is logged.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "game/frontend/platform_url.h"
#include "game/frontend/poli.h"

namespace game {
namespace {

// Swaps in an opener that records what it is given, for one test.
struct RecordingOpener {
  RecordingOpener() {
    previous = setUrlOpener([this](const std::string& url, std::string& error) {
      opened.push_back(url);
      if (fail) error = "no browser";
      return !fail;
    });
  }
  ~RecordingOpener() { setUrlOpener(previous); }
  std::vector<std::string> opened;
  bool fail = false;
  UrlOpener previous;
};

TEST(Poli, PolUrlOpensTheSceneSetAddressThroughTheOpener) {
  RecordingOpener opener;
  engine::Runtime runtime;
  poli& link = runtime.scene().createObject("Privacy").addComponent<poli>();
  link.url = "https://example.org/putt/privacy?lang=en#data";
  // As a button's scene-set call reaches it: by its registered method name.
  const auto* method = engine::ComponentRegistry::instance().find("poli")->findMethod("PolUrl");
  ASSERT_NE(method, nullptr);
  (*method)(link);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/putt/privacy?lang=en#data"});
}

TEST(Poli, OnlyPlainWebAddressesReachTheOpener) {
  const std::vector<std::string> refused = {
      "",
      "example.org/privacy",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.org/x",
      "https://",
      "https:///path-without-host",
      "https://example.org/a b",
      "https://example.org/\"; rm -rf ~",
      "https://example.org/`id`",
      "https://example.org/\nsecond line",
      "http://example.org/\t",
      "--new-window https://example.org",
      "https://example.org/" + std::string(3000, 'a'),
  };
  RecordingOpener opener;
  engine::Runtime runtime;
  poli& link = runtime.scene().createObject("Privacy").addComponent<poli>();
  for (const std::string& url : refused) {
    engine::LogCapture log;
    link.url = url;
    link.PolUrl();
    ASSERT_EQ(log.lines().size(), 1u) << url;
    EXPECT_EQ(log.lines()[0].find('\n'), std::string::npos) << "one line, whatever the address holds";
    EXPECT_LT(log.lines()[0].size(), 300u);
    EXPECT_FALSE(isOpenableUrl(url)) << url;
  }
  EXPECT_TRUE(opener.opened.empty());
  for (const char* url : {"http://example.org", "HTTPS://Example.org/Privacy", "https://example.org/p?q=1&r=%20"}) {
    EXPECT_TRUE(isOpenableUrl(url)) << url;
  }
}

TEST(Poli, AFailingOpenerIsLogged) {
  RecordingOpener opener;
  opener.fail = true;
  engine::LogCapture log;
  EXPECT_FALSE(openUrl("https://example.org/privacy"));
  EXPECT_EQ(opener.opened.size(), 1u);
  EXPECT_TRUE(log.contains("Could not open https://example.org/privacy: no browser"));
}

}  // namespace
}  // namespace game
