/*
 * Runs one table of paths through WithTrailingBackslash and ParentFolderOf and compares the exact
 * text of both results.
 */
#include <gtest/gtest.h>

#include "path_text.h"

namespace {

struct PathCase {
    const char* path;
    const char* withBackslash;
    const char* parent;
};

// The parent is what stands up to and including the last backslash or colon, so "D:name" gives
// "D:" and a path ending in a backslash is its own parent.
const PathCase PathCases[] = {
    {"D:\\TMP", "D:\\TMP\\", "D:\\"},
    {"D:\\TMP\\", "D:\\TMP\\", "D:\\TMP\\"},
    {"", "", ""},
    {"D:\\TMP\\\\", "D:\\TMP\\\\", "D:\\TMP\\\\"},
    {"D:", "D:\\", "D:"},
    {"D:name", "D:name\\", "D:"},
    {"folder", "folder\\", ""},
    {"\\\\server\\share\\dir", "\\\\server\\share\\dir\\", "\\\\server\\share\\"},
};

TEST(PathText, TrailingBackslashAndParent) {
    for (const auto& c : PathCases) {
        EXPECT_EQ(WithTrailingBackslash(c.path), c.withBackslash) << c.path;
        EXPECT_EQ(ParentFolderOf(c.path), c.parent) << c.path;
    }
}

}  // namespace
