#pragma once

// The stage folder's demo movies: short loops painted here and written as Motion JPEG AVI files,
// two backgrounds (one with a soundtrack) and two textures.
namespace stagegen {

bool WriteDemoMovies();

}  // namespace stagegen
