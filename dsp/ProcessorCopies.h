#pragma once

// ORVALUNE_COPIES_FOR ("avx2", ...) before a function compiles it once more for each named
// instruction set besides the portable baseline; the copy the processor can run is chosen once,
// when the library loads.
//
// That choice runs before a sanitizer's runtime has started, and crashes in its
// instrumentation: sanitized builds keep the baseline copy only.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define ORVALUNE_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
  #define ORVALUNE_SANITIZED 1
 #endif
#endif

#ifdef ORVALUNE_SANITIZED
 #define ORVALUNE_COPIES_FOR(...)
#else
 #define ORVALUNE_COPIES_FOR(...) __attribute__ ((target_clones (__VA_ARGS__, "default")))
#endif
