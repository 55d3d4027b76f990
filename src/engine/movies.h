#pragma once

// The slide's movies and their soundtracks.
void MovieSystemInit();
void MovieSystemExit();
void ClearSoundtrackFlags();
void OpenSlideMovies();
void UpdateSlideMovies();
void CloseSlideMovies();
