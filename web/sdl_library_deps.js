// The runtime helpers of Emscripten that SDL's browser code calls. SDL built by its own CMake
// (not as one of Emscripten's ports) does not declare them, so the link keeps them through
// this entry, which the program is linked with (-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE).
mergeInto(LibraryManager.library, {
  putt_sdl_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  putt_sdl_library_deps: function () {},
});
