/*
 * Stands in for the dialogs when there is no display: each message box, file chooser and text
 * input records its arguments and bumps a counter, then returns at once. The answers for choosers
 * and inputs come from queues that tests fill with HeadlessQueueFile and HeadlessQueueText, oldest
 * first. A queued null, or an empty queue, acts as a cancel. HeadlessClear resets the counters,
 * the recorded texts and both queues.
 */
#include <deque>
#include <optional>

#include "platform/dialogs/backend.h"
#include "platform/dialogs/dialogs.h"

// The headless dialogs: each box is recorded, as given, and closed at once.
namespace platform::dialogs::headless {
namespace {
int Boxes = 0;
std::string LastTitle;
std::string LastText;

int Choosers = 0, Inputs = 0;
std::string ChooserTitle, ChooserPattern, InputLabel, InputDefault;
// Scripted answers, one per call; nullopt marks a cancel.
std::deque<std::optional<std::string>> Files, Texts;

void MessageBox(const char* title, const char* text) {
    ++Boxes;
    LastTitle = title;
    LastText = text;
}

// The next scripted answer, or a cancel when none is left.
bool Answer(std::deque<std::optional<std::string>>& queue, std::string& out) {
    if (queue.empty()) return false;
    // The front entry is copied before it is popped, so that each answer is used exactly once.
    std::optional<std::string> next = queue.front();
    queue.pop_front();
    if (!next) return false;
    out = *next;
    return true;
}

bool ChooseFile(const char* title, const char* pattern, std::string& path) {
    ++Choosers;
    ChooserTitle = title;
    ChooserPattern = pattern;
    return Answer(Files, path);
}

bool InputText(const char* label, const char* defaultText, std::string& text) {
    ++Inputs;
    InputLabel = label;
    InputDefault = defaultText;
    return Answer(Texts, text);
}
}  // namespace
}  // namespace platform::dialogs::headless

namespace platform::dialogs {
namespace h = headless;

const Backend HeadlessBackend = {h::MessageBox, h::ChooseFile, h::InputText};

int HeadlessBoxCount() { return h::Boxes; }
const std::string& HeadlessLastTitle() { return h::LastTitle; }
const std::string& HeadlessLastText() { return h::LastText; }
// Also drops any queued answers, so that no script carries over into the next test.
void HeadlessClear() {
    h::Boxes = 0;
    h::LastTitle.clear();
    h::LastText.clear();
    h::Choosers = h::Inputs = 0;
    h::ChooserTitle.clear();
    h::ChooserPattern.clear();
    h::InputLabel.clear();
    h::InputDefault.clear();
    h::Files.clear();
    h::Texts.clear();
}

void HeadlessQueueFile(const char* path) {
    // A null path queues a cancel rather than a file.
    h::Files.push_back(path ? std::optional<std::string>(path) : std::nullopt);
}
void HeadlessQueueText(const char* text) {
    h::Texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
}
int HeadlessChooserCount() { return h::Choosers; }
const std::string& HeadlessLastChooserTitle() { return h::ChooserTitle; }
const std::string& HeadlessLastChooserPattern() { return h::ChooserPattern; }
int HeadlessInputCount() { return h::Inputs; }
const std::string& HeadlessLastInputLabel() { return h::InputLabel; }
const std::string& HeadlessLastInputDefault() { return h::InputDefault; }

}  // namespace platform::dialogs
