# Dear ImGui for the desktop build, compiled from its Debian source package: Debian's
# libimgui-dev is built with 16-bit characters, and players' names hold emoji beyond U+FFFF.
# The source tree is the one scripts/web-sources unpacks for the browser build (one fetch for
# both); the browser build compiles the same files (cmake/WebDependencies.cmake).
set(PUTT_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-sources/src" CACHE PATH
    "Unpacked Debian source packages of the web build's libraries (scripts/web-sources)")
set(imgui_dir "${PUTT_WEB_SOURCES}/imgui")
if(NOT EXISTS "${imgui_dir}/imgui.cpp" AND PUTT_WEB_SOURCES STREQUAL "${CMAKE_SOURCE_DIR}/build/web-sources/src")
  execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-sources")
endif()
if(NOT EXISTS "${imgui_dir}/imgui.cpp")
  message(FATAL_ERROR "The build needs the Dear ImGui sources in ${imgui_dir}: run scripts/setup")
endif()
add_library(putt_imgui STATIC
  "${imgui_dir}/imgui.cpp" "${imgui_dir}/imgui_draw.cpp" "${imgui_dir}/imgui_tables.cpp" "${imgui_dir}/imgui_widgets.cpp")
target_include_directories(putt_imgui SYSTEM PUBLIC "${imgui_dir}")
target_compile_definitions(putt_imgui PUBLIC IMGUI_USE_WCHAR32)
set_target_properties(putt_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(putt_imgui PRIVATE -w)
# The stb headers (Debian's libstb) came with the packaged library's flags; the GUI's glyph
# loader and the image code use them.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(putt_imgui PUBLIC PkgConfig::STB)
add_library(PkgConfig::IMGUI ALIAS putt_imgui)
