#pragma once
#include <cstdint>

#include "engine/show.h"

// The resource browser: four media files of the open tab's folder as 64-pixel previews in the
// 2x2 window at the top right of the sequencer page (x 500..629, y 40..169).
namespace panel {

constexpr int BrowserEntries = 8;  // 0..3 are shown; 4 and 5 are what the window's bottom rows address

// Kinds of a listed entry: the asset kind a drop loads (1..5), 8 texture movie, 9 background
// movie, 11 the webcam, -1 a placeholder that cannot be dragged.
constexpr int32_t TextureMovieEntry = 8;
constexpr int32_t BackgroundMovieEntry = 9;
constexpr int32_t WebCamEntry = 11;
constexpr int32_t PlaceholderEntry = -1;

extern char BrowserNames[BrowserEntries][show::NameBytes];  // folder and file name; "" unusable
extern int32_t BrowserKinds[BrowserEntries];

// Lists the files `first`..`first` + 3 of the tab's folder (of bank `bank` on the picture and
// movie tabs), draws their previews into the panel and sets BrowserLimit.
void FillResourceBrowser(int first, int tab, int bank);

void ResetBrowser();

}  // namespace panel
