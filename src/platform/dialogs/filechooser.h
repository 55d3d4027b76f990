#pragma once
#include <string>

// The modal file chooser for pattern and effect-preset files, on the dialogs service's backend.
namespace platform::dialogs {

// Shows the chooser with a title and a filter ("*.vfx") and returns the chosen path, copied at
// once, or an empty text when the performer cancels (or there is no display to show it on).
std::string ChooseFile(const char* title, const char* pattern);

// Headless: each ChooseFile takes the next scripted answer ("" is a cancel), and with none left
// it cancels. The calls are counted and the last title and filter kept.
void HeadlessQueueChooserAnswer(const std::string& path);
int HeadlessChooserCount();
const std::string& HeadlessChooserTitle();
const std::string& HeadlessChooserPattern();

// Called by UseReal and UseHeadless of the dialogs service; the headless one starts afresh.
void SelectChooser(bool headless);

}  // namespace platform::dialogs
