#include "platform/dialogs/backend.h"
#include "platform/dialogs/dialogs.h"

// The headless dialogs: each box is recorded, as given, and closed at once.
namespace platform::dialogs::headless {
namespace {
int Boxes = 0;
std::string LastTitle;
std::string LastText;

void MessageBox(const char* title, const char* text) {
    ++Boxes;
    LastTitle = title;
    LastText = text;
}
}  // namespace
}  // namespace platform::dialogs::headless

namespace platform::dialogs {
namespace h = headless;

const Backend HeadlessBackend = {h::MessageBox};

int HeadlessBoxCount() { return h::Boxes; }
const std::string& HeadlessLastTitle() { return h::LastTitle; }
const std::string& HeadlessLastText() { return h::LastText; }
void HeadlessClear() {
    h::Boxes = 0;
    h::LastTitle.clear();
    h::LastText.clear();
}

}  // namespace platform::dialogs
