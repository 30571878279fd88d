// Streams of the encoder, wrapped in an LHA archive, extract byte for byte
// with lhasa, an independent -lh1- decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "lha_archive.h"
#include "lzh_encoder.h"
#include "encode_bytes.h"
#include "round_trip_inputs.h"
#include "sample_data.h"
#include "test_files.h"

namespace {

// Extracts the member "member.bin" of the archive with lhasa; the bytes it
// wrote, or nothing when extraction failed.
Bytes ExtractWithLhasa(const TempFolder& folder, const Bytes& archive) {
    const std::string archivePath = folder.File("test.lzh");
    const std::string extracted = folder.File("member.bin");
    std::filesystem::remove(extracted);
    WriteBytes(archivePath, archive);
    const std::string command = std::string("'") + LHASA_EXECUTABLE + "' xq2fw='" + folder.File("") +
                                "' '" + archivePath + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadBytes(extracted);
}

void ExpectLhasaExtracts(const Bytes& input) {
    TempFolder folder;
    for (const NamedEffort& e : Efforts) {
        SCOPED_TRACE(e.name);
        const Bytes archive = Lh1Archive("member.bin", input, Encode(input, e.effort));
        EXPECT_EQ(ExtractWithLhasa(folder, archive), input);
    }
}

TEST(LhasaInterop, ExtractsWhatTheEncoderWrote) {
    for (const NamedInput& c : RoundTripInputs()) {
        SCOPED_TRACE(c.label);
        ExpectLhasaExtracts(c.input);
    }
}

TEST(LhasaInterop, ExtractsARealWindowsDll) {
    const std::string dll = WineDll();
    if (dll.empty()) {
        GTEST_SKIP() << "no Wine DLL on this machine";
    }
    ExpectLhasaExtracts(ReadBytes(dll));
}

// A wrong CRC in the header must make lhasa fail: the archive wrapper is
// checked, so that a passing comparison means something.
TEST(LhasaInterop, NoticesACorruptMember) {
    const Bytes input = Text(10000);
    Bytes stream = Encode(input);
    stream[stream.size() / 2] ^= 0x10;
    TempFolder folder;
    WriteBytes(folder.File("bad.lzh"), Lh1Archive("member.bin", input, stream));
    const std::string command = std::string("'") + LHASA_EXECUTABLE + "' tq '" +
                                folder.File("bad.lzh") + "' >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
