// The sequencer page's drawing pass: the skin, the half-size preview of the running slide, the
// effect-input window of the open tab, the browser, the dragged entry, the lamps and tab icons,
// and the pending actions whose work needs the drawn page.
#include <FL/Enumerations.H>

#include <cstring>

#include "effects/kit/labels.h"
#include "effects/kit/sprites.h"
#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/movies.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "panel/browser.h"
#include "panel/pagestate.h"
#include "panel/panel.h"
#include "panel/sequencerdraw.h"
#include "panel/status.h"
#include "panel/texttab.h"
#include "platform/input/input.h"

namespace panel {

// Saved before PlaySlideFrame and restored after it, so the page goes on drawing into the same
// buffer whatever the frame play does to the pointer.
uint16_t* PanelPixelsSaved = nullptr;
// Starting at -1 makes the first pass redraw the input window, since the arrows in the input pass
// keep FirstInputShown at 0 or above.
int32_t LastInputShown = -1;
int32_t LastTabShown = -1;
uint8_t DragImageReady = 0;

namespace {
using banks::PreviewTextures;
constexpr int W = 640;
constexpr int ColorTab = 8, TextTab = 9;

// Bounds are inclusive. Columns 345..475 give 131 pixels, which is 262 bytes per row.
void ClearPanelRect(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) std::memset(screen::PanelPixels + y * W + x0, 0, size_t(x1 - x0 + 1) * 2);
}

// Copies an area of the drawn panel back into the page's working skin, so later frames show it
// without drawing it again.
void KeepInBase(int x0, int y0, int x1, int y1) {
    // Step 1 of DrawSequencerPanel copies PanelBaseImage over the whole page each frame. Only
    // areas kept here survive, which is why the input window and the browser are redrawn only when
    // they change.
    for (int y = y0; y <= y1; ++y)
        std::memcpy(banks::PanelBaseImage + y * W + x0, screen::PanelPixels + y * W + x0, size_t(x1 - x0 + 1) * 2);
}

void Thumbnail(int x, int y, int set, int index) { sprites::DrawPanelSprite(x, y, 64, set, index, 64, 0, 20); }

void Lit(int x, int y, int w, int h) { DrawPanelRect(x, y, w, h, 0); }
void Dim(int x, int y, int w, int h) { DrawPanelRect(x, y, w, h, 2); }
// Unlit restores the skin's pixels instead of drawing the dim variant.
void LitOrUnlit(bool lit, int x, int y, int w, int h) {
    if (lit) Lit(x, y, w, h);
    else CopySkinRect(x, y, w, h);
}

// The list a drop writes and a clear empties on each tab, and its room.
char* TabName(int tab, int s, int i) {
    // Tabs 5 and 10 share a list, and so do 6 and 11. Tabs 8 and 9 have no list and return
    // nullptr; their room of 0 stops drops and clears before any write.
    switch (tab) {
        case 0: return show::SlideTextureNames[s][i];
        case 1: return show::SlideBackgroundNames[s][i];
        case 2: return show::SlideBumpNames[s][i];
        case 3: return show::SlideLightNames[s][i];
        case 4: return show::SlideRawNames[s][i];
        case 5: case 10: return show::SlideTextureMovieNames[s][i];
        case 6: case 11: return show::SlideBackgroundMovieNames[s][i];
        case 7: return show::SlideObjectNames[s][i];
        default: return nullptr;
    }
}
int TabRoom(int tab) {
    constexpr int rooms[12] = {16, 4, 16, 16, 4, 16, 2, 2, 0, 0, 6, 2};
    return tab >= 0 && tab < 12 ? rooms[tab] : 0;
}

// A name copied into a slide's field: at most 254 characters and the terminator.
void SetName(char* to, const char* from) {
    // strnlen bounds the read, so a source without a terminator is still cut at the field's size.
    const size_t length = strnlen(from, show::NameBytes - 1);
    std::memcpy(to, from, length);
    to[length] = 0;
}

// Packs a grey into 5-6-5: red and blue take the top five bits and green takes the top six. 0xFF
// gives 0xFFFF, and 0x80 gives 0x8410.
uint16_t GreyOfByte(uint8_t b) { return uint16_t(((b & 0xF8) << 8) | ((b & 0xFC) << 3) | (b >> 3)); }
uint16_t GreyOfLight(uint16_t entry) {
    // Inverted: an entry of 31 gives black and an entry of 0 gives full grey. Green takes its five
    // bits shifted by 6.
    const int a = 31 - entry;
    return uint16_t((a << 11) | ((a & 31) << 6) | (a & 31));
}

// A 640x480 picture reduced to 256x192 in rows 32..223 of a 256x256 preview, black above and below.
void ReduceBackground(const uint16_t* from, uint16_t* to) {
    std::memset(to, 0, banks::TexturePixels * 2);
    // Samples every 2.5 pixels. Row 191 reads source row 477 and column 255 reads column 637, both
    // inside 640x480.
    for (int r = 0; r < 192; ++r)
        for (int c = 0; c < 256; ++c) to[(32 + r) * 256 + c] = from[(r * 5 / 2) * W + c * 5 / 2];
}

// Grey previews of the maps a slot -1 load left in PreviewTextures[0], by asset kind.
void GreyPreview(int kind, uint16_t* to) {
    uint16_t* from = PreviewTextures[0];
    // Light maps are read as light entries; every other kind uses the low byte as a grey level.
    for (int i = 0; i < banks::TexturePixels; ++i)
        to[i] = kind == LightAsset ? GreyOfLight(from[i]) : GreyOfByte(uint8_t(from[i] & 0xFF));
}

MovieStream PreviewStream;  // opened and closed again by each preview

int32_t TabCount(int tab, const int32_t counts[catalogue::InputKinds], bool empty) {
    using catalogue::Input;
    switch (tab) {
        case 0: return counts[Input::Textures];
        case 1: return counts[Input::Backgrounds];
        case 2: return counts[Input::BumpMaps];
        case 3: return counts[Input::LightMaps];
        case 4: return counts[Input::RawMaps];
        case 5: case 10: return counts[Input::TextureMovies];
        case 6: case 11: return counts[Input::BackgroundMovies];
        case 7: return counts[Input::Objects];
        case 8: return counts[Input::Colors];
        case 9: return empty ? 0 : 1;
        default: return 0;
    }
}

void DrawInputCell(int tab, int s, int i, int x, int y) {
    // The default texture goes down first, so a cell whose name is empty keeps showing it.
    Thumbnail(x, y, -2, banks::DefaultTexture);
    uint16_t* preview = PreviewTextures[0];
    auto named = [&](int t) { return TabName(t, s, i)[0] != 0; };
    switch (tab) {
        case 0:
            // Textures are drawn straight from their slot without checking the name.
            Thumbnail(x, y, -2, i);
            break;
        case 1:
            if (named(1)) {
                ReduceBackground(banks::BackgroundImages[i], preview);
                // Each map preview is built in PreviewTextures[0] and drawn through set -4, index
                // 0.
                Thumbnail(x, y, -4, 0);
            }
            break;
        case 2:
            if (named(2)) {
                for (int p = 0; p < banks::TexturePixels; ++p) preview[p] = GreyOfByte(uint8_t(banks::BumpMaps[i][p] & 0xFF));
                Thumbnail(x, y, -4, 0);
            }
            break;
        case 3:
            if (named(3)) {
                for (int p = 0; p < banks::TexturePixels; ++p) preview[p] = GreyOfLight(banks::LightMaps[i][p]);
                Thumbnail(x, y, -4, 0);
            }
            break;
        case 4:
            if (named(4)) {
                for (int p = 0; p < banks::TexturePixels; ++p) preview[p] = GreyOfByte(banks::RawMaps[i][p]);
                Thumbnail(x, y, -4, 0);
            }
            break;
        case 5: case 6:
            // Cleared first, so a cell with no name or no loaded frame shows black.
            std::memset(preview, 0, banks::TexturePixels * 2);
            if (named(tab)) PreviewStream.LoadPreview(TabName(tab, s, i));
            Thumbnail(x, y, -4, 0);
            break;
        case 7:
            std::memset(preview, 0, banks::TexturePixels * 2);
            if (named(7)) LoadAsset(-1, show::SlideObjectNames[s][i], TextureAsset, false);
            Thumbnail(x, y, -4, 0);
            break;
        case 10: case 11:
            // Only the literal name CAMERA gets the camera frame; any other name keeps the default
            // texture.
            if (std::strcmp(TabName(tab, s, i), "CAMERA") == 0) {
                std::memcpy(preview, movies::WebCamTextureFrame, sizeof movies::WebCamTextureFrame);
                sprites::DrawPanelSprite(x, y, 64, -3, 0, 64, 0, 20);
            }
            break;
        default:
            break;
    }
}

void RedrawInputWindow(int tab, int32_t count) {
    ClearPanelRect(345, 40, 475, 170);
    // Consumes a pending refresh request, so the next frame does not redraw again unless asked.
    ui::PanelRefresh = 0;
    if (tab == TextTab) {
        texttab::DrawTextTabPage(FirstInputShown);
        return;
    }
    if (tab == ColorTab) {
        if (FirstInputShown < count) {
            std::memset(PreviewTextures[0], 0, sizeof PreviewTextures[0]);
            LoadAsset(-1, "Data\\Color.jpg", TextureAsset, false);
            sprites::DrawPanelSprite(410, 104, 128, -3, 0, 64, 0, 20);
        }
        return;
    }
    // A 2x2 grid with cells 66 px apart, matching the 66 px cells InputCell uses in the input
    // pass.
    constexpr int cellX[4] = {377, 443, 377, 443}, cellY[4] = {72, 72, 138, 138};
    const int s = playback::CurrentSlide;
    constexpr int listSizes[12] = {16, 4, 16, 16, 4, 16, 2, 2, 0, 0, 16, 2};
    const int listSize = tab >= 0 && tab < 12 ? listSizes[tab] : 0;
    for (int k = 0; k < 4; ++k) {
        const int i = FirstInputShown + k;
        // Past its list a cell has no name or slot to show; the catalogue's counts stay inside.
        if (i >= count || i < 0 || i >= listSize) break;
        DrawInputCell(tab, s, i, cellX[k], cellY[k]);
    }
}

void LoadDragImage() {
    uint16_t* to = PreviewTextures[1];
    // A kind that none of the branches handles leaves PreviewTextures[1] unchanged but still marks
    // it ready.
    const int kind = DraggedKind;
    if (kind == WebCamEntry) {
        std::memcpy(to, movies::WebCamTextureFrame, sizeof movies::WebCamTextureFrame);
    } else if (kind == TextureAsset) {
        LoadAsset(-1, DraggedName, TextureAsset, false);
        std::memcpy(to, PreviewTextures[0], sizeof PreviewTextures[0]);
    } else if (kind == BackgroundAsset) {
        LoadAsset(-1, DraggedName, BackgroundAsset, false);
        ReduceBackground(banks::SkinLoadImage, to);
    } else if (kind == BumpAsset || kind == LightAsset || kind == RawAsset) {
        LoadAsset(-1, DraggedName, AssetKind(kind), false);
        GreyPreview(kind, to);
    } else if (kind == TextureMovieEntry || kind == BackgroundMovieEntry) {
        PreviewStream.LoadPreview(DraggedName);
        std::memcpy(to, PreviewTextures[0], sizeof PreviewTextures[0]);
    }
    // Marks the image as loaded, so each drag loads it only once. DrawDraggedEntry, CompleteDrop
    // and the reset clear the flag.
    DragImageReady = 1;
}

void DrawDraggedEntry() {
    if (DraggedItem == -1) {
        DragImageReady = 0;
        return;
    }
    // An empty browser slot cancels the drag.
    if (DraggedName[0] == 0) {
        DraggedItem = -1;
        return;
    }
    if (!DragImageReady) LoadDragImage();
    int size = 64;
    // The size pulses while the entry is over the input window. The +16 and the second % 16 keep
    // it in 48..63; for example 5 ticks give 30 % 16 = 14, so the size is 62.
    if (DragOverInput == 1) size = 48 + int((int64_t(playback::SlideTicks) * 6 % 16 + 16) % 16);
    sprites::DrawPanelSprite(ui::MouseX, ui::MouseY, size, -4, 1, 64, 0, 20);
}

void CompleteDrop(int tab, int32_t count) {
    // Acts only after the input pass has set DropTarget when the left button was released over the
    // window.
    if (DropTarget == -1 || DraggedItem == -1) return;
    const int i = DropTarget;
    const int s = playback::CurrentSlide;
    if (i >= 0 && i < count) {
        // On tabs 0..4, a dragged entry of a kind from BumpAsset through RawAsset is also loaded
        // into slot i.
        if (tab >= 0 && tab <= 4 && DraggedKind >= BumpAsset && DraggedKind <= RawAsset)
            LoadAsset(i, DraggedName, AssetKind(DraggedKind), false);
        if (i < TabRoom(tab)) {
            const bool camera = tab == 10 || tab == 11;
            // Camera tabs store the literal CAMERA that DrawInputCell looks for.
            SetName(TabName(tab, s, i), camera ? "CAMERA" : DraggedName);
            // Writing one source empties its partner list, so a slot holds either a picture or a
            // movie. The i < 2 check matches the background movie list's room of 2.
            switch (tab) {
                case 0: show::SlideTextureMovieNames[s][i][0] = 0; break;
                case 1: if (i < 2) show::SlideBackgroundMovieNames[s][i][0] = 0; break;
                case 5: case 10: show::SlideTextureNames[s][i][0] = 0; playback::SlideChanged = 1; break;
                case 6: case 11: show::SlideBackgroundNames[s][i][0] = 0; playback::SlideChanged = 1; break;
                case 7: playback::SlideChanged = 1; break;
                default: break;
            }
        }
    }
    // The drag ends and the page refreshes even when the target is outside the count.
    ui::PanelRefresh = 1;
    DraggedItem = -1;
    DropTarget = -1;
    DragImageReady = 0;
}

// Code 95: empties input `DropTarget` of the current slide and puts the slot's default back.
void ClearInput(int tab) {
    const int i = DropTarget;
    const int s = playback::CurrentSlide;
    // DropTarget is consumed before the checks, so the clear acts only once. On tab 1, index 3 is
    // also left untouched.
    DropTarget = -1;
    ui::PanelRefresh = 1;
    if (i < 0 || i >= TabRoom(tab) || (tab == 1 && i > 2)) return;
    TabName(tab, s, i)[0] = 0;
    switch (tab) {
        case 0:
            // Textures and backgrounds get their default copied back, bump and raw maps are
            // zeroed, and light maps are set to 31, which GreyOfLight shows as black.
            std::memcpy(banks::TextureImages[i], banks::TextureImages[banks::DefaultTexture], sizeof banks::TextureImages[i]);
            break;
        case 1:
            std::memcpy(banks::BackgroundImages[i], banks::BackgroundImages[banks::DefaultBackground], sizeof banks::BackgroundImages[i]);
            break;
        case 2: std::memset(banks::BumpMaps[i], 0, sizeof banks::BumpMaps[i]); break;
        case 3: for (uint16_t& v : banks::LightMaps[i]) v = 31; break;
        case 4: std::memset(banks::RawMaps[i], 0, sizeof banks::RawMaps[i]); break;
        case 5: case 10:
            std::memcpy(banks::TextureImages[i], banks::TextureImages[banks::DefaultTexture], sizeof banks::TextureImages[i]);
            playback::SlideChanged = 1;
            break;
        case 6: case 11:
            std::memcpy(banks::BackgroundImages[i], banks::BackgroundImages[banks::DefaultBackground], sizeof banks::BackgroundImages[i]);
            playback::SlideChanged = 1;
            break;
        case 7: playback::SlideChanged = 1; break;
        default: break;
    }
}

void DrawTabIcons(const int32_t counts[catalogue::InputKinds]) {
    using catalogue::Input;
    constexpr int x[8] = {348, 384, 420, 456, 493, 528, 563, 598};
    auto rect = [&](int icon, bool lit) {
        if (lit) Lit(x[icon], 210, 32, 29);
        else Dim(x[icon], 210, 32, 29);
    };
    const int32_t tex = counts[Input::Textures], back = counts[Input::Backgrounds], raw = counts[Input::RawMaps];
    const int32_t tmov = counts[Input::TextureMovies], bmov = counts[Input::BackgroundMovies];
    const int32_t bump = counts[Input::BumpMaps], light = counts[Input::LightMaps], obj = counts[Input::Objects];
    // Icons for inputs the running effect lacks are dimmed first; the switch on TabBits then
    // lights the chosen icons over them.
    if (tex == 0) rect(0, false);
    if (back == 0 && raw == 0) rect(1, false);
    if (tmov == 0 && bmov == 0) {
        rect(2, false);
        rect(3, false);
    }
    if (bump == 0 && light == 0) rect(4, false);
    if (obj == 0 && raw == 0) rect(5, false);
    if (counts[Input::Colors] == 0) rect(7, false);
    const int32_t bits = TabBits;
    switch (bits) {
        case 0:
            rect(0, true);
            if (tmov == 0) rect(2, false);
            if (bump == 0) rect(4, false);
            if (obj == 0) rect(5, false);
            break;
        case 1:
            rect(1, true);
            if (light == 0) rect(4, false);
            if (raw == 0) rect(5, false);
            break;
        case 2: case 3: case 4: case 5: case 8: case 9: case 16: case 17:
            // Bit 0 selects icon 0 or 1, and the remaining bits select icon 2..5. Bits 9 light
            // icon 1 and icon 4.
            rect(bits & 1, true);
            rect((bits & ~1) == 2 ? 2 : (bits & ~1) == 4 ? 3 : (bits & ~1) == 8 ? 4 : 5, true);
            break;
        case 32: rect(6, true); break;
        case 64: rect(7, true); break;
        default: break;
    }
}

void SelectSlide(int32_t code) {
    // Codes 301..317 count from the first slide shown, and the result is clamped to 0..63.
    int32_t k = FirstSlideShown + code - 301;
    k = k < 0 ? 0 : k > 63 ? 63 : k;
    // Holding Shift adds to the marked slides; otherwise only the new slide stays marked.
    if (!platform::input::KeyHeld(FL_Shift_L)) std::memset(SlideMarked, 0, sizeof SlideMarked);
    playback::CurrentSlide = k;
    SlideMarked[k] = 1;
    // SlideChanged is raised only when the selection moves away from TextSlide.
    if (k != playback::TextSlide) playback::SlideChanged = 1;
    playback::TextSlide = k;
}

void PerformAction(int tab) {
    // Each frame lights the pending code's button. reset() ends one-shot codes at once; the others
    // last until the input pass clears PanelAction once ActionDelay reaches 0.
    const int32_t code = ui::PanelAction;
    const int s = playback::CurrentSlide;
    auto reset = [] { ui::PanelAction = -1; };
    if ((code >= 0 && code <= 3) || (code >= 6 && code <= 8)) {
        // x = 3 + 35 * code, so code 0 lights at x 3 and code 8 at x 283.
        Lit(3 + 35 * code, 389, 32, 32);
    } else if (code == 10 || code == 11) {
        Lit(code == 10 ? 495 : 531, 431, 32, 32);
    } else if (code == 18 || code == 19) {
        Lit(code == 18 ? 35 : 70, 431, 32, 32);
        reset();
    } else if (code >= 20 && code <= 23) {
        constexpr int x[4] = {105, 141, 176, 211};
        Lit(x[code - 20], 431, 32, 32);
    } else if (code == 30 || code == 31) {
        Lit(code == 30 ? 246 : 281, 431, 32, 32);
    } else if (code == 32 || code == 33) {
        Lit(code == 32 ? 425 : 460, 431, 32, 32);
    } else if (code == 34 || code == 35) {
        Lit(code == 34 ? 316 : 351, 431, 32, 32);
    } else if (code == 36 || code == 37) {
        Lit(code == 36 ? 570 : 605, 431, 32, 32);
    } else if (code == 40 || code == 50) {
        Lit(547, code == 40 ? 7 : 177, 40, 31);
        if (tab == TextTab) ui::PanelRefresh = 1;
    } else if (code == 41 || code == 51) {
        Lit(390, code == 41 ? 7 : 177, 40, 31);
    } else if (code == 80) {
        // The colour chart drawn in the input window is the palette.
        const int x = ui::MouseX, y = ui::MouseY;
        // Picks the panel pixel under the pointer as the colour. The layer index and the pointer
        // are both bounds-checked first.
        if (FirstInputShown >= 0 && FirstInputShown < show::ColorLayers && x >= 0 && x < W && y >= 0 && y < 480)
            show::SlideColors[s][FirstInputShown] = screen::PanelPixels[y * W + x];
    } else if (code == 81 || code == 82) {
        texttab::TextTabAction(code);
    } else if (code == 95) {
        ClearInput(tab);
        reset();
    } else if (code == 300 || code == 700) {
        // A right click moves up to five slides. From 10, the block step gives 6 and the single
        // step gives 5.
        if (code == 700 && FirstSlideShown > 3) FirstSlideShown -= 4;
        Lit(16, 343, 32, 32);
        if (FirstSlideShown > 0) --FirstSlideShown;
        reset();
    } else if (code >= 301 && code <= 317) {
        Lit(16 + 32 * (code - 300), 343, 32, 32);
        SelectSlide(code);
        reset();
    } else if (code == 318 || code == 718) {
        // Moves by up to five slides, stopping the single step at 47.
        if (code == 718 && FirstSlideShown < 43) FirstSlideShown += 4;
        Lit(592, 343, 32, 32);
        if (FirstSlideShown < 47) ++FirstSlideShown;
        reset();
    } else if (code >= 400 && code <= 402) {
        Lit(256 + 32 * (code - 400), 260, 32, 11);
        int32_t* gains[3] = {&analysis::SensorGains.BassGain, &analysis::SensorGains.MediumGain,
                             &analysis::SensorGains.TrebleGain};
        *gains[code - 400] = 2 * SensorAdjustLevel;
    } else if (code == 405) {
        Lit(352, 260, 32, 8);
        InputLevel = SensorAdjustLevel;
    } else if (code == 406) {
        // Toggled once, because the code is reset immediately.
        HelpShown = !HelpShown;
        reset();
    }
}

}  // namespace

