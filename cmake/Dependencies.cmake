# Third-party libraries, all from Debian packages installed by scripts/setup (Dear ImGui from
# its Debian source package, see cmake/ImGui.cmake).
# Each is wrapped by exactly one subsystem; see engine/ and net/.
# The browser build compiles its own copies from Debian's sources instead.
if(EMSCRIPTEN)
  include(cmake/WebDependencies.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
# TLS to a "rediss://" lobby directory (net/server/directory_link.h).
find_package(OpenSSL 3 REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
include(cmake/ImGui.cmake)
# civetweb is the HTTP client of the tests that scrape the room server's /metrics. Debian's
# CMake package for it names a program the package does not ship, so the library is found
# directly.
find_path(CIVETWEB_INCLUDE_DIR civetweb.h REQUIRED)
find_library(CIVETWEB_LIBRARY civetweb REQUIRED)
add_library(putt_civetweb INTERFACE)
add_library(putt::civetweb ALIAS putt_civetweb)
target_include_directories(putt_civetweb SYSTEM INTERFACE ${CIVETWEB_INCLUDE_DIR})
target_link_libraries(putt_civetweb INTERFACE ${CIVETWEB_LIBRARY})

if(PUTT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PUTT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
