// C++20 library names that Emscripten's C++ library (LLVM 14's) does not have yet, given to
// every C++ file of the browser build. Each is the standard's definition, on the compiler's
// builtin, and is left out once the library has its own.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
