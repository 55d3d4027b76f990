#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/settings.h"
#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/textline.h"
#include "harness.h"
#include "panel/commands.h"
#include "panel/pagestate.h"
#include "panel/panel.h"
#include "panel/texttab.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "stagefolder.h"

namespace {

namespace dialogs = platform::dialogs;

// Button row cells (y 431..461) and the small regions, at their centres.
constexpr int RowY = 446;
constexpr int CutX = 118, CopyX = 153, PasteX = 188, ClearX = 223, UndoX = 262, SoundX = 297, LoadX = 333,
              SaveX = 368, DurMinusX = 437, DurPlusX = 472, FxMinusX = 510, FxPlusX = 547, SpeedPlusX = 600,
              SpeedMinusX = 620;

// Panel page 1 open over a show whose slide s plays effect number s % 20 for a long time, with
// marks of its own in every part, the start-up delay run out.
struct SlidePage : Harness {
    SlidePage() {
        ::mkdir((Stage() + "/Data").c_str(), 0755);
        Start();
        for (int s = 0; s < show::SlideCount; ++s) Fill(s, s);
        RunUntilPanelOpen();
        RunPasses(25);
    }
    // Gives slide s contents that tell it apart: effect, duration, a name in every list, colours,
    // parameters, reserve and a text.
    static void Fill(int s, int tag) {
        show::SlideEffect[s] = tag % 20;
        show::SlideDuration[s] = 4000 - tag;
        std::snprintf(show::SlideTextureNames[s][3], show::NameBytes, "Images\\t-%d.jpg", tag);
        std::snprintf(show::SlideObjectNames[s][1], show::NameBytes, "scenes\\o-%d.bin", tag);
        std::snprintf(show::SlideRawNames[s][2], show::NameBytes, "Raw\\r-%d.vf", tag);
        show::SlideColors[s][5] = static_cast<uint16_t>(0x100 + tag);
        show::ParamValue[s][7] = tag + 1;
        show::ParamSequence[s][7][90] = static_cast<uint8_t>(tag + 2);
        show::ReserveParamC[s][4] = tag + 3;
        std::snprintf(show::SlideTexts[s][2].Text, sizeof show::SlideTexts[s][2].Text, "text %d", tag);
    }
    static int Tag(int s) { return show::ParamValue[s][7] - 1; }
    // Whether slide a holds in every part what slide b holds.
    static bool SameSlide(int a, int b) {
        return show::SlideEffect[a] == show::SlideEffect[b] && show::SlideDuration[a] == show::SlideDuration[b] &&
               std::strcmp(show::SlideTextureNames[a][3], show::SlideTextureNames[b][3]) == 0 &&
               std::strcmp(show::SlideObjectNames[a][1], show::SlideObjectNames[b][1]) == 0 &&
               show::SlideColors[a][5] == show::SlideColors[b][5] && show::ParamValue[a][7] == show::ParamValue[b][7] &&
               show::ParamSequence[a][7][90] == show::ParamSequence[b][7][90] &&
               show::ReserveParamC[a][4] == show::ReserveParamC[b][4] &&
               std::strcmp(show::SlideTexts[a][2].Text, show::SlideTexts[b][2].Text) == 0;
    }
    // A press of one pass, then the buttons up until the delay has run out.
    SlidePage& Click(int x, int y, int button) {
        Mouse(x, y).Button(button, true).RunPasses(1);
        ReleaseAll();
        RunPasses(25);
        return *this;
    }
    SlidePage& BothButtons(int x, int y) {
        Mouse(x, y).Button(1, true).Button(3, true).RunPasses(1);
        ReleaseAll();
        RunPasses(25);
        return *this;
    }
    SlidePage& OnSlide(int s) {
        playback::CurrentSlide = playback::TextSlide = s;
        return *this;
    }
};

}  // namespace

