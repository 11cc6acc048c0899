// The page's field for typing on a phone; see browser_text_entry.h.
#include "engine/input/browser_text_entry.h"

#include "engine/input/input.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <array>

// The field keeps a placeholder of two spaces: a keyboard's Backspace shortens it, typed text
// lengthens it, and after each change it is set back. Typed text, Backspace (character 8) and
// Return (character 13) wait in Module.puttTypedText until the next frame takes them. (The
// script is a C string: it spells no backslash escapes and no empty quotes.)
EM_JS(void, putt_text_entry_set_active, (int active), {
  var PLACEHOLDER = "  ";
  var BACKSPACE = String.fromCharCode(8);
  var RETURN = String.fromCharCode(13);
  var field = document.getElementById('putt-text-entry');
  if (!field) {
    field = document.createElement('input');
    field.id = 'putt-text-entry';
    field.type = 'text';
    field.autocomplete = 'off';
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('aria-hidden', 'true');
    // Invisible, but a real, focusable field; 16px keeps phones from zooming into it.
    field.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
                          'font-size:16px;border:0;padding:0;pointer-events:none';
    field.value = PLACEHOLDER;
    Module.puttTypedText = "";
    field.addEventListener('input', function () {
      var value = field.value;
      if (value.length < PLACEHOLDER.length) {
        for (var i = value.length; i < PLACEHOLDER.length; i++) Module.puttTypedText += BACKSPACE;
      } else {
        var typed = value.substring(PLACEHOLDER.length);
        for (var j = 0; j < typed.length; j++) {
          if (typed.charCodeAt(j) >= 32) Module.puttTypedText += typed.charAt(j);
        }
      }
      field.value = PLACEHOLDER;
    });
    field.addEventListener('keydown', function (event) {
      if (event.key === 'Enter') {
        Module.puttTypedText += RETURN;
        event.preventDefault();
      }
    });
    document.body.appendChild(field);
  }
  if (active) {
    field.value = PLACEHOLDER;
    field.focus({ preventScroll: true });
  } else {
    field.blur();
  }
});

// Copies up to `capacity` - 1 bytes of the waiting text as UTF-8 into `out`; returns the
// number of bytes (the rest waits for the next call).
EM_JS(int, putt_text_entry_take, (char* out, int capacity), {
  var text = Module.puttTypedText || "";
  if (!text) return 0;
  var taken = text;
  while (lengthBytesUTF8(taken) + 1 > capacity) taken = taken.substring(0, taken.length - 1);
  Module.puttTypedText = text.substring(taken.length);
  stringToUTF8(taken, out, capacity);
  return lengthBytesUTF8(taken);
});
#endif

namespace engine::browser_text_entry {

void setActive(bool active) {
#ifdef __EMSCRIPTEN__
  putt_text_entry_set_active(active ? 1 : 0);
#else
  (void)active;
#endif
}

void deliver(Input& input) {
#ifdef __EMSCRIPTEN__
  std::array<char, 256> buffer{};
  const int bytes = putt_text_entry_take(buffer.data(), static_cast<int>(buffer.size()));
  std::string text;
  auto flushText = [&] {
    if (!text.empty()) input.textEntered(text);
    text.clear();
  };
  for (int i = 0; i < bytes; ++i) {
    const char c = buffer[static_cast<std::size_t>(i)];
    if (c == '\b' || c == '\r') {
      flushText();
      const Key key = c == '\b' ? Key::Backspace : Key::Return;
      input.keyDown(key);
      input.keyUp(key);
    } else {
      text += c;
    }
  }
  flushText();
#else
  (void)input;
#endif
}

}  // namespace engine::browser_text_entry
