// Reading a scripted input timeline: tokens, events and the checks that reject a bad line.
#include <charconv>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/input/input.h"

namespace engine {
namespace {

// Turns the text of an input timeline into a list of timed events, or into one error message
// naming the file and line. Each line is split into tokens, its time and event name are checked,
// the name is looked up in a table that fixes the argument count, and only then are the arguments
// converted. Two things carry over between lines: the time of the previous event, and the set of
// fingers still down. Loading from disk checks the file and hands its bytes to the same parser.
// Scene indices are compared with the number of scenes in a separate step after parsing.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits one line into tokens; '#' outside quotes ends the line. Returns false on an
// unterminated quote.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  // A blank or comment-only line succeeds with no tokens. Tokens need no space between them when a
  // quote starts one: ab"c d" gives ab and then c d.
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // A backslash escapes only a quote or another backslash. Before anything else it stays in
        // the text, so \n inside quotes remains two characters.
        if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          token.text += line[i++];
        } else {
          token.text += q;
        }
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
      tokens.push_back(std::move(token));
    } else {
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' && line[i] != '"') ++i;
      tokens.push_back({std::string(line.substr(start, i - start)), false});
    }
  }
  return true;
}

// Accepts the text only when the whole of it is one finite number: "1.5" passes, while "1.5s"
// fails because reading stops before the end. The finite check is needed because both readers
// accept words such as "inf" and "nan".
bool parseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
#ifdef __EMSCRIPTEN__
  // Emscripten's C++ library reads no floating point with from_chars; its strtod reads the
  // same decimal numbers (the browser build never leaves the "C" locale).
  if (text.empty() || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  // strtod reports a range error only through errno and never clears it, so an old value would
  // make a good number fail.
  errno = 0;
  char* stop = nullptr;
  out = std::strtod(text.c_str(), &stop);
  return errno == 0 && stop == end && std::isfinite(out);
#else
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
#endif
}

bool parseFloat(const std::string& text, float& out) {
  double value = 0.0;
  // The limit of 1e9 in either direction keeps the narrowing to float far from overflow. On
  // failure out is left as it was.
  if (!parseDouble(text, value) || std::fabs(value) > 1e9) return false;
  out = static_cast<float>(value);
  return true;
}

// Reads a whole decimal number that fills the text: "3.5" stops at the point and fails, "-1" is
// read and then fails the sign check. In that last case out has already been written, so callers
// must not use it after a false return.
bool parseFingerId(const std::string& text, std::int64_t& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= 0;
}

// One row of the event table. The argument count is compared before parseArguments runs, and usage
// appears only in the message for a wrong count.
struct EventSyntax {
  std::string_view name;
  ScriptEvent::Kind kind;
  std::size_t arguments;
  std::string_view usage;
};

