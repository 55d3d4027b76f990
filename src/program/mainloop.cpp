#include "program/mainloop.h"

#include <FL/Enumerations.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <sys/stat.h>

#include "engine/errors.h"
#include "engine/media.h"
#include "engine/movies.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "panel/panel.h"
#include "panel/parambox.h"
#include "platform/clock/clock.h"
#include "platform/debug/debug.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/quit/quit.h"
#include "platform/random/random.h"
#include "platform/sound/sound.h"
#include "program/startup.h"

namespace mainloop {
namespace display = platform::display;
namespace input = platform::input;

platform::display::Window* MainWindow = nullptr;

namespace {

const SoundSource* Source = nullptr;

// Where the run is: the exit steps are owed from the end of start-up until they have run.
bool ExitStepsOwed = false;
bool ExitHandlerInstalled = false;

// Frozen passes draw nothing, so nothing else paces them: this many milliseconds apart, the
// freezing delay of 2000 passes lasts about two seconds and a frozen program stays idle.
constexpr uint32_t FrozenPassMs = 1;

// A process that ends without returning from Main (the toolkit exits when the X server goes
// away) still saves the working show and stops the sound threads.
void ExitHandler() {
    if (ExitStepsOwed) SaveAndCloseSound();
}

// The program started in a folder without Data\: say so once; the run goes on with the defaults.
void WarnWithoutDataFolder() {
    const std::string data = platform::files::Resolve("Data");
    struct stat status;
    if (::stat(data.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
    const std::string& root = platform::files::GetRoot();
    char cwd[4096] = ".";
    if (root.empty() && !::getcwd(cwd, sizeof cwd)) std::snprintf(cwd, sizeof cwd, ".");
    std::fprintf(stderr,
                 "%s has no Data folder: running without its skins, pictures, settings and saved show, "
                 "which cannot be saved either\n",
                 root.empty() ? cwd : root.c_str());
}

// Cursor clipping has no meaning in a window of our own; the rectangles are kept for the order of
// the steps only.
struct ClipRect {
    int left, top, right, bottom;
};
ClipRect SavedClipRect;
constexpr ClipRect CursorClipRect = {0, 0, 1280, 800};

// SlideClock and SlideTicks: the millisecond counter in whole clock ticks. The counter runs
// from program start, so it neither wraps nor loses whole ticks in a float during a show.
void SetSlideClock() {
    double ticks = std::floor(static_cast<double>(platform::clock::Milliseconds()) / playback::TickLength);
    playback::SlideTicks = static_cast<int32_t>(ticks);
    playback::SlideClock = static_cast<float>(ticks);
}

void Present() {
    screen::CopyToBackBuffer();
    screen::PresentScreen();
}

bool Held(int key) { return input::KeyHeld(key); }
bool Ready() { return ui::ActionDelay == 0.0f; }

// The bookmark bank of the modifier held: Shift, Control, Meta, Alt, else the plain bank.
int BookmarkBank() {
    if (Held(FL_Shift_L)) return playback::BankShift;
    if (Held(FL_Control_L)) return playback::BankControl;
    if (Held(FL_Meta_L)) return playback::BankMeta;
    if (Held(FL_Alt_L)) return playback::BankAlt;
    return playback::BankPlain;
}

void OpenPageFromShow(int page) {
    playback::GeneralSpeed = playback::PlaySpeed;
    ShowMouseCursor();
    Present();
    playback::PlaySpeed = playback::PauseSpeed;
    panel::OpenPanelPage(page);
    Present();
    panel::OpenPanelPage(page);
    ui::PanelActive = 1;
    playback::SlideChanged = 1;
}

void SwitchPage(int page) {
    panel::LeavePanelPage();
    Present();
    panel::OpenPanelPage(page);
    Present();
    panel::OpenPanelPage(page);
    playback::SlideChanged = 1;
}

// 'S' and 'E': opens the page from the show or switches to it; true when a page opened.
bool RequestPage(int page) {
    ui::PendingCommand = ui::NoCommand;
    if (ui::PanelActive == 0) {
        OpenPageFromShow(page);
        return true;
    }
    if (panel::GetPanelPage() != page) {
        SwitchPage(page);
        return true;
    }
    return false;
}

void HandleMouse() {
    if (ui::PanelActive == 1) {
        if (panel::GetPanelPage() == 1) panel::HandleSequencerPanelMouse();
        if (panel::GetPanelPage() == 2) panel::HandleParamboxMouse();
        return;
    }
    if (ui::PanelAction != -1 || !Ready() || input::Clicks() != 1) return;
    if (input::Button(1)) ui::PendingCommand = 'S';
    if (input::Button(3)) ui::PendingCommand = 'E';
}

}  // namespace

void ShowMouseCursor() { input::ShowCursor(); }
void SetInputLevel(int level) {
    if (Source && Source->SetInputLevel) Source->SetInputLevel(level);
}
void HideMouseCursor() { input::HideCursor(); }

void ApplyKeyCommands() {
    using playback::CurrentSlide;
    if (Ready() && (Held(FL_Page_Up) || Held(FL_Right))) {
        CurrentSlide = playback::TextSlide = (CurrentSlide + 1) % show::SlideCount;
        playback::SlideChanged = 1;
        ui::ActionDelay = 20;
    }
    if (Ready() && (Held(FL_Page_Down) || Held(FL_Left))) {
        CurrentSlide = playback::TextSlide = CurrentSlide == 0 ? show::SlideCount - 1 : CurrentSlide - 1;
        playback::SlideChanged = 1;
        ui::ActionDelay = 20;
    }
    if (Ready() && Held(FL_Scroll_Lock)) {
        ui::BookmarkStoreMode = !ui::BookmarkStoreMode;
        ui::ActionDelay = 10;
    }
    for (int n = 1; n <= 12; ++n) {
        if (!Ready() || !Held(FL_F + n)) continue;
        int32_t& bookmark = playback::SlideBookmarks[BookmarkBank()][n - 1];
        if (ui::BookmarkStoreMode) {
            bookmark = CurrentSlide;
        } else {
            playback::SlideChanged = 1;
            CurrentSlide = bookmark;
        }
        ui::ActionDelay = 2;
    }
    if (Ready() && Held(FL_KP + '-')) {
        if (playback::PlaySpeed < playback::PauseSpeed) ++playback::PlaySpeed;
        ui::ActionDelay = 20;
    }
    if (Ready() && Held(FL_KP + '+')) {
        if (playback::PlaySpeed > 1) --playback::PlaySpeed;
        ui::ActionDelay = 20;
    }
    if (Ready() && Held(FL_Down)) {
        if (panel::BrowserFirst < panel::BrowserLimit) panel::BrowserFirst += 4;
        ui::ActionDelay = 20;
    }
    if (Ready() && Held(FL_Up)) {
        if (panel::BrowserFirst > 3) panel::BrowserFirst -= 4;
        ui::ActionDelay = 20;
    }
    if (Held(FL_Escape) && Held(FL_Shift_L)) ++ui::QuitRequest;
    if (Ready() && (Held('P') || Held('p') || ui::PendingCommand == 'P')) {
        ui::PendingCommand = ui::NoCommand;
        if (ui::PanelActive == 1) {
            playback::PlaySpeed = playback::GeneralSpeed;
            panel::LeavePanelPage();
            HideMouseCursor();
            ui::PanelActive = 0;
            playback::SlideChanged = 1;
            ui::ActionDelay = 20;
        }
    }
    if (Ready() && (Held('S') || Held('s') || ui::PendingCommand == 'S')) {
        if (RequestPage(1)) ui::ActionDelay = 20;
    }
    if (Ready() && (Held('E') || Held('e') || ui::PendingCommand == 'E') &&
        show::SlideEffect[CurrentSlide] != show::EmptySlide) {
        if (RequestPage(2)) ui::ActionDelay = 20;
    }
    if (Ready() && Held(' ')) {
        ui::OutputFrozen = !ui::OutputFrozen;
        if (ui::OutputFrozen) {
            if (Source && Source->StopMusic) Source->StopMusic();
            ui::ActionDelay = 2000;
        } else {
            if (Source && Source->PlayMusic) Source->PlayMusic();
            ui::ActionDelay = 100;
        }
    }
    if (Ready() && Held(FL_BackSpace)) {
        if (Source && Source->SkipTrack) Source->SkipTrack();
        ui::ActionDelay = 20;
    }
}

void Startup(const SoundSource& source) {
    Source = &source;
    panel::InputLevelHook = SetInputLevel;
    WarnWithoutDataFolder();
    platform::debug::Output("\n Scanning Directory Texture>> \n");
    ScanMediaBanks("Images\\", 0);
    platform::debug::Output("\n Scanning Directory Background>> \n");
    ScanMediaBanks("Background\\", 1);
    platform::debug::Output("\n Scanning Directory AnimText>> \n");
    ScanMediaBanks("animText\\", 2);
    platform::debug::Output("\n Scanning Directory AnimBack>> \n");
    ScanMediaBanks("animBack\\", 3);

    ClearSoundtrackFlags();
    SetSlideClock();
    SavedClipRect = CursorClipRect;

    MainWindow = display::CreatePreviewWindow();
    if (MainWindow) display::MakeFullscreen(MainWindow);

    if (uint16_t code = screen::InitScreen(MainWindow, 640, 480, 16, 640, 480)) throw static_cast<int>(code);
    if (int code = source.InitSound()) {
        // A thread the sound needs could not be made: start-up ends saying which (see Main).
        const platform::sound::ThreadNotMade notMade = platform::sound::InitThreadNotMade();
        if (notMade.thread) throw notMade;
        throw code;
    }

    HideMouseCursor();
    Present();
    ShowLoadingScreen();
    Present();
    StartEngine();

    // The prompt goes on the panel surface, which holds the loading picture too, and that
    // surface is what is shown until the right button is held.
    while (true) {
        display::Pump();
        input::Poll();
        ui::MouseButton2 = input::Button(3);
        if (ui::MouseButton2 || platform::quit::Requested()) break;
        screen::SetTextColors(255, 255, 255, 0, 0, 0);
        screen::DrawPanelText(436, 471, RightClickPrompt, 4);
        screen::CopyPanelToBackBuffer();
        screen::WaitVerticalBlank();
        screen::PresentScreen();
    }

    ui::PendingCommand = 'S';
    source.StartSoundPlayback();

    playback::FrameStep = 1.0f;
    platform::random::Seed(platform::clock::Milliseconds());
    SetSlideClock();
}

void RunPass() {
    display::Pump();
    input::Poll();
    ui::MouseX = input::MouseX();
    ui::MouseY = input::MouseY();
    ui::MouseButton1 = input::Button(1);
    ui::MouseButton2 = input::Button(3);

    screen::LockBackBuffer();

    ui::ActionDelay -= playback::FrameStep;
    if (ui::ActionDelay < 0) ui::ActionDelay = 0;

    ApplyKeyCommands();
    // A page the keys left or opened let go of the buttons still down: this pass's frame must not
    // see them either.
    ui::MouseButton1 = input::Button(1);
    ui::MouseButton2 = input::Button(3);
    HandleMouse();

    if (!ui::OutputFrozen) {
        if (ui::PanelActive == 1) {
            panel::DrawPanelPage();
        } else {
            PlaySlideFrame();
        }
        screen::UnlockBackBuffer();
        screen::CopyToBackBuffer();
        screen::WaitVerticalBlank();
        screen::PresentScreen();
        SetSlideClock();
        if (playback::FrameStep > 10.0f) playback::FrameStep = 10.0f;
        if (Source && Source->UpdateMusic) {
            if (int code = Source->UpdateMusic(playback::SlideTicks)) throw code;
        }
    }

    // Durations come from files: subtract in double and clamp, so no value overflows the int.
    const int32_t scaled = playback::ScaledDuration(show::SlideDuration[playback::CurrentSlide], playback::PlaySpeed);
    const double remaining = scaled - static_cast<double>(playback::PrevSlideClock - playback::SlideStartClock);
    playback::RemainingTicks = static_cast<int32_t>(std::clamp(remaining, -2147483648.0, 2147483647.0));
    // Last in the pass: a quit that closed a dialog the pass opened ends the loop with this pass.
    if (platform::quit::Requested() && ui::QuitRequest == 0) ui::QuitRequest = 1;
    if (ui::OutputFrozen) platform::clock::Pause(FrozenPassMs);
}

namespace {

// The program window and the screen let go of, the X connection closed and the sound server let
// go of: nothing of the program stays on the screen or holds the sound device, also while the
// process lingers after its end (a thread asleep in the kernel on storage that does not answer).
void LetGoOfScreenAndSound() {
    screen::ReleaseScreen();
    ShowMouseCursor();
    display::DeleteWindow(MainWindow);
    MainWindow = nullptr;
    display::Disconnect();
    platform::sound::LetGoOfServer();
}

// The exit steps: the working show written; with `letGo`, then the screen and the sound server let
// go of, before anything else (closing the engine, the movies and the sound streams) that may wait
// on storage; then the rest.
void RunExitSteps(bool letGo) {
    // The writing hold taken when the exit steps became owed ends once the working show is
    // written (and the screen let go of), thrown out of or not; a late quit signal that came
    // meanwhile ends the program there.
    struct ReleaseHold {
        bool held;
        ~ReleaseHold() {
            if (held) platform::quit::ReleaseWriting();
        }
    };
    const bool held = ExitStepsOwed;
    ExitStepsOwed = false;
    {
        ReleaseHold release{held};
        SaveWorkingShowAtExit();
        if (letGo) LetGoOfScreenAndSound();
    }
    ReleaseEngine();
    if (Source) Source->CloseSound();
}

}  // namespace

void SaveAndCloseSound() { RunExitSteps(false); }

void Exit() {
    // A Parambox control held at the quit has parked the pointer: it goes back where the press began.
    panel::ReleaseParamboxPointer();
    RunExitSteps(true);
}

namespace {

// On the error paths: the exit steps when start-up had ended, so the show edited so far is saved
// and the sound threads stop before the message; a failure inside them only ends them early.
void SaveAfterError() {
    if (!ExitStepsOwed) return;
    try {
        SaveAndCloseSound();
    } catch (...) {
        ExitStepsOwed = false;
    }
}

// A thread the program needs at start-up could not be made (a full pids cgroup): said on standard
// error, naming it, before start-up ends with status 1.
void SayThreadNotMade(const char* thread, int error) {
    std::fprintf(stderr, "Cannot start: %s could not be made: %s\n", thread,
                 error ? std::strerror(error) : "the library that makes it gives no reason");
}

}  // namespace

bool QuitOnSignals() {
    const int error = platform::quit::CatchSignals();
    if (error == 0) return true;
    SayThreadNotMade("the thread that takes the quit signals (SIGTERM, SIGINT, SIGHUP)", error);
    return false;
}

int Main(const SoundSource& source) {
    try {
        Startup(source);
        // From here until the exit steps have written the working show, a late quit signal waits
        // for that writing (within the bound) instead of cutting it short: wherever the first
        // quit finds the program, in a pattern save, between two saves or setting a damaged show
        // aside, the show it holds is still written.
        platform::quit::HoldWriting();
        platform::quit::SayAtBound(UnsavedShowText);
        ExitStepsOwed = true;
        if (!ExitHandlerInstalled) ExitHandlerInstalled = std::atexit(ExitHandler) == 0;
        if (platform::quit::Requested()) ui::QuitRequest = 1;
        while (ui::QuitRequest == 0) RunPass();
        Exit();
        return 0;
    } catch (const platform::sound::ThreadNotMade& notMade) {
        SaveAfterError();
        SayThreadNotMade(notMade.thread, notMade.error);
        return 1;
    } catch (int code) {
        SaveAfterError();
        platform::debug::Outputf("%d\n", code);
        platform::dialogs::MessageBox("Warning", ErrorTable().Text(code).c_str());
        return -1;
    } catch (...) {
        SaveAfterError();
        return -2;
    }
}

void Reset() {
    MainWindow = nullptr;
    Source = nullptr;
    ExitStepsOwed = false;
    SavedClipRect = ClipRect{};
}

}  // namespace mainloop
