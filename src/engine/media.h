#pragma once

// Media folders: scans a folder of pictures or movies into banks by file-name prefix.
// Categories: 0 textures ("Images\"), 1 backgrounds, 2 texture movies, 3 background movies.
void ScanMediaBanks(const char* folder, int category);