// Each name must be unique, and each count must cover the highest index parseArguments reads for
// that kind, since it does no bounds check of its own. A new row also needs a case in that switch.
constexpr EventSyntax EVENTS[] = {
    {"key_down", ScriptEvent::Kind::KeyDown, 1, "KEY"},
    {"key_up", ScriptEvent::Kind::KeyUp, 1, "KEY"},
    {"pointer_down", ScriptEvent::Kind::PointerDown, 1, "left|right|middle"},
    {"pointer_up", ScriptEvent::Kind::PointerUp, 1, "left|right|middle"},
    {"pointer_move", ScriptEvent::Kind::PointerMove, 2, "DX DY"},
    {"pointer_to", ScriptEvent::Kind::PointerTo, 2, "X Y"},
    {"touch_begin", ScriptEvent::Kind::TouchBegin, 3, "ID X Y"},
    {"touch_move", ScriptEvent::Kind::TouchMove, 3, "ID X Y"},
    {"touch_end", ScriptEvent::Kind::TouchEnd, 1, "ID"},
    {"button_down", ScriptEvent::Kind::ButtonDown, 1, "NAME"},
    {"button_up", ScriptEvent::Kind::ButtonUp, 1, "NAME"},
    {"click", ScriptEvent::Kind::Click, 1, "\"NAME\""},
    {"type", ScriptEvent::Kind::Type, 2, "\"NAME\" \"TEXT\""},
    {"pad_down", ScriptEvent::Kind::PadDown, 1, "PAD_BUTTON"},
    {"pad_up", ScriptEvent::Kind::PadUp, 1, "PAD_BUTTON"},
    {"pad_axis", ScriptEvent::Kind::PadAxisMove, 2, "AXIS VALUE"},
    {"text", ScriptEvent::Kind::Text, 1, "\"TEXT\""},
};

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Parses the arguments of one event (the count is already checked). `down` holds the fingers
// the script has begun and not yet ended.
bool parseArguments(const EventSyntax& syntax, const std::vector<Token>& args, ScriptEvent& event,
                    std::set<std::int64_t>& down, std::string& error) {
  // Both lambdas fill in the error themselves, so a case can chain them with && or || and stop at
  // the first bad argument.
  auto number = [&](std::size_t i, float& out) {
    if (parseFloat(args[i].text, out)) return true;
    error = "bad number " + quote(args[i].text) + " in " + std::string(syntax.name);
    return false;
  };
  auto finger = [&](std::int64_t& out) {
    if (parseFingerId(args[0].text, out)) return true;
    error = "bad finger id " + quote(args[0].text) + " (expected a whole number, 0 or more)";
    return false;
  };
  using Kind = ScriptEvent::Kind;
  switch (syntax.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp: {
      const auto key = keyFromName(args[0].text);
      if (!key) {
        error = "unknown key " + quote(args[0].text);
        return false;
      }
      event.key = *key;
      return true;
    }
    case Kind::PointerDown:
    case Kind::PointerUp: {
      // The usage text and error name only left, right and middle, but primary and secondary are
      // accepted as synonyms.
      const std::string& b = args[0].text;
      if (b == "left" || b == "primary") {
        event.pointer = PointerButton::Primary;
      } else if (b == "right" || b == "secondary") {
        event.pointer = PointerButton::Secondary;
      } else if (b == "middle") {
        event.pointer = PointerButton::Middle;
      } else {
        error = "unknown pointer button " + quote(b) + " (expected left, right or middle)";
        return false;
      }
      return true;
    }
    case Kind::PointerMove:
    case Kind::PointerTo:
      return number(0, event.value.x) && number(1, event.value.y);
    case Kind::TouchBegin:
      if (!finger(event.touchId) || !number(1, event.value.x) || !number(2, event.value.y)) return false;
      // The finger is recorded only after all three arguments have parsed. A second touch_begin 1
      // without a touch_end 1 between them is rejected here, because insert finds the id already
      // present.
      if (!down.insert(event.touchId).second) {
        error = "touch " + std::to_string(event.touchId) + " is already down";
        return false;
      }
      return true;
    case Kind::TouchMove:
    case Kind::TouchEnd:
      if (!finger(event.touchId)) return false;
      // touch_end has a single argument, so the kind must be tested before positions 1 and 2 are
      // read.
      if (syntax.kind == Kind::TouchMove && (!number(1, event.value.x) || !number(2, event.value.y))) {
        return false;
      }
      if (down.count(event.touchId) == 0) {
        error = "touch " + std::to_string(event.touchId) + " was not begun";
        return false;
      }
      // Once erased, the same id can be begun again later in the script.
      if (syntax.kind == Kind::TouchEnd) down.erase(event.touchId);
      return true;
    case Kind::ButtonDown:
    case Kind::ButtonUp: {
      const auto button = namedButtonFromName(args[0].text);
      if (!button) {
        error = "unknown button " + quote(args[0].text) +
                " (expected SelectButton, PrevButton, NextButton or PauseGame)";
        return false;
      }
      event.button = *button;
      return true;
    }
    case Kind::PadDown:
    case Kind::PadUp: {
      const auto pad = padButtonFromName(args[0].text);
      if (!pad) {
        error = "unknown pad button " + quote(args[0].text) + " (expected A, B, X, Y, Start, DpadUp, ...)";
        return false;
      }
      event.pad = *pad;
      return true;
    }
    case Kind::PadAxisMove: {
      const auto axis = padAxisFromName(args[0].text);
      if (!axis) {
        error = "unknown pad axis " + quote(args[0].text) + " (expected LeftX, LeftY, RightX or RightY)";
        return false;
      }
      event.axis = *axis;
      if (!number(1, event.value.x)) return false;
      // The stick position travels in value.x alone, and both ends of the range, -1 and 1, are
      // accepted.
      if (event.value.x < -1.0f || event.value.x > 1.0f) {
        error = "pad axis value " + quote(args[1].text) + " is outside -1 to 1";
        return false;
      }
      return true;
    }
    case Kind::Text:
      event.text = args[0].text;
      return true;
    case Kind::Click:
    case Kind::Type:
      // Quoting is not checked for arguments, so a one-word widget name works without quotes. An
      // empty name is refused, but the text to type may be empty.
      if (args[0].text.empty()) {
        error = "empty widget name in " + std::string(syntax.name);
        return false;
      }
      event.target = args[0].text;
      if (syntax.kind == Kind::Type) event.text = args[1].text;
      return true;
  }
  // Reached only by a kind that has no case above, and then error stays unset.
  return false;
}

}  // namespace

