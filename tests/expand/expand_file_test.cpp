/*
 * Exercises expansion from file to file, from file to sink and from memory, and checks that the
 * forms agree on bytes, exception class and message. FailCases is the shared table of refusals:
 * the file test writes each row's input into a new folder, the memory test passes the same bytes
 * directly, and WithPaths fills in the paths that a message should name. Tests that care about an
 * earlier output put StaleOutput there first, so that an untouched file can be told from a
 * replaced or deleted one. The later tests make a file unusable through its path, an open handle
 * or, on the host, a file size limit.
 */
#include "expand_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crc32.h"
#include "exception.h"
#include "file_layer.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

const Bytes StaleOutput = {'s', 't', 'a', 'l', 'e', ' ', 'o', 'u', 't', 'p', 'u', 't'};

// What a failed expansion leaves at the output path, which held StaleOutput before.
enum class Left { Nothing, Stale };

// The message with %IN% and %OUT% replaced by the paths.
std::string WithPaths(std::string text, const std::string& in, const std::string& out) {
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"%IN%", in}, {"%OUT%", out}}) {
        // The search starts again from the front after each replacement, so a path that contained
        // its own mark would keep this loop running forever. %IN% is replaced first, so a %OUT%
        // inside the input path would be replaced too.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), path);
        }
    }
    return text;
}

// One refused input and what must follow from it. The message is compared in full once its marks
// are replaced, so a change of wording in the expansion has to be made here as well.
struct FailCase {
    const char* label;
    std::optional<Bytes> input;  // no input file when empty
    const char* className;
    const char* message;
    Left left;
};

// The first size bytes; size must not exceed bytes.size(), since the end iterator is not checked.
Bytes Cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// The expansion's refusals, the input's alone first.
std::vector<FailCase> FailCases() {
    const Bytes words = ReadBytes(FixturePath("words32769.ex_"));
    // The short streams are built from two codes. E6 80 holds one literal, 0x41, so a declared
    // size of 2 runs out of input at the second. 8E 00 00 holds one match of five bytes, so sizes
    // 1 and 4 are both overrun by it, while 8E 00 alone ends inside the distance. Only the missing
    // input leaves the earlier output in place; the other rows expect it to be gone.
    return {
        {"missing input", std::nullopt, "ELzrw1Exception", "Lzrw1 : Inputfile %IN% not found !", Left::Stale},
        {"input of 3 bytes", Bytes{'!', 'H', 'Z'}, "ELzrw1Exception", "Lzrw1 : ERROR READING FROM %IN% !",
         Left::Nothing},
        {"signature only", Bytes{'!', 'H', 'Z', 'L'}, "ELzrw1Exception", "Lzrw1 : ERROR READING FROM %IN% !",
         Left::Nothing},
        {"size cut short", Bytes{'!', 'H', 'Z', 'L', 1, 0}, "ELzrw1Exception",
         "Lzrw1 : ERROR READING FROM %IN% !", Left::Nothing},
        {"signature in lower case", Bytes{'!', 'h', 'z', 'l', 1, 0, 0, 0, 0xE6, 0x80}, "ELzrw1Exception",
         "Lzrw1 : %IN% : NOT A COMPRESSED FILE !", Left::Nothing},
        {"a plain file", Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0}, "ELzrw1Exception",
         "Lzrw1 : %IN% : NOT A COMPRESSED FILE !", Left::Nothing},
        {"size with the top bit set", Container(INT32_MIN, {0xE6, 0x80}), "ELzrw1Exception",
         "Lzrw1 : %IN% : BAD EXPANDED SIZE !", Left::Nothing},
        {"size -1", Container(-1, {}), "ELzrw1Exception", "Lzrw1 : %IN% : BAD EXPANDED SIZE !", Left::Nothing},
        {"empty stream for 3 bytes", Container(3, {}), "ELzrw1Exception",
         "Lzrw1/LZH : UNEXPECTED END OF %IN% !", Left::Nothing},
        {"second literal past the end", Container(2, {0xE6, 0x80}), "ELzrw1Exception",
         "Lzrw1/LZH : UNEXPECTED END OF %IN% !", Left::Nothing},
        {"distance past the end", Container(5, {0x8E, 0x00}), "ELzrw1Exception",
         "Lzrw1/LZH : UNEXPECTED END OF %IN% !", Left::Nothing},
        {"tiny file declaring a huge size", Container(INT32_MAX, {0xE6, 0x80}), "ELzrw1Exception",
         "Lzrw1/LZH : UNEXPECTED END OF %IN% !", Left::Nothing},
        {"real stream cut in half", Cut(words, words.size() / 2), "ELzrw1Exception",
         "Lzrw1/LZH : UNEXPECTED END OF %IN% !", Left::Nothing},
        {"real stream without its last byte", Cut(words, words.size() - 1), "ELzrw1Exception",
         "Lzrw1/LZH : UNEXPECTED END OF %IN% !", Left::Nothing},
        {"last match past the size", Container(1, {0x8E, 0x00, 0x00}), "ELzrw1Exception",
         "Lzrw1/LZH : %IN% : DATA PAST EXPANDED SIZE !", Left::Nothing},
        {"last match one byte past the size", Container(4, {0x8E, 0x00, 0x00}), "ELzrw1Exception",
         "Lzrw1/LZH : %IN% : DATA PAST EXPANDED SIZE !", Left::Nothing},
    };
}

