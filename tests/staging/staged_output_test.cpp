// A staged output appears under its name only once its writing has
// returned; every failure leaves the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "staged_output.h"
#include "test_files.h"

namespace {

// Thrown only by the writer callback below. Its class name differs from EStagedOutputError, so a
// case can tell the writer's own exception passing through WriteStaged from a failure to move the
// output into place.
class EWriteFailed : public Exception {
public:
    EWriteFailed() : Exception("EWriteFailed", "the write failed") {}
};

TEST(WriteStaged, CommitsWhatWasWrittenOrLeavesTheFolderAsItWas) {
    const Bytes older = {1, 2, 3};
    // Differs from the older bytes in length and in every value, so neither content can pass for
    // the other when the target is read back.
    const Bytes newer = {4, 5, 6, 7};
    enum class Older { None, File, FolderWithAFile };
    // Nothing returns normally without creating the temporary file, so the failure comes after the
    // callback, not from it.
    enum class Write { Whole, PartThenRaise, Nothing };
    const struct {
        const char* label;
        Older older;
        Write write;
        const char* failure;  // the class raised, or nullptr
    } cases[] = {
        {"a new output", Older::None, Write::Whole, nullptr},
        {"an older output replaced", Older::File, Write::Whole, nullptr},
        {"a failed write, no older output", Older::None, Write::PartThenRaise, "EWriteFailed"},
        {"a failed write, an older output", Older::File, Write::PartThenRaise, "EWriteFailed"},
        {"nothing written to move into place", Older::File, Write::Nothing, "EStagedOutputError"},
        {"a folder under the target's name", Older::FolderWithAFile, Write::Whole, "EStagedOutputError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string target = folder.File("out");
        if (c.older == Older::File) {
            WriteBytes(target, older);
        } else if (c.older == Older::FolderWithAFile) {
            std::filesystem::create_directory(target);
            WriteBytes(folder.File("out/inside"), older);
        }
        // Taken after the older output is set up, so it holds "out" where a case has one. The same
        // list is compared inside the callback and after a failure.
        const std::vector<std::string> before = folder.Names();
        std::string failure;
        try {
            WriteStaged(target, [&](const std::string& temporaryPath) {
                // Beside the target, so that the rename is one step; the
                // target is untouched meanwhile.
                EXPECT_EQ(std::filesystem::path(temporaryPath).parent_path(),
                          std::filesystem::path(target).parent_path());
                EXPECT_FALSE(FileExists(temporaryPath));
                EXPECT_EQ(folder.Names(), before);
                if (c.write == Write::Whole) {
                    WriteBytes(temporaryPath, newer);
                } else if (c.write == Write::PartThenRaise) {
                    // One byte of the four is on disk when the exception leaves the callback; a
                    // temporary file left behind would show up as an extra name in the comparison
                    // with the earlier list.
                    WriteBytes(temporaryPath, {newer[0]});
                    throw EWriteFailed();
                }
            });
        } catch (const Exception& raised) {
            failure = raised.ClassName();
            if (failure == "EStagedOutputError") {
                const std::string expected = "cannot move the finished output into place as " + target + ": ";
                EXPECT_EQ(raised.Message().substr(0, expected.size()), expected);
            }
        }
        // The string stays empty when nothing was raised. The nullptr of a successful case is
        // turned into "" first, because a std::string must not be compared with a null pointer.
        EXPECT_EQ(failure, c.failure == nullptr ? "" : c.failure);
        if (c.failure == nullptr) {
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"out"});
            EXPECT_EQ(ReadBytes(target), newer);
        } else {
            EXPECT_EQ(folder.Names(), before);
            // Equal names do not prove equal content, so the older file is read back as well.
            if (c.older == Older::File) {
                EXPECT_EQ(ReadBytes(target), older);
            }
        }
    }
}

}  // namespace
