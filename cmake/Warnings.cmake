# Compiler warnings and sanitizers shared by every target of the project.
add_library(putt_options INTERFACE)
target_compile_options(putt_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

if(PUTT_SANITIZE)
  target_compile_options(putt_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(putt_options INTERFACE -fsanitize=address,undefined)
endif()
