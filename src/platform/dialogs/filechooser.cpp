/*
 * Picks between the real file chooser and a scripted headless one. ChooseFile turns a null title
 * or filter into an empty text. It then either hands the call to the FLTK chooser, or counts the
 * call, keeps its texts and takes the next queued answer. SelectChooser switches modes and empties
 * the queue, the count and the kept texts.
 */
#include "platform/dialogs/filechooser.h"

#include <deque>

// The headless chooser and the choice between it and the real one.
namespace platform::dialogs {

std::string ChooseFileFltk(const char* title, const char* pattern);  // filechooser_fltk.cpp

namespace {
bool Headless = false;
std::deque<std::string> Answers;
int Count = 0;
std::string LastTitle;
std::string LastPattern;
}  // namespace

std::string ChooseFile(const char* title, const char* pattern) {
    title = title ? title : "";
    pattern = pattern ? pattern : "";
    if (!Headless) return ChooseFileFltk(title, pattern);
    ++Count;
    LastTitle = title;
    LastPattern = pattern;
    // An empty queue answers as a cancel: an empty path, the same as a queued "".
    if (Answers.empty()) return {};
    std::string answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void HeadlessQueueChooserAnswer(const std::string& path) { Answers.push_back(path); }
int HeadlessChooserCount() { return Count; }
const std::string& HeadlessChooserTitle() { return LastTitle; }
const std::string& HeadlessChooserPattern() { return LastPattern; }

void SelectChooser(bool headless) {
    Headless = headless;
    Answers.clear();
    Count = 0;
    LastTitle.clear();
    LastPattern.clear();
}

}  // namespace platform::dialogs
