// The ANSI form of a wide path, in the code pages the launcher meets.

#include "ansi_path.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

struct AnsiCase {
    const char* label;
    unsigned codePage;
    std::wstring wide;
    bool exact;
    std::string ansi;
};

TEST(AnsiPath, ExactFormOrNone) {
    const AnsiCase cases[] = {
        {"1252, every character in it", 1252, L"T:\\Temp-\u00dc\\", true, "T:\\Temp-\xdc\\"},
        {"1252, a character outside it", 1252, L"T:\\Temp-\u0142\\", false, ""},
        {"1252, empty", 1252, L"", false, ""},
        // The option "Use Unicode UTF-8 for worldwide language support".
        {"UTF-8, every character", CP_UTF8, L"T:\\Temp-\u0142\u00dc\\", true, "T:\\Temp-\xc5\x82\xc3\x9c\\"},
        {"UTF-8, a lone surrogate", CP_UTF8, std::wstring(L"T:\\Temp-") + wchar_t(0xD800) + L"\\", false, ""},
        {"UTF-8, empty", CP_UTF8, L"", false, ""},
    };
    for (const AnsiCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string ansi;
        EXPECT_EQ(ToExactAnsi(c.wide, c.codePage, ansi), c.exact);
        if (c.exact) {
            EXPECT_EQ(ansi, c.ansi);
        }
    }
}

}  // namespace
