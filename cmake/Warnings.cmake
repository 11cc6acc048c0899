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
else()
  # Optimised builds check buffer sizes in the C library's string and memory calls where the
  # compiler knows them, as Debian builds its own packages.
  target_compile_definitions(putt_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

# Components register themselves from static initialisers, so the libraries that hold them
# are linked whole into every program (the linker would otherwise drop registrations nothing
# refers to). Call this on each executable; it applies wherever those libraries appear on the
# link line, also when they come in through another library.
function(putt_link_registrations target)
  foreach(library IN ITEMS putt_components putt_ui putt_game)
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${library} WHOLE_ARCHIVE)
  endforeach()
endfunction()
