// Building and switching the house-ad widgets; see house_ad_screen.h.
#include "game/frontend/house_ad_screen.h"

#include "ads/house_ads.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace game {
namespace {

// Builds two widget trees under an owner object, a full-screen ad and a banner strip, and switches
// them on and off. The constructor creates everything once, leaves both trees inactive and keeps
// references to the parts that change. The show methods then fill in picture and words from a
// creative and activate the tree, or hide it when given null. Those references are checked before
// use, because the objects belong to the scene and not to this class.
engine::GameObject& child(engine::GameObject& parent, const std::string& name) {
  return parent.scene().createObject(name, &parent.transform());
}

// Sets only the look shared by the labels. The caller must still place or stretch the rectangle
// and supply the text, either at once for fixed words or later from a creative.
engine::Text& label(engine::GameObject& parent, const std::string& name, float fontSize, const std::string& font) {
  engine::GameObject& object = child(parent, name);
  object.addComponent<engine::UIRect>();
  engine::Text& text = object.addComponent<engine::Text>();
  text.fontSize = fontSize;
  text.font = font;
  text.color = engine::Color(1.0f);
  text.shadow = true;
  return text;
}

}  // namespace

HouseAdScreen::HouseAdScreen(engine::GameObject& owner, std::function<void()> onClose) {
  // Full screen: a shade that takes every press, the picture on a rounded card, the words over
  // its dark lower band, the "Ad" mark and the close button.
  engine::GameObject& full = child(owner, "HouseAd");
  full.addComponent<engine::Canvas>().sortingOrder = FULL_SCREEN_SORTING_ORDER;
  m_fullScreen = full;

  engine::GameObject& shade = child(full, "Shade");
  shade.addComponent<engine::UIRect>().stretch();
  shade.addComponent<engine::UiImage>().color = engine::Color(0.03f, 0.04f, 0.08f, 0.88f);

  engine::GameObject& card = child(full, "Card");
  card.addComponent<engine::UIRect>().stretch(16.0f);
  engine::UiImage& picture = card.addComponent<engine::UiImage>();
  picture.cornerRadius = 18.0f;
  m_picture = picture;

  engine::Text& headline = label(card, "Headline", 34.0f, "Fonts/Bold");
  // Anchor y 1 is the bottom edge, so negative offsets move up: the headline sits at 88 and the
  // body at 44 above it, which keeps the two lines apart.
  headline.gameObject().getComponent<engine::UIRect>()->place({0.5f, 1.0f}, {700.0f, 52.0f}, {0.0f, -88.0f});
  m_headline = headline;
  engine::Text& body = label(card, "Body", 20.0f, "Fonts/Regular");
  body.gameObject().getComponent<engine::UIRect>()->place({0.5f, 1.0f}, {700.0f, 34.0f}, {0.0f, -44.0f});
  m_body = body;

  engine::GameObject& mark = child(card, "AdMark");
  mark.addComponent<engine::UIRect>().place({0.0f, 0.0f}, {46.0f, 26.0f}, {14.0f, 14.0f});
  engine::UiImage& markFace = mark.addComponent<engine::UiImage>();
  markFace.color = engine::Color(0.05f, 0.06f, 0.12f, 0.7f);
  markFace.cornerRadius = 8.0f;
  // The mark is decoration, so its face is kept from taking presses.
  markFace.raycastTarget = false;
  engine::Text& markText = label(mark, "AdMarkText", 15.0f, "Fonts/Bold");
  markText.gameObject().getComponent<engine::UIRect>()->stretch();
  markText.text = "Ad";
  markText.shadow = false;

  engine::GameObject& close = child(card, "HouseAdClose");
  // Anchored to the top right corner; the offset of -14 and 14 moves the button inwards, mirroring
  // the mark's inset at the left.
  close.addComponent<engine::UIRect>().place({1.0f, 0.0f}, {112.0f, 44.0f}, {-14.0f, 14.0f});
  engine::Button& button = close.addComponent<engine::Button>();
  button.faceColor = engine::Color(0.08f, 0.09f, 0.16f, 0.86f);
  button.cornerRadius = 22.0f;
  // A click only calls the owner's callback. Nothing here hides the ad, so the owner has to follow
  // up with showFullScreen(nullptr).
  button.onClick.addListener(std::move(onClose));
  engine::Text& closeText = label(close, "HouseAdCloseLabel", 20.0f, "Fonts/Bold");
  closeText.gameObject().getComponent<engine::UIRect>()->stretch();
  closeText.text = "Close";
  closeText.shadow = false;
  m_close = close;
  // Switched off only after the whole tree is built; showFullScreen turns this one root on again
  // and its children follow.
  full.setActive(false);

  // Banner: a strip of the standard banner size at the top (or bottom) centre.
  engine::GameObject& bannerCanvas = child(owner, "HouseBanner");
  bannerCanvas.addComponent<engine::Canvas>().sortingOrder = BANNER_SORTING_ORDER;
  m_banner = bannerCanvas;
  engine::GameObject& strip = child(bannerCanvas, "Strip");
  strip.addComponent<engine::UIRect>();
  engine::UiImage& stripPicture = strip.addComponent<engine::UiImage>();
  stripPicture.cornerRadius = 6.0f;
  m_bannerStrip = strip;
  m_bannerPicture = stripPicture;
  engine::Text& stripText = label(strip, "BannerText", 16.0f, "Fonts/Bold");
  // Held to the right edge and 224 wide in a strip of 320, so the left part of the picture stays
  // free of words.
  stripText.gameObject().getComponent<engine::UIRect>()->place({1.0f, 0.5f}, {224.0f, 40.0f}, {-8.0f, 0.0f});
  m_bannerText = stripText;
  bannerCanvas.setActive(false);
}

