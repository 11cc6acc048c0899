// The find-ball event: the class-level list through which the hole controller and the cameras
// learn which ball is the player's own.
//
// The match flow manager (NetworkManager) derives from NetworkManagerHub, so the list reads
// `NetworkManager::onFindBall` as well; its instance operation `findBall(BallScript&)` raises
// the event once it has placed the player's ball. Subscribers that only listen include this
// header alone. The event is not repeated: a component that subscribes after the ball was
// announced does not learn it. The list lives for the whole process (see game/core/event.h).
#pragma once

#include "game/core/event.h"

namespace game {

class BallScript;

class NetworkManagerHub {
 public:
  class FindBall : public Event<BallScript&> {};  // argument: the player's ball

  inline static FindBall onFindBall;

 protected:
  NetworkManagerHub() = default;
  ~NetworkManagerHub() = default;
};

}  // namespace game
