#include "platform/dialogs/dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display/display.h"
#include "platform/quit/quit.h"

namespace dialogs = platform::dialogs;
namespace display = platform::display;

namespace {

TEST(Cp1252ToUtf8, ConvertsEveryRangeOfTheCodePage) {
    struct Case { const char* in; const char* want; };
    const Case cases[] = {
        {"", ""},
        {"Plain ASCII ~\x7F", "Plain ASCII ~\x7F"},
        {"caf\xE9 \xE8", "caf\xC3\xA9 \xC3\xA8"},                 // é è
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},                          // no-break space, ÿ
        {"\x80", "\xE2\x82\xAC"},                                  // €
        {"\x82\x8A\x99\x9F", "\xE2\x80\x9A\xC5\xA0\xE2\x84\xA2\xC5\xB8"},  // ‚ Š ™ Ÿ
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},      // “ ”
        {"\x81\x8D\x8F\x90\x9D",                                   // undefined: U+FFFD each
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(dialogs::Cp1252ToUtf8(c.in), c.want) << c.in;
    EXPECT_EQ(dialogs::Cp1252ToUtf8(nullptr), "");
}

TEST(HeadlessDialogs, RecordBoxesAsGivenAndReturn) {
    dialogs::UseHeadless();
    dialogs::MessageBox("Error", "caf\xE9 100%s %n");
    dialogs::MessageBox(nullptr, nullptr);
    EXPECT_EQ(dialogs::HeadlessBoxCount(), 2);
    EXPECT_EQ(dialogs::HeadlessLastTitle(), "");
    EXPECT_EQ(dialogs::HeadlessLastText(), "");
    dialogs::MessageBox("Error", "caf\xE9 100%s %n");
    EXPECT_EQ(dialogs::HeadlessLastTitle(), "Error");
    EXPECT_EQ(dialogs::HeadlessLastText(), "caf\xE9 100%s %n");

    dialogs::UseHeadless();
    EXPECT_EQ(dialogs::HeadlessBoxCount(), 0);
    dialogs::UseReal();
}

// Real dialogs with a headless display have no window to show a box on: the text goes to
// stderr, converted, and printed as data (a format directive in it stays as it is).
TEST(RealDialogs, WriteToStderrWhenTheDisplayIsHeadless) {
    display::UseHeadless();
    dialogs::UseReal();
    ::testing::internal::CaptureStderr();
    dialogs::MessageBox("Stage", "Can't open \x93show.stg\x94: 100%s");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Stage: Can't open \xE2\x80\x9Cshow.stg\xE2\x80\x9D: 100%s\n");
    display::UseReal();
}

// With no X display at all the box must not reach the toolkit, which would end the process.
// A fresh child process runs the display probe with DISPLAY unset.
TEST(RealDialogs, WriteToStderrWithoutADisplay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        unsetenv("DISPLAY");
        display::UseReal();
        dialogs::UseReal();
        dialogs::MessageBox("Error", "No d\xE9j\xE0 vu");
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "Error: No d\xC3\xA9j\xC3\xA0 vu\n");
}

// A menu of the open dialog: the first of the kind asked for in its window, pulled down as a click
// would, so the toolkit runs the menu's own wait inside the dialog's until the menu ends.
enum MenuKind { NoMenu, MenuButton, ChoiceList };
enum { MenuWanted, MenuOpen, MenuEnded } MenuState;

Fl_Menu_* FindMenu(Fl_Group* group, MenuKind kind) {
    for (int i = 0; i < group->children(); ++i) {
        Fl_Widget* child = group->child(i);
        if (kind == MenuButton && dynamic_cast<Fl_Menu_Button*>(child)) return static_cast<Fl_Menu_*>(child);
        if (kind == ChoiceList && dynamic_cast<Fl_Choice*>(child)) return static_cast<Fl_Menu_*>(child);
        if (Fl_Group* inner = child->as_group())
            if (Fl_Menu_* found = FindMenu(inner, kind)) return found;
    }
    return nullptr;
}

