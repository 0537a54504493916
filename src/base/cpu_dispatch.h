#pragma once

// Hot loops are compiled twice, for AVX2 and for plain x86-64, and the loader picks one through an ifunc
// resolver. ThreadSanitizer's runtime is not up yet when those resolvers run, so its builds keep the plain form.
#if defined(__SANITIZE_THREAD__)
#define LW_CPU_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LW_CPU_CLONES
#endif
#endif
#ifndef LW_CPU_CLONES
#define LW_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#endif
