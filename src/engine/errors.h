#pragma once
#include <cstdint>
#include <map>
#include <string>

// The texts shown when a failure ends the program, by error code. Texts are Windows-1252 bytes.
class ErrorTable {
public:
    ErrorTable();
    // The code's text, or "Unknow error..." for a code without one.
    std::string Text(int32_t code) const;

private:
    std::map<int32_t, std::string> entries_;
};