void OpenMenu(void* kind) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (!w->modal()) continue;
        Fl_Menu_* menu = FindMenu(w, *static_cast<MenuKind*>(kind));
        if (!menu || !menu->menu()) continue;
        MenuState = MenuOpen;
        menu->menu()->pulldown(menu->x(), menu->y(), menu->w(), menu->h(), nullptr, menu);
        MenuState = MenuEnded;
        return;
    }
}

// A dialog that opens one more modal window of its own on its way out, as a box asking something
// when it is closed: the open dialog's close callback is wrapped so that, once it has run, another
// modal window opens and runs its own wait until something closes it.
enum { WayOutWanted, WayOutOpen, WayOutClosed } WayOutState;
Fl_Callback* DialogClose = nullptr;

void CloseThenOpenAnother(Fl_Widget* dialog, void* data) {
    DialogClose(dialog, data);
    Fl_Window another(200, 100, "on the way out");
    another.set_modal();
    another.show();
    WayOutState = WayOutOpen;
    while (another.shown()) Fl::wait();
    WayOutState = WayOutClosed;
}

void WrapDialogClose(void*) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (!w->modal()) continue;
        DialogClose = w->callback();
        w->callback(CloseThenOpenAnother, w->user_data());
        return;
    }
}

// A quit signal closes each real dialog as if it had been cancelled: the chooser and the input
// answer false, and the box's text, which nobody read, goes to stderr. The signal is taken by the
// thread that waits for the quit signals, never by the one waiting in the dialog, and it ends a
// menu open in the dialog too. Each case runs in a child process that an alarm ends if the
// dialog, its menu or a window it opens on its way out stays open.
//
// The dialogs need an X server: tests/e2e/quitdialogs.sh runs this under its own with
// E2E_DIALOGS=1; elsewhere it is skipped, so no box pops up on a desktop.
TEST(RealDialogs, QuitSignalClosesEachDialogAsCancelled) {
    if (!std::getenv("E2E_DIALOGS")) GTEST_SKIP() << "needs the X server of tests/e2e/quitdialogs.sh";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum Dialog { Box, Chooser, Input };
    const char* const names[] = {"message box", "file chooser", "input box"};
    // With `menu`, the chooser's Favorites menu or its "Show:" list is open when the signal comes.
    // With `wayOut`, closing the dialog opens another modal window.
    // The signal goes to the process, and the thread that waits for the quit signals takes it:
    // the dialog's own wait is never interrupted, so the dialog has to notice the flag by itself.
    struct Case { Dialog dialog; int signal; MenuKind menu = NoMenu; bool wayOut = false; };
    const Case cases[] = {
        {Box, SIGTERM}, {Chooser, SIGINT},  {Input, SIGHUP},
        {Box, SIGHUP},  {Chooser, SIGTERM}, {Input, SIGINT},
        {Chooser, SIGTERM, MenuButton}, {Chooser, SIGHUP, ChoiceList},
        {Chooser, SIGINT, MenuButton},
        {Chooser, SIGTERM, NoMenu, true}, {Input, SIGHUP, NoMenu, true},
    };
    for (const Case& c : cases) {
        auto run = [&c] {
            // First, as in the programs, so every thread the display starts blocks the signal.
            platform::quit::Reset();
            std::signal(c.signal, SIG_DFL);  // caught even where the tests started with it ignored
            platform::quit::CatchSignals();
            display::UseReal();
            dialogs::UseReal();
            if (!display::DisplayAvailable()) std::exit(3);
            std::thread sender([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(::getpid(), c.signal);
                ::alarm(3);  // the dialog should be closed long before
            });
            char answer[256] = "untouched";
            bool answered = false;
            MenuState = c.menu == NoMenu ? MenuEnded : MenuWanted;
            if (c.menu != NoMenu) Fl::add_timeout(0.1, OpenMenu, const_cast<MenuKind*>(&c.menu));
            WayOutState = c.wayOut ? WayOutWanted : WayOutClosed;
            if (c.wayOut) Fl::add_timeout(0.1, WrapDialogClose);
            if (c.dialog == Box) dialogs::MessageBox("Warning", "MP3 Failed !");
            if (c.dialog == Chooser) answered = dialogs::ChooseFile("Saving Pattern", "*.ptr", answer, sizeof answer);
            if (c.dialog == Input) answered = dialogs::InputText("Enter Text String", "typed", answer, sizeof answer);
            sender.join();
            if (MenuState != MenuEnded) std::exit(2);  // the menu never opened, or never ended
            if (WayOutState != WayOutClosed) std::exit(4);
            std::exit(!answered && std::string(answer) == "untouched" ? 0 : 1);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), c.dialog == Box ? "Warning: MP3 Failed !\n" : "")
            << names[c.dialog] << ", signal " << c.signal << (c.wayOut ? ", a window opened on the way out" : "");
    }
}