TEST(SlideCommands, CutCopyAndPasteGoThroughTheClipboardRow) {
    SlidePage h;
    // Paste before any cut or copy gives an empty slide.
    h.OnSlide(5).Click(PasteX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[5], show::EmptySlide);
    EXPECT_EQ(show::SlideDuration[5], 0);
    EXPECT_EQ(show::SlideTextureNames[5][3][0], '\0');
    EXPECT_EQ(show::ParamValue[5][7], 0);

    // Cut empties the slide but keeps its parameters; paste brings everything back elsewhere.
    h.OnSlide(9).Click(CutX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[9], show::EmptySlide);
    EXPECT_EQ(show::SlideDuration[9], 0);
    EXPECT_EQ(show::SlideObjectNames[9][1][0], '\0');
    EXPECT_EQ(show::SlideColors[9][5], 0);
    EXPECT_EQ(show::ParamValue[9][7], 10);       // kept
    EXPECT_EQ(show::SlideTexts[9][2].Text[0], '\0');  // texts follow: reset
    EXPECT_EQ(show::ClipboardRow, show::ClipboardSlide);
    h.OnSlide(20).Click(PasteX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[20], 9);
    EXPECT_EQ(show::SlideDuration[20], 3991);
    EXPECT_STREQ(show::SlideObjectNames[20][1], "scenes\\o-9.bin");
    EXPECT_EQ(show::SlideColors[20][5], 0x109);
    EXPECT_EQ(show::ReserveParamC[20][4], 12);
    EXPECT_STREQ(show::SlideTexts[20][2].Text, "text 9");

    // Copy leaves the slide as it was; with texts not following, the clipboard's text stays.
    show::TextsFollow = 0;
    h.OnSlide(30).Click(CopyX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[30], 10);
    h.OnSlide(31).Click(PasteX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[31], 10);
    EXPECT_STREQ(show::SlideTexts[31][2].Text, "text 31");
    EXPECT_EQ(h.Tag(31), 30);
}

TEST(SlideCommands, RemoveAndInsertShiftTheSlides) {
    {
        SlidePage h;
        h.OnSlide(10).Click(CutX, RowY, 3);  // Remove
        for (int s = 10; s < 63; ++s) EXPECT_EQ(SlidePage::Tag(s), s + 1) << s;
        EXPECT_TRUE(SlidePage::SameSlide(62, 63));
        EXPECT_EQ(show::ClipboardEffect, show::EmptySlide);  // nothing went to the clipboard
    }
    {
        SlidePage h;
        // Insert before any cut takes the parameters of slide 0 (the clipboard row is still 0);
        // the inserted slide keeps the colours of the slide that stood there; slide 63 is lost.
        h.OnSlide(10).Click(PasteX, RowY, 3);
        EXPECT_EQ(show::SlideEffect[10], show::EmptySlide);
        EXPECT_EQ(show::ParamValue[10][7], 1);         // slide 0's
        EXPECT_EQ(show::SlideColors[10][5], 0x100 + 10);
        for (int s = 11; s < 64; ++s) EXPECT_EQ(SlidePage::Tag(s), s - 1) << s;
        // After a copy, insert takes the clipboard row's parameters.
        h.OnSlide(40).Click(CopyX, RowY, 1).OnSlide(2).Click(PasteX, RowY, 3);
        EXPECT_EQ(show::SlideEffect[2], 39 % 20);
        EXPECT_EQ(SlidePage::Tag(2), 39);
    }
    {
        SlidePage h;
        h.OnSlide(63).Click(CutX, RowY, 3);
        EXPECT_EQ(SlidePage::Tag(63), 63);
        EXPECT_EQ(SlidePage::Tag(62), 62);
    }
}

TEST(SlideCommands, ClearAllNeedsBothButtons) {
    SlidePage h;
    h.Click(ClearX, RowY, 1).Click(ClearX, RowY, 3);
    EXPECT_EQ(show::SlideEffect[3], 3);
    h.BothButtons(ClearX, RowY);
    for (int s = 0; s < show::SlideCount; ++s) {
        ASSERT_EQ(show::SlideEffect[s], show::EmptySlide) << s;
        ASSERT_EQ(show::SlideTextureNames[s][3][0], '\0') << s;
        ASSERT_EQ(show::ParamScale[s][0], 1) << s;
        ASSERT_EQ(show::ReserveParamD[s][9], 9) << s;
        ASSERT_EQ(show::ParamSequence[s][7][90], s + 2) << s;  // bytes past the 83 steps stay
    }
}

