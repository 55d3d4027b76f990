#pragma once

// The sequencer page's status line (counters, timeline, Sequencer Line numbers) and help box.
namespace panel {

// Called by the sequencer page's drawing pass on each frame of page 1.
void DrawPanelStatus();

}  // namespace panel