TEST(DoExpandFile, FailureRows) {
    for (const FailCase& c : FailCases()) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string in = folder.File("Setup.ex_");
        const std::string out = folder.File("Setup.exe");
        if (c.input) {
            WriteBytes(in, *c.input);
        }
        // The earlier output is there before the call, so that both outcomes, kept and removed,
        // can be seen.
        WriteBytes(out, StaleOutput);
        try {
            DoExpandFile(in, out);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& failure) {
            EXPECT_STREQ(failure.ClassName(), c.className);
            EXPECT_EQ(failure.Message(), WithPaths(c.message, in, out));
        }
        if (c.left == Left::Stale) {
            EXPECT_EQ(ReadBytes(out), StaleOutput);
        } else {
            EXPECT_FALSE(FileExists(out));
        }
        // A refusal must leave the input as it was; the row without an input has nothing to
        // compare.
        if (c.input) {
            EXPECT_EQ(ReadBytes(in), *c.input);
        }
        // The same refusal through ExpandFile comes back as -1 instead of an exception. In the
        // Left::Nothing rows the output is already gone by now, so this call also covers a path
        // without an earlier file.
        EXPECT_EQ(ExpandFile(in, out), -1);
        try {
            // No output path is involved here, yet the text must match the one from DoExpandFile.
            // That works because no row's message contains %OUT%.
            ExpandFileInto(in, [](const std::uint8_t*, std::size_t) {});
            ADD_FAILURE() << "no exception from ExpandFileInto";
        } catch (const Exception& failure) {
            EXPECT_STREQ(failure.ClassName(), c.className);
            EXPECT_EQ(failure.Message(), WithPaths(c.message, in, out));
        }
    }
}

