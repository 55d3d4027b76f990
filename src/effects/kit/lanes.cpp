/*
 * Picks which build each kernel runs: Widest probes processor features, Active starts there, and
 * Use and Reset move it, never past Widest.
 */
#include "effects/kit/lanes.h"

namespace lanes {

Form Widest() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return Form::Portable;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return Form::Avx512;
    return Form::Avx2;
#else
    return Form::Portable;
#endif
}

Form Active = Widest();

Form Use(Form wanted) {
    const Form widest = Widest();
    // Forms are ordered narrowest first, so the lesser value wins: Use(Avx512) on an AVX2-only
    // processor sets Avx2.
    Active = wanted < widest ? wanted : widest;
    return Active;
}

void Reset() { Active = Widest(); }

const char* Name(Form form) {
    switch (form) {
        case Form::Avx2: return "Avx2";
        case Form::Avx512: return "Avx512";
        default: return "Portable";
    }
}

}  // namespace lanes
