// The two panel pages as the main loop sees them: opening a page with its skins and the skin
// file, drawing and leaving the open page, and the working show written at every departure.
#include "panel/panel.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
#include "platform/input/input.h"

namespace panel {

int32_t BrowserFirst = 0;
int32_t BrowserLimit = 2;
char SkinPaths[2][SkinPathBytes] = {};
uint8_t ParamboxSetUp = 0;
uint8_t WorkingShowUnsaved = 0;
void (*InputLevelHook)(int level) = nullptr;

namespace {

constexpr const char* WorkingShow = "Data\\PREF.BIN";

// The skin file is read as formatted reads take items from one stream: blanks, tabs and line
// breaks before an item and before each number are skipped, so blank lines and CRLF ends change
// nothing, and where one read stops the next one starts.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int SkipBlanks(FILE* file) {
    int c = std::fgetc(file);
    while (IsBlank(c)) c = std::fgetc(file);
    return c;
}

// A path: the next word. A word too long for the path is read on to its end, so none of it
// becomes the next item, and counts as missing, as does the end of the file.
void ReadPath(FILE* file, char* path) {
    path[0] = 0;
    int c = SkipBlanks(file);
    size_t length = 0;
    bool fits = true;
    for (; c != EOF && !IsBlank(c); c = std::fgetc(file)) {
        if (length + 1 < SkinPathBytes) path[length++] = char(c);
        else fits = false;
    }
    path[fits ? length : 0] = 0;
}

// One decimal number with an optional sign, as "%d" reads it: the sign is taken even when no
// digit follows, and the character that ends the number is left for the next read. A number
// too large for 32 bits is held at the nearest bound.
bool ReadNumber(FILE* file, int32_t* value) {
    int c = SkipBlanks(file);
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = std::fgetc(file);
    if (c < '0' || c > '9') {
        if (c != EOF) std::ungetc(c, file);
        return false;
    }
    int64_t magnitude = 0;  // stops growing past the int32 range, so any run of digits is safe
    for (; c >= '0' && c <= '9'; c = std::fgetc(file))
        magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), int64_t(INT32_MAX) + 1);
    if (c != EOF) std::ungetc(c, file);
    *value = int32_t(std::clamp<int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
    return true;
}

// A colour, "R,G,B": each component that reads replaces the colour's one, up to the first that
// does not. The comma must follow its number at once; blanks may come before each number.
void ReadColor(FILE* file, SkinColor* color) {
    int32_t* parts[3] = {&color->r, &color->g, &color->b};
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            const int c = std::fgetc(file);
            if (c != ',') {
                if (c != EOF) std::ungetc(c, file);
                return;
            }
        }
        if (!ReadNumber(file, parts[k])) return;
    }
}

}  // namespace

void ReadSkinFile() {
    SkinPaths[0][0] = SkinPaths[1][0] = 0;
    // Read whole with a bound first, so no file at the name, however large, holds the page.
    std::vector<uint8_t> bytes;
    const platform::files::FileRead read = platform::files::ReadFile(SkinFile, LargestSkinFileBytes + 1, &bytes);
    if (read.opened && read.stamp.size > LargestSkinFileBytes) {
        std::fprintf(stderr, "Cannot read %s: it is larger than any skin file (%llu bytes, at most %zu)\n",
                     platform::files::Resolve(SkinFile).c_str(), static_cast<unsigned long long>(read.stamp.size),
                     LargestSkinFileBytes);
        return;
    }
    if (bytes.empty()) return;
    FILE* file = ::fmemopen(bytes.data(), bytes.size(), "r");
    if (!file) return;
    // The normal and lit skin paths, then the four colours; a missing item leaves its path empty
    // or its colour as it was.
    ReadPath(file, SkinPaths[0]);
    ReadPath(file, SkinPaths[1]);
    for (SkinColor* color : {&TextColorA, &BackColorA, &TextColorB, &BackColorB}) ReadColor(file, color);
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
    // The Parambox starts from the saved show, unless the last save failed: then the show in memory
    // holds edits the file lacks, and the next save that succeeds writes them.
    if (!WorkingShowUnsaved) ReadPattern(WorkingShow);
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
    // A button still down from the show or the other page acts here only once it is pressed anew.
    platform::input::IgnoreHeldButtons();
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
    // A control held while the page is left lets the pointer go, or it would stay hidden. What the
    // page still held or had pending ends with it: the button acts nowhere else until it is let go,
    // and the show's double click, which needs no action pending, works at once.
    ReleaseParamboxPointer();
    platform::input::IgnoreHeldButtons();
    ui::PanelAction = -1;
    DraggedItem = -1;
    DropTarget = -1;
    DragOverInput = 0;
    if (PanelPixelsSaved) screen::PanelPixels = PanelPixelsSaved;
    std::memset(screen::PanelPixels, 0, screen::PixelCount * sizeof(uint16_t));
    playback::SkipEmptySlides = 1;
    LastBrowserFirst = -1;
    WorkingShowUnsaved = WritePattern(WorkingShow) ? 0 : 1;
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
    WorkingShowUnsaved = 0;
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
