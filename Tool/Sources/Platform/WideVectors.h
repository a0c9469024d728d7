#pragma once

// Marks a function whose loops run over whole documents: on x86-64 it is compiled once more for
// AVX2, and the loader picks the copy this processor can run, so the compiler's vectorised loops
// take 32 bytes at a time where the baseline's take 16. Elsewhere the function stays as it is.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
#define NAVELLO_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define NAVELLO_WIDE_VECTORS
#endif
