#include "program/startup.h"

#include <cstring>
#include <string>

#include "effects/kit.h"
#include "effects/kit/colortables.h"
#include "effects/kit/remap.h"
#include "effects/kit/rendertables.h"
#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "engine/settings.h"
#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/soundanalysis.h"
#include "panel/panel.h"
#include "platform/files/files.h"
#include "platform/quit/quit.h"

const char* const UnsavedShowText =
    "Ending without saving Data\\PREF.BIN: the program did not finish its exit within 10 s of the further quit "
    "signal; the edits since its last save are lost\n";
const char* const ShowBeingPutInPlaceText =
    "Ending while Data\\PREF.BIN is saved: the program did not finish its exit within 10 s of the further quit "
    "signal, and the file system had not answered the rename that puts the saved show at its name; "
    "Data\\PREF.BIN holds either its old or its new contents\n";
static_assert(platform::quit::ExitBoundSeconds == 10, "the texts say how long the bound is");

namespace {

// The working show's path while the exit steps write it.
std::string ExitShowPath;

// The exit's save of the working show, at its rename: from the moment the rename is asked for the
// show holds its old or its new contents, whichever the file system makes of it, and once it has
// returned the new one, so a bound that ends the program loses nothing even should the rest of the
// save (closing the file) hang; a rename that failed left the old one. Where the bound has already
// taken its text (the edits are lost), the rename is not made, so that text stays true.
bool WatchExitRename(const char* path, platform::files::RenameStep step) {
    if (ExitShowPath != path) return true;
    switch (step) {
        case platform::files::RenameStep::Asking: return platform::quit::SayAtBound(ShowBeingPutInPlaceText);
        case platform::files::RenameStep::Done: platform::quit::SayAtBound(nullptr); break;
        case platform::files::RenameStep::Failed: platform::quit::SayAtBound(UnsavedShowText); break;
    }
    return true;
}

}  // namespace

void ShowLoadingScreen() {
    // Without the file the slot keeps what it held: black at start-up.
    LoadAsset(0, "Data\\loading.jpg", BackgroundAsset, false);
    std::memcpy(screen::PanelPixels, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);
    std::memcpy(screen::FramePixels, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);
}

bool StartEngine() {
    screen::SetFont(4, 14, 12, "Arial");
    screen::SetTextColors(0, 0, 0, -1, -1, -1);
    screen::SetFont(4, 8, 8, "Arial");
    for (int stage = 0; stage < 8; ++stage) {
        StartupStage(stage);
        screen::PresentScreen();
    }
    return true;
}

void StartupStage(int stage) {
    playback::SlideChanged = 0;
    switch (stage) {
        case 1: {
            // The order matters: text lines are reset before the settings and the working show
            // are read, and every slide is emptied first, so a short working show leaves the rest
            // empty.
            std::memset(playback::SlideBookmarks, 0, sizeof playback::SlideBookmarks);
            for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
            ResetAllTextPages();
            ReadSettings();
            for (int s = 0; s < show::SlideCount; ++s) show::SlideEffect[s] = show::EmptySlide;
            ReadPattern("Data\\PREF.BIN");
            screen::EnumerateFonts();
            // The running hooks are slide 0's as loaded; its select hook runs on the first frame.
            const int id = catalogue::EffectIdOfNumber(show::SlideEffect[0]);
            if (id == -1) {
                catalogue::RenderHook = BlankEffect;
                catalogue::InitHook = NoOp;
                catalogue::LeaveHook = NoOp;
            } else {
                catalogue::RenderHook = catalogue::EffectRenderTable[id];
                catalogue::InitHook = catalogue::EffectInitTable[id];
                catalogue::LeaveHook = catalogue::EffectLeaveTable[id];
            }
            catalogue::EffectIdMax = catalogue::CountEffectIds();
            MovieSystemInit();
            BuildWaveMap(6);
            break;
        }
        case 2:
            LoadAsset(15, "Data\\Texture.jpg", TextureAsset, false);
            LoadAsset(3, "Data\\Background.jpg", BackgroundAsset, false);
            analysis::CreateSoundTap();
            analysis::EnableFftUnit();
            break;
        case 3:
            tables::BuildColorTables();
            InitLensFlare();
            break;
        case 4: tables::BuildRowOffsets(); break;
        case 5: tables::BuildDivRows(0, 319, 255); break;
        case 6: tables::BuildDivRows(320, 639, 255); break;
        default: break;
    }
}

void SaveWorkingShowAtExit() {
    if (catalogue::LeaveHook) {
        CloseSlideMovies();
        catalogue::LeaveHook();
    }
    ExitShowPath = platform::files::Resolve("Data\\PREF.BIN");
    platform::files::SetRenameWatch(WatchExitRename);
    WritePattern("Data\\PREF.BIN");
    platform::files::SetRenameWatch(nullptr);
    // Written, or its failure reported: a bound that ends the program from here on loses nothing.
    platform::quit::SayAtBound(nullptr);
}

void ReleaseEngine() {
    analysis::FreeSoundTap();
    analysis::DisableFftUnit();
    MovieSystemExit();
    panel::DeleteParamboxControls();
}

void ShutdownEngine() {
    SaveWorkingShowAtExit();
    ReleaseEngine();
}
