#pragma once

// What the kit's kernels are written in where they work on vectors of lanes: the vector types and
// the lane helpers' declaration. Include it in source files only: it turns a warning off for the
// rest of the file.

#include <cstdint>

// A lane helper (LANE_HELPER) is always inlined into the kernel that calls it, so no vector it
// takes or gives is ever passed between functions built for different forms (see lanes.h), whose
// calling conventions for vectors differ. GCC warns of that difference (-Wpsabi) where such a
// helper is declared all the same, so the pragma below turns the warning off from here to the end
// of every file that includes this header: in those files every function that takes or gives a
// vector is a LANE_HELPER.
#pragma GCC diagnostic ignored "-Wpsabi"
#define LANE_HELPER inline __attribute__((always_inline))

// GCC vectors, named by what a lane holds and how many lanes there are. Operators work lane by
// lane; a comparison gives each lane all ones where it holds, else 0.
namespace lanes::vectors {

// 16-bit lanes: pixels, or addresses in a 256x256 image.
typedef uint16_t Pixels4 __attribute__((vector_size(8)));
typedef uint16_t Pixels8 __attribute__((vector_size(16)));
typedef uint16_t Pixels16 __attribute__((vector_size(32)));
typedef uint16_t Pixels32 __attribute__((vector_size(64)));

// Signed 16-bit lanes: rows, or picks from a window of pixels.
typedef int16_t Shorts8 __attribute__((vector_size(16)));
typedef int16_t Shorts16 __attribute__((vector_size(32)));
typedef int16_t Shorts32 __attribute__((vector_size(64)));

typedef uint32_t Words4 __attribute__((vector_size(16)));
typedef uint32_t Words8 __attribute__((vector_size(32)));
typedef uint32_t Words16 __attribute__((vector_size(64)));

typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef int32_t Ints16 __attribute__((vector_size(64)));

typedef uint64_t Longs2 __attribute__((vector_size(16)));
typedef uint64_t Longs4 __attribute__((vector_size(32)));

typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));

}  // namespace lanes::vectors
