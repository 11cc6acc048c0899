// The OpenGL API of the rendering layer (internal): libepoxy's loader for desktop OpenGL 3.3,
// Emscripten's WebGL 2 bindings (OpenGL ES 3.0) in the browser. The layer keeps to the calls
// both have; the few names only desktop GL spells are mapped here.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>

// ES clears depth with a float.
inline void glClearDepth(double depth) { glClearDepthf(static_cast<GLfloat>(depth)); }
#else
#include <epoxy/gl.h>
#endif