TEST(SlideCommands, UndoReturnsToTheLastPageDeparture) {
    SlidePage h;
    // Away to the show and back: leaving the page wrote the working show.
    h.HoldKey('p').RunPasses(1).ReleaseAll().RunPasses(25);
    ASSERT_EQ(ui::PanelActive, 0);
    h.HoldKey('s').RunPasses(1).ReleaseAll().RunPasses(25);
    ASSERT_EQ(ui::PanelActive, 1);
    h.OnSlide(4).Click(CutX, RowY, 1);
    ASSERT_EQ(show::SlideEffect[4], show::EmptySlide);
    h.Click(UndoX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[4], 4);
    EXPECT_EQ(playback::CurrentSlide, 4);
}

TEST(SlideCommands, DurationsAndEffectNumbersStepTheMarkedSlides) {
    SlidePage h;
    show::SlideMarked[3] = show::SlideMarked[4] = 1;
    show::SlideEffect[3] = show::EmptySlide;
    show::SlideEffect[4] = 47;
    show::SlideDuration[3] = 4090;
    show::SlideDuration[4] = 30;
    h.Click(DurPlusX, RowY, 3).Click(DurMinusX, RowY, 3);
    EXPECT_EQ(show::SlideDuration[3], 4032);  // held at 4096, then down 64
    EXPECT_EQ(show::SlideDuration[4], 30);    // 94, then 30
    h.Click(DurMinusX, RowY, 3);
    EXPECT_EQ(show::SlideDuration[4], 0);
    EXPECT_EQ(show::SlideDuration[5], 3995);  // not marked

    // Fx+ on an empty slide gives number 0 with the defaults of row 1; right Fx+ from 47 gives 49,
    // which has no defaults row: its parameters stay.
    show::DefaultValue[1][0] = 77;
    show::ParamValue[4][0] = 55;
    h.Click(FxPlusX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[3], 0);
    EXPECT_EQ(show::SlideDuration[3], 1024);
    EXPECT_EQ(show::ParamValue[3][0], 77);
    EXPECT_EQ(show::SlideTextureNames[3][3][0], '\0');
    EXPECT_EQ(show::SlideEffect[4], 48);
    show::SlideEffect[4] = 47;
    show::ParamValue[4][0] = 55;
    std::snprintf(show::SlideRawNames[4][2], show::NameBytes, "Raw\\kept.vf");
    h.Click(FxPlusX, RowY, 3);
    EXPECT_EQ(show::SlideEffect[4], 49);
    EXPECT_EQ(show::ParamValue[4][0], 55);
    EXPECT_STREQ(show::SlideRawNames[4][2], "Raw\\kept.vf");  // the right button clears pictures only
    h.Click(FxPlusX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[4], 49);
    // Right Fx- from 2 stops at -1, the empty slide.
    show::SlideEffect[3] = 2;
    h.Click(FxMinusX, RowY, 3);
    EXPECT_EQ(show::SlideEffect[3], show::EmptySlide);
    // A number from a damaged file is left alone.
    show::SlideEffect[3] = 1000;
    h.Click(FxMinusX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[3], 1000);
}

TEST(SlideCommands, GeneralSpeedStopsAtItsEnds) {
    struct Case { int start; int x; int want; };
    const Case cases[] = {{8, SpeedPlusX, 9}, {17, SpeedPlusX, 17}, {0, SpeedMinusX, 0}, {8, SpeedMinusX, 7}};
    for (const Case& c : cases) {
        SlidePage h;
        playback::GeneralSpeed = c.start;
        h.Click(c.x, RowY, 1);
        EXPECT_EQ(playback::GeneralSpeed, c.want) << c.start;
        EXPECT_EQ(playback::PlaySpeed, c.want) << c.start;
    }
}

