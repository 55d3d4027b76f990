#include "platform/dialogs/dialogs.h"

#include <cstdint>

#include "platform/dialogs/backend.h"
#include "platform/dialogs/filechooser.h"

namespace platform::dialogs {
namespace {
const Backend* Current = &FltkBackend;

// Code points of bytes 0x80..0x9F; zero marks the five bytes Windows-1252 leaves undefined.
constexpr uint16_t High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98..9F
};
constexpr uint32_t Replacement = 0xFFFD;

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string Cp1252ToUtf8(const char* text) {
    std::string out;
    if (!text) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint32_t cp = *p;
        if (cp >= 0x80 && cp <= 0x9F) cp = High[cp - 0x80] ? High[cp - 0x80] : Replacement;
        AppendUtf8(out, cp);  // 0xA0..0xFF are U+00A0..U+00FF
    }
    return out;
}

void MessageBox(const char* title, const char* text) { Current->messageBox(title ? title : "", text ? text : ""); }

void UseReal() {
    Current = &FltkBackend;
    SelectChooser(false);
}
void UseHeadless() {
    Current = &HeadlessBackend;
    HeadlessClear();
    SelectChooser(true);
}

}  // namespace platform::dialogs
