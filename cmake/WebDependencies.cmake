# Third-party libraries of the browser build. Debian ships SDL2, Bullet, Dear ImGui and SQLite
# built for Linux only, so the web build compiles them from their Debian source packages,
# which scripts/web-sources unpacks into build/web-sources. Each is built once into this build
# tree (only the library targets the game links) and then reused. The header-only libraries
# (glm, nlohmann-json, CLI11, stb) are the installed Debian headers, reached through a folder of
# links so that /usr/include itself never comes before Emscripten's own system headers.
#
# The targets carry the names cmake/Dependencies.cmake gives the desktop's, so the subsystems'
# CMakeLists.txt read the same for both builds.
include(ExternalProject)

# The libraries with component registrations are linked whole (cmake/Warnings.cmake); CMake
# knows no such feature for Emscripten's linker, which takes the same flags as GNU ld.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

set(PUTT_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-sources/src" CACHE PATH
    "Unpacked Debian source packages of the web build's libraries (scripts/web-sources)")
set(web_packages libsdl2 bullet imgui sqlite3)
set(web_sources_missing OFF)
foreach(package IN LISTS web_packages)
  if(NOT EXISTS "${PUTT_WEB_SOURCES}/${package}")
    set(web_sources_missing ON)
  endif()
endforeach()
# scripts/setup fetches them; a tree set up before the web build existed fetches them now.
if(web_sources_missing AND PUTT_WEB_SOURCES STREQUAL "${CMAKE_SOURCE_DIR}/build/web-sources/src")
  execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-sources" RESULT_VARIABLE fetched)
endif()
foreach(package IN LISTS web_packages)
  if(NOT EXISTS "${PUTT_WEB_SOURCES}/${package}")
    message(FATAL_ERROR "The web build needs the ${package} sources in ${PUTT_WEB_SOURCES}/${package}: run scripts/setup")
  endif()
endforeach()

# The music loops are encoded by the desktop build's tool (engine/audio/CMakeLists.txt): the
# release build's, when it is there.
if(NOT PUTT_PREBUILT_CLIP_TOOL)
  find_program(release_clip_tool putt-prebuild-clips NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    PATHS "${CMAKE_SOURCE_DIR}/build/release/game/assets" "${CMAKE_SOURCE_DIR}/build/release/engine/audio")
  if(release_clip_tool)
    set(PUTT_PREBUILT_CLIP_TOOL "${release_clip_tool}" CACHE FILEPATH "a native putt-prebuild-clips for a cross build" FORCE)
  endif()
endif()

set(web_deps "${CMAKE_BINARY_DIR}/web-deps")
set(web_include "${web_deps}/include")
file(MAKE_DIRECTORY "${web_include}")

# Standard headers and names Emscripten's C++ library lacks (cmake/web/include says what each is).
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web/include")
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web/include/putt_std_compat.h>")

# The game reports bad content and input by exceptions: they are caught in the browser too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The desktop's compiler (GCC) keeps the project's warnings clean; the browser's (Clang 14)
# adds a few kinds of its own that say nothing about this code: float arguments to double
# parameters, fields only the desktop's paths use, the library's coroutine shim above.
target_compile_options(putt_options INTERFACE
  -Wno-double-promotion -Wno-unused-private-field -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)

