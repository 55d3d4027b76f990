#include "platform/dialogs/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/dialogs/backend.h"
#include "platform/quit/quit.h"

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

std::string Utf8ToCp1252(const char* text) {
    std::string out;
    if (!text) return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp;
        int more;
        if (*p < 0x80) cp = *p, more = 0;
        else if ((*p & 0xE0) == 0xC0) cp = *p & 0x1F, more = 1;
        else if ((*p & 0xF0) == 0xE0) cp = *p & 0x0F, more = 2;
        else if ((*p & 0xF8) == 0xF0) cp = *p & 0x07, more = 3;
        else cp = Replacement, more = 0;  // a stray continuation or invalid lead byte
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {  // cut short: what came so far counts as one bad character
                cp = Replacement;
                break;
            }
            cp = cp << 6 | (*p & 0x3F);
        }
        char byte = '?';
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = static_cast<char>(cp);
        } else {
            for (int i = 0; i < 32; ++i)
                if (High[i] != 0 && High[i] == cp) byte = static_cast<char>(0x80 + i);
        }
        out += byte;
    }
    return out;
}

// Once a quit has been asked for no dialog opens, and one the quit closed counts as cancelled,
// whatever it held: the program goes straight on to its exit steps. A box nobody could read
// leaves its text on stderr.
void MessageBox(const char* title, const char* text) {
    title = title ? title : "";
    text = text ? text : "";
    if (!quit::Requested()) Current->messageBox(title, text);
    if (quit::Requested()) std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title).c_str(), Cp1252ToUtf8(text).c_str());
}

bool ChooseFile(const char* title, const char* pattern, char* path, size_t size) {
    if (path == nullptr || size == 0 || quit::Requested()) return false;
    std::string chosen;
    // The toolkit's answer lives in its own storage until the next dialog: it is copied here at once.
    if (!Current->chooseFile(Cp1252ToUtf8(title).c_str(), pattern ? pattern : "", chosen)) return false;
    if (quit::Requested() || chosen.empty() || chosen.size() >= size) return false;
    chosen.copy(path, chosen.size());
    path[chosen.size()] = '\0';
    return true;
}

bool InputText(const char* label, const char* defaultText, char* text, size_t size) {
    if (text == nullptr || size == 0 || quit::Requested()) return false;
    std::string entered;
    if (!Current->inputText(Cp1252ToUtf8(label).c_str(), Cp1252ToUtf8(defaultText).c_str(), entered)) return false;
    if (quit::Requested()) return false;
    const std::string bytes = Utf8ToCp1252(entered.c_str());
    const size_t n = std::min(bytes.size(), size - 1);
    bytes.copy(text, n);
    text[n] = '\0';
    return true;
}

void UseReal() { Current = &FltkBackend; }
void UseHeadless() {
    Current = &HeadlessBackend;
    HeadlessClear();
}

}  // namespace platform::dialogs
