// The expansion's own buffers and tables come from non-throwing allocation,
// so that a shortage gets this subsystem's messages. This program replaces
// that allocation to make the chosen one fail.
#include <gtest/gtest.h>

#include <new>

#include "exception.h"
#include "expand_file.h"
#include "test_files.h"

namespace {

// The number of the non-throwing allocation that fails; 0 for none.
int failingAllocation = 0;
int allocations = 0;

// Whether this allocation is the one to fail.
bool FailsNow() {
    return ++allocations == failingAllocation;
}

}  // namespace

// The memory comes from the throwing forms, which are not replaced, so that
// the usual delete and delete[] release it as their own.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (FailsNow()) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (FailsNow()) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

struct MemoryCase {
    const char* label;
    int failingAllocation;
    const char* className;
    const char* message;
    bool outputCreated;
};

TEST(ExpandMemory, EachAllocationFailureHasItsMessage) {
    const MemoryCase cases[] = {
        {"input buffer", 1, "ELzrw1Exception", "Lzrw1 : no memory for I/O Buffers !!", false},
        {"output buffer", 2, "ELzrw1Exception", "Lzrw1 : no memory for I/O Buffers !!", false},
        {"window", 3, "ElzhException", "LZH : Cannot get memory for dictionary tables", true},
        {"model", 4, "ElzhException", "LZH : Cannot get memory for dictionary tables", true},
    };
    const Bytes stale = {'o', 'l', 'd'};
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string in = folder.File("Setup.ex_");
        const std::string out = folder.File("Setup.exe");
        WriteBytes(in, Container(1, {0xE6, 0x80}));
        WriteBytes(out, stale);
        allocations = 0;
        failingAllocation = c.failingAllocation;
        try {
            DoExpandFile(in, out);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& failure) {
            EXPECT_STREQ(failure.ClassName(), c.className);
            EXPECT_EQ(failure.Message(), c.message);
        }
        failingAllocation = 0;
        // The output is deleted once created; before that it is not touched.
        EXPECT_EQ(FileExists(out), !c.outputCreated);
        if (!c.outputCreated) {
            EXPECT_EQ(ReadBytes(out), stale);
        }
    }
    allocations = 0;
    TempFolder folder;
    WriteBytes(folder.File("in"), Container(1, {0xE6, 0x80}));
    EXPECT_EQ(ExpandFile(folder.File("in"), folder.File("out")), 1);
    EXPECT_EQ(allocations, 4);
}

}  // namespace
