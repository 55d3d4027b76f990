#pragma once

// Whether the processor runs AVX2 code: the kernels built twice pick their wider copy by it once,
// at start-up. Both copies give the same pixels.
inline bool ProcessorHasAvx2() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Whether the processor runs AVX-512 code on 32-bit and 16-bit lanes, in 512-bit registers and
// in the narrower ones.
inline bool ProcessorHasAvx512() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

