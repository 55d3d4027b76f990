/*
 * Sets up one test run of the program on headless platform backends. The constructor uses a
 * private stage folder when no stage root is set, switches clock, display, input, movie, text,
 * dialogs, sound and mixer to their test forms, and resets every engine module, so each harness
 * starts from the same state. Start drives the program's start-up and presses button 3 through a
 * display pump hook after a set number of pumps. The input setters script keys and mouse, and
 * RunPasses moves the manual clock before each main-loop pass. The destructor closes the sound
 * device and puts clock and movie back on their real backends.
 */
#include "harness.h"

#include <cstdlib>

#include "engine/banks.h"
#include "engine/modulation.h"
#include "engine/movies.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/soundanalysis.h"
#include "liveinput/liveinput.h"
#include "musicplayer/musicplayer.h"
#include "panel/panel.h"
#include "platform/clock/clock.h"
#include "platform/debug/debug.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/display.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/movie/movie.h"
#include "platform/mixer/mixer.h"
#include "platform/quit/quit.h"
#include "platform/sound/sound.h"
#include "platform/text/text.h"
#include "program/mainloop.h"
#include "stagefolder.h"

namespace {
// Callbacks for SilentSource: Succeed reports 0, and the others do nothing with what they are
// given.
int Succeed() { return 0; }
void Nothing() {}
void NothingLevel(int) {}
}  // namespace

// The first four slots take the callbacks above, and the last four stay null.
const SoundSource Harness::SilentSource = {Succeed, Succeed, Nothing, NothingLevel,
                                           nullptr, nullptr, nullptr, nullptr};

Harness::Harness(uint32_t startMs) {
    // Only when no root is set: a test that chose its own stage keeps it, and ownStage_ stays
    // null.
    if (platform::files::GetRoot().empty()) ownStage_ = std::make_unique<StageFolder>();
    // From here the clock moves only when RunPasses advances it.
    platform::clock::UseManual(startMs);
    platform::display::UseHeadless();
    platform::display::SetHeadlessPixelBits(16);
    platform::display::SetHeadlessOpenFails(false);
    platform::input::UseHeadless();
    platform::movie::UseHeadless();
    platform::input::HeadlessReleaseAll();
    platform::text::UseHeadless();
    platform::dialogs::UseHeadless();
    platform::dialogs::HeadlessClear();
    platform::sound::UseManual();
    platform::mixer::UseHeadless();
    platform::quit::Reset();
    platform::files::Reset();
    // Debug output is captured, and anything an earlier harness captured is dropped.
    platform::debug::Capture(true);
    platform::debug::ClearCaptured();
    screen::Reset();
    banks::Reset();
    media::Reset();
    show::Reset();
    playback::Reset();
    modulation::Reset();
    movies::Reset();
    ui::Reset();
    panel::Reset();
    mainloop::Reset();
    ResetPatternFiles();
    analysis::Reset();
    liveinput::Reset();
    musicplayer::Reset();
}

Harness::~Harness() {
    // The manual sound device is closed before the stage folder it may read from is removed.
    platform::sound::FSOUND_Close();
    ownStage_.reset();
    screen::Reset();
    platform::debug::Capture(false);
    platform::movie::UseReal();
    platform::clock::UseReal();
}

namespace {
// Counts down one step in each display pump during Start.
int PumpsBeforeClick;
void ClickWhenDue() {
    // Post-decrement: with promptPasses 0 the first pump presses button 3, and with 2 the third
    // pump does. After that the count is below 0, so later pumps press nothing more.
    if (PumpsBeforeClick-- == 0) platform::input::HeadlessSetButton(3, true);
}
}  // namespace

Harness& Harness::Start(const SoundSource& source, int promptPasses) {
    PumpsBeforeClick = promptPasses;
    // The hook is set only for start-up; it is cleared afterwards, and the button is released so
    // later passes do not see it held.
    platform::display::SetHeadlessPumpHook(ClickWhenDue);
    mainloop::Startup(source);
    platform::display::SetHeadlessPumpHook(nullptr);
    platform::input::HeadlessSetButton(3, false);
    return *this;
}

Harness& Harness::Start() { return Start(liveinput::Source); }

Harness& Harness::HoldKey(int key) {
    platform::input::HeadlessSetKey(key, true);
    return *this;
}

Harness& Harness::ReleaseKey(int key) {
    platform::input::HeadlessSetKey(key, false);
    return *this;
}

Harness& Harness::ReleaseAll() {
    platform::input::HeadlessReleaseAll();
    return *this;
}

Harness& Harness::Mouse(int x, int y) {
    platform::input::HeadlessSetMouse(x, y);
    return *this;
}

Harness& Harness::Button(int n, bool held) {
    platform::input::HeadlessSetButton(n, held);
    return *this;
}

Harness& Harness::Clicks(int clicks) {
    platform::input::HeadlessSetClicks(clicks);
    return *this;
}

Harness& Harness::RunPasses(int count, uint32_t msPerPass) {
    for (int i = 0; i < count; ++i) {
        // The clock moves before each pass, so RunPasses(3) from 1000 runs passes at 1020, 1040
        // and 1060.
        platform::clock::AdvanceManual(msPerPass);
        mainloop::RunPass();
    }
    return *this;
}

Harness& Harness::RunUntilPanelOpen() {
    // Stops after 100 passes even if the panel never opens, so a test has to check ui::PanelActive
    // itself.
    for (int i = 0; i < 100 && ui::PanelActive == 0; ++i) RunPasses(1);
    return *this;
}
