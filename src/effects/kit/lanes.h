#pragma once

// The forms the kit's kernels are built in, and the one setting that picks among them. A kernel
// with more than one form reads Active each time it runs; every form gives the pixels of the
// portable per-pixel form, bit for bit.
namespace lanes {

enum class Form {
    Portable,  // what every x86-64 runs (or any other processor): the form the wider ones are held to
    Avx2,      // 256-bit registers
    Avx512,    // 512-bit registers with masks and 16-bit lanes (AVX-512 F, BW and VL); a kernel
               // without a build of its own for it runs its AVX2 one
};
constexpr Form Forms[] = {Form::Portable, Form::Avx2, Form::Avx512};

// The widest form this processor runs.
Form Widest();

// The form the kernels run: Widest from start-up on. Only Use and Reset change it.
extern Form Active;

// For tests and benchmarks: the kernels run `wanted`, held to the widest form the processor runs.
// Returns the form set.
Form Use(Form wanted);

// Back to Widest.
void Reset();

// "Portable", "Avx2" or "Avx512".
const char* Name(Form form);

}  // namespace lanes

// The target attribute of each wide form's builds: exactly the features Widest asks the processor
// for, so no build runs where its instructions are missing. [[LANES_AVX2]] void Kernel();
#define LANES_AVX2 gnu::target("avx2")
#define LANES_AVX512 gnu::target("avx512f,avx512bw,avx512vl")
