// The table of the game's remote calls; see call_rules.h.
#include "net/protocol/call_rules.h"

#include <array>
#include <cmath>

namespace net::protocol {

namespace {

// Expands the list of call types into one constant array of rules, finds the rule for a name sent
// through a view, and checks a call's arguments against it. A caller looks the rule up first, then
// passes it to the argument check, which stops at the first argument that fails. Failures travel
// as text that names the argument, and an empty string means the rule is kept. The array never
// changes, so a returned rule pointer stays valid for the whole run.
template <typename... Calls>
constexpr std::array<CallRule, sizeof...(Calls)> rulesOf(CallList<Calls...>) {
  return {ruleOf<Calls>()...};
}

constexpr auto RULES = rulesOf(GameCalls{});

// A name may recur through different views, as StartCountdown does through views 1 and 2. The
// lookup returns the first match, so a repeated pair of view and name would leave the later rule
// unreachable.
constexpr bool eachCallDeclaredOnce() {
  for (std::size_t i = 0; i < RULES.size(); ++i)
    for (std::size_t j = i + 1; j < RULES.size(); ++j)
      if (RULES[i].viewId == RULES[j].viewId && RULES[i].name == RULES[j].name) return false;
  return true;
}
static_assert(eachCallDeclaredOnce(), "two declarations of one call through one view");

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
  // StartTime has no value kind of its own, so it falls to the last branch and must arrive as a
  // double.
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
  // NaN compares false with both bounds and would pass the range test below.
  if (!std::isfinite(v)) return "is not a finite number";
  // A start time's bounds are distances from now: with 10 and 12 at now = 100, times from 90 to
  // 112 pass, ends included.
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
  // Copies share the rules declared for view 0: if firstCopyId is 1000, view 1234 is looked up as
  // 0 while view 2 stays 2.
  const std::uint32_t kind = viewId >= firstCopyId ? ANY_NETWORKED_COPY : viewId;
  for (const CallRule& rule : RULES)
    if (rule.viewId == kind && rule.name == name) return &rule;
  return nullptr;
}

CallSender senderOf(const CallRule& rule) { return rule.sender; }

std::string checkCallArgs(const CallRule& rule, const Args& args, double now) {
  // Comparing the counts first keeps the indexing of args below in bounds.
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