// Once a quit has been asked for no dialog opens: the chooser and the input answer cancelled
// whatever was queued for them, and a box's text goes to stderr, converted.
TEST(Dialogs, NoneOpensOnceAQuitWasAsked) {
    dialogs::UseHeadless();
    platform::quit::Reset();
    std::signal(SIGTERM, SIG_DFL);
    platform::quit::CatchSignals();
    platform::quit::SendAndWait(SIGTERM);
    ASSERT_TRUE(platform::quit::Requested());
    dialogs::HeadlessQueueFile("/a.ptr");
    dialogs::HeadlessQueueText("typed");
    char path[64] = "untouched";
    char text[64] = "untouched";
    EXPECT_FALSE(dialogs::ChooseFile("Saving Pattern", "*.ptr", path, sizeof path));
    EXPECT_FALSE(dialogs::InputText("Enter Text String", "", text, sizeof text));
    ::testing::internal::CaptureStderr();
    dialogs::MessageBox("Warning", "caf\xE9 100%s");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: caf\xC3\xA9 100%s\n");
    EXPECT_STREQ(path, "untouched");
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(dialogs::HeadlessChooserCount() + dialogs::HeadlessInputCount() + dialogs::HeadlessBoxCount(), 0);
    platform::quit::Reset();
    dialogs::UseReal();
}

// Entered texts come back as Windows-1252 bytes, one a character; what the code page lacks and
// broken sequences become '?'. A chosen path is copied whole or not at all.
TEST(Dialogs, InputsConvertAndChoosersCopyWhole) {
    struct Case { const char* utf8; const char* want; };
    const Case cases[] = {
        {"plain", "plain"}, {"caf\xC3\xA9", "caf\xE9"}, {"\xE2\x82\xAC 5", "\x80 5"},
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, {"\xE4\xB8\xAD", "?"}, {"\xF0\x9F\x8E\xB5!", "?!"},
        {"bad \xC3", "bad ?"}, {"\x80x", "?x"},
    };
    for (const Case& c : cases) EXPECT_EQ(dialogs::Utf8ToCp1252(c.utf8), c.want) << c.utf8;

    dialogs::UseHeadless();
    char text[4];
    dialogs::HeadlessQueueText("abcdef");
    ASSERT_TRUE(dialogs::InputText("label", "", text, sizeof text));
    EXPECT_STREQ(text, "abc");
    EXPECT_FALSE(dialogs::InputText("label", "", text, sizeof text));  // nothing queued: cancelled

    char path[8];
    dialogs::HeadlessQueueFile("/a/b.ptr");  // 8 characters and the terminator do not fit
    EXPECT_FALSE(dialogs::ChooseFile("Saving Pattern", "*.ptr", path, sizeof path));
    dialogs::HeadlessQueueFile("/a.ptr");
    ASSERT_TRUE(dialogs::ChooseFile("Saving Pattern", "*.ptr", path, sizeof path));
    EXPECT_STREQ(path, "/a.ptr");
    EXPECT_EQ(dialogs::HeadlessChooserCount(), 2);
    dialogs::UseReal();
}

}  // namespace
