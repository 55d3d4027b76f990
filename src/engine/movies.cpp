#include "engine/movies.h"

// No movie plays yet.
void MovieSystemInit() {}
void MovieSystemExit() {}
void ClearSoundtrackFlags() {}
void OpenSlideMovies() {}
void UpdateSlideMovies() {}
void CloseSlideMovies() {}
