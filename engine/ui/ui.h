// The UI layer's public header: include this one.
//
//   layout.h     Canvas (screen scaling), UIRect (anchors, pivot, size), widget rectangles
//   widgets.h    Text, Image, Button, Toggle, InputField, PointerClickHandler
//   ui_calls.h   UiEvent listeners and scene-set calls (PUTT_UI_METHOD)
//   legacy.h     LegacyText, LegacyTexture: pixel-placed screen text and texture
//   animator.h   Animator: parameters and the "SlideOut" panel slide on unscaled time
//   ui_system.h  UISystem: drawing, pointer / touch / scripted clicks, typing
#pragma once

#include "engine/ui/animator.h"
#include "engine/ui/display_order.h"
#include "engine/ui/shown_text.h"
#include "engine/ui/layout.h"
#include "engine/ui/legacy.h"
#include "engine/ui/ui_calls.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
