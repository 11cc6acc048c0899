// The remote calls of the game's rooms, each declared once as a type: the name the wire spells,
// the view it goes through, who may send it, and its arguments with their rules. Everything
// else comes from the declarations: the table the room server checks every call against
// before relaying it (and the client library again before running it), the sender's typed
// call (`Client::call<...>`, which does not compile with a wrong argument type or count) and
// the receiver's decoding (`Client::onCall<...>`, which refuses a malformed call with one log
// line). So a modified client can neither stall nor spoil another player's game by a call: it
// cannot end, move or restart a ball it does not own, start a countdown at a time that never
// comes, or send a number that is not one. Calls the table does not name pass the server (it is
// a relay for any game) but reach no handler of this game.
//
// Adding a call: declare it below, add it to `GameCalls`, send it with `call<...>` and receive
// it with `onCall<...>`. Its name and argument kinds are what peers speak: never change those of
// a shipped call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "net/value.h"

namespace net::protocol {

enum class CallSender : std::uint8_t {
  Anyone,  // any player of the room
  Master,  // the room's master client
  Owner,   // the owner of the view (of a scene view: the master client)
};

// The scene views of the game: fixed ids every client's scene carries.
constexpr std::uint32_t MENU_VIEW = 1;
constexpr std::uint32_t MATCH_VIEW = 2;
constexpr std::uint32_t CONNECT_VIEW = 3;
constexpr std::uint32_t ANY_NETWORKED_COPY = 0;  // a call of every networked copy (a ball)

enum class ArgKind : std::uint8_t { Int, Float, Double, Bool, StartTime };

struct ArgRule {
  ArgKind kind = ArgKind::Bool;
  double min = 0.0;  // Int, Float: the range; StartTime: seconds before and after now
  double max = 0.0;
};

// ---- argument types of a declaration: the C++ value both ends see, and its rule ----
template <std::int32_t Min, std::int32_t Max>
struct IntIn {
  using type = std::int32_t;
  static constexpr ArgRule rule{ArgKind::Int, Min, Max};
};
template <int Min, int Max>
struct FloatIn {
  using type = float;
  static constexpr ArgRule rule{ArgKind::Float, Min, Max};
};
struct Flag {
  using type = bool;
  static constexpr ArgRule rule{ArgKind::Bool};
};
// A network time that must lie from `Before` seconds before now to `After` seconds after it.
template <int Before, int After>
struct TimeNear {
  using type = double;
  static constexpr ArgRule rule{ArgKind::StartTime, Before, After};
};

// A call's name as a template argument.
template <std::size_t N>
struct CallName {
  char text[N]{};
  constexpr CallName(const char (&name)[N]) {  // NOLINT: implicit, for `RemoteCall<.., "name", ..>`
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

inline constexpr std::size_t MAX_CALL_ARGS = 4;

template <std::uint32_t View, CallName Name, CallSender Sender, typename... A>
struct RemoteCall {
  static_assert(sizeof...(A) <= MAX_CALL_ARGS, "a remote call takes at most MAX_CALL_ARGS arguments");
  static constexpr std::uint32_t view = View;
  static constexpr std::string_view name = Name.view();
  static constexpr CallSender sender = Sender;
  static constexpr bool buffered = false;  // a buffered call also reaches later joiners
  using Values = std::tuple<typename A::type...>;
  static constexpr std::size_t arity = sizeof...(A);
  static constexpr std::array<ArgRule, sizeof...(A)> rules{A::rule...};
};

// ---- the game's calls ----
namespace calls {

// A countdown starts 10 s after it is sent; clocks of one room agree to well under a second.
using StartTime = TimeNear<10, 12>;

// The lobby: the start countdown (its network time), and a start request once it ran out.
struct LobbyCountdown : RemoteCall<MENU_VIEW, "StartCountdown", CallSender::Anyone, StartTime> {};
struct LobbyStart : RemoteCall<MENU_VIEW, "MultiPlayerStart", CallSender::Anyone> {};
// A hole: the waiting count after the first finish (its network time, and "count").
struct MatchCountdown : RemoteCall<MATCH_VIEW, "StartCountdown", CallSender::Master, StartTime, Flag> {};
// The connection manager: a hole's start (buffered), the shot clock's seconds, the finishes.
struct StartHole : RemoteCall<CONNECT_VIEW, "startHoleRPC", CallSender::Master> {
  static constexpr bool buffered = true;
};
struct ShotClock : RemoteCall<CONNECT_VIEW, "setTimeRPC", CallSender::Master, IntIn<0, 3600>> {};
struct PlayerFinished : RemoteCall<CONNECT_VIEW, "increaseFinishCountRPC", CallSender::Anyone> {};
struct AllPlayersFinished : RemoteCall<CONNECT_VIEW, "allPlayersFinishedRPC", CallSender::Master> {};
struct MultiplayerStart : RemoteCall<CONNECT_VIEW, "handleMultiplayerStartRPC", CallSender::Anyone> {};
// A ball: its finish report (play time, finishing position, strokes, finished), its reset
// after a respawn, its drop into the cup, and its time running out.
struct BallFinished : RemoteCall<ANY_NETWORKED_COPY, "CorrectedTimeAndPosition", CallSender::Owner,
                                 FloatIn<0, 86400>, IntIn<1, 255>, IntIn<0, 100000>, Flag> {};
struct BallReset : RemoteCall<ANY_NETWORKED_COPY, "ResetPlayer", CallSender::Owner> {};
struct BallInCup : RemoteCall<ANY_NETWORKED_COPY, "CallVictoryRPC", CallSender::Owner> {};
struct BallTimeUp : RemoteCall<ANY_NETWORKED_COPY, "timesUp", CallSender::Anyone> {};

}  // namespace calls

template <typename... Calls>
struct CallList {};
using GameCalls = CallList<calls::LobbyCountdown, calls::LobbyStart, calls::MatchCountdown, calls::StartHole,
                           calls::ShotClock, calls::PlayerFinished, calls::AllPlayersFinished,
                           calls::MultiplayerStart, calls::BallFinished, calls::BallReset, calls::BallInCup,
                           calls::BallTimeUp>;

// ---- the checked table, made from the declarations ----
struct CallRule {
  std::uint32_t viewId = 0;
  std::string_view name;
  CallSender sender = CallSender::Anyone;
  int argCount = 0;
  std::array<ArgRule, MAX_CALL_ARGS> args{};
};

template <typename Call>
constexpr CallRule ruleOf() {
  CallRule rule{Call::view, Call::name, Call::sender, static_cast<int>(Call::arity), {}};
  for (std::size_t k = 0; k < Call::arity; ++k) rule.args[k] = Call::rules[k];
  return rule;
}

// The rule of a call through `viewId` (a scene view's id, or any networked copy's), or null.
const CallRule* findCallRule(std::uint32_t viewId, std::uint32_t firstCopyId, std::string_view name);
CallSender senderOf(const CallRule& rule);
// Why `args` break the rule ("" when they keep it). `now` is network time: a countdown's start
// must lie within a few seconds of it.
std::string checkCallArgs(const CallRule& rule, const Args& args, double now);

// ---- typed ends ----
// True when `U...` are exactly the value types of `Call`'s arguments.
template <typename Call, typename... U>
concept CallArguments = std::same_as<std::tuple<std::remove_cvref_t<U>...>, typename Call::Values>;
template <typename Call>
concept SceneViewCall = Call::view != ANY_NETWORKED_COPY;

template <typename Call, typename... U>
  requires CallArguments<Call, U...>
Args encodeCall(U&&... values) {
  return Args{Value(std::forward<U>(values))...};
}

// The arguments as `Call`'s values, or nothing (with `why`) when their count or a kind is wrong.
template <typename Call>
std::optional<typename Call::Values> decodeCall(const Args& args, std::string& why) {
  if (args.size() != Call::arity) {
    why = "takes " + std::to_string(Call::arity) + " argument" + (Call::arity == 1 ? "" : "s") + ", got " +
          std::to_string(args.size());
    return std::nullopt;
  }
  typename Call::Values values;
  bool ok = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((ok = ok && [&] {
        using T = std::tuple_element_t<I, typename Call::Values>;
        if (const T* held = std::get_if<T>(&args[I])) {
          std::get<I>(values) = *held;
          return true;
        }
        why = "argument " + std::to_string(I + 1) + " is " + kindName(kindOf(args[I])) + ", not " +
              kindName(kindOf(Value(T{})));
        return false;
      }()),
     ...);
  }(std::make_index_sequence<Call::arity>{});
  if (!ok) return std::nullopt;
  return values;
}

}  // namespace net::protocol
