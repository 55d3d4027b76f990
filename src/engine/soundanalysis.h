#pragma once

// The spectrum tap and FFT unit the sound analysis reads.
void CreateSoundTap();
void EnableFftUnit();
void FreeSoundTap();
void DisableFftUnit();