void DrawSequencerPanel() {
    // 1. A fresh page from the working skin; the effect writes its labels anew.
    std::memset(labels::ParamLabels, 0, sizeof labels::ParamLabels);
    playback::SkipEmptySlides = 0;
    // This erases the last frame everywhere except the areas saved with KeepInBase.
    std::memcpy(screen::PanelPixels, banks::PanelBaseImage, sizeof banks::PanelBaseImage);

    // 2. One show frame, shown at half size at (5, 5).
    PanelPixelsSaved = screen::PanelPixels;
    PlaySlideFrame();
    screen::PanelPixels = PanelPixelsSaved;
    // Takes every other row and column of the 640x480 frame, giving 320x240 at (5, 5). Row j = 239
    // reads source row 478.
    for (int j = 0; j < 240; ++j) {
        const uint16_t* from = screen::FramePixels + 2 * j * W;
        uint16_t* to = screen::PanelPixels + (5 + j) * W + 5;
        for (int i = 0; i < 320; ++i) to[i] = from[2 * i];
    }

    // 3. Counters, timeline, Sequencer Line, help box, meters.
    DrawPanelStatus();

    // 4. The open tab's count; on the Text tab the browser limit bounds the editor page.
    int32_t counts[catalogue::InputKinds];
    CurrentInputCounts(counts);
    const bool empty = SlideEffectId(playback::CurrentSlide) < 0;
    const int tab = ui::PanelTab;
    const int32_t count = TabCount(tab, counts, empty);
    // BrowserLimit also bounds FirstInputShown on the Text tab in the input pass.
    if (tab == TextTab && !empty) BrowserLimit = 3;

    // 5. The effect-input window, only when what it shows has changed.
    if (FirstInputShown != LastInputShown || tab != LastTabShown || ui::PanelRefresh == 1) {
        RedrawInputWindow(tab, count);
        KeepInBase(345, 40, 484, 209);
        // On the Text tab the editor page also covers the browser area, so that area is kept too.
        if (tab == TextTab) KeepInBase(500, 40, 639, 199);
        LastInputShown = FirstInputShown;
    }

    // 6. The browser, only when its tab or first entry has changed.
    if (tab == TextTab) {
        // The Text tab lists no resources; recording it makes leaving the tab refill the browser.
        LastTabShown = TextTab;
    } else if (BrowserFirst != LastBrowserFirst || tab != LastTabShown) {
        LastBrowserFirst = BrowserFirst;
        LastTabShown = tab;
        FillResourceBrowser(BrowserFirst, tab, BankIndex);
        KeepInBase(500, 40, 639, 209);
    }

    // 7, 8. The dragged entry and its drop.
    DrawDraggedEntry();
    // The dragged image is drawn before the drop so the release frame still shows it; CompleteDrop
    // then clears the ready flag.
    CompleteDrop(tab, count);

    // 9. Play/Pause blinks while paused; the texts-follow lamp.
    if (playback::PlaySpeed == playback::PauseSpeed) LitOrUnlit(ui::PulseLevel / 4 < 32, 320, 392, 97, 31);
    LitOrUnlit(show::TextsFollow == 1, 102, 463, 36, 12);
    playback::TickLength = 60.0f;

    // 10, 11. Tab icons and the random-order lamp.
    DrawTabIcons(counts);
    LitOrUnlit(playback::RandomOrder == 1, 3, 389, 32, 32);

    // 12. The pending action.
    PerformAction(tab);

    // 13. Beat lamps.
    if (analysis::SensorLevels.BassBeat) Lit(256, 260, 32, 11);
    if (analysis::SensorLevels.MediumBeat) Lit(288, 260, 32, 11);
    if (analysis::SensorLevels.TrebleBeat) Lit(320, 260, 32, 11);
}

void ResetSequencerDraw() {
    // LastTabShown at -1 differs from every tab, so the next draw redraws both the input window
    // and the browser.
    PanelPixelsSaved = nullptr;
    LastInputShown = -1;
    LastTabShown = -1;
    DragImageReady = 0;
}

}  // namespace panel