// Can be called repeatedly with the same creative: the work is done only when the ad changes or
// the tree was hidden. Null hides the tree and forgets the id.
void HouseAdScreen::showFullScreen(const ::ads::HouseAdCreative* creative) {
  engine::GameObject* full = m_fullScreen.get();
  if (full == nullptr) return;
  if (creative == nullptr) {
    if (full->activeSelf()) full->setActive(false);
    m_shownId.clear();
    return;
  }
  // Both tests are needed: an equal id alone would leave an ad hidden if its object had been
  // deactivated without passing through this method.
  if (full->activeSelf() && m_shownId == creative->id) return;
  if (engine::UiImage* picture = m_picture.get()) picture->texture = creative->picture;
  if (engine::Text* headline = m_headline.get()) headline->text = creative->headline;
  if (engine::Text* body = m_body.get()) body->text = creative->body;
  m_shownId = creative->id;
  full->setActive(true);
}

// Unlike the full-screen ad, no id is remembered, so every call with a creative places the strip
// and sets its contents again. A change of atTop therefore takes effect even while the same banner
// is showing.
void HouseAdScreen::showBanner(const ::ads::HouseAdCreative* creative, bool atTop) {
  engine::GameObject* banner = m_banner.get();
  if (banner == nullptr) return;
  if (creative == nullptr) {
    if (banner->activeSelf()) banner->setActive(false);
    return;
  }
  if (engine::GameObject* strip = m_bannerStrip.get()) {
    // Anchor y 0 is the top edge and 1 the bottom; x 0.5 centres the strip.
    const glm::vec2 anchor(0.5f, atTop ? 0.0f : 1.0f);
    strip->getComponent<engine::UIRect>()->place(anchor, {320.0f, 50.0f});
  }
  if (engine::UiImage* picture = m_bannerPicture.get()) picture->texture = creative->picture;
  if (engine::Text* text = m_bannerText.get()) text->text = creative->headline;
  if (!banner->activeSelf()) banner->setActive(true);
}

bool HouseAdScreen::fullScreenVisible() const {
  const engine::GameObject* full = m_fullScreen.get();
  // Asks for the state in the hierarchy, so an inactive owner makes this false even while the
  // tree's own switch is on.
  return full != nullptr && full->activeInHierarchy();
}

bool HouseAdScreen::bannerVisible() const {
  const engine::GameObject* banner = m_banner.get();
  return banner != nullptr && banner->activeInHierarchy();
}

}  // namespace game
