#pragma once

namespace brewlinger::testing
{
// The tests' time limits are set for an optimised build on a busy machine. Under a sanitizer
// every allocation and memory access is checked and each program start maps its shadow memory,
// which makes the same work several times slower (a refused input took the renderer 3.7 to
// 7 s under AddressSanitizer on a loaded machine, against 0.2 s plain). The limits grow with it
// and still catch what they are there for: a hang, or work that grows with a hostile input.
// GCC names the sanitizers with macros, clang with __has_feature.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define BREWLINGER_TESTS_ADDRESS_SANITIZED 1
 #endif
 #if __has_feature(thread_sanitizer)
  #define BREWLINGER_TESTS_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define BREWLINGER_TESTS_ADDRESS_SANITIZED 1
#endif
#if defined(__SANITIZE_THREAD__) || defined(BREWLINGER_TESTS_ADDRESS_SANITIZED)
 #define BREWLINGER_TESTS_SANITIZED 1
#endif

#if defined(BREWLINGER_TESTS_SANITIZED)
inline constexpr double timeLimitScale = 8.0;
#else
inline constexpr double timeLimitScale = 1.0;
#endif
} // namespace brewlinger::testing
