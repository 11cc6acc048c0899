// Where another player's ball is drawn: the states received from its owner, played back on the
// owner's own clock a little behind it, so that a ball whose updates arrive unevenly (jitter, a
// lost datagram) moves on screen as it moved on its owner's.
//
// Each state carries the owner's frame clock in milliseconds (16 bits, wrapping). The path keeps
// every state on that clock and plays them back at `now - lag` on the local clock, interpolating
// between the two states around that moment. The lag is a small adaptive jitter buffer: the
// largest (arrival - sent) seen over the last few seconds and one send interval, plus another
// once states go missing, with headroom for the jitter seen, so that the state playback needs next has
// nearly always arrived. It follows that aim while the ball rests (where a change of pace cannot
// be seen) and in the first second of playback; while the ball rolls it only grows, a little at a
// time, when a state came later than it covers.
//
// Past the newest state the ball is carried on at its last speed for a short while (a lost
// state at the head) and then held. A resting ball sends the same pose over and over, so it
// always comes to rest exactly where its owner's rests. A jump faster than any roll (the ball
// put back on its tee) is shown as a jump, not a slide; so is a state after a long silence,
// which starts playback afresh.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "game/online/ball_state.h"

namespace game {

class RemoteBallPath {
 public:
  struct Tuning {
    double maxGap = 1.0;            // seconds without a state before playback starts afresh
    double window = 4.0;            // seconds of arrivals the lag is chosen from
    double margin = 0.004;          // seconds added to the lag on top of the latest arrival seen
    double firstLag = 0.1;          // seconds behind the first state's arrival, until more come
    double maxLag = 0.5;            // the lag never grows past this
    double maxExtrapolation = 0.1;  // seconds a ball is carried past its newest state
    double headroom = 0.25;         // of the spread of arrivals seen, added to the lag
    double growRate = 0.1;          // how much slower than real time playback may run while rolling
    double restRate = 0.5;          // either way, while the ball rests or playback settles
    double settle = 1.0;            // seconds after the first state in which playback settles
    float teleportSpeed = 30.0f;    // metres a second: faster than this is a jump, not a roll
  };

  RemoteBallPath() = default;
  explicit RemoteBallPath(const Tuning& tuning) : m_tuning(tuning) {}

  // A state stamped `sentMs` on the owner's clock, arrived at `arrivedAt` on the local one.
  // False (and the state ignored) when it is not newer than one already taken: a datagram
  // overtaken on the way, or a repeat.
  bool push(double arrivedAt, std::uint16_t sentMs, const BallState& state);
  // Empty until the first state has arrived.
  std::optional<BallState> sample(double now);
  // The newest state received; empty before the first.
  std::optional<BallState> latest() const;
  // Seconds that playback currently runs behind the owner's clock (arrival offset included).
  double lag() const { return m_lag; }
  void clear();

 private:
  struct Timed {
    double sent = 0.0;  // owner's clock, unwrapped, seconds
    BallState state;
  };
  struct Arrival {
    double at = 0.0;      // local clock
    double offset = 0.0;  // at - sent
  };
  double targetLag() const;
  void moveLag(double now);
  BallState between(const Timed& a, const Timed& b, double at) const;
  BallState beyond(double at) const;

  Tuning m_tuning;
  std::deque<Timed> m_states;
  std::deque<Arrival> m_arrivals;
  std::uint16_t m_lastTick = 0;
  double m_lastSent = 0.0;
  double m_lastArrival = 0.0;
  double m_lastSample = 0.0;
  double m_interval = 1.0 / 60.0;  // the owner's send interval, as seen
  double m_startedAt = 0.0;
  double m_lossSeenAt = -1.0e9;    // local time a gap in the owner's states was last seen
  double m_lag = 0.0;
  bool m_started = false;
  bool m_sampled = false;
};

}  // namespace game
