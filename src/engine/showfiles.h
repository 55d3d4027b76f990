#pragma once

// The show's files: the working show and pattern files, and the settings.
void ReadPattern(const char* path);
void WritePattern(const char* path);
void ReadSettings();
void ResetAllTextPages();