TEST(SlideCommands, PatternsLoadAndSaveThroughTheChooser) {
    SlidePage h;
    const std::string path = h.Stage() + "/mine.ptr";
    dialogs::HeadlessQueueFile(path.c_str());
    h.Click(SaveX, RowY, 1);
    EXPECT_EQ(dialogs::HeadlessLastChooserTitle(), "Saving Pattern");
    EXPECT_EQ(dialogs::HeadlessLastChooserPattern(), "*.ptr");
    show::SlideEffect[6] = 33;
    show::SlideMarked[2] = 1;
    playback::CurrentSlide = 7;

    // A cancelled chooser loads nothing; an unreadable path says so and loads nothing.
    dialogs::HeadlessQueueFile(nullptr);
    h.Click(LoadX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[6], 33);
    dialogs::HeadlessQueueFile((h.Stage() + "/missing.ptr").c_str());
    h.Click(LoadX, RowY, 1);
    EXPECT_EQ(show::SlideEffect[6], 33);
    EXPECT_EQ(dialogs::HeadlessBoxCount(), 1);
    EXPECT_NE(dialogs::HeadlessLastText().find("missing.ptr"), std::string::npos);

    dialogs::HeadlessQueueFile(path.c_str());
    h.Click(LoadX, RowY, 3);
    EXPECT_EQ(dialogs::HeadlessLastChooserTitle(), "Loading Pattern");
    EXPECT_EQ(show::SlideEffect[6], 6);
    EXPECT_EQ(show::SlideMarked[2], 0);
    EXPECT_EQ(playback::CurrentSlide, 0);

    // A path that cannot be written leaves the file system as it was and says so.
    dialogs::HeadlessQueueFile((h.Stage() + "/no-such-folder/x.ptr").c_str());
    h.Click(SaveX, RowY, 1);
    EXPECT_EQ(dialogs::HeadlessBoxCount(), 2);
    EXPECT_EQ(dialogs::HeadlessLastTitle(), "Saving Pattern");
}

// Save Pattern aimed at the working show while it is damaged keeps the damaged bytes first, as
// the working show's own save does; a failed Save Pattern is said on standard error too; and a
// FIFO chosen for loading is refused at once, named for what it is.
TEST(SlideCommands, SavePatternKeepsADamagedWorkingShowAndLoadPatternRefusesAFifo) {
    SlidePage h;
    const std::string show = h.Stage() + "/Data/PREF.BIN";
    const std::vector<uint8_t> damaged = {19, 0, 0, 0, 1, 2, 3};
    auto bytesOf = [&](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(show, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), damaged.size());
    ReadPattern("Data\\PREF.BIN");
    dialogs::HeadlessQueueFile(show.c_str());
    testing::internal::CaptureStderr();
    h.Click(SaveX, RowY, 1);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytesOf(show + ".unreadable"), damaged);
    EXPECT_EQ(bytesOf(show), PatternBytes());
    EXPECT_NE(report.find("kept in " + show + ".unreadable"), std::string::npos) << report;

    const std::string nowhere = h.Stage() + "/no-such-folder/x.ptr";
    dialogs::HeadlessQueueFile(nowhere.c_str());
    testing::internal::CaptureStderr();
    h.Click(SaveX, RowY, 1);
    report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialogs::HeadlessLastTitle(), "Saving Pattern");
    EXPECT_NE(report.find("Could not save " + nowhere), std::string::npos) << report;

    const std::string fifo = h.Stage() + "/fifo.ptr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    dialogs::HeadlessQueueFile(fifo.c_str());
    h.Click(LoadX, RowY, 1);
    EXPECT_EQ(dialogs::HeadlessLastText(), "Cannot open " + fifo + ": it is a FIFO");
}

