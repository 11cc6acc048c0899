/* The stb libraries' implementations for the browser build: Debian's libstb holds these for
   the desktop, the web build compiles them from the same installed headers. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_vorbis.h>