// Stops at the first bad line. The result is built in a local script and moved to out only at the
// end, so a failed parse leaves out untouched.
bool InputScript::parse(std::string_view text, std::string_view fileName, InputScript& out,
                        std::string& error) {
  InputScript script;
  script.fileName = std::string(fileName);
  std::set<std::int64_t> fingersDown;
  double previousTime = 0.0;
  int lineNumber = 0;
  int section = 0;
  int sectionScene = -1;
  std::size_t pos = 0;
  // The comparison is <= so that the text after the last newline is handled too, even when empty.
  // With "a\n" the second pass starts at pos 2, sees an empty line, and sets pos to 3, which ends
  // the loop.
  while (pos <= text.size()) {
    const std::size_t eol = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto fail = [&](const std::string& what) {
      error = script.fileName + ":" + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    std::vector<Token> tokens;
    std::string what;
    if (!tokenize(line, tokens, what)) return fail(what);
    if (tokens.empty()) continue;

    // A section header has no time in front of it, so it must be recognised before the first token
    // is read as a number.
    if (!tokens[0].quoted && tokens[0].text == "after_scene") {
      int sceneIndex = -1;
      const std::string& number = tokens.size() == 2 ? tokens[1].text : std::string();
      const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), sceneIndex);
      // The token count is tested first, which keeps tokens[1] from being read when it does not
      // exist.
      if (tokens.size() != 2 || tokens[1].quoted || ec != std::errc() || ptr != number.data() + number.size() ||
          sceneIndex < 0) {
        return fail("after_scene takes one scene index (a whole number, 0 or more)");
      }
      // The section number rises with every header, so two waits for the same scene still form
      // separate sections. Events before the first header have section 0 and scene -1.
      ++section;
      sectionScene = sceneIndex;
      script.sceneWaits.push_back({sceneIndex, lineNumber});
      // Times restart in each section, so 0.5 may follow a header even if the last event before it
      // was at 9.0. The fingers down are not reset: a touch may begin in one section and end in a
      // later one.
      previousTime = 0.0;
      continue;
    }

    ScriptEvent event;
    event.line = lineNumber;
    event.section = section;
    event.afterScene = sectionScene;
    if (tokens[0].quoted || !parseDouble(tokens[0].text, event.time) || event.time < 0.0) {
      return fail("bad time " + quote(tokens[0].text) + " (expected seconds, 0 or more)");
    }
    // Equal times are allowed, so several events can share one moment and keep their order in the
    // file.
    if (event.time < previousTime) {
      return fail("time " + tokens[0].text + " is before the previous event's time");
    }
    if (tokens.size() < 2) return fail("missing event after the time");
    const EventSyntax* syntax = nullptr;
    for (const EventSyntax& s : EVENTS) {
      // A quoted name never matches, so "click" in quotes is reported as an unknown event.
      if (!tokens[1].quoted && tokens[1].text == s.name) syntax = &s;
    }
    if (syntax == nullptr) return fail("unknown event " + quote(tokens[1].text));
    const std::vector<Token> args(tokens.begin() + 2, tokens.end());
    if (args.size() != syntax->arguments) {
      return fail(std::string(syntax->name) + " takes " + std::to_string(syntax->arguments) +
                  (syntax->arguments == 1 ? " argument" : " arguments") + " (" +
                  std::string(syntax->usage) + "), got " + std::to_string(args.size()));
    }
    event.kind = syntax->kind;
    if (!parseArguments(*syntax, args, event, fingersDown, what)) return fail(what);
    previousTime = event.time;
    script.events.push_back(std::move(event));
  }
  out = std::move(script);
  return true;
}

bool InputScript::load(const std::string& path, InputScript& out, std::string& error) {
  std::error_code ec;
  // The file kind is checked before opening, so a directory or a device is refused without being
  // read.
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    error = path + ": cannot open the input script";
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    error = path + ": the input script is not a regular file";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_FILE_BYTES) {
    error = path + ": the input script is larger than " + std::to_string(MAX_FILE_BYTES >> 20) + " MiB";
    return false;
  }
  // Binary mode keeps the byte count equal to the size found above. Line-ending translation could
  // make it differ, and parse strips the '\r' itself.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot open the input script";
    return false;
  }
  // Read no more than the cap even if the file grows while it is read.
  std::string contents(static_cast<std::size_t>(size), '\0');
  file.read(contents.data(), static_cast<std::streamsize>(size));
  // A file that shrank after its size was taken gives fewer bytes and is rejected, so a cut-off
  // script is not parsed.
  if (file.bad() || static_cast<std::uintmax_t>(file.gcount()) != size) {
    error = path + ": cannot read the input script";
    return false;
  }
  return parse(contents, path, out, error);
}

// Needs a parsed script. With 3 scenes, after_scene 2 passes and after_scene 3 fails. Only the
// upper bound is tested because parse has already refused negative indices, and the first
// offending line in file order is the one reported.
bool InputScript::checkScenes(int sceneCount, std::string& error) const {
  for (const SceneWait& wait : sceneWaits) {
    if (wait.scene < sceneCount) continue;
    error = fileName + ":" + std::to_string(wait.line) + ": after_scene " + std::to_string(wait.scene) +
            " is not in the build list (scenes 0 to " + std::to_string(sceneCount - 1) + ")";
    return false;
  }
  return true;
}

}  // namespace engine
