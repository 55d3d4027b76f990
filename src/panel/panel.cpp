// The two panel pages as the main loop sees them: opening a page with its skins and the skin
// file, drawing and leaving the open page, and the working show written at every departure.
#include "panel/panel.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/showfiles.h"
#include "panel/browser.h"
#include "panel/commands.h"
#include "panel/meters.h"
#include "panel/pagestate.h"
#include "panel/sequencerdraw.h"
#include "panel/status.h"
#include "panel/texttab.h"
#include "platform/files/files.h"

namespace panel {

int32_t BrowserFirst = 0;
int32_t BrowserLimit = 2;
char SkinPaths[2][SkinPathBytes] = {};
uint8_t ParamboxSetUp = 0;
void (*InputLevelHook)(int level) = nullptr;

namespace {

constexpr const char* WorkingShow = "Data\\PREF.BIN";

// The skin file holds one item a line. A line longer than the buffer keeps its start, and the
// rest is skipped so it cannot spill into the next item; `whole` tells whether all of it fitted.
// False at the end of the file.
constexpr size_t SkinLineBytes = 1024;
bool ReadLine(FILE* file, char* line, bool* whole) {
    size_t length = 0;
    *whole = true;
    int c = std::fgetc(file);
    if (c == EOF) {
        line[0] = 0;
        return false;
    }
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (length + 1 < SkinLineBytes) line[length++] = char(c);
        else *whole = false;
    }
    line[length] = 0;
    return true;
}

// A path line: its first word; anything after it on the line is ignored. An empty line, or a word
// too long for the path (or cut off with its line), counts as missing.
void ReadPath(const char* line, bool whole, char* path) {
    const char* at = line;
    while (*at && std::isspace(static_cast<unsigned char>(*at))) ++at;
    size_t length = 0;
    while (at[length] && !std::isspace(static_cast<unsigned char>(at[length]))) ++length;
    const bool cut = !whole && at[length] == 0;
    if (length == 0 || length >= SkinPathBytes || cut) {
        path[0] = 0;
        return;
    }
    std::memcpy(path, at, length);
    path[length] = 0;
}

// A colour line, "R,G,B" as a formatted read takes it: blanks may come before each number but not
// before a comma; each component that reads replaces the colour's one, up to the first that does
// not, and whatever follows the third is ignored. A number running into the end of a cut line is
// not trusted.
void ReadColor(const char* line, bool whole, SkinColor* color) {
    int32_t* parts[3] = {&color->r, &color->g, &color->b};
    const char* at = line;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (*at != ',') return;
            ++at;
        }
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        if (end == at || (!whole && *end == 0)) return;
        *parts[k] = int32_t(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
        at = end;
    }
}

}  // namespace

void ReadSkinFile() {
    SkinPaths[0][0] = SkinPaths[1][0] = 0;
    FILE* file = platform::files::Open(SkinFile, "r");
    if (!file) return;
    // Lines 1 and 2 the normal and lit skin paths, lines 3 to 6 the colours; a missing line leaves
    // its path empty or its colour as it was.
    char line[SkinLineBytes];
    bool whole = true;
    for (char* path : {SkinPaths[0], SkinPaths[1]})
        if (ReadLine(file, line, &whole)) ReadPath(line, whole, path);
    for (SkinColor* color : {&TextColorA, &BackColorA, &TextColorB, &BackColorB}) {
        if (!ReadLine(file, line, &whole)) break;
        ReadColor(line, whole, color);
    }
    std::fclose(file);
}

// A skin picture into SkinLoadImage; a missing or wrong-sized picture leaves the one there.
static void LoadSkin(const char* path) { LoadAsset(-1, path, BackgroundAsset, false); }

void EnterSequencerPage() {
    std::memcpy(banks::PanelBaseImage, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
    std::memcpy(banks::PanelCleanImage, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
    playback::SkipEmptySlides = 0;
    ui::PanelRefresh = 1;
}

void EnterParamboxPage() {
    ReadPattern(WorkingShow);
    std::memcpy(banks::PanelBaseImage, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
    std::memcpy(banks::PanelCleanImage, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
    playback::SkipEmptySlides = 0;
    if (!ParamboxSetUp) {
        LoadAsset(2, "Data\\boutton3.jpg", KnobStripAsset, false);
        LoadAsset(1, "Data\\boutton2b.jpg", KnobStripAsset, false);
        LoadAsset(0, "Data\\boutton5b.jpg", KnobStripAsset, false);
        LoadAsset(0, "Data\\barre.jpg", FaderCapAsset, false);
    }
    ui::PanelRefresh = 1;
}

void OpenPanelPage(int page) {
    ReadSkinFile();
    ui::PanelPage = page;
    if (page == 1) {
        LoadSkin(SkinPaths[1]);
        std::memcpy(banks::PanelLitImage, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
        LoadSkin(SkinPaths[0]);
        EnterSequencerPage();
    } else if (page == 2) {
        LoadSkin("Data\\parametres2.jpg");
        std::memcpy(banks::PanelLitImage, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
        LoadSkin("Data\\parametres.jpg");
        EnterParamboxPage();
    }
    std::memcpy(screen::PanelPixels, banks::SkinLoadImage, sizeof banks::SkinLoadImage);
    if (page == 2 && !ParamboxSetUp) {
        CreateParamboxControls();
        ParamboxSetUp = 1;
    }
}

void ClosePanelPage() {
    // A control held while the page is left lets the pointer go, or it would stay hidden.
    ReleaseParamboxPointer();
    if (PanelPixelsSaved) screen::PanelPixels = PanelPixelsSaved;
    std::memset(screen::PanelPixels, 0, screen::PixelCount * sizeof(uint16_t));
    playback::SkipEmptySlides = 1;
    LastBrowserFirst = -1;
    WritePattern(WorkingShow);
}

void LeavePanelPage() {
    if (GetPanelPage() == 1 || GetPanelPage() == 2) ClosePanelPage();
}

int GetPanelPage() { return ui::PanelPage; }

void DrawPanelPage() {
    if (GetPanelPage() == 1) DrawSequencerPanel();
    if (GetPanelPage() == 2) DrawParambox();
}

void Reset() {
    BrowserFirst = 0;
    BrowserLimit = 2;
    SkinPaths[0][0] = SkinPaths[1][0] = 0;
    ParamboxSetUp = 0;
    InputLevelHook = nullptr;
    ResetPageState();
    ResetSequencerDraw();
    ResetBrowser();
    commands::Reset();
    texttab::Reset();
    ResetParambox();
    ResetMeters();
    ResetStatus();
}

}  // namespace panel
