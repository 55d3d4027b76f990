#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/soundsource.h"
#include "platform/files/files.h"

class StageFolder;

// Runs the program's start-up and main-loop passes against the headless backends: scripted keys
// and mouse, a virtual millisecond clock, an in-memory display, box-glyph text, the manual sound
// device (pumped by hand) and a headless mixer without a card.
class Harness {
public:
    // Resets every module and selects the headless backends. The clock starts at `startMs`.
    explicit Harness(uint32_t startMs = 1000);
    ~Harness();

    // Start-up up to the right click, which comes after `promptPasses` passes of the wait.
    Harness& Start(const SoundSource& source, int promptPasses = 0);
    Harness& Start();  // with livestage's sound source

    Harness& HoldKey(int key);
    Harness& ReleaseKey(int key);
    Harness& ReleaseAll();
    Harness& Mouse(int x, int y);
    Harness& Button(int n, bool held);
    Harness& Clicks(int clicks);

    // Runs passes, the clock moving on by `msPerPass` before each.
    Harness& RunPasses(int count, uint32_t msPerPass = 20);
    // Runs passes until the pending 'S' of start-up has opened panel page 1.
    Harness& RunUntilPanelOpen();

    static const SoundSource SilentSource;

    // The stage folder the program's files resolve under: the one a test has set, else a fresh
    // empty folder per harness, so no test reads or writes the working directory.
    const std::string& Stage() const { return platform::files::GetRoot(); }

private:
    std::unique_ptr<StageFolder> ownStage_;  // the folder this harness made, removed with it
};
