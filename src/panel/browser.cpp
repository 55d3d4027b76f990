/*
 * Fills the panel's four-cell resource browser for one tab. The tab picks a folder and file mask,
 * the matching files are found, and from entry `first` on, up to four are drawn as previews into
 * the panel pixels and recorded in BrowserNames and BrowserKinds. Each entry is checked for its
 * kind (JPEG size, or the movie preview's result) and loaded through the asset loader; one that
 * does not fit gets the default texture, a placeholder kind and an empty name. Tabs 10 and 11 show
 * only the camera. ResetBrowser marks every cell as an empty placeholder.
 */
#include "panel/browser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "effects/kit/sprites.h"
#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/jpeg.h"
#include "engine/media.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "panel/panel.h"
#include "platform/files/files.h"

namespace panel {

// One path per browser cell, with its terminator inside show::NameBytes; empty when the cell holds
// nothing to pick.
char BrowserNames[BrowserEntries][show::NameBytes];
int32_t BrowserKinds[BrowserEntries];

namespace {
// Row width of the panel's 16-bit pixels: a pixel is at y * W + x, and the memsets clear 2 bytes
// per pixel.
constexpr int W = 640;

MovieStream PreviewStream;  // opened and closed again by each preview

// The folder and mask of a tab; false for the tabs without a folder.
bool TabFolder(int tab, int bank, const char** folder, char* mask, size_t maskSize) {
    // The bank's name, or "*" when the index is outside the scanned list.
    auto bankName = [&](int category) -> const char* {
        // A bank outside both the scanned count and the MaxBanks table gives "*", so the mask
        // becomes "**.jpg" and matches every file; otherwise the bank's name is the file-name
        // prefix.
        if (bank < 0 || bank >= media::BankCounts[category] || bank >= media::MaxBanks) return "*";
        return media::BankNames[category][bank];
    };
    switch (tab) {
        case 0: *folder = "Images\\"; std::snprintf(mask, maskSize, "%s*.jpg", bankName(0)); return true;
        case 1: *folder = "Background\\"; std::snprintf(mask, maskSize, "%s*.jpg", bankName(1)); return true;
        case 2: *folder = "Bump\\"; std::snprintf(mask, maskSize, "*.vf"); return true;
        case 3: *folder = "Light\\"; std::snprintf(mask, maskSize, "*.vf"); return true;
        case 4: *folder = "Raw\\"; std::snprintf(mask, maskSize, "*.vf"); return true;
        case 5: *folder = "AnimText\\"; std::snprintf(mask, maskSize, "%s*.avi", bankName(2)); return true;
        case 6: *folder = "AnimBack\\"; std::snprintf(mask, maskSize, "%s*.avi", bankName(3)); return true;
        case 7: *folder = "scenes\\"; std::snprintf(mask, maskSize, "*.3D"); return true;
        default: return false;
    }
}

void Sprite(int x, int y, int set, int index) { sprites::DrawPanelSprite(x, y, 64, set, index, 64, 0, 20); }

// The default texture, for an entry that cannot be used.
void Placeholder(int cell, int x, int y) {
    Sprite(x, y, 0, banks::DefaultTexture);
    BrowserKinds[cell] = PlaceholderEntry;
    BrowserNames[cell][0] = 0;
}

// The caller must pass a path shorter than show::NameBytes, since the copy includes the
// terminator; FillResourceBrowser checks this before any ListEntry.
void Listed(int cell, int kind, const std::string& path) {
    BrowserKinds[cell] = kind;
    std::memcpy(BrowserNames[cell], path.c_str(), path.size() + 1);
}

void ListEntry(int tab, int cell, const std::string& path) {
    // Sprite previews are centred on a 65-pixel grid from (532, 72); reduced backgrounds have their
    // top-left corner on the same grid from (500, 48).
    const int column = cell % 2, row = cell / 2;
    // Cells are laid out 2 by 2: cell 3 is column 1, row 1, so its sprite centre is (597, 137) and
    // its corner is (565, 113).
    const int spriteX = 532 + 65 * column, spriteY = 72 + 65 * row;
    const int cornerX = 500 + 65 * column, cornerY = 48 + 65 * row;
    int width = 0, height = 0;
    uint16_t* preview = banks::PreviewTextures[0];
    switch (tab) {
        case 0: case 7:
            if (ReadJpegSize(path.c_str(), &width, &height) && width == 256 && height == 256) {
                LoadAsset(-1, path.c_str(), TextureAsset, true);
                Sprite(spriteX, spriteY, -1, 0);
                Listed(cell, TextureAsset, path);
            } else {
                Placeholder(cell, spriteX, spriteY);
            }
            break;
        case 1:
            if (ReadJpegSize(path.c_str(), &width, &height) && width == 640 && height == 480) {
                LoadAsset(-1, path.c_str(), BackgroundAsset, true);
                // The 64 rows from 8 above the corner are cleared. The 640x480 image is then
                // sampled every tenth pixel and tenth row into a 64x48 thumbnail.
                for (int y = cornerY - 8; y < cornerY + 56; ++y) std::memset(screen::PanelPixels + y * W + cornerX, 0, 64 * 2);
                for (int r = 0; r < 48; ++r)
                    for (int c = 0; c < 64; ++c)
                        screen::PanelPixels[(cornerY + r) * W + cornerX + c] = banks::SkinLoadImage[10 * r * W + 10 * c];
                Listed(cell, BackgroundAsset, path);
            } else {
                Placeholder(cell, cornerX + 32, cornerY + 24);
            }
            break;
        case 2: case 3: case 4: {
            const AssetKind kind = tab == 2 ? BumpAsset : tab == 3 ? LightAsset : RawAsset;
            LoadAsset(-1, path.c_str(), kind, true);
            for (int i = 0; i < banks::TexturePixels; ++i) {
                if (kind == LightAsset) {
                    const int a = 31 - preview[i];
                    // Light values are inverted against 31 and written into all three fields of a
                    // 5-6-5 pixel; the green field is shifted one bit up past its sixth bit.
                    preview[i] = uint16_t((a << 11) | ((a & 31) << 6) | (a & 31));
                } else {
                    // The low byte is a grey level whose top 5, 6 and 5 bits are packed: 0x80
                    // gives 0x8000 | 0x0400 | 0x0010 = 0x8410.
                    const int b = preview[i] & 0xFF;
                    preview[i] = uint16_t(((b & 0xF8) << 8) | ((b & 0xFC) << 3) | (b >> 3));
                }
            }
            Sprite(spriteX, spriteY, -4, 0);
            Listed(cell, kind, path);
            break;
        }
        case 5: case 6: {
            const int32_t wanted = tab == 5 ? 3 : 4;
            // The preview load must report 3 for tab 5 and 4 for tab 6; any other result makes a
            // placeholder.
            if (PreviewStream.LoadPreview(path.c_str()) == wanted) {
                Sprite(spriteX, spriteY, -4, 0);
                Listed(cell, tab == 5 ? TextureMovieEntry : BackgroundMovieEntry, path);
            } else {
                Placeholder(cell, spriteX, spriteY);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void FillResourceBrowser(int first, int tab, int bank) {
    const char* folder = nullptr;
    char mask[64];
    const bool searched = TabFolder(tab, bank, &folder, mask, sizeof mask);
    for (auto& name : BrowserNames) name[0] = 0;
    // Clears the 130x130 browser area (rows 40 to 169, from x 500) before new entries draw over
    // it.
    for (int y = 40; y <= 169; ++y) std::memset(screen::PanelPixels + y * W + 500, 0, 130 * 2);

    if (tab == 10 || tab == 11) {
        if (first == 0) {
            // The camera appears only on the first page.
            std::memcpy(banks::PreviewTextures[0], movies::WebCamTextureFrame, sizeof movies::WebCamTextureFrame);
            Sprite(532, 72, -4, 0);
            std::strcpy(BrowserNames[0], "CAMERA");
            BrowserKinds[0] = WebCamEntry;
        }
        return;
    }
    if (!searched) return;

    int n = 0;
    for (const std::string& file : platform::files::FindFiles(folder, mask)) {
        const std::string path = std::string(folder) + file;
        // An entry holds at most 254 characters; a longer path is left out rather than cut.
        if (path.size() >= size_t(show::NameBytes)) continue;
        // Files before `first` are counted but not drawn, so the drawn cell index n - first runs 0
        // to 3.
        if (n >= first) ListEntry(tab, n - first, path);
        ++n;
        // BrowserLimit becomes first + 4 only once a full page of four is listed; otherwise it is
        // first. With first 4 and six usable files, it stays 4.
        BrowserLimit = n - first >= 4 ? first + 4 : first;
        if (n >= first + 4) break;
    }
}

void ResetBrowser() {
    std::memset(BrowserNames, 0, sizeof BrowserNames);
    // After a reset, every cell is an empty placeholder that cannot be picked.
    for (int32_t& kind : BrowserKinds) kind = PlaceholderEntry;
}

}  // namespace panel
