// The ball shop: the panel where the player picks the ball to play with, and the lock on each
// ball that saved points ("TotalScore") open.
//
// Shop (on the shop panel):
//   - on creation saves "Ball 1" = 1: the first ball is always owned (and again before its first
//     frame if something deleted the saved data in between);
//   - SelectBall(ball), called by a ball's toggle with that ball's name, saves "SelectedPlayer" =
//     ball. A ball that is not owned is refused (logged) so that a locked ball can never become
//     the one played with. The toggles act as one group: after a selection, and before the first
//     frame, exactly the toggle of the selected ball is on;
//   - after the options delete every saved value (OptionsMenu::onDataDeleted) it saves "Ball 1"
//     again, locks every other ball again and shows "Ball 1" selected.
//
// BallLock (on one ball's object, which also carries the ball's engine::Toggle; the object's
// NAME is the ball's name and its saved key):
//   - before its first frame shows the ball unlocked when the saved int under its name is 1,
//     otherwise the price (decimal) in the first Text on `text`;
//   - Buy(), called by the ball's buy button: with "TotalScore" p >= price, saves 1 under the
//     ball's name and "TotalScore" = p - price, then UnlockBall(). Too few points, a ball already
//     owned or a negative price: nothing happens (no charge);
//   - UnlockBall(): hides `lockIcon`, makes the toggle clickable, hides `text`, and asks the
//     scene's MainMenu to refresh its points label (its registered method "updateScore", called
//     by name; skipped when the scene has no MainMenu).
//
// Scene fields: Shop: none. BallLock: lockIcon [null: object], text [null: object with a Text],
// price [0: points]. Methods for buttons: BallLock "Buy" (no argument), Shop "SelectBall" (one
// string argument: the ball's name).
//
// The balls. Every ball name the shop offers names two templates: "Offline/<name>" (content/
// resources/Offline/<name>.json, the single-player ball) and "<name>" itself, reserved for the
// networked ball of online play. The same physics in every template; only the look differs.
//
//   name     price  look                          local template    networked template
//   Ball 1       0  white                         Offline/Ball 1    Ball 1
//   Ball 2     150  red                           Offline/Ball 2    Ball 2
//   Ball 3     500  blue                          Offline/Ball 3    Ball 3
//   Ball 4    1000  gold, glossy                  Offline/Ball 4    Ball 4
//   Ball 5    1500  green                         Offline/Ball 5    Ball 5
//   Ball 6    2500  black, glossy                 Offline/Ball 6    Ball 6
// (prices are the BallLock values the main menu scene sets; BALLS below lists the same.)
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class GameObject;
}

namespace game {

struct ShopBall {
  std::string_view name;
  int price;
};
inline constexpr std::array<ShopBall, 6> BALLS{{{"Ball 1", 0},
                                                {"Ball 2", 150},
                                                {"Ball 3", 500},
                                                {"Ball 4", 1000},
                                                {"Ball 5", 1500},
                                                {"Ball 6", 2500}}};

// "Offline/" + name: the single-player template of a ball.
std::string offlineBallTemplate(std::string_view ballName);
// The networked template of a ball: the name itself.
std::string networkBallTemplate(std::string_view ballName);

class Shop : public engine::Component {
 public:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;

  void SelectBall(const std::string& ball);
  // Turns on the toggle of the selected ball and every other ball's toggle off (no listeners).
  void showSelection();

 private:
  void onDataDeleted();
};

class BallLock : public engine::Component {
 public:
  engine::Ref<engine::GameObject> lockIcon;
  engine::Ref<engine::GameObject> text;
  int price = 0;

  void start() override;
  void Buy();
  void UnlockBall();
  // The locked look: lock icon and price shown, toggle off and not clickable.
  void showLocked();
  const std::string& ballName() const;
};

}  // namespace game
