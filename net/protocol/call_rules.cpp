// The table of the game's remote calls; see call_rules.h.
#include "net/protocol/call_rules.h"

#include <array>
#include <cmath>

namespace net::protocol {

namespace {

enum class ArgKind : std::uint8_t { Int, Float, Double, Bool, StartTime };

struct ArgRule {
  ArgKind kind = ArgKind::Bool;
  double min = 0.0;  // Int, Float: the range; StartTime: seconds before and after now
  double max = 0.0;
};

}  // namespace

struct CallRule {
  std::uint32_t viewId = 0;
  std::string_view name;
  CallSender sender = CallSender::Anyone;
  int argCount = 0;
  std::array<ArgRule, 4> args{};
};

namespace {

// A countdown starts 10 s after it is sent; clocks of one room agree to well under a second.
constexpr ArgRule START_TIME{ArgKind::StartTime, 10.0, 12.0};
constexpr ArgRule BOOL{ArgKind::Bool};

const CallRule RULES[] = {
    {MENU_VIEW, "StartCountdown", CallSender::Anyone, 1, {START_TIME}},
    {MENU_VIEW, "MultiPlayerStart", CallSender::Anyone, 0, {}},
    {MATCH_VIEW, "StartCountdown", CallSender::Master, 2, {START_TIME, BOOL}},
    {CONNECT_VIEW, "startHoleRPC", CallSender::Master, 0, {}},
    {CONNECT_VIEW, "setTimeRPC", CallSender::Master, 1, {ArgRule{ArgKind::Int, 0, 3600}}},
    {CONNECT_VIEW, "increaseFinishCountRPC", CallSender::Anyone, 0, {}},
    {CONNECT_VIEW, "allPlayersFinishedRPC", CallSender::Master, 0, {}},
    {CONNECT_VIEW, "handleMultiplayerStartRPC", CallSender::Anyone, 0, {}},
    // A ball's finish report: play time, finishing position, strokes, finished.
    {ANY_NETWORKED_COPY, "CorrectedTimeAndPosition", CallSender::Owner, 4,
     {ArgRule{ArgKind::Float, 0, 86400}, ArgRule{ArgKind::Int, 1, 255}, ArgRule{ArgKind::Int, 0, 100000}, BOOL}},
    {ANY_NETWORKED_COPY, "ResetPlayer", CallSender::Owner, 0, {}},
    {ANY_NETWORKED_COPY, "CallVictoryRPC", CallSender::Owner, 0, {}},
    {ANY_NETWORKED_COPY, "timesUp", CallSender::Anyone, 0, {}},
};

const char* kindText(ArgKind kind) {
  switch (kind) {
    case ArgKind::Int: return "an int";
    case ArgKind::Float: return "a float";
    case ArgKind::Double:
    case ArgKind::StartTime: return "a double";
    case ArgKind::Bool: return "a bool";
  }
  return "?";
}

std::string checkArg(const ArgRule& rule, const Value& value, double now) {
  const ValueKind want = rule.kind == ArgKind::Int     ? ValueKind::Int
                         : rule.kind == ArgKind::Float ? ValueKind::Float
                         : rule.kind == ArgKind::Bool  ? ValueKind::Bool
                                                       : ValueKind::Double;
  if (kindOf(value) != want) return std::string("is not ") + kindText(rule.kind);
  double v = 0.0;
  if (const auto* i = std::get_if<std::int32_t>(&value)) v = *i;
  else if (const auto* f = std::get_if<float>(&value)) v = *f;
  else if (const auto* d = std::get_if<double>(&value)) v = *d;
  else return "";
  if (!std::isfinite(v)) return "is not a finite number";
  const double low = rule.kind == ArgKind::StartTime ? now - rule.min : rule.min;
  const double high = rule.kind == ArgKind::StartTime ? now + rule.max : rule.max;
  if (v < low || v > high) {
    if (rule.kind == ArgKind::StartTime) return "is not within " + std::to_string(static_cast<int>(rule.min)) +
                                                " s before and " + std::to_string(static_cast<int>(rule.max)) + " s after now";
    return "is outside " + std::to_string(static_cast<long long>(rule.min)) + " .. " +
           std::to_string(static_cast<long long>(rule.max));
  }
  return "";
}

}  // namespace

const CallRule* findCallRule(std::uint32_t viewId, std::uint32_t firstCopyId, std::string_view name) {
  const std::uint32_t kind = viewId >= firstCopyId ? ANY_NETWORKED_COPY : viewId;
  for (const CallRule& rule : RULES)
    if (rule.viewId == kind && rule.name == name) return &rule;
  return nullptr;
}

CallSender senderOf(const CallRule& rule) { return rule.sender; }

std::string checkCallArgs(const CallRule& rule, const Args& args, double now) {
  if (static_cast<int>(args.size()) != rule.argCount)
    return "takes " + std::to_string(rule.argCount) + " argument" + (rule.argCount == 1 ? "" : "s") + ", got " +
           std::to_string(args.size());
  for (int k = 0; k < rule.argCount; ++k)
    if (std::string why = checkArg(rule.args[static_cast<std::size_t>(k)], args[static_cast<std::size_t>(k)], now);
        !why.empty())
      return "argument " + std::to_string(k + 1) + " " + why;
  return "";
}

}  // namespace net::protocol
