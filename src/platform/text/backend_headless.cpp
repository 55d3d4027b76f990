// Text without font files, for tests. Every character is a box whose geometry follows from the
// requested size alone, so a test can predict each pixel:
//   advance  A = width, or max(1, height / 2) when width is 0;
//   the character at pen position p fills columns p .. p + A - 2 (A - 1 columns, the last column
//   of its advance left free) and rows y + 1 .. y + height - 1 (the cell minus its top row), at
//   full coverage, in the foreground colour;
//   a space (0x20) advances by A and draws nothing.
#include <algorithm>

#include "platform/text/backend.h"

namespace platform::text::detail {
namespace {
bool Open(Font& font) {
    font.faceSlot = 0;
    font.file.clear();
    return true;
}

void Close(Font&) {}

void Render(Font& font, uint8_t byte, Glyph& glyph) {
    glyph.advance = font.width > 0 ? font.width : std::max(1, font.height / 2);
    if (byte == ' ') return;
    glyph.solid = true;
    glyph.left = 0;
    glyph.top = 1;
    glyph.width = glyph.advance - 1;
    glyph.height = font.height - 1;
}

// A fixed list standing for the installed fonts: the three faces the engine asks for by name.
int Enumerate(void (*callback)(const char* name, int charset, void* user), void* user) {
    struct Family {
        const char* name;
        int charset;
    };
    static const Family families[] = {{"Arial", CharsetAnsi}, {"Courier New", CharsetAnsi}, {"Symbol", CharsetSymbol}};
    if (callback != nullptr) {
        for (const Family& f : families) callback(f.name, f.charset, user);
    }
    return static_cast<int>(std::size(families));
}
}  // namespace

const Backend HeadlessBackend = {Open, Close, Render, Enumerate};

}  // namespace platform::text::detail