TEST(SlideCommands, SoundButtonTogglesTheMasterVolume) {
    SlidePage h;
    h.Click(SoundX, RowY, 1);
    EXPECT_EQ(panel::commands::SoundOn, 0);
    h.Click(SoundX, RowY, 3);  // the right button does nothing
    EXPECT_EQ(panel::commands::SoundOn, 0);
    h.Click(SoundX, RowY, 1);
    EXPECT_EQ(panel::commands::SoundOn, 1);
}

namespace {

// The Text tab open on page `page` of the editor.
struct TextTab : SlidePage {
    explicit TextTab(int page = 0) {
        OnSlide(12);
        Click(579, 224, 1);  // the Text icon
        panel::FirstInputShown = page;
        ui::PanelRefresh = 1;
        RunPasses(1);
    }
    TextLine& Line(int n) { return show::SlideTexts[12][n]; }
};

}  // namespace

TEST(TextTab, TextEntryCutsTerminatesAndCancels) {
    TextTab h;
    ASSERT_EQ(ui::PanelTab, 9);
    // A right click at y 56..71 edits line 1, showing its text as the default.
    std::snprintf(h.Line(1).Text, sizeof h.Line(1).Text, "old");
    h.Line(1).Hidden = 1;
    h.Line(1).FontSlot = 2;
    const std::string longText(1500, 'x');
    dialogs::HeadlessQueueText(longText.c_str());
    h.Click(400, 60, 3);
    EXPECT_EQ(ui::SelectedTextLine, 1);
    EXPECT_EQ(dialogs::HeadlessLastInputLabel(), "Enter Text String                     ");
    EXPECT_EQ(dialogs::HeadlessLastInputDefault(), "old");
    EXPECT_EQ(std::strlen(h.Line(1).Text), 1023u);
    EXPECT_EQ(h.Line(1).Text[1023], '\0');
    EXPECT_EQ(h.Line(1).Hidden, 0);
    EXPECT_EQ(h.Line(1).FontSlot, 4);

    // Cancelled: the line stays. A default without its terminator is handed over cut at the field.
    std::memset(h.Line(7).Text, 'y', sizeof h.Line(7).Text);
    dialogs::HeadlessQueueText(nullptr);
    h.Click(400, 160, 3);
    EXPECT_EQ(ui::SelectedTextLine, 7);
    EXPECT_EQ(dialogs::HeadlessLastInputDefault().size(), sizeof h.Line(7).Text - 1);
    EXPECT_EQ(h.Line(7).Text[1023], 'y');

    // Windows-1252 bytes come back from UTF-8; an empty entry empties the line, which the show
    // file then stores as a line without text.
    dialogs::HeadlessQueueText("caf\xC3\xA9 \xE2\x82\xAC");
    h.Click(400, 44, 3);
    EXPECT_STREQ(h.Line(0).Text, "caf\xE9 \x80");
    const size_t withText = PatternBytes().size();
    dialogs::HeadlessQueueText("");
    h.Click(400, 44, 3);
    EXPECT_EQ(h.Line(0).Text[0], '\0');
    EXPECT_EQ(h.Line(0).Hidden, 0);
    EXPECT_EQ(PatternBytes().size(), withText - sizeof(TextLine));  // the line went out as a marker alone
}

TEST(TextTab, PathClicksSetThePointsInFrameCoordinates) {
    TextTab h(2);
    ui::SelectedTextLine = 3;
    h.Mouse(560, 100).Button(1, true).RunPasses(2);
    h.ReleaseAll().RunPasses(1);
    EXPECT_EQ(h.Line(3).StartX, 272);
    EXPECT_EQ(h.Line(3).StartY, 192);
    EXPECT_EQ(h.Line(3).PanelA[0], 560);
    h.Line(3).Hidden = 1;
    h.Mouse(600, 150).Button(3, true).RunPasses(1);
    h.ReleaseAll().RunPasses(1);
    EXPECT_EQ(h.Line(3).EndX, 912);
    EXPECT_EQ(h.Line(3).EndY, 992);
    EXPECT_EQ(h.Line(3).Hidden, 0);
    EXPECT_EQ(h.Line(3).PanelB[1], 150);
}

