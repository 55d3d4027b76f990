#pragma once

// The debugger output stream: progress lines and diagnostics. It goes to stderr; tests can
// capture it instead.
namespace platform::debug {

void Output(const char* text);
void Outputf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests: collect the output in memory instead of writing it (false goes back to stderr).
void Capture(bool on);
const char* Captured();
void ClearCaptured();

}  // namespace platform::debug
