// Typing on a phone's browser. A page gets no on-screen keyboard until one of its own text
// fields has the focus, and the keys of that keyboard reach the page as text in the field, not
// as key events SDL turns into text. So while the game wants text on a handheld platform, a
// field of the page's own, invisible, holds the focus; what is typed into it comes back here
// as text, Backspace and Return. Desktop browsers type through SDL like the desktop game.
// Outside the browser none of this exists and the calls do nothing.
#pragma once

#include <string>

namespace engine {

class Input;

namespace browser_text_entry {

// Shows (focuses) or hides (blurs) the page's field.
void setActive(bool active);
// Hands what was typed since the last call to `input`.
void deliver(Input& input);

}  // namespace browser_text_entry
}  // namespace engine
