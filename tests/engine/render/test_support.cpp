// Shared support for tests that open an offscreen device. The leak-checker handling of the
// system GL stack lives in the render library itself (gl_window.cpp, sanitizer builds only),
// so every binary that renders gets it; this target stays for the test binaries that link it.
namespace engine::test {
int renderTestSupportAnchor = 0;
}  // namespace engine::test