TEST(TextTab, SettingsStepWithinTheirCaps) {
    TextTab h(1);
    ui::SelectedTextLine = 0;
    TextLine& line = h.Line(0);
    line.Mode = 0;
    // Mode (row 1) up with the left button stops at 13; with the right it reaches 16.
    for (int i = 0; i < 20; ++i) h.Click(460, 64, 1);
    EXPECT_EQ(line.Mode, 13);
    h.Click(460, 64, 3);
    EXPECT_EQ(line.Mode, 16);
    h.Click(400, 64, 3);
    EXPECT_EQ(line.Mode, 8);
    // Font height up drags the row height with it; down drags it back.
    line.FontHeight = 20;
    line.SpaceH = 10.0f;
    h.Click(460, 96, 1);
    EXPECT_EQ(line.FontHeight, 21);
    EXPECT_EQ(line.SpaceH, 21.0f);
    h.Click(400, 96, 3);
    EXPECT_EQ(line.FontHeight, 13);
    EXPECT_EQ(line.SpaceH, 13.0f);
    // Speed stops at 0 going down.
    line.Speed = 3.0f;
    h.Click(400, 80, 3);
    EXPECT_EQ(line.Speed, 0.0f);
}

TEST(TextTab, EveryRowsStepEndsWithTheCaps) {
    // Whatever row is stepped, the path preset included, the line's fields end within the caps of
    // the step's direction; the mode's upper cap is 13 for the left button and 16 for the right.
    struct Direction { int x; bool up; };
    const Direction directions[] = {{460, true}, {400, false}};
    TextTab h(1);
    ui::SelectedTextLine = 2;
    TextLine& line = h.Line(2);
    for (int row = 0; row < 8; ++row) {
        for (const Direction& d : directions) {
            for (int button : {1, 3}) {
                const float out = d.up ? 2000.0f : -5.0f;
                line.Mode = d.up ? 20 : -5;
                line.Speed = out;
                line.FontHeight = line.FontWidth = int16_t(out);
                line.SpaceH = line.SpaceW = out;
                line.Boundary = d.up ? 2000 : -2000;
                h.Click(d.x, 48 + 16 * row, button);
                const std::string at = "row " + std::to_string(row) + (d.up ? " up" : " down") + " button " +
                                       std::to_string(button);
                EXPECT_EQ(line.Mode, d.up ? (button == 1 ? 13 : 16) : 0) << at;
                EXPECT_EQ(line.Speed, d.up ? 256.0f : 0.0f) << at;
                EXPECT_EQ(line.FontHeight, d.up ? 1280 : 0) << at;
                EXPECT_EQ(line.FontWidth, d.up ? 1280 : 0) << at;
                EXPECT_EQ(line.SpaceH, d.up ? 1280.0f : 0.0f) << at;
                EXPECT_EQ(line.SpaceW, d.up ? 1280.0f : 0.0f) << at;
                EXPECT_EQ(line.Boundary, d.up ? 1280 : -1280) << at;
            }
        }
    }
}

TEST(TextTab, ColourPageSetsTextAndBackground) {
    TextTab h(3);
    ui::SelectedTextLine = 2;
    // The pixel under the pointer picks the colour: black makes the background transparent.
    screen::PanelPixels[100 * 640 + 400] = 0;
    ui::PanelAction = 82;
    ui::MouseX = 400, ui::MouseY = 100;
    panel::texttab::TextTabAction(82);
    EXPECT_EQ(h.Line(2).BackColor[0], -1);
    EXPECT_EQ(h.Line(2).BackColor[2], -1);
    screen::PanelPixels[100 * 640 + 400] = 0x07E0;
    panel::texttab::TextTabAction(81);
    EXPECT_EQ(h.Line(2).Color[0], 0);
    EXPECT_EQ(h.Line(2).Color[1], 0xFC);
    EXPECT_EQ(h.Line(2).Color[2], 0);
}
