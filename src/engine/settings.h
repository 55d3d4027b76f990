#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The settings file and effect presets: the per-effect-number defaults (EffectDefaults) carried
// from one run to the next and from one show to another. Every operation works between the
// current slide and the defaults row of its effect number; none reports a failure.

constexpr const char* SettingsFile = "Data\\SETTINGS.BIN";
constexpr size_t SettingsFileBytes = 288408;
constexpr size_t EffectPresetFileBytes = 2888;

// Copies the current slide's parameters into its defaults row, then writes every default table,
// the enabled flags, the effect-number map and the reserve defaults to the settings file.
void WriteSettings();
// Reads the settings file and gives the current slide the stored defaults of its effect number.
void ReadSettings();
// Saves the 24 parameters of the current slide's effect number ("*.vfx"), after copying the slide
// into its defaults row. Does nothing for an empty slide or an effect number without defaults.
void WriteEffectPreset(const char* path);
// Loads a preset into the defaults row of the current slide's effect number and into the slide;
// the effect number then plays the preset's effect. Does nothing for an empty slide or an effect
// number without defaults.
void ReadEffectPreset(const char* path);

// The same on bytes in memory: what the readers do with a file's contents and the bytes the
// writers write (a preset of effect number 0..48).
void ReadSettingsBytes(const uint8_t* data, size_t size);
std::vector<uint8_t> SettingsBytes();
void ReadEffectPresetBytes(const uint8_t* data, size_t size);
std::vector<uint8_t> EffectPresetBytes(int effectNumber);

// The six Param fields of all 24 parameters between a defaults row and a slide row. A row or a
// slide outside the tables (show::NoDefaultRow among them) copies nothing.
void CopyDefaultsToSlide(int row, int slide);
void CopySlideToDefaults(int slide, int row);
