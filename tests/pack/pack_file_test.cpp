// Packed files expand to their input through the project's decoder; a pack
// refused before it writes creates no output, and a staged one that fails
// later leaves none behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "expand_file.h"
#include "hzl_container.h"
#include "pack_file.h"
#include "staged_output.h"
#include "encode_bytes.h"
#include "round_trip_inputs.h"
#include "sample_data.h"
#include "test_files.h"

namespace {

TEST(PackFile, RoundTripsThroughTheDecoder) {
    TempFolder folder;
    const std::string in = folder.File("in.bin");
    const std::string packed = folder.File("in.bi_");
    const std::string out = folder.File("out.bin");
    for (const NamedEffort& e : Efforts) {
        for (const NamedInput& c : RoundTripInputs()) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.label);
            WriteBytes(in, c.input);
            PackFile(in, packed, {}, e.effort);
            const Bytes file = ReadBytes(packed);
            ASSERT_GE(file.size(), static_cast<std::size_t>(HzlHeaderSize));
            EXPECT_EQ(ReadLe32(file.data() + HzlSignatureOffset), HzlSignature);
            EXPECT_EQ(ReadLe32(file.data() + HzlExpandedSizeOffset), c.input.size());
            DoExpandFile(packed, out);
            EXPECT_EQ(ReadBytes(out), c.input);
        }
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bi_", "in.bin", "out.bin"}));
}

TEST(PackFile, RoundTripsARealWindowsProgram) {
    const std::string dll = WineDll();
    if (dll.empty()) {
        GTEST_SKIP() << "no Wine DLL on this machine";
    }
    TempFolder folder;
    for (const NamedEffort& e : Efforts) {
        SCOPED_TRACE(e.name);
        PackFile(dll, folder.File("user32.dl_"), {}, e.effort);
        DoExpandFile(folder.File("user32.dl_"), folder.File("user32.dll"));
        EXPECT_EQ(ReadBytes(folder.File("user32.dll")), ReadBytes(dll));
        EXPECT_LT(ReadBytes(folder.File("user32.dl_")).size(), ReadBytes(dll).size() / 2);
    }
}

TEST(PackFile, ReplacesAnOlderOutput) {
    TempFolder folder;
    WriteBytes(folder.File("in"), Text(1000));
    WriteBytes(folder.File("out"), Bytes(50000, 7));
    PackFile(folder.File("in"), folder.File("out"));
    DoExpandFile(folder.File("out"), folder.File("back"));
    EXPECT_EQ(ReadBytes(folder.File("back")), Text(1000));
}

// Each failure names the file concerned (the output as it is shown),
// creates no output and leaves an older output as it was.
TEST(PackFile, RefusesAndLeavesNoOutput) {
    const Bytes older = {1, 2, 3};
    const struct {
        const char* label;
        const char* input;
        const char* output;
        const char* shownAs;  // the output's name in failures; nullptr: its path
        const char* message;
        const char* className;
    } cases[] = {
        {"missing input", "missing", "out", nullptr, "cannot read {input}: ", "EFileAccessError"},
        {"input is a folder", "folder", "out", nullptr, "cannot read {input}: ", "EFileAccessError"},
        {"input too large", "huge", "out", nullptr,
         "{input} is larger than 2147483647 bytes, the most that a compressed file can hold", "EPackError"},
        {"output folder missing", "small", "nowhere/out", nullptr, "cannot write {output}: ", "EFileAccessError"},
        {"output folder missing, shown as another name", "small", "nowhere/out", "the target",
         "cannot write the target: ", "EFileAccessError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        std::filesystem::create_directory(folder.File("folder"));
        WriteBytes(folder.File("small"), Text(100));
        // Sparse: one byte more than a compressed file can describe, with
        // no data written.
        WriteBytes(folder.File("huge"), {});
        std::filesystem::resize_file(folder.File("huge"), 2147483648u);
        WriteBytes(folder.File("out"), older);
        const auto before = folder.Names();

        const std::string input = folder.File(c.input);
        const std::string output = folder.File(c.output);
        std::string expected = c.message;
        if (expected.find('{') != std::string::npos) {
            expected.replace(expected.find('{'), expected.find('}') - expected.find('{') + 1,
                             expected.find("{input}") != std::string::npos ? input : output);
        }
        try {
            PackFile(input, c.shownAs == nullptr ? OutputPath(output) : OutputPath(output, c.shownAs));
            ADD_FAILURE() << "no failure raised";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Message().substr(0, expected.size()), expected);
            EXPECT_STREQ(failure.ClassName(), c.className);
        }
        EXPECT_EQ(folder.Names(), before);
        EXPECT_EQ(ReadBytes(folder.File("out")), older);
    }
}

// A file that shrinks or grows while it is packed (here, once the first
// chunk is sent) fails the pack, as its header would hold the wrong size;
// staged, as hzl pack stages it, it leaves no output.
TEST(PackFile, RefusesAnInputThatChangesWhileItIsRead) {
    const struct {
        const char* label;
        std::uintmax_t size;
    } cases[] = {{"shrinks", 100000}, {"grows", 3000001}};
    for (const NamedEffort& e : Efforts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.label);
            TempFolder folder;
            const std::string in = folder.File("in");
            WriteBytes(in, Text(3000000));
            bool changed = false;
            const auto change = [&](std::size_t) {
                if (!changed) {
                    changed = true;
                    std::filesystem::resize_file(in, c.size);
                }
            };
            try {
                WriteStaged(folder.File("out"), [&](const std::string& temporaryPath) {
                    PackFile(in, temporaryPath, change, e.effort, 2);
                });
                ADD_FAILURE() << "no failure raised";
            } catch (const Exception& failure) {
                EXPECT_EQ(failure.Message(), "cannot read " + in + ": the file changed while it was read");
            }
            EXPECT_TRUE(changed);
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"in"});
        }
    }
}

}  // namespace
