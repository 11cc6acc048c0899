// Where another player's ball is drawn: the states received from its owner, played back a
// short, fixed delay behind their arrival and interpolated between, so that a ball whose
// updates arrive unevenly (jitter, a lost datagram) still glides instead of jumping.
//
// push() takes each state with the local time it arrived; sample(now) gives the pose at
// now - delay: between the two states around that moment, or the newest one once playback has
// caught up with it (a ball that stopped rests exactly where its owner's rests). A state that
// arrives after a gap longer than `maxGap` restarts playback from it (the ball was put back on
// its spawn point, say), rather than sliding the ball across the course.
#pragma once

#include <deque>
#include <optional>

#include "game/online/ball_state.h"

namespace game {

class RemoteBallPath {
 public:
  static constexpr double DEFAULT_DELAY = 0.1;  // seconds behind arrival
  static constexpr double MAX_GAP = 1.0;        // seconds without a state before a restart

  explicit RemoteBallPath(double delay = DEFAULT_DELAY, double maxGap = MAX_GAP)
      : m_delay(delay), m_maxGap(maxGap) {}

  void push(double arrivedAt, const BallState& state);
  // Empty until the first state has arrived.
  std::optional<BallState> sample(double now);
  // The newest state received; empty before the first.
  std::optional<BallState> latest() const;
  void clear() { m_states.clear(); }

 private:
  struct Timed {
    double at = 0.0;
    BallState state;
  };
  double m_delay;
  double m_maxGap;
  std::deque<Timed> m_states;
};

}  // namespace game