# Header-only libraries.
foreach(dir IN ITEMS glm nlohmann CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${web_include}/${dir}" SYMBOLIC)
endforeach()
add_library(putt_web_headers INTERFACE)
target_include_directories(putt_web_headers SYSTEM INTERFACE "${web_include}")
add_library(glm::glm ALIAS putt_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS putt_web_headers)
add_library(CLI11::CLI11 ALIAS putt_web_headers)

# stb: Debian's libstb holds the implementations; here they are compiled from its headers.
add_library(putt_web_stb STATIC "${CMAKE_SOURCE_DIR}/cmake/web/stb_implementations.c")
target_include_directories(putt_web_stb SYSTEM PUBLIC "${web_include}" "${web_include}/stb")
target_compile_options(putt_web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS putt_web_stb)

# The GL functions are Emscripten's WebGL 2 bindings: nothing to load.
add_library(putt_web_gl INTERFACE)
target_link_options(putt_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(PkgConfig::EPOXY ALIAS putt_web_gl)

# The sub-builds use this same compiler and flags through Emscripten's toolchain file, and
# share the compiler cache when one is in use.
set(web_toolchain "${CMAKE_TOOLCHAIN_FILE}")
set(web_cmake_args
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE=${web_toolchain}
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
if(CMAKE_C_COMPILER_LAUNCHER)
  list(APPEND web_cmake_args -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
endif()
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND web_cmake_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# SDL2: video (the canvas and its WebGL context), events, touch, game pads, audio, timers.
# Without threads; the drivers Emscripten has no use for are left out.
set(sdl_prefix "${web_deps}/sdl2")
ExternalProject_Add(putt_web_sdl2_build
  SOURCE_DIR "${PUTT_WEB_SOURCES}/libsdl2"
  BINARY_DIR "${web_deps}/sdl2-build"
  INSTALL_DIR "${sdl_prefix}"
  CMAKE_ARGS ${web_cmake_args}
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
    -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF
    -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_HIDAPI=OFF
    -DSDL_CCACHE=OFF
  BUILD_BYPRODUCTS "${sdl_prefix}/lib/libSDL2.a"
  UPDATE_COMMAND "" PATCH_COMMAND ""
  USES_TERMINAL_BUILD OFF)
file(MAKE_DIRECTORY "${sdl_prefix}/include/SDL2")
add_library(putt_web_sdl2 STATIC IMPORTED GLOBAL)
set_target_properties(putt_web_sdl2 PROPERTIES IMPORTED_LOCATION "${sdl_prefix}/lib/libSDL2.a")
target_include_directories(putt_web_sdl2 SYSTEM INTERFACE "${sdl_prefix}/include" "${sdl_prefix}/include/SDL2")
add_dependencies(putt_web_sdl2 putt_web_sdl2_build)
add_library(PkgConfig::SDL2 ALIAS putt_web_sdl2)

# Bullet: the three libraries the physics layer links, single precision as Debian builds it.
set(bullet_build "${web_deps}/bullet-build")
set(bullet_libraries BulletDynamics BulletCollision LinearMath)
set(bullet_files "")
foreach(library IN LISTS bullet_libraries)
  list(APPEND bullet_files "${bullet_build}/src/${library}/lib${library}.a")
endforeach()
ExternalProject_Add(putt_web_bullet_build
  SOURCE_DIR "${PUTT_WEB_SOURCES}/bullet"
  BINARY_DIR "${bullet_build}"
  CMAKE_ARGS ${web_cmake_args}
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${bullet_libraries}
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${bullet_files}
  UPDATE_COMMAND "" PATCH_COMMAND ""
  USES_TERMINAL_BUILD OFF)
add_library(putt_web_bullet INTERFACE)
target_include_directories(putt_web_bullet SYSTEM INTERFACE "${PUTT_WEB_SOURCES}/bullet/src")
target_link_libraries(putt_web_bullet INTERFACE ${bullet_files})
add_dependencies(putt_web_bullet putt_web_bullet_build)
add_library(PkgConfig::BULLET ALIAS putt_web_bullet)

# Dear ImGui: its four core files, as Debian's library holds them.
set(imgui_dir "${PUTT_WEB_SOURCES}/imgui")
add_library(putt_web_imgui STATIC
  "${imgui_dir}/imgui.cpp" "${imgui_dir}/imgui_draw.cpp" "${imgui_dir}/imgui_tables.cpp" "${imgui_dir}/imgui_widgets.cpp")
target_include_directories(putt_web_imgui SYSTEM PUBLIC "${imgui_dir}")
# 32-bit characters, as on the desktop (cmake/ImGui.cmake): names hold emoji beyond U+FFFF.
target_compile_definitions(putt_web_imgui PUBLIC IMGUI_USE_WCHAR32)
target_compile_options(putt_web_imgui PRIVATE -w)
target_link_libraries(putt_web_imgui PUBLIC putt_web_stb)
add_library(PkgConfig::IMGUI ALIAS putt_web_imgui)

# SQLite: the single-file amalgamation is generated from the source tree by its own build
# (host compiler and tclsh, as Debian's build does), then compiled for the browser. One
# thread, no extensions, and the classic rollback journal: the file the browser's storage
# keeps is then whole after every commit.
set(sqlite_gen "${web_deps}/sqlite-amalgamation")
add_custom_command(OUTPUT "${sqlite_gen}/sqlite3.c" "${sqlite_gen}/sqlite3.h"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${sqlite_gen}"
  COMMAND ${CMAKE_COMMAND} -E chdir "${sqlite_gen}" env -u CFLAGS -u LDFLAGS CC=cc
          "${PUTT_WEB_SOURCES}/sqlite3/configure" --disable-tcl --disable-readline --disable-threadsafe -q > /dev/null
  COMMAND ${CMAKE_COMMAND} -E chdir "${sqlite_gen}" make -s sqlite3.c > /dev/null
  COMMENT "Generating the SQLite amalgamation for the web build"
  VERBATIM)
add_library(putt_web_sqlite STATIC "${sqlite_gen}/sqlite3.c")
target_include_directories(putt_web_sqlite SYSTEM PUBLIC "${sqlite_gen}")
target_compile_definitions(putt_web_sqlite PRIVATE
  SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_WAL SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_OMIT_DEPRECATED SQLITE_DQS=0)
target_compile_options(putt_web_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS putt_web_sqlite)

# The room server's libraries. The browser build leaves the server out (net/CMakeLists.txt),
# and its client speaks WebSocket through the page: these names resolve to nothing.
add_library(putt_web_no_library INTERFACE)
add_library(PkgConfig::ENET ALIAS putt_web_no_library)
add_library(PkgConfig::HIREDIS ALIAS putt_web_no_library)
add_library(OpenSSL::SSL ALIAS putt_web_no_library)

find_package(Threads REQUIRED)
