#include <gtest/gtest.h>

#include "wide_path_text.h"

namespace {

TEST(WidePathText, PathInAddsOneBackslash) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    };
    // A folder that already ends in a backslash, such as a drive's root, gets no second one. The
    // dot and space ending "name. " stay, since they belong to the name under this prefix.
    const Case cases[] = {
        {L"\\\\?\\C:\\TMP\\Inst", L"Setup.exe", L"\\\\?\\C:\\TMP\\Inst\\Setup.exe"},
        {L"\\\\?\\C:\\", L"TMP", L"\\\\?\\C:\\TMP"},
        {L"\\\\?\\C:\\TMP", L"name. ", L"\\\\?\\C:\\TMP\\name. "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathIn(c.folder, c.name), c.path);
    }
}

// Real paths as Wine gives them lack some of the dots and spaces that end
// names; the loose forms of both compare equal.
TEST(WidePathText, LooseFormDropsTheDotsAndSpacesThatEndNames) {
    // A mixed run such as ". ." goes as a whole, in folders as well as in the last name. Dots and
    // spaces inside a name stay, and a name of dots alone becomes empty but keeps the backslash
    // before it.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\\\?\\C:\\TMP\\Inst\\dot.", L"\\\\?\\C:\\TMP\\Inst\\dot"},
        {L"\\\\?\\C:\\outer.\\inner \\x. .", L"\\\\?\\C:\\outer\\inner\\x"},
        {L"\\\\?\\C:\\a.b\\c d", L"\\\\?\\C:\\a.b\\c d"},
        {L"\\\\?\\C:\\TMP\\...", L"\\\\?\\C:\\TMP\\"},
        {L"name", L"name"},
        {L"", L""},
    };
    for (const auto& [path, loose] : cases) {
        EXPECT_EQ(LooseForm(path), loose);
    }
}

TEST(WidePathText, NameOfIsWhatFollowsTheLastBackslash) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\\\?\\C:\\TMP\\Inst-Setup", L"Inst-Setup"},
        {L"\\\\?\\C:\\TMP\\", L""},
        {L"name", L"name"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(NameOf(path), name);
    }
}

}  // namespace
