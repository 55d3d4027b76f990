/*
 * Checks that ErrorTable::Text gives each listed code its own message, code 0 included, and one
 * shared fallback text for codes outside the table, negative ones too.
 */
#include <gtest/gtest.h>

#include "engine/errors.h"

TEST(ErrorTable, TextsByCodeWithTheFallback) {
    struct Case { int code; const char* text; };
    const Case cases[] = {
        {0, "General System : Unknow error code"},
        {0x2001, "0x2001 - Sound Device : Wrong DLL version of fmod "},
        {0x2002, "0x2002 - Sound Device : Erreur d'initialisation du syst\xE8me"},
        {0x2007, "Cannot Play stream"},
        {0x2008, "Unknow error..."},
        {0xEFEF, "Unknow error..."},
        {-1, "Unknow error..."},
    };
    const ErrorTable table;
    for (const Case& c : cases) EXPECT_EQ(table.Text(c.code), c.text) << c.code;
}