// Held in memory, each input that the expansion of a file refuses is refused
// with the same class and text, in both forms.
TEST(ExpandBytes, FailureRowsOfTheFileExpansion) {
    for (const FailCase& c : FailCases()) {
        // Without an input file there are no bytes to hand over, so the missing input has no
        // counterpart in memory.
        if (!c.input) {
            continue;
        }
        SCOPED_TRACE(c.label);
        // The test creates no such file: the bytes come from the row, and the name only has to
        // appear in the message.
        const std::string name = "Z:\\Inst\\Setup.ex_";
        const std::string message = WithPaths(c.message, name, "");
        try {
            ExpandBytes(c.input->data(), c.input->size(), name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& failure) {
            EXPECT_STREQ(failure.ClassName(), c.className);
            EXPECT_EQ(failure.Message(), message);
        }
        try {
            // The form with a sink must refuse just as the one that returns the bytes does,
            // whatever the sink was given before the failure.
            ExpandBytes(c.input->data(), c.input->size(), name, [](const std::uint8_t*, std::size_t) {});
            ADD_FAILURE() << "no exception";
        } catch (const Exception& failure) {
            EXPECT_STREQ(failure.ClassName(), c.className);
            EXPECT_EQ(failure.Message(), message);
        }
    }
}

struct SuccessCase {
    const char* label;
    Bytes input;
    Bytes expected;
};

TEST(DoExpandFile, SuccessRowsReplaceTheOutput) {
    // The declared size decides where expansion stops: size 0 yields nothing even with a stream
    // present, and size 1 takes the literal 0x41 and ignores the FF bytes after it. In the match
    // row nothing has been written before the copy, and the bytes it yields are 0x20.
    const SuccessCase cases[] = {
        {"size 0 without a stream", Container(0, {}), {}},
        {"size 0 with a stream", Container(0, {0xE6, 0x80}), {}},
        {"one literal", Container(1, {0xE6, 0x80}), {0x41}},
        {"one match", Container(5, {0x8E, 0x00, 0x00}), Bytes(5, 0x20)},
        {"bytes after the stream", Container(1, {0xE6, 0x80, 0xFF, 0xFF, 0xFF}), {0x41}},
    };
    for (const SuccessCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string in = folder.File("Setup.ex_");
        const std::string out = folder.File("Setup.exe");
        WriteBytes(in, c.input);
        WriteBytes(out, StaleOutput);
        EXPECT_EQ(DoExpandFile(in, out), 1);
        EXPECT_EQ(ReadBytes(out), c.expected);
        EXPECT_EQ(ReadBytes(in), c.input);
        // Puts the old content back, so that ExpandFile has to replace it itself and cannot pass
        // on the result of the call before.
        WriteBytes(out, StaleOutput);
        EXPECT_EQ(ExpandFile(in, out), 1);
        EXPECT_EQ(ReadBytes(out), c.expected);
        EXPECT_EQ(ExpandBytes(c.input.data(), c.input.size(), in), c.expected);
        Bytes taken;
        // The bytes are copied during the call, so the test does not depend on how long the sink's
        // pointer stays valid.
        ExpandFileInto(in, [&](const std::uint8_t* bytes, std::size_t count) {
            taken.insert(taken.end(), bytes, bytes + count);
        });
        EXPECT_EQ(taken, c.expected);
    }
}

// The sink takes the expansion in order, in pieces of at most one block,
// none of them empty, from memory and from a file alike.
TEST(ExpandBytes, SinkTakesPiecesOfAtMostOneBlock) {
    for (const char* name : {"empty.ex_", "one.ex_", "words32768.ex_", "words32769.ex_", "runs100000.ex_"}) {
        SCOPED_TRACE(name);
        const Bytes input = ReadBytes(FixturePath(name));
        Bytes pieces;
        std::size_t largest = 0;
        // If the sink is never called, largest stays 0 and smallest stays SIZE_MAX, so both bounds
        // below still hold for an empty expansion.
        std::size_t smallest = SIZE_MAX;
        ExpandBytes(input.data(), input.size(), name, [&](const std::uint8_t* bytes, std::size_t count) {
            pieces.insert(pieces.end(), bytes, bytes + count);
            largest = std::max(largest, count);
            smallest = std::min(smallest, count);
        });
        EXPECT_EQ(pieces, ExpandBytes(input.data(), input.size(), name));
        EXPECT_LE(largest, 32768u);
        EXPECT_GT(smallest, 0u);
        Bytes fromFile;
        ExpandFileInto(FixturePath(name), [&](const std::uint8_t* bytes, std::size_t count) {
            EXPECT_GT(count, 0u);
            EXPECT_LE(count, 32768u);
            fromFile.insert(fromFile.end(), bytes, bytes + count);
        });
        EXPECT_EQ(fromFile, pieces);
    }
}

// Returns the refusal's text, or "no exception" on success, so that an expansion that wrongly
// succeeds shows up as a mismatch in the caller's comparison. Exceptions of other types pass
// through to the test.
std::string Failure(const std::string& in, const std::string& out) {
    try {
        DoExpandFile(in, out);
    } catch (const Exception& failure) {
        return failure.Message();
    }
    return "no exception";
}

TEST(DoExpandFile, OutputThatIsTheInputIsRefusedAndTheInputStaysIntact) {
    TempFolder folder;
    const std::string in = folder.File("Setup.ex_");
    const Bytes input = Container(1, {0xE6, 0x80});
    WriteBytes(in, input);
    // The message names the output, not the input: the input opens, and it is the second opening
    // of the same path that is refused. It must fail before anything is truncated, which the
    // comparison below checks.
    EXPECT_EQ(Failure(in, in), "Lzrw1 : Outputfile " + in + " can not be opened !");
    EXPECT_EQ(ReadBytes(in), input);
}

TEST(DoExpandFile, OutputInAMissingFolderCreatesNothing) {
    TempFolder folder;
    const std::string in = folder.File("Setup.ex_");
    // Only the name of the folder is made up here; nothing creates it, and the expansion must not
    // do so either.
    const std::string out = folder.File("missing") + "/Setup.exe";
    WriteBytes(in, Container(1, {0xE6, 0x80}));
    EXPECT_EQ(Failure(in, out), "Lzrw1 : Outputfile " + out + " can not be opened !");
    EXPECT_FALSE(FileExists(folder.File("missing")));
}

// Holds the file open so that no other opener may read it beside.
FileHandle HoldWithoutSharing(const std::string& path) {
#ifdef _WIN32
    // The share mode of 0 refuses other openings while this handle is open.
    return reinterpret_cast<FileHandle>(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
#else
    // The host branch relies on FileOpenRead's own hold to keep the expansion out, as the next
    // test expects.
    return FileOpenRead(path);
#endif
}

TEST(DoExpandFile, FilesHeldOpenByAnotherOpenerAreLeftAlone) {
    TempFolder folder;
    const std::string in = folder.File("Setup.ex_");
    const std::string out = folder.File("Setup.exe");
    WriteBytes(in, Container(1, {0xE6, 0x80}));
    WriteBytes(out, StaleOutput);

    const FileHandle heldInput = HoldWithoutSharing(in);
    ASSERT_GT(heldInput, 0);
    EXPECT_EQ(Failure(in, out), "Lzrw1 : Inputfile " + in + " not found !");
    // The input has to be released before the output is tried, or its refusal would come first and
    // hide the one expected below.
    FileClose(heldInput);
    EXPECT_EQ(ReadBytes(out), StaleOutput);

    // An earlier output still in use cannot be replaced, and stays.
    const FileHandle heldOutput = FileOpenRead(out);
    ASSERT_GT(heldOutput, 0);
    EXPECT_EQ(Failure(in, out), "Lzrw1 : Outputfile " + out + " can not be opened !");
    FileClose(heldOutput);
    EXPECT_EQ(ReadBytes(out), StaleOutput);

    // With both handles closed the same two files expand, which shows that the refusals came from
    // the holds and not from the files.
    EXPECT_EQ(DoExpandFile(in, out), 1);
    EXPECT_EQ(ReadBytes(out), Bytes{0x41});
}

#ifdef _WIN32
// The input is opened with read sharing, so that a caller may keep it from
// being changed while it is expanded; a holder that may write still keeps
// the expansion out.
TEST(DoExpandFile, InputHeldByAReaderThatSharesReadingIsExpanded) {
    TempFolder folder;
    const std::string in = folder.File("Setup.ex_");
    const std::string out = folder.File("Setup.exe");
    WriteBytes(in, Container(1, {0xE6, 0x80}));
    // Both holders share reading and differ only in their access. Windows refuses an opening whose
    // share mode does not allow the access an existing handle has, so an expansion that shares
    // only reading fails beside a holder with GENERIC_WRITE.
    const struct {
        DWORD access;
        bool expanded;
    } holders[] = {{GENERIC_READ, true}, {GENERIC_READ | GENERIC_WRITE, false}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.access);
        const HANDLE held =
            CreateFileA(in.c_str(), holder.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ExpandFile(in, out), holder.expanded ? 1 : -1);
        // Closed in each round, so that the first holder cannot affect the result for the second.
        CloseHandle(held);
    }
}
#endif

#ifndef _WIN32
// Host only: a file size limit makes the second block write fall short, as a
// full volume does.
TEST(DoExpandFile, OutputThatCannotBeWrittenIsDeleted) {
    TempFolder folder;
    const std::string in = FixturePath("runs100000.ex_");
    const std::string out = folder.File("Setup.exe");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; while it is ignored, a write past the limit fails with
    // an error that the expansion can report.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The first block of 32768 bytes fits, and only 7232 bytes of the second do. The hard limit
    // stays as it was, so the soft one can be raised again without privileges.
    limited.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The text is kept and checked only after the limit and the handler are restored, because both
    // apply to the whole process and would otherwise reach the test framework's own output and
    // later tests.
    const std::string message = Failure(in, out);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(message, "Lzrw1 : ERROR WRITING TO " + out + " !");
    EXPECT_FALSE(FileExists(out));
}
#endif

}  // namespace
