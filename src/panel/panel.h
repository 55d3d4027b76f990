#pragma once
#include <cstddef>
#include <cstdint>

#include "panel/parambox.h"

// The control panel's two pages as the main loop sees them: page 1 the sequencer page, page 2
// the Parambox.
namespace panel {

// The resource browser's first listed entry (steps of 4) and the bound it may grow below.
extern int32_t BrowserFirst;
extern int32_t BrowserLimit;  // start 2

// The skin file: the sequencer page's normal and lit skin paths, then four colours.
constexpr const char* SkinFile = "Data\\STAGESKIN.INI";
constexpr int SkinPathBytes = 255;
// The largest skin file read: a real one holds six short items, so a file this large is no skin
// file (a damaged or hostile one) and is refused, as if it were missing.
constexpr size_t LargestSkinFileBytes = size_t(64) << 10;
extern char SkinPaths[2][SkinPathBytes];  // [0] normal, [1] lit; empty when missing
extern uint8_t ParamboxSetUp;             // the Parambox's controls and pictures exist (once per run)
extern uint8_t WorkingShowUnsaved;        // 1: the last departure's save failed, so the show in memory is newer
// Sets the running sound source's recording level (livestage) or music volume (musicstage),
// 0..255. The program installs it at start-up; until then the input meter's click sets nothing.
extern void (*InputLevelHook)(int level);

void OpenPanelPage(int page);  // 1 sequencer page, 2 Parambox
void LeavePanelPage();
int GetPanelPage();
void DrawPanelPage();
void HandleSequencerPanelMouse();

// Pieces of the above: the skin file, each page's own set-up, and the departure both pages share.
void ReadSkinFile();
void EnterSequencerPage();
void EnterParamboxPage();
void ClosePanelPage();

void Reset();

}  // namespace panel
